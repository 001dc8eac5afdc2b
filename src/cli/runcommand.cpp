// durivo-cli run: one item of a manifest on this machine, with its tools and a temporary folder of its
// own; the output is checked before it gets its final name. An item whose output is there and holds up
// is not converted again.
#include "command.h"
#include "interrupt.h"

#include "core/engine/batchsetup.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/manifest.h"
#include "core/engine/myprocess.h"
#include "core/engine/resumeplan.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace durivo::cli {

namespace {

void AddRunOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("manifest"), QStringLiteral("The manifest written by 'durivo-cli plan'."),
        QStringLiteral("FILE")});
    // --index has no default value, so an empty text tells ItemIndex that it was not given and the
    // job array's variables may speak.
    p.addOption({QStringLiteral("index"),
        QStringLiteral("The item to run, from 0 (else SLURM_ARRAY_TASK_ID, then "
                       "JOB_COMPLETION_INDEX)."),
        QStringLiteral("N")});
    p.addOption({QStringLiteral("input"), QStringLiteral("The source file here (else the manifest's)."),
        QStringLiteral("PATH")});
    p.addOption({QStringLiteral("output-dir"), QStringLiteral("The output folder here (else the manifest's)."),
        QStringLiteral("DIR")});
    p.addOption({QStringLiteral("verbose"), QStringLiteral("The log lines on standard error.")});
}

