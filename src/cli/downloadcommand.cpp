// durivo-cli download: the window's link inspection and download run.
#include "command.h"
#include "core/engine/batchjournal.h"
#include "interrupt.h"

#include "core/download/downloadjournal.h"
#include "core/download/downloadprocess.h"
#include "core/download/downloadrun.h"
#include "core/download/downloadsetup.h"
#include "core/download/linkadder.h"
#include "core/engine/journalrecorder.h"
#include "core/options/optionitems.h"

#include <QEventLoop>
#include <QUrl>

namespace durivo::cli {

namespace {

constexpr int kDownloadProcessCount = MaxDownloadCount;

void AddDownloadOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("format"), QStringLiteral("A format code the link offers."), QStringLiteral("CODE")});
    p.addOption({QStringLiteral("subtitle"), QStringLiteral("Download the subtitles of this language too."),
                 QStringLiteral("LANG")});
    p.addOption({QStringLiteral("output"), QStringLiteral("Output folder (else the window's)."), QStringLiteral("DIR")});
    p.addOption({QStringLiteral("processes"), QStringLiteral("Downloads at once, 1 to 8 (else the setting)."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("playlist"), QStringLiteral("The links are playlists or users.")});
    p.addOption({QStringLiteral("convert"), QStringLiteral("Convert what was downloaded.")});
    p.addOption({QStringLiteral("profile"), QStringLiteral("Profile for --convert."), QStringLiteral("NAME")});
    p.addOption({QStringLiteral("no-dash-audio"), QStringLiteral("Do not download audio for a DASH video.")});
    p.addOption({QStringLiteral("user"), QStringLiteral("Login name for the site."), QStringLiteral("NAME")});
    p.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("http or https links."));
}

// Every link is an http or https address with a host. A value: exit with it.
std::optional<int> CheckLinks(TCommandLine& cl, const QStringList& links)
{
    if (links.isEmpty())
        return cl.UsageError(QStringLiteral("no link given."));
    for (const QString& link : links) {
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
            return cl.UsageError(QStringLiteral("%1: only http and https links are downloaded.").arg(link));
    }
    return std::nullopt;
}

// The links as the window's list has them; false when Ctrl-C stopped the reading.
bool ReadLinks(const TCommandLine& cl, const TCliEnvironment& env, const TOptionsSnapshot& options,
               const TUserPass& login, TCliReporter& reporter, QList<TDownloadItem>* items)
{
    TLinkAdder adder(env.Paths.YoutubedlPath, env.RunTempFolder);
    SetUpLinkAdder(&adder, env, options.Settings, login, false);
    QEventLoop loop;
    QObject::connect(&adder, &TLinkAdder::ItemAdded, &loop, [&](const TDownloadItem& item) { *items << item; });
    QObject::connect(&adder, &TLinkAdder::LogLine, &loop, [&](const QString& line) { reporter.Note(line); });
    QObject::connect(&adder, &TLinkAdder::Error, &loop, [&](const QString& text) { reporter.Note(text); });
    QObject::connect(&adder, &TLinkAdder::Finished, &loop, &QEventLoop::quit);
    TInterrupt& interrupt = *TInterrupt::Instance();
    QObject::connect(&interrupt, &TInterrupt::Interrupted, &loop, [&] { adder.Abort(); });
    if (cl.IsSet(QStringLiteral("playlist")))
        adder.AddPlaylists(cl.Positional());
    else
        adder.AddLinks(cl.Positional());
    if (adder.IsBusy())
        loop.exec();
    return !interrupt.Received();
}

// The links that gave no item (a playlist's may give any number) fail; their count.
int ReportUnreadLinks(const TCommandLine& cl, const QList<TDownloadItem>& items, TCliReporter& reporter)
{
    if (cl.IsSet(QStringLiteral("playlist")))
        return 0;
    int failed = 0;
    for (const QString& link : cl.Positional()) {
        const bool added = std::any_of(items.cbegin(), items.cend(),
                                       [&](const TDownloadItem& i) { return i.Link == link.trimmed(); });
        if (!added) {
            ++failed;
            reporter.ItemDone(link, false, QStringLiteral("the link could not be read"));
        }
    }
    return failed;
}

