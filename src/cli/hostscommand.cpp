// durivo-cli convert --hosts: the batch planned into a manifest, its files run on the machines of an
// SSH login list through GNU parallel, each output checked here and given its final name.
#include "command.h"
#include "hosts.h"

#include "core/engine/manifest.h"
#include "core/engine/remotebatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace durivo::cli {

namespace {

// durivo-cli plan over the same sources and choices; the files that cannot go, with why, into *failed.
// A value: exit with it.
std::optional<int> PlanManifest(const TCommandLine& cl, const QString& manifest, TCliReporter& reporter,
                                QList<QPair<QString, QString>>* failed)
{
    // Planning runs as a child process of this same program, so a batch for other machines goes
    // through the same checks as a plan made by hand. The child answers in two ways: the manifest
    // file, and JSON events on its standard output.
    QStringList arguments{QStringLiteral("plan"), QStringLiteral("--json"), QStringLiteral("--manifest"), manifest};
    for (const QString& option : {QStringLiteral("profile"), QStringLiteral("output")})
        if (cl.IsSet(option))
            arguments << QStringLiteral("--") + option << cl.Value(option);
    if (cl.IsSet(QStringLiteral("recursive")))
        arguments << QStringLiteral("--recursive");
    // The bare -- ends the options, so a source whose name begins with a dash is still taken as a
    // file.
    arguments << QStringLiteral("--") << cl.Positional();
    QProcess plan;
    // Error text of the child goes straight to this program's standard error and only its standard
    // output is captured. That is why the usage exit below prints nothing of its own.
    plan.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    plan.setStandardInputFile(QProcess::nullDevice());
    plan.start(QCoreApplication::applicationFilePath(), arguments);
    // -1 waits without a time limit, since probing a large batch can take long. The events are
    // read in one go afterwards.
    plan.waitForFinished(-1);
    // The piece after the last newline is empty; it parses to an empty object whose kind matches
    // neither branch, so it is passed over.
    for (const QByteArray& line : plan.readAllStandardOutput().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        const QString kind = e.value(QLatin1String("event")).toString();
        if (kind == QLatin1String("failed")) {
            *failed << qMakePair(e.value(QLatin1String("item")).toString(),
                                 e.value(QLatin1String("reason")).toString());
        } else if (kind == QLatin1String("note")) {
            reporter.Note(e.value(QLatin1String("text")).toString());
        }
    }
    // A child ended by a signal has no usable exit code, so it counts as an interruption.
    if (plan.exitStatus() != QProcess::NormalExit)
        return kExitInterrupted;
    // Exit status 1 is not passed on, because it can also mean that some files failed while the
    // manifest holds the rest.
    if (plan.exitCode() == kExitUsage || plan.exitCode() == kExitInterrupted)
        return plan.exitCode();
    // With neither a manifest nor a failed file there is nothing to report per file, so one
    // general error is printed. With failed files but no manifest, the caller goes on and reports
    // them.
    if (!QFileInfo::exists(manifest) && failed->isEmpty()) {
        PrintError(QStringLiteral("the batch could not be planned."));
        return kExitFailed;
    }
    return std::nullopt;
}

// Reports the batch's files as a local batch does, with each file's machine in --verbose and --json.
int RunRemote(TRemoteBatch& batch, const TRemoteSetup& setup, TCliReporter& reporter, bool verbose, int failed)
{
    // Item numbers in the batch's signals are positions in this list. The handlers hold references
    // to it and to the reporter, so both must outlive the run.
    const QList<TRemoteItem>& items = setup.Items;
    QObject::connect(&batch, &TTaskRunner::LogLine, &batch, [&](const QString& line) {
        if (verbose)
            reporter.Note(line);
    });
    QObject::connect(&batch, &TTaskRunner::ItemStarted, &batch,
                     [&](int item) { reporter.ItemStarted(items[item].Source); });
    QObject::connect(&batch, &TRemoteBatch::ItemMachine, &batch, [&](int item, const QString& machine) {
        if (reporter.Mode() == TOutputMode::omJson)
            reporter.Event({{"event", "machine"}, {"item", items[item].Source}, {"machine", machine}});
        else if (verbose)
            reporter.Note(QStringLiteral("%1 runs on %2").arg(items[item].Source, machine));
    });
    // A stopped item gets no line of its own, but the count below still includes it as not
    // succeeded.
    QObject::connect(&batch, &TTaskRunner::ItemFinished, &batch, [&](const TItemResult& r) {
        if (r.Status != TItemStatus::isStopped)
            reporter.ItemDone(r.Name, r.Status == TItemStatus::isDone,
                              r.Status == TItemStatus::isDone ? r.Output : r.Reason);
    });
    // The handlers are connected before this call because the batch is started inside it.
    const bool interrupted = RunToEnd(
        &batch, [&] { batch.Start(setup); },
        [&] { reporter.Progress(batch.Progress(), batch.CurrentItem()); });
    for (const QString& machine : batch.MachinesLeftOut())
        reporter.Note(QStringLiteral("Machine left out: ") + machine);
    int succeeded = 0;
    for (const TItemResult& r : batch.Results())
        succeeded += r.Status == TItemStatus::isDone ? 1 : 0;
    // Files that failed in planning are already in failed. With 2 of those and 7 of 10 items done,
    // 2 + (10 - 7) gives 5 failed beside 7 succeeded.
    failed += int(items.size()) - succeeded;
    reporter.Summary(succeeded, failed, interrupted);
    return interrupted ? kExitInterrupted : failed > 0 ? kExitFailed : kExitOk;
}

} // namespace

int RunConvertOnHosts(const TCommandLine& cl, const QString& hostsFile)
{
    QList<TMachineLogin> logins;
    QString error;
    // An unreadable login list ends the command as a usage error before the environment is loaded
    // or a machine is asked.
    if (!ReadMachineLogins(hostsFile, &logins, &error))
        return cl.UsageError(error);
    TCliEnvironment env;
    if (!LoadEnvironment(&env, false))
        return kExitFailed;
    TCliReporter reporter(cl.Json());
    TRemoteBatch batch;
    // The machines are asked while the batch is planned.
    batch.CheckMachines(logins);
    QList<QPair<QString, QString>> failed;
    const QString manifestPath = QDir(env.RunTempFolder).filePath(QStringLiteral("batch.manifest"));
    if (const auto exit = PlanManifest(cl, manifestPath, reporter, &failed))
        return *exit;
    // No manifest: no file could be planned, and each was told why.
    TManifest manifest;
    // A missing manifest is accepted and leaves an empty item list, while one that exists but
    // cannot be read ends the command.
    if (QFileInfo::exists(manifestPath) && !ReadManifest(manifestPath, &manifest, &error)) {
        PrintError(error);
        return kExitFailed;
    }
    const TRemoteSetup setup{manifestPath,       RemoteItemsOf(manifest), manifest.OutputFolder, logins,
                             env.RunTempFolder, env.BatchTools().FFmpeg};
    // The announced total covers planned items and planning failures, so 8 items and 2 failures
    // are announced as 10, the same number the summary adds up to.
    reporter.Begin(QStringLiteral("convert"), int(setup.Items.size() + failed.size()));
    for (const auto& [file, reason] : std::as_const(failed))
        reporter.ItemDone(file, false, reason);
    // With nothing to run the batch is not started, and the planning failures alone make up the
    // summary.
    if (setup.Items.isEmpty()) {
        reporter.Summary(0, int(failed.size()));
        return kExitFailed;
    }
    return RunRemote(batch, setup, reporter, cl.IsSet(QStringLiteral("verbose")), int(failed.size()));
}

} // namespace durivo::cli