// "user@host" of this run.
QString MachineName()
{
    // The effective user counts here. getpwuid returns null when the id has no entry in the user
    // database, as can happen in a container, and then the bare number stands in, as in
    // "1000@host".
    const passwd* pw = ::getpwuid(::geteuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    return user + u'@' + QSysInfo::machineHostName();
}

// The item index from --index or the job array's variables; usage error text in *error when none fits.
int ItemIndex(const TCommandLine& cl, int count, QString* error)
{
    QString text = cl.Value(QStringLiteral("index"));
    QString from = QStringLiteral("--index");
    // A variable is read only while text is still empty, so --index 3 wins over
    // SLURM_ARRAY_TASK_ID=5, and a variable set to nothing lets the next one have its turn. from
    // keeps the source's name for the error message.
    for (const char* name : {"SLURM_ARRAY_TASK_ID", "JOB_COMPLETION_INDEX"})
        if (text.isEmpty() && qEnvironmentVariableIsSet(name)) {
            text = qEnvironmentVariable(name);
            from = QString::fromLatin1(name);
        }
    if (text.isEmpty()) {
        *error = QStringLiteral("no item given: --index N, SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX.");
        return -1;
    }
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    // toInt gives 0 for text that is no number, so without the test of ok "abc" would run item 0.
    // With 4 items, 0 to 3 pass, while "4", "-1" and "2x" are refused.
    if (!ok || index < 0 || index >= count) {
        *error = QStringLiteral("%1 \"%2\" is no item of the manifest (0 to %3).").arg(from, text).arg(count - 1);
        return -1;
    }
    return index;
}

// A path given on the command line is resolved against the current folder: "../in/a.avi" in
// /work/job becomes /work/in/a.avi. The fallback is returned untouched.
QString AbsoluteOr(const TCommandLine& cl, const QString& option, const QString& fallback)
{
    return cl.IsSet(option) ? QDir::cleanPath(QFileInfo(cl.Value(option)).absoluteFilePath()) : fallback;
}

// The result's reason and the tool's last words.
QString FailureReason(const QList<TItemResult>& results, const QStringList& console)
{
    // Only the last result counts. No result at all and a result without a reason get the same
    // words.
    QString reason = results.isEmpty() || results.last().Reason.isEmpty() ? QStringLiteral("it did not finish")
                                                                          : results.last().Reason;
    // Searched from the end and past blank lines, so that the brackets hold the last line with
    // text: "Disk full" followed by two empty lines still gives "(Disk full)".
    for (auto it = console.crbegin(); it != console.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return reason + QStringLiteral(" (") + it->trimmed() + u')';
    return reason;
}

// One manifest item as a batch of one file.
class TItemRun {
public:
    TItemRun(const TCliEnvironment& env, const TOptionsSnapshot& options, TCliReporter& reporter, bool verbose);
    // Runs file (its jobs ready for this machine) to its end; the exit status.
    int Run(const QString& source, const TFileJobs& file);

private:
    int Report();

    // Held by reference, so the caller's reporter must outlive this object.
    TCliReporter& FReporter;
    // Declared before FProcess and FBatch because both are built with it: members are built in
    // this order and destroyed in reverse, so FBatch goes before FOwner does.
    QObject FOwner;
    TMyProcess* FProcess;
    TConversionBatch FBatch;
    TBatchSetup FSetup;
    // The path shown in the reports; Run sets it before it touches the batch, as the signal
    // handlers read it.
    QString FSource;
    bool FStarted = false;
};

TItemRun::TItemRun(const TCliEnvironment& env, const TOptionsSnapshot& options, TCliReporter& reporter, bool verbose)
    : FReporter(reporter)
    , FProcess(new TMyProcess(&FOwner))
    , FBatch({FProcess}, &FOwner)
    , FSetup(MakeBatchSetup(env, options))
{
    QObject::connect(&FBatch, &TTaskRunner::LogLine, &FOwner, [this, verbose](const QString& line) {
        if (verbose)
            FReporter.Note(line);
    });
    // The reporter hears of the start once: std::exchange sets the flag and hands back its old
    // value, so a repeated ItemStarted does nothing.
    QObject::connect(&FBatch, &TTaskRunner::ItemStarted, &FOwner, [this] {
        if (!std::exchange(FStarted, true))
            FReporter.ItemStarted(FSource);
    });
}

int TItemRun::Run(const QString& source, const TFileJobs& file)
{
    FSource = source;
    TFileInfoItem item;
    item.FilePath = source;
    // The batch is opened for one file, given that file with its jobs already planned, and closed.
    // All this happens before RunToEnd, which therefore gets an empty start function. While the
    // batch is checking, the progress is shown as 100.
    FBatch.Open(FSetup, 1);
    FBatch.AddPlanned(item, file);
    FBatch.Close();
    const bool interrupted = RunToEnd(
        &FBatch, [] {}, [this] { FReporter.Progress(FBatch.IsChecking() ? 100 : FBatch.Progress(), FSource); });
    if (!interrupted)
        return Report();
    // An interrupted run does not reach Report: the batch is dropped, the item counts as not
    // converted, and the exit status tells the interruption apart from a failure.
    FBatch.Abandon();
    FReporter.Summary(0, 1, true);
    return kExitInterrupted;
}

int TItemRun::Report()
{
    const QList<TItemResult>& results = FBatch.Results();
    // Success needs a last result with the status isDone; an empty list or another status is
    // reported as a failure.
    const bool done = !results.isEmpty() && results.last().Status == TItemStatus::isDone;
    if (done)
        FReporter.ItemDone(FSource, true, results.last().Output);
    else
        FReporter.ItemDone(FSource, false, FailureReason(results, FProcess->GetConsoleOutput()));
    FReporter.Summary(done ? 1 : 0, done ? 0 : 1);
    return done ? kExitOk : kExitFailed;
}

void ReportBegin(TCliReporter& reporter, int index)
{
    // The JSON start event also carries the index and the machine, which tells apart the logs of
    // items run side by side on several machines.
    if (reporter.Mode() == TOutputMode::omJson)
        reporter.Event(
            {{"event", "start"}, {"command", "run"}, {"items", 1}, {"index", index}, {"machine", MachineName()}});
    else
        reporter.Begin(QStringLiteral("run"), 1);
}

// The item's output is there and holds up: nothing to convert.
bool AlreadyDone(const TManifestItem& item, const TManifestPaths& here, const QString& ffmpeg, TCliReporter& reporter)
{
    const QString output = here.Output + u'/' + item.Output;
    // The file's existence is tested first, so the check of its content runs only on a file that
    // is there. One that fails the check is converted again instead of being taken as done.
    if (!QFileInfo(output).isFile() || !OutputHoldsUp(output, item.Seconds, ffmpeg))
        return false;
    if (reporter.Mode() == TOutputMode::omJson)
        reporter.Event({{"event", "done"}, {"item", here.Input}, {"output", output}, {"already", true}});
    else
        reporter.Result(QStringLiteral("already converted %1 -> %2").arg(here.Input, output));
    // Counted as one success, so running the same item a second time ends well too.
    reporter.Summary(1, 0);
    return true;
}

// The item's jobs for this machine, its folders made; false after reporting why it cannot run.
bool Prepare(const TManifestItem& item, const TCliEnvironment& env, const TManifestPaths& here, TFileJobs* file,
    TCliReporter& reporter)
{
    QString error;
    if (!QFileInfo(here.Input).isFile())
        error = QStringLiteral("cannot be read: no such file");
    else if (RunnableFile(item, env.BatchTools(), here, file, &error)) {
        // The finished and the unfinished file may lie in different folders, so both folders are
        // made. mkpath also makes missing parents and succeeds when the folder exists.
        for (const QString& path : {file->Check.Path, file->Check.Unfinished})
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                error = QStringLiteral("cannot create folder %1").arg(QFileInfo(path).absolutePath());
    }
    // error alone decides the outcome, whether its text came from the source test, RunnableFile or
    // a folder.
    if (error.isEmpty())
        return true;
    reporter.ItemDone(here.Input, false, error);
    reporter.Summary(0, 1);
    return false;
}

} // namespace

int RunItem(const QStringList& arguments)
{
    TCommandLine cl(QStringLiteral("run"),
        QStringLiteral("run --manifest FILE [--index N] [--input PATH] [--output-dir DIR] [--json] "
                       "[--verbose]"),
        QStringLiteral("Runs one item of a manifest on this machine: its tools, a temporary folder of "
                       "its own, the output checked before it gets its final name. An item whose output "
                       "is already there is not converted again.\nExit status: 0 converted or already "
                       "there, 1 failed, 2 usage error, 130 interrupted."));
    AddRunOptions(cl.Parser());
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    if (!cl.IsSet(QStringLiteral("manifest")))
        return cl.UsageError(QStringLiteral("no manifest file given: --manifest FILE."));
    TManifest manifest;
    QString error;
    if (!ReadManifest(cl.Value(QStringLiteral("manifest")), &manifest, &error))
        return cl.UsageError(error);
    // A wrong index ends here as a usage error, before the environment and its settings are
    // loaded.
    const int index = ItemIndex(cl, int(manifest.Items.size()), &error);
    if (index < 0)
        return cl.UsageError(error);
    const TManifestItem& item = manifest.Items.at(index);

    TCliEnvironment env;
    TOptionsSnapshot options;
    if (!LoadEnvironment(&env, true))
        return kExitFailed;
    if (!LoadStartOptions(env, QString(), &options, &error)) {
        PrintError(error);
        return kExitFailed;
    }
    options = SnapshotFromIniText(manifest.Settings, options);
    // The paths of this machine: the two options may replace the manifest's source and output
    // folder, while the temporary and the program folder come from the local environment.
    const TManifestPaths here{AbsoluteOr(cl, QStringLiteral("input"), item.Source),
        AbsoluteOr(cl, QStringLiteral("output-dir"), manifest.OutputFolder), QDir::cleanPath(env.RunTempFolder),
        QDir::cleanPath(env.ProgramFolder)};
    // Set after the manifest's settings are read, since that assignment replaces the whole
    // snapshot and would undo both lines.
    options.Main.OutputFolder = here.Output;
    options.Main.SameAsSource = false;

    TCliReporter reporter(cl.Json());
    ReportBegin(reporter, index);
    // Asked before Prepare looks for the source, so a finished item succeeds even when its source
    // is gone by now.
    if (AlreadyDone(item, here, env.BatchTools().FFmpeg, reporter))
        return kExitOk;
    TFileJobs file;
    if (!Prepare(item, env, here, &file, reporter))
        return kExitFailed;
    TItemRun run(env, options, reporter, cl.IsSet(QStringLiteral("verbose")));
    return run.Run(here.Input, file);
}

} // namespace durivo::cli