// Why item cannot be downloaded with the format and subtitles asked for; empty when it can (they are
// then chosen).
QString PickFormat(const TCommandLine& cl, TDownloadItem& item)
{
    if (cl.IsSet(QStringLiteral("format"))) {
        item.FormatIndex = int(item.FormatIntegers.indexOf(cl.Value(QStringLiteral("format")).trimmed()));
        if (item.FormatIndex < 0)
            return QStringLiteral("no format %1 (offered: %2)")
                .arg(cl.Value(QStringLiteral("format")), item.FormatIntegers.join(QStringLiteral(", ")));
    }
    if (cl.IsSet(QStringLiteral("subtitle"))) {
        const QString language = cl.Value(QStringLiteral("subtitle")).trimmed();
        item.SubIndex = -1;
        for (int s = 1; s < item.Subtitles.size(); ++s)
            if (item.Subtitles[s].trimmed().compare(language, Qt::CaseInsensitive) == 0)
                item.SubIndex = s;
        if (item.SubIndex < 0)
            return QStringLiteral("no subtitles in %1 (offered: %2)")
                .arg(language, item.Subtitles.mid(1).join(QStringLiteral(", ")));
    }
    return item.FormatIndex < 0 ? QStringLiteral("the link offers no format") : QString();
}

// The items without the format and subtitles asked for fail alone and leave the list; their count.
int DropUnfitItems(const TCommandLine& cl, QList<TDownloadItem>& items, TCliReporter& reporter)
{
    int failed = 0;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QString problem = PickFormat(cl, items[i]);
        if (!problem.isEmpty()) {
            ++failed;
            reporter.ItemDone(items[i].Link, false, problem);
            items.removeAt(i);
        }
    }
    return failed;
}

// Puts a run under a journal, before the run starts; true when the journal is one to resume later.
using TRecordRun = std::function<bool(TJournalRecorder& recorder, TTaskRunner* run)>;

// The row's final file when it is done (the last of its outputs), else the planned one.
QString RowOutput(const TDownloadRun& download, int row)
{
    for (const TItemResult& result : download.Results())
        if (result.Item == row && !result.Output.isEmpty())
            return result.Output;
    return QString();
}

// Downloads the items and reports each; the exit status.
int RunDownloads(const QList<TDownloadItem>& items, const TDownloadRunOptions& run, TCliReporter& reporter, int failed,
                 const TRecordRun& record)
{
    QObject owner;
    QList<TDownloadProcess*> queues;
    for (int i = 0; i < kDownloadProcessCount; ++i)
        queues << new TDownloadProcess(&owner);
    TDownloadRun download(queues, &owner);
    QObject::connect(&download, &TTaskRunner::LogLine, &owner, [&](const QString& line) {
        if (!line.startsWith(QLatin1String("Ignoring 0 ")))
            reporter.Note(line);
    });
    QObject::connect(&download, &TTaskRunner::ItemStarted, &owner, [&](int row) {
        if (row >= 0 && row < items.size())
            reporter.ItemStarted(items[row].Link);
    });
    TJournalRecorder recorder;
    QObject::connect(&recorder, &TJournalRecorder::WriteFailed, &owner, [](const QString& text) { PrintError(text); });
    const bool resuming = record(recorder, &download);
    // Ctrl-C leaves the journal as it is: "resume" continues from the partial downloads.
    QObject::connect(TInterrupt::Instance(), &TInterrupt::Interrupted, &recorder, &TJournalRecorder::Leave);
    QString message;
    // Nothing queued because every link was downloaded before is no failure.
    const bool refused = !download.Start(items, run, &message);
    if (refused) {
        reporter.Note(message);
        // Nothing ran: a new journal goes; a resumed one stays for another try unless nothing is left.
        if (resuming && download.StartStatus() != TStartStatus::ssNoJobs)
            recorder.Leave();
        else
            DropJournal(&recorder);
    }
    if (!refused && RunToEnd(&download, [] {}, [&] { reporter.Progress(download.Progress(), QString()); })) {
        reporter.Summary(0, failed + int(items.size()), true);
        return kExitInterrupted;
    }
    const QList<int> failedRows = download.FailedRows();
    const TDownloadPlan& plan = download.Plan();
    int succeeded = 0;
    for (int row = 0; row < items.size(); ++row) {
        const bool skipped = plan.SkippedRows.contains(row);
        const bool ok = skipped || (!refused && !failedRows.contains(row));
        const QString output = skipped ? QStringLiteral("already downloaded") : RowOutput(download, row);
        reporter.ItemDone(items[row].Link, ok, ok ? output : refused ? message : QStringLiteral("the download failed"));
        (ok ? succeeded : failed) += 1;
    }
    reporter.Summary(succeeded, failed);
    return failed > 0 ? kExitFailed : kExitOk;
}

} // namespace

