// durivo-cli download: the window's link inspection and download run.
#include "command.h"
#include "interrupt.h"

#include "core/app/inifile.h"
#include "core/download/downloadprocess.h"
#include "core/download/downloadrun.h"
#include "core/download/linkadder.h"
#include "core/options/optionitems.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QUrl>

namespace durivo::cli {

namespace {

constexpr int kDownloadProcessCount = MaxDownloadCount;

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
    QCommandLineParser& p = cl.Parser();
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
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    const auto processes = cl.Number(QStringLiteral("processes"), 1, kDownloadProcessCount, 0);
    if (!processes)
        return kExitUsage;
    const QStringList links = cl.Positional();
    if (links.isEmpty())
        return cl.UsageError(QStringLiteral("no link given."));
    for (const QString& link : links) {
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
            return cl.UsageError(QStringLiteral("%1: only http and https links are downloaded.").arg(link));
    }

    TCliEnvironment env;
    TOptionsSnapshot options;
    if (const auto exit = LoadRun(cl, &env, cl.Value(QStringLiteral("profile")), QStringLiteral("output"), &options))
        return *exit;
    if (*processes > 0)
        options.Settings.DownloadCount = *processes;
    TUserPass login;
    if (cl.IsSet(QStringLiteral("user")))
        login = {cl.Value(QStringLiteral("user")), qEnvironmentVariable("DURIVO_PASSWORD")};
    TCliReporter reporter(cl.Json());
    reporter.Begin(QStringLiteral("download"), int(links.size()));

    // The links as the window's list has them.
    QList<TDownloadItem> items;
    {
        TLinkAdder adder(env.Paths.YoutubedlPath, env.RunTempFolder);
        adder.SetLogin(login);
        adder.SetDownloadImages(false);
        adder.SetPreferredFormat(options.Settings.DownloadFormat);
        adder.SetWatchPrefix(TIniFile(env.InfoFile())
                                 .ReadString(QStringLiteral("options"), QStringLiteral("watchprefix"),
                                             QStringLiteral("https://www.youtube.com/watch?v=")));
        QEventLoop loop;
        QObject::connect(&adder, &TLinkAdder::ItemAdded, &loop, [&](const TDownloadItem& item) { items << item; });
        QObject::connect(&adder, &TLinkAdder::LogLine, &loop, [&](const QString& line) { reporter.Note(line); });
        QObject::connect(&adder, &TLinkAdder::Error, &loop, [&](const QString& text) { reporter.Note(text); });
        QObject::connect(&adder, &TLinkAdder::Finished, &loop, &QEventLoop::quit);
        TInterrupt& interrupt = *TInterrupt::Instance();
        QObject::connect(&interrupt, &TInterrupt::Interrupted, &loop, [&] { adder.Abort(); });
        if (cl.IsSet(QStringLiteral("playlist")))
            adder.AddPlaylists(links);
        else
            adder.AddLinks(links);
        if (adder.IsBusy())
            loop.exec();
        if (interrupt.Received()) {
            reporter.Summary(0, 0, true);
            return kExitInterrupted;
        }
    }
    int failed = 0;
    if (!cl.IsSet(QStringLiteral("playlist")))
        for (const QString& link : links) {
            const bool added = std::any_of(items.cbegin(), items.cend(),
                                           [&](const TDownloadItem& i) { return i.Link == link.trimmed(); });
            if (!added) {
                ++failed;
                reporter.ItemDone(link, false, QStringLiteral("the link could not be read"));
            }
        }
    // The format and subtitles asked for; a link without them fails alone.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        TDownloadItem& item = items[i];
        QString problem;
        if (cl.IsSet(QStringLiteral("format"))) {
            item.FormatIndex = int(item.FormatIntegers.indexOf(cl.Value(QStringLiteral("format")).trimmed()));
            if (item.FormatIndex < 0)
                problem = QStringLiteral("no format %1 (offered: %2)")
                              .arg(cl.Value(QStringLiteral("format")), item.FormatIntegers.join(QStringLiteral(", ")));
        }
        if (problem.isEmpty() && cl.IsSet(QStringLiteral("subtitle"))) {
            const QString language = cl.Value(QStringLiteral("subtitle")).trimmed();
            item.SubIndex = -1;
            for (int s = 1; s < item.Subtitles.size(); ++s)
                if (item.Subtitles[s].trimmed().compare(language, Qt::CaseInsensitive) == 0)
                    item.SubIndex = s;
            if (item.SubIndex < 0)
                problem = QStringLiteral("no subtitles in %1 (offered: %2)")
                              .arg(language, item.Subtitles.mid(1).join(QStringLiteral(", ")));
        }
        if (item.FormatIndex < 0 && problem.isEmpty())
            problem = QStringLiteral("the link offers no format");
        if (!problem.isEmpty()) {
            ++failed;
            reporter.ItemDone(item.Link, false, problem);
            items.removeAt(i);
        }
    }
    if (items.isEmpty()) {
        reporter.Summary(0, failed);
        return kExitFailed;
    }

