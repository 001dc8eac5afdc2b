// durivo-cli rip: the DVD page's rip of titles of a DVD-Video folder.
#include "command.h"
#include "core/engine/batchjournal.h"
#include "interrupt.h"

#include "core/dvd/dvdreader.h"
#include "core/dvd/dvdresume.h"
#include "core/dvd/dvdripprocess.h"
#include "core/dvd/dvdsetup.h"
#include "core/engine/journalrecorder.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace durivo::cli {

namespace {

// Rips titles of a DVD folder, either from a fresh command line or from the journal of an
// interrupted rip. RunRip checks the request, reads the disc, turns each title into a job and
// starts the journal; ResumeRip gets its jobs from the journal record instead. Both then share
// PrepareRip for the settings and RunJobs for running and reporting. Jobs are queued before the
// run starts, and a job's position in that queue is its number in the captions, signals and
// results.
void AddRipOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("title"), QStringLiteral("Title number (repeat for more titles)."), QStringLiteral("N")});
    p.addOption({QStringLiteral("chapters"),
                 QStringLiteral("Chapters S to E of the title (one title only; else the whole title)."),
                 QStringLiteral("S-E")});
    p.addOption({QStringLiteral("audio"), QStringLiteral("Audio track of the title."), QStringLiteral("N")});
    p.addOption({QStringLiteral("no-audio"), QStringLiteral("No sound.")});
    p.addOption({QStringLiteral("subtitle"), QStringLiteral("Subtitle track to burn in."), QStringLiteral("N")});
    p.addOption({QStringLiteral("no-subtitles"), QStringLiteral("No subtitles.")});
    p.addOption({QStringLiteral("name"), QStringLiteral("Output name (one title only; else folder_titleT_chaptersS-E)."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("output"), QStringLiteral("Output folder (else the window's)."), QStringLiteral("DIR")});
    p.addOption({QStringLiteral("profile"), QStringLiteral("A profile by its name."), QStringLiteral("NAME")});
    p.addPositionalArgument(QStringLiteral("DVD_FOLDER"), QStringLiteral("The folder holding VIDEO_TS."));
}

// What was asked of the titles: their numbers, the chapters and the tracks (counted from 1).
struct TRipRequest {
    QString Folder;
    QList<int> Titles;
    TChapterRange Range; // {0, 0}: whole titles
    // Track numbers stay as typed, from 1, until TitleChoices turns them into list positions from
    // 0.
    int Audio = 1;
    int Subtitle = 1;
};

// --title (one or more) and --chapters S-E. A value: exit with it.
std::optional<int> ReadTitles(TCommandLine& cl, TRipRequest* request)
{
    // Titles keep the order they were given in, and a number given twice is kept twice.
    for (const QString& value : cl.Parser().values(QStringLiteral("title"))) {
        bool ok = false;
        const int n = value.toInt(&ok);
        // Only the lower limit can be checked here; whether the disc has that many titles is known
        // after ReadDVD.
        if (!ok || n < 1)
            return cl.UsageError(QStringLiteral("--title takes a title number from 1, not \"%1\".").arg(value));
        request->Titles << n;
    }
    if (request->Titles.isEmpty())
        return cl.UsageError(QStringLiteral("give the title with --title N."));
    if (request->Titles.size() > 1 && cl.IsSet(QStringLiteral("name")))
        return cl.UsageError(QStringLiteral("--name names one title's output."));
    // Without --chapters the range stays {0, 0}, which TitleChoices takes as the whole title.
    if (!cl.IsSet(QStringLiteral("chapters")))
        return std::nullopt;
    if (request->Titles.size() > 1)
        return cl.UsageError(QStringLiteral("--chapters picks chapters of one title."));
    const QString value = cl.Value(QStringLiteral("chapters"));
    const QStringList parts = value.split(u'-');
    bool okStart = false, okEnd = false;
    TChapterRange& range = request->Range;
    // \"3-7\" gives two parts and the range 3 to 7. \"5\" gives one part and \"-2-4\" gives three,
    // so the ok flags stay false and the check below refuses them.
    if (parts.size() == 2) {
        range.Start = parts[0].toInt(&okStart);
        range.End = parts[1].toInt(&okEnd);
    }
    // A first chapter equal to the last is accepted, so \"4-4\" picks one chapter, while \"7-3\"
    // is refused.
    if (!okStart || !okEnd || range.Start < 1 || range.End < range.Start)
        return cl.UsageError(
            QStringLiteral("--chapters takes the first and the last chapter as S-E, not \"%1\".").arg(value));
    return std::nullopt;
}