int RunDownload(const QStringList& arguments)
{
    TCommandLine cl(
        QStringLiteral("download"),
        QStringLiteral("download [--format CODE] [--subtitle LANG] [--output DIR] [--processes N] [--playlist] "
                       "[--convert [--profile NAME]] [--no-dash-audio] [--user NAME] [--json] URL..."),
        QStringLiteral("Downloads the videos of http(s) links (or of playlists) into DIR/Downloaded, with the "
                       "format the settings prefer unless --format names one of the link's format codes. "
                       "--convert converts each download with the window's codecs (or a profile's) into "
                       "DIR/Converted. The password for --user is read from the environment variable "
                       "DURIVO_PASSWORD, never from the command line."));
    AddDownloadOptions(cl.Parser());
    int processes = 0; // downloads at once; 0: the setting's
    if (const auto exit = ParseWithProcesses(cl, arguments, kDownloadProcessCount, &processes))
        return *exit;
    if (const auto exit = CheckLinks(cl, cl.Positional()))
        return *exit;

    TCliEnvironment env;
    TOptionsSnapshot options;
    if (const auto exit = LoadRun(cl, &env, cl.Value(QStringLiteral("profile")), QStringLiteral("output"), &options))
        return *exit;
    if (processes > 0)
        options.Settings.DownloadCount = processes;
    TDownloadChoices choices;
    if (cl.IsSet(QStringLiteral("user")))
        choices.Login = {cl.Value(QStringLiteral("user")), qEnvironmentVariable("DURIVO_PASSWORD")};
    choices.DashPairing = !cl.IsSet(QStringLiteral("no-dash-audio"));
    choices.ConvertDownloaded = cl.IsSet(QStringLiteral("convert"));
    TCliReporter reporter(cl.Json());
    reporter.Begin(QStringLiteral("download"), int(cl.Positional().size()));

    QList<TDownloadItem> items;
    if (!ReadLinks(cl, env, options, choices.Login, reporter, &items)) {
        reporter.Summary(0, 0, true);
        return kExitInterrupted;
    }
    int failed = ReportUnreadLinks(cl, items, reporter);
    failed += DropUnfitItems(cl, items, reporter);
    if (items.isEmpty()) {
        reporter.Summary(0, failed);
        return kExitFailed;
    }
    const TDownloadRunOptions run = MakeDownloadRunOptions(env, options, choices);
    if (run.OutputFolder.isEmpty())
        return cl.UsageError(QStringLiteral("no output folder: give --output."));
    const QString settings = DownloadJournalSettings(options, choices);
    return RunDownloads(items, run, reporter, failed, [&](TJournalRecorder& recorder, TTaskRunner* download) {
        recorder.Start(download, JournalFolder(env.Folders.AppDataFolder), TJournalKind::Download, settings,
                       DownloadJournalItems(items, run.OutputFolder));
        return false;
    });
}

int ResumeDownload(const TCommandLine& cl, std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record)
{
    TCliEnvironment env;
    if (!LoadEnvironment(&env, true))
        return kExitFailed;
    TOptionsSnapshot defaults;
    TOptionsSnapshot options;
    TDownloadChoices choices;
    QString error;
    if (!LoadStartOptions(env, QString(), &defaults, &error)
        || !ReadDownloadJournalSettings(record.Settings, defaults, &options, &choices)) {
        PrintError(error.isEmpty() ? QStringLiteral("the journal's settings cannot be read.") : error);
        return kExitFailed;
    }
    const TDownloadResume resume = DownloadRowsToResume(record);
    TCliReporter reporter(cl.Json());
    reporter.Begin(QStringLiteral("download"), int(resume.Items.size()));
    // The same names as before: the downloader continues from its partial files.
    const TDownloadRunOptions run = MakeDownloadRunOptions(env, options, choices);
    if (resume.Items.isEmpty() || run.OutputFolder.isEmpty()) {
        journal->End();
        reporter.Summary(0, 0);
        return kExitOk;
    }
    return RunDownloads(resume.Items, run, reporter, 0, [&](TJournalRecorder& recorder, TTaskRunner* download) {
        recorder.Resume(download, std::move(journal), resume.ItemMap);
        return true;
    });
}

} // namespace durivo::cli
