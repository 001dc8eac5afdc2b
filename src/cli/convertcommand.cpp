// durivo-cli convert: the window's conversion batch over files, folders and list files.
#include "command.h"
#include "interrupt.h"
#include "sources.h"

#include "core/engine/conversionbatch.h"
#include "core/engine/myprocess.h"
#include "core/options/optionitems.h"
#include "core/options/optionrules.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>


namespace durivo::cli {

namespace {

constexpr int kEncoderCount = MaxProcesses;

// Why job `index` of p failed, from its exit code and the tool's last words.
QString JobFailure(const TMyProcess* p, int index)
{
    const TEncodeJob& job = p->EncodeJobs().at(index);
    const int code = p->ExitCodes().at(index);
    QString program = QFileInfo(job.ProcessPath).fileName();
    if (program.isEmpty())
        program = QStringLiteral("the tool");
    QString reason = code == -1    ? QStringLiteral("%1 could not start").arg(program)
                     : code > 128 ? QStringLiteral("%1 ended by signal %2").arg(program).arg(code - 128)
                                  : QStringLiteral("%1 exited with code %2").arg(program).arg(code);
    const QStringList console = p->GetConsoleOutput();
    for (auto it = console.crbegin(); it != console.crend(); ++it)
        if (!it->trimmed().isEmpty()) {
            reason += QStringLiteral(" (") + it->trimmed() + u')';
            break;
        }
    return reason;
}

} // namespace

int RunConvert(const QStringList& arguments)
{
    TCommandLine cl(
        QStringLiteral("convert"),
        QStringLiteral("convert [--profile NAME] [--output DIR] [--processes N] [--recursive] [--json] [--verbose] "
                       "FILE|FOLDER|LIST.txt..."),
        QStringLiteral("Converts the files with the choices the window saved last (or a profile), through the same "
                       "probe, command lines, batch and output check. A folder gives its media files, a .txt file "
                       "one path a line.\nExit status: 0 all converted, 1 any failed, 2 usage error, 130 "
                       "interrupted."));
    QCommandLineParser& p = cl.Parser();
    p.addOption({QStringLiteral("profile"), QStringLiteral("A built-in or \"[User] ...\" profile by its name."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("output"), QStringLiteral("Output folder (else the saved one, or beside each source "
                                                          "when \"Same as source\" is saved)."),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("processes"), QStringLiteral("Parallel encoder processes, 1 to 16."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("recursive"), QStringLiteral("Take a folder's whole tree.")});
    p.addOption({QStringLiteral("verbose"), QStringLiteral("The log lines on standard error.")});
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Media files, folders or list files."));
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    const auto processes = cl.Number(QStringLiteral("processes"), 1, kBatchProcessCount, 0);
    if (!processes)
        return kExitUsage;
    if (cl.Positional().isEmpty())
        return cl.UsageError(QStringLiteral("no file given."));
    QStringList files;
    QString error;
    if (!CollectSources(cl.Positional(), cl.IsSet(QStringLiteral("recursive")), &files, &error))
        return cl.UsageError(error);

    TCliEnvironment env;
    TOptionsSnapshot options;
    if (const auto exit = LoadRun(cl, &env, cl.Value(QStringLiteral("profile")), QStringLiteral("output"), &options))
        return *exit;
    if (*processes > 0)
        options.Settings.ProcessNumber = *processes - 1;
    TCliReporter reporter(cl.Json());
    const bool verbose = cl.IsSet(QStringLiteral("verbose"));

    // The window's start checks: option combinations, then the output folder.
    const TCompatibilityResult checked = CheckCompatibility(options);
    for (const TCheckMessage& w : checked.Warnings)
        reporter.Note(QStringLiteral("Warning: ") + w.Text);
    if (checked.Refused())
        return cl.UsageError(checked.Refusal.Text);
    options = checked.Options;
    if (const auto exit = PrepareOutputFolder(cl, options))
        return *exit;

    reporter.Begin(QStringLiteral("convert"), int(files.size()));
    QObject owner;
    QList<TMyProcess*> encoders;
    for (int i = 0; i < kEncoderCount; ++i)
        encoders << new TMyProcess(&owner);
    TConversionBatch batch(encoders, &owner);
    QStringList log;
    QObject::connect(&batch, &TTaskRunner::LogLine, &owner, [&](const QString& line) {
        log << line;
        if (verbose)
            reporter.Note(line);
    });
    TBatchSetup setup;
    setup.Options = options;
    setup.AppDataFolder = env.Folders.AppDataFolder;
    setup.TempFolder = env.RunTempFolder;
    setup.Tools = {env.Paths.FFMpegPath, env.Paths.MencoderPath, env.Paths.Mp4BoxPath, env.Paths.DVDRenamePath};
    setup.ProcessorCount = QThread::idealThreadCount();

    // The batch starts once the first files are probed and takes the others as their probes end, unless
    // its refusal could depend on the files (then it waits for all of them, as the window's list does).
    // What it plans is the same either way: files in list order, and enough of them known for the
    // places where the plan reads their number.
    TFileInfoItem withVideo, withoutVideo;
    withVideo.FFMmpegVideoID = 0;
    withoutVideo.FFMmpegVideoID = -1;
    const bool neverRefused = TConversionBatch::Refusal(options, {withVideo}).isEmpty()
                              && TConversionBatch::Refusal(options, {withoutVideo}).isEmpty();
    const int knownFirst = TConversionBatch::FilesToKnowFirst(options, setup.ProcessorCount);
    TFileInfoList items; // the probed files, in list order
    int failed = 0;
    int told = 0;
    bool probing = true;
    QEventLoop probeLoop;
    TInterrupt& interrupt = *TInterrupt::Instance();
    const auto open = [&] {
        batch.Open(setup, int(items.size()));
        for (const TFileInfoItem& item : std::as_const(items))
            batch.Add(item);
        probeLoop.quit();
    };
    // One "started" event per file as its first job runs, one "failed" as soon as a job of it fails;
    // the rest are told once the outputs are checked.
    QSet<int> started;
    QSet<int> reported;
    const auto start = [&](int index) {
        if (index >= 0 && index < items.size() && !started.contains(index)) {
            started.insert(index);
            reporter.ItemStarted(items[index].FilePath);
        }
    };
    for (TMyProcess* e : std::as_const(encoders))
        QObject::connect(e, &TMyProcess::JobFinished, &owner, [&, e] {
            const int settled = int(e->ExitCodes().size()) - 1;
            if (settled < 0 || settled >= e->CommandCount())
                return;
            const int index = e->EncodeJobs().at(settled).FileListIndex;
            start(index);
            const int code = e->ExitCodes().at(settled);
            if (code != 0 && code != TMyProcess::SkippedExitCode && !reported.contains(index) && !batch.IsChecking()) {
                reported.insert(index);
                reporter.ItemDone(items[index].FilePath, false, JobFailure(e, settled));
            }
        });
    TSourceProbe probe(env, reporter);
    probe.Start(
        files,
        [&](int, const TProbed& f) {
            ++told;
            if (!f.Added) {
                ++failed;
                reporter.ItemDone(f.Path, false, QStringLiteral("cannot be read: ") + f.Reason);
                return;
            }
            items << f.Item;
            if (batch.IsOpen())
                batch.Add(f.Item);
            else if (neverRefused && items.size() >= knownFirst && !batch.IsRunning())
                open();
        },
        [&] {
            probing = false;
            probeLoop.quit();
            if (batch.IsOpen() && !interrupt.Received())
                batch.Close();
        });
    if (probing && !batch.IsRunning())
        probeLoop.exec();
    if (!batch.IsRunning()) { // every file probed (or Ctrl-C) before the batch could start
        if (interrupt.Received()) {
            reporter.Summary(0, failed, true);
            return kExitInterrupted;
        }
        if (items.isEmpty()) {
            reporter.Summary(0, failed);
            return kExitFailed;
        }
        const QString refusal = TConversionBatch::Refusal(options, items);
        if (!refusal.isEmpty())
            return cl.UsageError(refusal);
        open();
        batch.Close();
    }

    const auto tick = [&] {
        QString current;
        for (TMyProcess* e : std::as_const(encoders))
            if (e->ProcessID() != 0 && e->FilesDone() < e->CommandCount()) {
                start(e->EncodeJobs().at(e->FilesDone()).FileListIndex);
                if (current.isEmpty())
                    current = e->CurrentFile();
            }
        // The batch counts settled jobs; its processes also count the running job's share.
        qint64 weighted = 0, jobs = 0;
        for (const TMyProcess* e : std::as_const(encoders)) {
            weighted += qint64(e->Progress()) * e->CommandCount();
            jobs += e->CommandCount();
        }
        // Files still being probed count with as many jobs as the planned ones have on average.
        if (!items.isEmpty())
            jobs += (files.size() - told) * jobs / items.size();
        reporter.Progress(batch.IsChecking() || jobs == 0 ? 100 : int(weighted / jobs), current);
    };
    const bool interrupted = RunToEnd(&batch, [] {}, tick);
    if (interrupted) {
        batch.Abandon();
        // Files whose every job had ended well before the stop are there; the others are not.
        QHash<int, int> jobs, good;
        for (const TMyProcess* e : std::as_const(encoders))
            for (int j = 0; j < e->CommandCount(); ++j) {
                const int index = e->EncodeJobs().at(j).FileListIndex;
                ++jobs[index];
                if (j < e->ExitCodes().size() && e->ExitCodes().at(j) == 0)
                    ++good[index];
            }
        int finished = 0;
        for (auto it = jobs.cbegin(); it != jobs.cend(); ++it)
            finished += good.value(it.key()) == it.value() ? 1 : 0;
        reporter.Summary(finished, failed + int(items.size()) - finished, true);
        return kExitInterrupted;
    }

    const QList<int>& failedFiles = batch.FailedFiles();
    int succeeded = 0;
    for (int i = 0; i < items.size(); ++i) {
        QString output;
        for (const TFileToCheck& f : batch.OutputsToCheck())
            if (f.FileListIndex == i)
                output = f.Path;
        if (!failedFiles.contains(i)) {
            ++succeeded;
            start(i);
            reporter.ItemDone(items[i].FilePath, true, output);
            continue;
        }
        ++failed;
        if (reported.contains(i))
            continue;
        QString reason = QStringLiteral("the output check failed");
        for (auto it = log.crbegin(); it != log.crend(); ++it)
            if (!output.isEmpty() && it->contains(output) && !it->startsWith(QLatin1String("Deleted"))) {
                reason = *it;
                break;
            }
        reporter.ItemDone(items[i].FilePath, false, reason);
    }
    reporter.Summary(succeeded, failed);
    return failed > 0 ? kExitFailed : kExitOk;
}

} // namespace durivo::cli