// The folder's titles, as the page's Read gives them. A value: exit with it.
std::optional<int> ReadDVD(const QString& folder, const TCliEnvironment& env, TCliReporter& reporter,
                           TDVDReader* reader)
{
    // The reader reports its end by a signal; this local loop turns that into a call that returns
    // when reading is over and still lets Ctrl-C through.
    QEventLoop loop;
    QObject::connect(reader, &TDVDReader::Finished, &loop, &QEventLoop::quit);
    TInterrupt& interrupt = *TInterrupt::Instance();
    // The loop is the context of this connection, so the handler goes away with it when the
    // function returns and cannot run later with a reader that is gone.
    QObject::connect(&interrupt, &TInterrupt::Interrupted, &loop, [&] { reader->Abort(); });
    reader->Read(folder, env.Paths.MPlayerPath);
    // Reading may already be over when Read() returns. Entering the loop then would wait for a
    // Finished signal that has already passed.
    if (reader->IsReading())
        loop.exec();
    // Looked at before the error text, so a reading cut off by the user is told as an interruption
    // and not as a broken disc.
    if (interrupt.Received()) {
        reporter.Summary(0, 0, true);
        return kExitInterrupted;
    }
    if (!reader->ErrorText().isEmpty()) {
        PrintError(folder + QStringLiteral(": ") + reader->ErrorText());
        return kExitFailed;
    }
    return std::nullopt;
}

// The page's choices for title number of the request. A value: exit with it.
std::optional<int> TitleChoices(TCommandLine& cl, const TRipRequest& request, const QList<TTitle>& titles, int number,
                                TDVDRipChoices* choices)
{
    // ReadTitles has made sure that number is at least 1, so after this check number - 1 is a
    // valid position in the list.
    if (number > titles.size())
        return cl.UsageError(
            QStringLiteral("%1 has %2 titles, no title %3.").arg(request.Folder).arg(titles.size()).arg(number));
    TDVDRipChoices& c = *choices;
    c.DVDFolder = request.Folder;
    c.TitleIndex = number - 1;
    c.Title = titles.at(number - 1);
    c.TitleText = TitleCaption(number, c.Title);
    c.DisableAudio = cl.IsSet(QStringLiteral("no-audio"));
    c.DisableSubtitle = cl.IsSet(QStringLiteral("no-subtitles"));
    // -1 stands for a title that has no track of that kind. Otherwise --audio 2 becomes position
    // 1.
    c.AudioIndex = c.Title.AudioStreams.isEmpty() ? -1 : request.Audio - 1;
    c.SubtitleIndex = c.Title.SubtitleStreams.isEmpty() ? -1 : request.Subtitle - 1;
    // A title with 2 audio tracks and --audio 3 gives position 2, which is not below the size 2
    // and is refused. The subtitle check works the same way.
    if (cl.IsSet(QStringLiteral("audio")) && c.AudioIndex >= c.Title.AudioStreams.size())
        return cl.UsageError(QStringLiteral("title %1 has %2 audio tracks.").arg(number).arg(c.Title.AudioStreams.size()));
    if (cl.IsSet(QStringLiteral("subtitle")) && c.SubtitleIndex >= c.Title.SubtitleStreams.size())
        return cl.UsageError(
            QStringLiteral("title %1 has %2 subtitle tracks.").arg(number).arg(c.Title.SubtitleStreams.size()));
    const int chapters = int(c.Title.Chapters.size());
    if (request.Range.Start > 0) {
        // The end is enough to check, because ReadTitles has already made sure that the start is
        // not after it.
        if (request.Range.End > chapters)
            return cl.UsageError(QStringLiteral("title %1 has %2 chapters.").arg(number).arg(chapters));
        c.Chapters = request.Range;
    } else {
        // A title with 12 chapters gets {1, 12}, and one without a chapter list gets {0, 0}.
        c.Chapters = {chapters > 0 ? 1 : 0, chapters};
    }
    // The default name contains the chapter numbers, so it is made after the range is settled.
    c.OutputName = cl.IsSet(QStringLiteral("name"))
        ? cl.Value(QStringLiteral("name"))
        : DVDOutputName(request.Folder, number, c.Chapters.Start, c.Chapters.End);
    return std::nullopt;
}

