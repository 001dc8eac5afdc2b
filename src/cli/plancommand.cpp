// durivo-cli plan: a conversion batch probed and planned as convert would, written as a manifest that
// `durivo-cli run` (by hand, GNU parallel, a Slurm job array, a Kubernetes Indexed Job) runs item by item.
#include "command.h"
#include "sources.h"

#include "core/engine/batchsetup.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/manifest.h"
#include "core/engine/remoteplan.h"
#include "core/options/optionrules.h"

#include <QDir>
#include <QFileInfo>

namespace durivo::cli {

namespace {

// Probes the sources, plans the conversion of those that can be read and writes the result as a
// manifest, without converting anything. RunPlan drives the steps in order: command line, sources,
// options, start checks, probing, planning, writing. A file can drop out at probing, in the batch
// plan or when the manifest is made, and all three add to one failed count that decides between
// exit status 0 and 1. Problems with the request as a whole end the command before a manifest is
// written.
void AddPlanOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("profile"), QStringLiteral("A built-in or \"[User] ...\" profile by its name."),
        QStringLiteral("NAME")});
    p.addOption(
        {QStringLiteral("output"), QStringLiteral("Output folder (else the saved one)."), QStringLiteral("DIR")});
    p.addOption({QStringLiteral("recursive"), QStringLiteral("Take a folder's whole tree.")});
    p.addOption({QStringLiteral("manifest"), QStringLiteral("The manifest file to write."), QStringLiteral("FILE")});
    p.addPositionalArgument(QStringLiteral("SOURCE"), QStringLiteral("Media files, folders or list files."));
}

// The start checks of convert; a manifest also needs one output folder. A value: exit with it.
std::optional<int> CheckPlanStart(const TCommandLine& cl, TCliReporter& reporter, TOptionsSnapshot* options)
{
    // Checked first, because with this choice the outputs have no common folder that the manifest
    // could name.
    if (options->Main.SameAsSource)
        return cl.UsageError(QStringLiteral("a manifest needs one output folder: give --output."));
    // The check returns its own copy of the options, and the batch goes on with that copy. It is
    // taken over only when nothing was refused; warnings are shown in either case.
    const TCompatibilityResult checked = CheckCompatibility(*options);
    for (const TCheckMessage& w : checked.Warnings)
        reporter.Note(QStringLiteral("Warning: ") + w.Text);
    if (checked.Refused())
        return cl.UsageError(checked.Refusal.Text);
    *options = checked.Options;
    // The folder is made absolute so that it no longer depends on the directory this command was
    // started in. Started in /home/u, \"out/../videos\" becomes /home/u/videos.
    options->Main.OutputFolder = QDir::cleanPath(QFileInfo(options->Main.OutputFolder.trimmed()).absoluteFilePath());
    return PrepareOutputFolder(cl, *options);
}

// The probed files that can be read; the others are reported failed.
TFileInfoList ReadableFiles(const QList<TProbed>& probed, TCliReporter& reporter, int* failed)
{
    TFileInfoList items;
    for (const TProbed& file : probed) {
        if (file.Added) {
            items << file.Item;
            continue;
        }
        // Unreadable files are told and counted here, so the later steps work on readable items
        // only.
        ++*failed;
        reporter.ItemDone(file.Path, false, QStringLiteral("cannot be read: ") + file.Reason);
    }
    return items;
}

// The manifest of the planned batch; files that cannot go into it are reported failed.
TManifest ManifestOf(const TCliEnvironment& env, const TBatchSetup& setup, TCliReporter& reporter, int* failed)
{
    // This batch object is used for its planning alone; it is not started here.
    TConversionBatch batch({});
    // Connected before Plan() so that lines logged during planning are heard. Lines beginning with
    // [Warning] are left out of the notes.
    QObject::connect(&batch, &TTaskRunner::LogLine, &batch, [&reporter](const QString& line) {
        if (!line.startsWith(QLatin1String("[Warning]")))
            reporter.Note(line);
    });
    batch.Plan(setup);
    // Files the plan leaves out are counted by difference: 10 files set up and 8 entries in
    // FilesToCheck add 2 to the failed count.
    const TBatchPlan& plan = batch.BatchPlan();
    *failed += int(setup.Files.size() - plan.FilesToCheck.size());
    // A second sieve: a file can be in the plan and still have no place in the manifest. Such
    // files come back with their reasons and are counted on top of the difference above.
    TRemotePlan remote = RemotePlanOf(setup, plan, env.ProgramFolder);
    for (const TUnplacedFile& file : std::as_const(remote.Unplaced)) {
        ++*failed;
        reporter.ItemDone(file.Source, false, file.Reason);
    }
    return remote.Manifest;
}

} // namespace

// The cheap checks of the command line and the sources come before the environment is loaded and
// before any file is probed, so a mistyped call ends quickly.
int RunPlan(const QStringList& arguments)
{
    TCommandLine cl(QStringLiteral("plan"),
        QStringLiteral("plan [--profile NAME] [--output DIR] [--recursive] [--json] --manifest FILE "
                       "SOURCE..."),
        QStringLiteral("Probes and plans a conversion batch as convert would and writes it as a manifest "
                       "that 'durivo-cli run' runs item by item on any machine. Nothing is converted.\n"
                       "Exit status: 0 every file planned, 1 any could not be, 2 usage error, 130 "
                       "interrupted."));
    AddPlanOptions(cl.Parser());
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    const QString manifestPath = cl.Value(QStringLiteral("manifest"));
    // An empty value covers both a missing --manifest and one given as an empty text.
    if (manifestPath.isEmpty())
        return cl.UsageError(QStringLiteral("no manifest file given: --manifest FILE."));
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
    TCliReporter reporter(cl.Json());
    if (const auto exit = CheckPlanStart(cl, reporter, &options))
        return *exit;
    bool interrupted = false;
    const QList<TProbed> probed = ProbeFiles(env, files, reporter, &interrupted);
    // An interruption discards the files probed so far, and no manifest is written from half a
    // batch.
    if (interrupted)
        return kExitInterrupted;
    int failed = 0;
    const TFileInfoList items = ReadableFiles(probed, reporter, &failed);
    // Every file has been reported failed by now. No manifest is written, and convert --hosts
    // reads exactly this from a missing file together with failed events.
    if (items.isEmpty())
        return kExitFailed;
    const QString refusal = TConversionBatch::Refusal(options, items);
    // This refusal concerns the options together with the actual files, so it can only come after
    // probing.
    if (!refusal.isEmpty())
        return cl.UsageError(refusal);
    const TManifest manifest = ManifestOf(env, MakeBatchSetup(env, options, items), reporter, &failed);
    // The manifest is written even when some files failed, so the rest can still be run; exit
    // status 1 tells the caller that it is not complete.
    if (!WriteManifest(manifestPath, manifest, &error)) {
        PrintError(error);
        return kExitFailed;
    }
    // The JSON event gives the manifest's absolute path, usable from another directory, while the
    // text line repeats the path as it was typed.
    if (cl.Json())
        reporter.Event({{"event", "planned"}, {"manifest", QFileInfo(manifestPath).absoluteFilePath()},
            {"items", int(manifest.Items.size())}, {"failed", failed}});
    else
        reporter.Result(QStringLiteral("%1 items planned into %2.").arg(manifest.Items.size()).arg(manifestPath));
    return failed > 0 ? kExitFailed : kExitOk;
}

} // namespace durivo::cli
