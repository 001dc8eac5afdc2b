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
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace durivo::cli {

namespace {

// Turns links into downloaded files, either from a fresh command line or from the journal of an
// interrupted run. A fresh run gathers and checks the links, loads the saved options and lays the
// command line's over them, has each link read into items, and drops the items that cannot meet
// the request. A resumed run takes its items and settings from the journal instead. Both meet in
// RunDownloads, which calls back to attach the journal, runs the queues and reports row by row.
// Steps returning an optional int end the command when it holds a value, and the failure count is
// carried from step to step.
constexpr int kDownloadProcessCount = MaxDownloadCount;

// The names given here are the keys the later steps look up with IsSet and Value, so a renamed
// option has to be renamed there too.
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
    p.addOption({QStringLiteral("archive"), QStringLiteral("Download archive to use (else DIR/Downloaded's)."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("no-archive"), QStringLiteral("Keep no download archive.")});
    p.addOption({QStringLiteral("limit-rate"), QStringLiteral("Speed limit of the whole run: bytes/s, or 200K, 1.5M."),
                 QStringLiteral("RATE")});
    p.addOption({QStringLiteral("cookies-from-browser"), QStringLiteral("Send the cookies of this browser profile."),
                 QStringLiteral("BROWSER[:PROFILE]")});
    p.addOption({QStringLiteral("embed-metadata"), QStringLiteral("Embed title, uploader, date, description, chapters.")});
    p.addOption({QStringLiteral("embed-thumbnail"), QStringLiteral("Embed the thumbnail as cover where it fits.")});
    p.addOption({QStringLiteral("embed-subs"), QStringLiteral("Embed the --subtitle language where it fits.")});
    p.addOption({QStringLiteral("sponsorblock"), QStringLiteral("SponsorBlock segments: mark or remove."),
                 QStringLiteral("mark|remove")});
    p.addOption({QStringLiteral("links-file"), QStringLiteral("Read links from a text file, one a line."),
                 QStringLiteral("FILE")});
    p.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("http or https links."));
}

// Every link is an http or https address with a host. A value: exit with it.
std::optional<int> CheckLinks(TCommandLine& cl, const QStringList& links)
{
    // Checked after the list file was merged in, so a file with nothing but blank lines and #
    // lines ends here as well.
    if (links.isEmpty())
        return cl.UsageError(QStringLiteral("no link given."));
    for (const QString& link : links) {
        // StrictMode makes QUrl reject malformed text instead of repairing it. A bare host name
        // without a scheme parses as a relative path, so it fails the scheme test below.
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
            return cl.UsageError(QStringLiteral("%1: only http and https links are downloaded.").arg(link));
    }
    return std::nullopt;
}

// The downloader extras asked for on the command line, over the settings'. A value: exit with it.
std::optional<int> ApplyExtras(TCommandLine& cl, TSettingsOptions* settings, TDownloadChoices* choices)
{
    // Tested before either option is applied, since the two lines below would otherwise take both:
    // no archive, yet a file for it.
    if (cl.IsSet(QStringLiteral("archive")) && cl.IsSet(QStringLiteral("no-archive")))
        return cl.UsageError(QStringLiteral("--archive and --no-archive exclude each other."));
    choices->UseArchive = !cl.IsSet(QStringLiteral("no-archive"));
    // Made absolute against the current folder. The choices also go into the journal's settings,
    // and a relative path would mean another file when the run is resumed from elsewhere.
    if (cl.IsSet(QStringLiteral("archive")))
        choices->ArchiveFile = QFileInfo(cl.Value(QStringLiteral("archive"))).absoluteFilePath();
    if (cl.IsSet(QStringLiteral("limit-rate"))) {
        choices->RateLimit = ParseRate(cl.Value(QStringLiteral("limit-rate")));
        // Zero is refused along with whatever ParseRate gives no positive number for, so a typed 0
        // does not mean "no limit"; leaving the option out does.
        if (choices->RateLimit <= 0)
            return cl.UsageError(QStringLiteral("--limit-rate: give bytes per second, or a number with K or M."));
    }
    if (cl.IsSet(QStringLiteral("cookies-from-browser"))) {
        const QString cookies = cl.Value(QStringLiteral("cookies-from-browser"));
        QString error;
        // The option built here is thrown away: only its being empty matters, as that marks a
        // browser or profile that cannot be used and comes with the error text.
        if (CookieOption(cookies.section(u':', 0, 0), cookies.section(u':', 1), &error).isEmpty())
            return cl.UsageError(error);
        settings->CookieBrowser = cookies.section(u':', 0, 0);
        // Takes everything after the first colon, so a profile may contain colons itself:
        // "b:work:2" gives browser "b" and profile "work:2". Without a colon the profile is empty,
        // which also replaces a saved one.
        settings->CookieProfile = cookies.section(u':', 1);
    }
    // Or-ed in, so these three switches can only turn a saved setting on. Leaving one out keeps
    // what was saved and does not turn it off.
    settings->EmbedMetadata |= cl.IsSet(QStringLiteral("embed-metadata"));
    settings->EmbedThumbnail |= cl.IsSet(QStringLiteral("embed-thumbnail"));
    settings->EmbedSubtitles |= cl.IsSet(QStringLiteral("embed-subs"));
    if (cl.IsSet(QStringLiteral("sponsorblock"))) {
        const QString how = cl.Value(QStringLiteral("sponsorblock"));
        if (how != QLatin1String("mark") && how != QLatin1String("remove"))
            return cl.UsageError(QStringLiteral("--sponsorblock: mark or remove."));
        settings->SponsorBlock = how == QLatin1String("mark") ? sbMark : sbRemove;
    }
    return std::nullopt;
}

// The links of the command line and of --links-file. A value: exit with it.
std::optional<int> GatherLinks(TCommandLine& cl, QStringList* links)
{
    *links = cl.Positional();
    // The links of the command line stay first and those of the file are appended in file order.
    // Duplicates are kept.
    if (!cl.IsSet(QStringLiteral("links-file")))
        return std::nullopt;
    QFile file(cl.Value(QStringLiteral("links-file")));
    if (!file.open(QIODevice::ReadOnly))
        return cl.UsageError(QStringLiteral("--links-file: cannot read %1.").arg(file.fileName()));
    // The file is opened without text translation, so lines with Windows ends still carry a
    // carriage return here; trimming removes it before the link is stored.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(u'#'))
            *links << line.trimmed();
    return std::nullopt;
}

// The links as the window's list has them; false when Ctrl-C stopped the reading.
bool ReadLinks(const TCommandLine& cl, const QStringList& links, const TCliEnvironment& env,
               const TOptionsSnapshot& options, const TUserPass& login, TCliReporter& reporter,
               QList<TDownloadItem>* items)
{
    TLinkAdder adder(env.Paths.YoutubedlPath, env.RunTempFolder);
    SetUpLinkAdder(&adder, env, options.Settings, login, false);
    // Serves as the context of the connections below too. It is declared after the adder and so
    // destroyed before it, which cuts the connections while the objects the lambdas refer to still
    // exist.
    QEventLoop loop;
    QObject::connect(&adder, &TLinkAdder::ItemAdded, &loop, [&](const TDownloadItem& item) { *items << item; });
    QObject::connect(&adder, &TLinkAdder::LogLine, &loop, [&](const QString& line) { reporter.Note(line); });
    QObject::connect(&adder, &TLinkAdder::Error, &loop, [&](const QString& text) { reporter.Note(text); });
    QObject::connect(&adder, &TLinkAdder::Finished, &loop, &QEventLoop::quit);
    TInterrupt& interrupt = *TInterrupt::Instance();
    // The interrupt object outlives this function. Without the loop as context, a later Ctrl-C
    // would call Abort on an adder that is gone.
    QObject::connect(&interrupt, &TInterrupt::Interrupted, &loop, [&] { adder.Abort(); });
    if (cl.IsSet(QStringLiteral("playlist")))
        adder.AddPlaylists(links);
    else
        adder.AddLinks(links);
    // The adder may already have finished inside the call above. Its quit would then have come
    // before exec, where it has no effect, and the loop would wait for a signal that was already
    // sent.
    if (adder.IsBusy())
        loop.exec();
    return !interrupt.Received();
}

// The links that gave no item (a playlist's may give any number) fail; their count.
int ReportUnreadLinks(const TCommandLine& cl, const QStringList& links, const QList<TDownloadItem>& items,
                      TCliReporter& reporter)
{
    if (cl.IsSet(QStringLiteral("playlist")))
        return 0;
    int failed = 0;
    for (const QString& link : links) {
        // Matches by the link text, so a link given twice counts as read as soon as one item
        // carries it.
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
        // indexOf gives -1 for a code that is not offered, which the next test turns into the
        // message with the offered codes. Without --format the index stays as the link reading
        // left it.
        item.FormatIndex = int(item.FormatIntegers.indexOf(cl.Value(QStringLiteral("format")).trimmed()));
        if (item.FormatIndex < 0)
            return QStringLiteral("no format %1 (offered: %2)")
                .arg(cl.Value(QStringLiteral("format")), item.FormatIntegers.join(QStringLiteral(", ")));
    }
    if (cl.IsSet(QStringLiteral("subtitle"))) {
        const QString language = cl.Value(QStringLiteral("subtitle")).trimmed();
        item.SubIndex = -1;
        // Entry 0 is not taken as a language: the search starts at 1 and the message lists from 1
        // on. With "en" at 1 and "de" at 2, asking for "DE" sets SubIndex to 2.
        for (int s = 1; s < item.Subtitles.size(); ++s)
            if (item.Subtitles[s].trimmed().compare(language, Qt::CaseInsensitive) == 0)
                item.SubIndex = s;
        if (item.SubIndex < 0)
            return QStringLiteral("no subtitles in %1 (offered: %2)")
                .arg(language, item.Subtitles.mid(1).join(QStringLiteral(", ")));
    }
    // Only an item without --format can still have a negative index here, because an unknown code
    // has returned above.
    return item.FormatIndex < 0 ? QStringLiteral("the link offers no format") : QString();
}

// The items without the format and subtitles asked for fail alone and leave the list; their count.
int DropUnfitItems(const TCommandLine& cl, QList<TDownloadItem>& items, TCliReporter& reporter)
{
    int failed = 0;
    // Runs from the end because removeAt shifts the later items down: dropping item 1 of 3 moves
    // item 2 to place 1, and that one is already checked. Failures are therefore reported last
    // item first.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        // Besides testing the item, this writes the chosen format and subtitle indexes into the
        // list entry, which is what the run later gets.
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
    // A row whose results name no output gives an empty text; that does not make the row a
    // failure.
    return QString();
}

// Downloads the items and reports each; the exit status.
int RunDownloads(const QList<TDownloadItem>& items, const TDownloadRunOptions& run, TCliReporter& reporter, int failed,
                 const TRecordRun& record)
{
    // Declared first so that it is destroyed last: the queues made with it as parent have to
    // outlive the run that uses them.
    QObject owner;
    QList<TDownloadProcess*> queues;
    // The full number of queues is made whatever --processes says; the wanted number travels in
    // the options as DownloadCount.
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
    // Has to come before Start, so that the recorder is attached when the first rows change state.
    // The answer decides below what happens to the journal if the run is refused.
    const bool resuming = record(recorder, &download);
    // Ctrl-C leaves the journal as it is: "resume" continues from the partial downloads.
    QObject::connect(TInterrupt::Instance(), &TInterrupt::Interrupted, &recorder, &TJournalRecorder::Leave);
    QString message;
    // Nothing queued because every link was downloaded before is no failure.
    const bool refused = !download.Start(items, run, &message);
    // A refusal does not return. It goes on to the row loop, so that every item is still reported,
    // with this message as the reason unless it was downloaded before.
    if (refused) {
        reporter.Note(message);
        // Nothing ran: a new journal goes; a resumed one stays for another try unless nothing is left.
        if (resuming && download.StartStatus() != TStartStatus::ssNoJobs)
            recorder.Leave();
        else
            DropJournal(&recorder);
    }
    // RunToEnd is skipped after a refusal, as nothing would ever finish. True from it means the
    // run was interrupted.
    if (!refused && RunToEnd(&download, [] {}, [&] { reporter.Progress(download.Progress(), QString()); })) {
        reporter.Summary(0, failed + int(items.size()), true);
        return kExitInterrupted;
    }
    const QList<int> failedRows = download.FailedRows();
    const QList<int> already = download.AlreadyDownloadedRows();
    int succeeded = 0;
    for (int row = 0; row < items.size(); ++row) {
        // Tested before the refusal: if all rows were downloaded before, Start queues nothing, yet
        // each row counts as a success and the status is kExitOk.
        if (already.contains(row)) {
            reporter.ItemSkipped(items[row].Link, QString::fromLatin1(kAlreadyDownloaded));
            ++succeeded;
            continue;
        }
        const bool ok = !refused && !failedRows.contains(row);
        reporter.ItemDone(items[row].Link, ok,
                          ok ? RowOutput(download, row) : refused ? message : QStringLiteral("the download failed"));
        (ok ? succeeded : failed) += 1;
    }
    // The failed count began with the links and items lost before the run. With 1 lost earlier and
    // 1 of 3 rows failing, the summary gets 2 and 2, and the status is kExitFailed.
    reporter.Summary(succeeded, failed);
    return failed > 0 ? kExitFailed : kExitOk;
}

} // namespace