// The rip's settings as the DVD page and durivo-cli take them, and its journal recorder reporting
// write failures on standard error.
void PrepareRip(TDVDRipProcess& rip, const TCliEnvironment& env, const TOptionsSnapshot& options,
                TJournalRecorder& recorder)
{
    rip.SetFFmpegPath(env.Paths.FFMpegPath);
    rip.SetDeleteUnfinished(options.Settings.DeleteUnfinished);
    // PrepareRip has to come before the recorder is started or resumed, so that a failure of the
    // very first journal write is told as well.
    QObject::connect(&recorder, &TJournalRecorder::WriteFailed, &recorder, [](const QString& text) { PrintError(text); });
}

// Runs the queued jobs and reports each; the exit status. failedBefore: items that failed before the run
// (reported already).
int RunJobs(TDVDRipProcess& rip, TCliReporter& reporter, int failedBefore = 0)
{
    // Captions are copied once, in job order, and the handlers below look them up by job number.
    // No job may be added after this point.
    QStringList captions;
    for (const TDVDJob& job : rip.Jobs())
        captions << job.Caption;
    QObject::connect(&rip, &TTaskRunner::LogLine, &rip, [&](const QString& line) { reporter.Note(line); });
    // JobChanged can come again while a job is running; this list keeps the start of each job to
    // one report.
    QList<int> told;
    QObject::connect(&rip, &TDVDRipProcess::JobChanged, &rip, [&](int job) {
        if (rip.JobState(job) == TDVDRipProcess::jsRunning && !told.contains(job)) {
            told << job;
            reporter.ItemStarted(captions[job]);
        }
    });
    bool interrupted = false;
    // A resumed rip can have no job left to run. The run is then skipped, and only the counts and
    // the summary follow.
    if (!captions.isEmpty())
        interrupted = RunToEnd(
            &rip, [&] { rip.Start(); },
            [&] { reporter.Progress(rip.Progress(), rip.CurrentJob() >= 0 ? captions.value(rip.CurrentJob()) : QString()); });
    int succeeded = 0;
    for (int j = 0; j < captions.size(); ++j) {
        // Results are read from the final job states after the run, so the lines come in queue
        // order at the end. After an interruption they are left out and only the summary tells the
        // counts.
        const bool ok = rip.JobState(j) == TDVDRipProcess::jsDone;
        succeeded += ok ? 1 : 0;
        if (!interrupted)
            reporter.ItemDone(captions[j], ok, ok ? rip.JobOutputs(j).join(QStringLiteral(", ")) : rip.JobError(j));
    }
    // With 3 jobs of which 2 are done, and 1 item that failed before the run, this gives 3 - 2 + 1
    // = 2 failed.
    const int failed = int(captions.size()) - succeeded + failedBefore;
    reporter.Summary(succeeded, failed, interrupted);
    if (interrupted)
        return kExitInterrupted;
    return failed == 0 ? kExitOk : kExitFailed;
}

} // namespace