    TDownloadRunOptions run;
    run.OutputFolder = options.Main.OutputFolder.trimmed();
    while (run.OutputFolder.size() > 1 && run.OutputFolder.endsWith(QLatin1Char('/')))
        run.OutputFolder.chop(1);
    if (run.OutputFolder.isEmpty())
        return cl.UsageError(QStringLiteral("no output folder: give --output."));
    run.TempFolder = env.RunTempFolder;
    run.YoutubedlPath = env.Paths.YoutubedlPath;
    run.FFmpegPath = env.Paths.FFMpegPath;
    run.Mp4BoxPath = env.Paths.Mp4BoxPath;
    run.RenamePath = env.Paths.RenamePath;
    run.DashPairing = !cl.IsSet(QStringLiteral("no-dash-audio"));
    run.ConvertDownloaded = cl.IsSet(QStringLiteral("convert"));
    run.CodecCombinationUsable = DownloadCodecsUsable(options);
    run.DontDownloadAgain = options.Settings.DontDownloadAgain;
    run.ProcessCount = options.Settings.DownloadCount;
    run.Login = login;
    run.Conversion = DownloadConversion(options);

    QObject owner;
    QList<TDownloadProcess*> queues;
    for (int i = 0; i < kDownloadProcessCount; ++i)
        queues << new TDownloadProcess(&owner);
    TDownloadRun download(queues, &owner);
    QObject::connect(&download, &TTaskRunner::LogLine, &owner, [&](const QString& line) {
        if (line.startsWith(QLatin1String("Ignoring 0 ")))
            return;
        reporter.Note(line);
    });
    QList<int> started;
    QObject::connect(&download, &TDownloadRun::RowProgress, &owner, [&](int row, const QString&, int) {
        if (row >= 0 && row < items.size() && !started.contains(row)) {
            started << row;
            reporter.ItemStarted(items[row].Link);
        }
    });
    QString message;
    // Nothing queued because every link was downloaded before is no failure.
    const bool refused = !download.Start(items, run, &message);
    if (refused)
        reporter.Note(message);
    const bool interrupted =
        !refused && RunToEnd(&download, [] {}, [&] { reporter.Progress(download.Progress(), QString()); });
    if (interrupted) {
        reporter.Summary(0, failed + int(items.size()), true);
        return kExitInterrupted;
    }
    const QList<int> failedRows = download.FailedRows();
    const TDownloadPlan& plan = download.Plan();
    int succeeded = 0;
    for (int row = 0; row < items.size(); ++row) {
        const bool skipped = plan.SkippedRows.contains(row);
        const bool ok = skipped || (!refused && !failedRows.contains(row));
        QString output = skipped ? QStringLiteral("already downloaded") : QString();
        for (int f = 0; f < plan.FilesToCheck.size() && f < plan.FileRows.size(); ++f)
            if (plan.FileRows.at(f) == row)
                output = plan.FilesToCheck.at(f);
        reporter.ItemDone(items[row].Link, ok, ok ? output : refused ? message : QStringLiteral("the download failed"));
        (ok ? succeeded : failed) += 1;
    }
    reporter.Summary(succeeded, failed);
    return failed > 0 ? kExitFailed : kExitOk;
}

} // namespace durivo::cli