int RunDownload(const QStringList& arguments)
{
    TCommandLine cl(
        QStringLiteral("download"),
        QStringLiteral("download [--format CODE] [--subtitle LANG] [--output DIR] [--processes N] [--playlist] "
                       "[--convert [--profile NAME]] [--no-dash-audio] [--user NAME] [--archive FILE | --no-archive] "
                       "[--limit-rate RATE] [--cookies-from-browser BROWSER[:PROFILE]] [--embed-metadata] "
                       "[--embed-thumbnail] [--embed-subs] [--sponsorblock mark|remove] [--links-file FILE] "
                       "[--json] URL..."),
        QStringLiteral("Downloads the videos of http(s) links (or of playlists) into DIR/Downloaded, with the "
                       "format the settings prefer unless --format names one of the link's format codes. "
                       "--convert converts each download with the window's codecs (or a profile's) into "
                       "DIR/Converted. The password for --user is read from the environment variable "
                       "DURIVO_PASSWORD, never from the command line. A link in the download archive "
                       "(DIR/Downloaded/.download-archive.txt unless --archive or --no-archive) is not fetched "
                       "again: it is reported \"skipped ... Already downloaded\"."));
    AddDownloadOptions(cl.Parser());
    int processes = 0; // downloads at once; 0: the setting's
    if (const auto exit = ParseWithProcesses(cl, arguments, kDownloadProcessCount, &processes))
        return *exit;
    QStringList links;
    // Links are gathered and checked before the environment is loaded, so a mistyped one ends the
    // command before any of that work.
    if (const auto exit = GatherLinks(cl, &links))
        return *exit;
    if (const auto exit = CheckLinks(cl, links))
        return *exit;

    TCliEnvironment env;
    TOptionsSnapshot options;
    if (const auto exit = LoadRun(cl, &env, cl.Value(QStringLiteral("profile")), QStringLiteral("output"), &options))
        return *exit;
    // Stores the number itself, so 3 means three downloads; convert's ProcessNumber holds one less
    // than the number asked for.
    if (processes > 0)
        options.Settings.DownloadCount = processes;
    TDownloadChoices choices;
    // The password variable is read only together with --user. If it is unset, the password is an
    // empty text.
    if (cl.IsSet(QStringLiteral("user")))
        choices.Login = {cl.Value(QStringLiteral("user")), qEnvironmentVariable("DURIVO_PASSWORD")};
    choices.DashPairing = !cl.IsSet(QStringLiteral("no-dash-audio"));
    choices.ConvertDownloaded = cl.IsSet(QStringLiteral("convert"));
    // Has to follow LoadRun, which fills the settings this writes over, and come before the run
    // options and the journal's settings are made from them.
    if (const auto exit = ApplyExtras(cl, &options.Settings, &choices))
        return *exit;
    TCliReporter reporter(cl.Json());
    // Announces the number of links, as the items are not known yet; a playlist may give more rows
    // than this.
    reporter.Begin(QStringLiteral("download"), int(links.size()));

    QList<TDownloadItem> items;
    // No journal exists at this point, so an interruption while reading leaves nothing to resume.
    if (!ReadLinks(cl, links, env, options, choices.Login, reporter, &items)) {
        reporter.Summary(0, 0, true);
        return kExitInterrupted;
    }
    int failed = ReportUnreadLinks(cl, links, items, reporter);
    failed += DropUnfitItems(cl, items, reporter);
    if (items.isEmpty()) {
        reporter.Summary(0, failed);
        return kExitFailed;
    }
    const TDownloadRunOptions run = MakeDownloadRunOptions(env, options, choices);
    if (run.OutputFolder.isEmpty())
        return cl.UsageError(QStringLiteral("no output folder: give --output."));
    const QString settings = DownloadJournalSettings(options, choices);
    // The callback captures by reference, which holds because RunDownloads calls it and runs to
    // the end before this function returns.
    return RunDownloads(items, run, reporter, failed, [&](TJournalRecorder& recorder, TTaskRunner* download) {
        recorder.Start(download, JournalFolder(env.Folders.AppDataFolder), TJournalKind::Download, settings,
                       DownloadJournalItems(items, run.OutputFolder));
        // False marks a new journal, which is dropped when the run is refused.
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
    // The journal's settings are read over the defaults, so those have to load first. The second
    // call gets no error text, hence the general message below when the error is still empty.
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
    // The count starts at 0, so failures told by the interrupted run are not counted again.
    return RunDownloads(resume.Items, run, reporter, 0, [&](TJournalRecorder& recorder, TTaskRunner* download) {
        // Hands the journal over, so the callback may run only once, as RunDownloads does.
        // Capturing the pointer by reference keeps the lambda copyable, which std::function
        // demands. The map goes along because the rows are numbered anew here, while the journal
        // keeps its own items.
        recorder.Resume(download, std::move(journal), resume.ItemMap);
        return true;
    });
}

} // namespace durivo::cli