// What can be judged from the command line alone is checked before the environment is loaded.
// Checks that need the disc's titles, tracks and chapters follow after it has been read.
int RunRip(const QStringList& arguments)
{
    TCommandLine cl(
        QStringLiteral("rip"),
        QStringLiteral("rip DVD_FOLDER --title N [--title N ...] [--chapters S-E] [--audio N | --no-audio] "
                       "[--subtitle N | --no-subtitles] [--name NAME] [--output DIR] [--profile NAME] [--json]"),
        QStringLiteral("Rips titles of a DVD-Video folder with the window's codecs (or a profile's). As on the DVD "
                       "page, the title's first audio and first subtitle track are taken unless told otherwise "
                       "(subtitles are burnt into the picture). Tracks count from 1."));
    AddRipOptions(cl.Parser());
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    TRipRequest request;
    if (const auto exit = OnePath(cl, QStringLiteral("DVD folder"), true, &request.Folder))
        return *exit;
    if (const auto exit = ReadTitles(cl, &request))
        return *exit;
    const auto audio = cl.Number(QStringLiteral("audio"), 1, 999, 1);
    // The subtitle number is looked at only when the audio number was good, so one mistake is
    // dealt with at a time.
    const auto subtitle = audio ? cl.Number(QStringLiteral("subtitle"), 1, 999, 1) : std::nullopt;
    if (!audio || !subtitle)
        return kExitUsage;
    request.Audio = *audio;
    request.Subtitle = *subtitle;

    TCliEnvironment env;
    TOptionsSnapshot options;
    if (const auto exit = LoadRun(cl, &env, cl.Value(QStringLiteral("profile")), QStringLiteral("output"), &options))
        return *exit;
    options.Main.SameAsSource = false; // a rip has no source file to sit beside
    if (const auto exit = PrepareOutputFolder(cl, options))
        return *exit;
    TCliReporter reporter(cl.Json());
    reporter.Begin(QStringLiteral("rip"), int(request.Titles.size()));
    TDVDReader reader;
    if (const auto exit = ReadDVD(request.Folder, env, reporter, &reader))
        return *exit;

    TDVDRipProcess rip;
    // The recorder is given a pointer to the rip. Declared after it, the recorder is destroyed
    // first and does not outlive what it points to.
    TJournalRecorder recorder;
    PrepareRip(rip, env, options, recorder);
    // All titles are turned into jobs before any of them runs, so a mistake in the last title ends
    // the command before the first is ripped.
    for (const int number : std::as_const(request.Titles)) {
        TDVDRipChoices choices;
        if (const auto exit = TitleChoices(cl, request, reader.Titles(), number, &choices))
            return *exit;
        // The jobs queued so far go into the setup of the next one, together with its number from
        // 1: the second title sees one earlier job and gets number 2.
        const TDVDJobSetup setup = SetUpDVDJob(options, choices, env, rip.Jobs(), int(rip.Jobs().size()) + 1);
        if (setup.Refusal.Refused())
            return cl.UsageError(QStringLiteral("title %1: ").arg(number) + setup.Refusal.Message);
        rip.AddJob(setup.Job);
    }
    // A journal that cannot be written is told on standard error; the rip runs all the same.
    const QString settings = DVDJournalSettings(rip.Jobs());
    // The recorder starts once the queue is complete and before the run, so the journal covers the
    // whole batch from its first job on.
    recorder.Start(&rip, JournalFolder(env.Folders.AppDataFolder), TJournalKind::DVD, settings,
                   DVDJournalItems(rip.Jobs(), settings));
    return RunJobs(rip, reporter);
}

// Takes over a journal that is already claimed. The jobs come from its record, not from the
// command line, which contributes only the form of the output.
int ResumeRip(const TCommandLine& cl, std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record)
{
    TCliEnvironment env;
    if (!LoadEnvironment(&env, true))
        return kExitFailed;
    // The options as they load today are the base that the settings kept in the record are applied
    // to.
    TOptionsSnapshot defaults;
    QString error;
    if (!LoadStartOptions(env, QString(), &defaults, &error)) {
        PrintError(error);
        return kExitFailed;
    }
    const TDVDResume resume = PlanDVDResume(record, defaults, MakeDVDEnvironment(env), env.Paths.FFMpegPath);
    // What is already settled goes into the journal before the remaining jobs run. If that cannot
    // be written, the user is told and the rip goes on.
    if (!RecordSettledItems(journal.get(), resume))
        PrintError(JournalWriteFailedText(journal->LastError()));
    TCliReporter reporter(cl.Json());
    // The total counts the jobs to run and the items that can no longer be run; items already done
    // in the earlier run are not announced again.
    reporter.Begin(QStringLiteral("rip"), int(resume.Jobs.size() + resume.Failed.size()));
    // The failed entries hold positions in the journal's item list, which is where the source text
    // for the report comes from.
    for (const auto& [item, reason] : resume.Failed)
        reporter.ItemDone(record.Items.at(item).Source, false, reason);

    TDVDRipProcess rip;
    TJournalRecorder recorder;
    // The rip is prepared with the settings from the journal, so a choice changed since the
    // interruption, such as deleting unfinished files, does not alter this batch.
    PrepareRip(rip, env, SnapshotFromIniText(record.Settings, defaults), recorder);
    for (const TDVDJob& job : resume.Jobs) {
        QDir().mkpath(QFileInfo(job.FilesToCheck.value(0)).path()); // as rip makes its output folder
        rip.AddJob(job);
    }
    // The journal is either ended here or handed to the recorder. The recorder also gets the item
    // map, because the queue is numbered afresh from 0 while the journal keeps the item list of
    // the first run.
    if (resume.Jobs.isEmpty())
        journal->End(); // nothing is left to run
    else
        recorder.Resume(&rip, std::move(journal), resume.ItemMap);
    // Items that failed in planning were reported above, so they go in as a number only: they
    // count in the summary and the exit status without a second line.
    return RunJobs(rip, reporter, int(resume.Failed.size()));
}

} // namespace durivo::cli
