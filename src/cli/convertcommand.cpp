// durivo-cli convert: the window's conversion batch over files, folders and list files.
#include "command.h"
#include "hosts.h"
#include "interrupt.h"
#include "sources.h"

#include "core/engine/batchsetup.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/journalrecorder.h"
#include "core/engine/resumeplan.h"
#include "core/media/fileinfojson.h"
#include "core/engine/myprocess.h"
#include "core/options/optionitems.h"
#include "core/options/optionrules.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QSet>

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

void AddConvertOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("profile"), QStringLiteral("A built-in or \"[User] ...\" profile by its name."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("output"), QStringLiteral("Output folder (else the saved one, or beside each source "
                                                          "when \"Same as source\" is saved)."),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("processes"), QStringLiteral("Parallel encoder processes, 1 to 16."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("recursive"), QStringLiteral("Take a folder's whole tree.")});
    p.addOption({QStringLiteral("verbose"), QStringLiteral("The log lines on standard error.")});
    p.addOption({QStringLiteral("hosts"), QStringLiteral("Run the files on the machines of this SSH login list, one a "
                                                         "line as GNU parallel's --sshloginfile (\":\" is this "
                                                         "machine)."),
                 QStringLiteral("FILE")});
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Media files, folders or list files."));
}

QList<TMyProcess*> MakeEncoders(QObject* owner)
{
    QList<TMyProcess*> encoders;
    for (int i = 0; i < kEncoderCount; ++i)
        encoders << new TMyProcess(owner);
    return encoders;
}

// One batch over the given files. It starts once the first files are probed and takes the others as
// their probes end, unless its refusal could depend on the files (then it waits for all of them, as
// the window's list does). What it plans is the same either way: files in list order, and enough of
// them known for the places where the plan reads their number.
class TConvertRun {
public:
    TConvertRun(const TCliEnvironment& env, const TOptionsSnapshot& options, const QStringList& files,
                TCliReporter& reporter, bool verbose);
    // A new journal over the files; the run goes on without one when it cannot be written.
    void StartJournal(const QString& appDataFolder);
    // The claimed journal of an interrupted batch: file j is its item items[j], data its list entry.
    void ResumeJournal(std::unique_ptr<TBatchJournal> journal, const QList<int>& items, const QList<QJsonObject>& data);
    // Probes the files and starts the batch as soon as it may; a value: exit with it (nothing to run).
    std::optional<int> Begin(const TCommandLine& cl);
    // Runs the batch to its end and reports every file; the exit status.
    int Finish();

private:
    void Open();
    void Probed(int index, const TProbed& file);
    void AddToBatch(const TFileInfoItem& item, int file);
    void StartItem(int index);
    void JobFinished(const TMyProcess* encoder);
    void Tick();
    int Interrupted();
    int Report();

    const QStringList& FFiles;
    TCliReporter& FReporter;
    QObject FOwner;
    QList<TMyProcess*> FEncoders;
    TConversionBatch FBatch;
    TBatchSetup FSetup;
    bool FNeverRefused;
    int FKnownFirst;
    TSourceProbe FProbe;
    QEventLoop FProbeLoop;
    QStringList FLog;
    TFileInfoList FItems; // the probed files, in list order
    QList<int> FItemFiles; // the index in FFiles of each of FItems
    TJournalRecorder FJournal;
    QList<int> FJournalItems;      // the journal item of each file; empty: the file's own index
    QList<QJsonObject> FEntryData; // a resumed file's list entry as the window had it (trim, tracks)
    int FFailed = 0;
    int FTold = 0;
    bool FProbing = true;
    // One "started" event per file as its first job runs, one "failed" as soon as a job of it fails;
    // the rest are told once the outputs are checked.
    QSet<int> FStarted;
    QSet<int> FReported;
};

TConvertRun::TConvertRun(const TCliEnvironment& env, const TOptionsSnapshot& options, const QStringList& files,
                         TCliReporter& reporter, bool verbose)
    : FFiles(files), FReporter(reporter), FEncoders(MakeEncoders(&FOwner)), FBatch(FEncoders, &FOwner),
      FSetup(MakeBatchSetup(env, options)), FNeverRefused(RefusalIgnoresFiles(options)),
      FKnownFirst(TConversionBatch::FilesToKnowFirst(options, FSetup.ProcessorCount)), FProbe(env, reporter)
{
    QObject::connect(&FBatch, &TTaskRunner::LogLine, &FOwner, [this, verbose](const QString& line) {
        FLog << line;
        if (verbose)
            FReporter.Note(line);
    });
    for (TMyProcess* e : std::as_const(FEncoders))
        QObject::connect(e, &TMyProcess::JobFinished, &FOwner, [this, e] { JobFinished(e); });
    QObject::connect(&FJournal, &TJournalRecorder::WriteFailed, &FOwner,
                     [this](const QString& text) { FReporter.Note(text); });
}

void TConvertRun::StartJournal(const QString& appDataFolder)
{
    QList<TJournalItem> items;
    for (const QString& file : FFiles)
        items << TJournalItem{file, {}, TJournalItemState::Waiting, {}, {}};
    FJournal.Start(&FBatch, JournalFolder(appDataFolder), TJournalKind::Conversion, SnapshotIniText(FSetup.Options),
                   items);
}

void TConvertRun::ResumeJournal(std::unique_ptr<TBatchJournal> journal, const QList<int>& items,
                                const QList<QJsonObject>& data)
{
    FJournalItems = items;
    FEntryData = data;
    FJournal.Resume(&FBatch, std::move(journal), {});
}

void TConvertRun::Open()
{
    FBatch.Open(FSetup, int(FItems.size()));
    for (int i = 0; i < FItems.size(); ++i)
        AddToBatch(FItems[i], FItemFiles[i]);
    FProbeLoop.quit();
}

void TConvertRun::AddToBatch(const TFileInfoItem& item, int file)
{
    const int journalItem = FJournalItems.value(file, file);
    FJournal.AddMapping(journalItem);
    const int index = int(FBatch.Setup().Files.size());
    FBatch.Add(item);
    // The planned name, so that a resume finds an output the batch made just before it was cut short,
    // and the entry as probed.
    const QList<TFileToCheck>& planned = FBatch.OutputsToCheck();
    const QString output =
        !planned.isEmpty() && planned.last().FileListIndex == index ? planned.last().Path : QString();
    FJournal.SetState(journalItem, TJournalItemState::Waiting, {}, output, FileInfoItemToJson(item));
}

void TConvertRun::Probed(int index, const TProbed& file)
{
    ++FTold;
    if (!file.Added) {
        ++FFailed;
        const QString reason = QStringLiteral("cannot be read: ") + file.Reason;
        FReporter.ItemDone(file.Path, false, reason);
        FJournal.SetState(FJournalItems.value(index, index), TJournalItemState::Failed, reason);
        return;
    }
    // A resumed file keeps the tracks and the trim the list had for it.
    TFileInfoItem item = file.Item;
    TFileInfoItem entry;
    if (FileInfoItemFromJson(FEntryData.value(index), &entry) && entry.FilePath == item.FilePath)
        item = entry;
    FItems << item;
    FItemFiles << index;
    if (FBatch.IsOpen())
        AddToBatch(item, index);
    else if (FNeverRefused && FItems.size() >= FKnownFirst && !FBatch.IsRunning())
        Open();
}

void TConvertRun::StartItem(int index)
{
    if (index >= 0 && index < FItems.size() && !FStarted.contains(index)) {
        FStarted.insert(index);
        FReporter.ItemStarted(FItems[index].FilePath);
    }
}

void TConvertRun::JobFinished(const TMyProcess* e)
{
    const int settled = int(e->ExitCodes().size()) - 1;
    if (settled < 0 || settled >= e->CommandCount())
        return;
    const int index = e->EncodeJobs().at(settled).FileListIndex;
    StartItem(index);
    const int code = e->ExitCodes().at(settled);
    if (code != 0 && code != TMyProcess::SkippedExitCode && !FReported.contains(index) && !FBatch.IsChecking()) {
        FReported.insert(index);
        FReporter.ItemDone(FItems[index].FilePath, false, JobFailure(e, settled));
    }
}

std::optional<int> TConvertRun::Begin(const TCommandLine& cl)
{
    TInterrupt& interrupt = *TInterrupt::Instance();
    FProbe.Start(
        FFiles, [this](int index, const TProbed& f) { Probed(index, f); },
        [this, &interrupt] {
            FProbing = false;
            FProbeLoop.quit();
            if (FBatch.IsOpen() && !interrupt.Received())
                FBatch.Close();
        });
    if (FProbing && !FBatch.IsRunning())
        FProbeLoop.exec();
    if (FBatch.IsRunning())
        return std::nullopt;
    // Every file probed (or Ctrl-C) before the batch could start.
    if (interrupt.Received()) {
        FJournal.Leave();
        FReporter.Summary(0, FFailed, true);
        return kExitInterrupted;
    }
    if (FItems.isEmpty()) {
        FJournal.End();
        FReporter.Summary(0, FFailed);
        return kExitFailed;
    }
    const QString refusal = TConversionBatch::Refusal(FSetup.Options, FItems);
    if (!refusal.isEmpty()) {
        FJournal.End();
        return cl.UsageError(refusal);
    }
    Open();
    FBatch.Close();
    return std::nullopt;
}

void TConvertRun::Tick()
{
    QString current;
    for (TMyProcess* e : std::as_const(FEncoders))
        if (e->ProcessID() != 0 && e->FilesDone() < e->CommandCount()) {
            StartItem(e->EncodeJobs().at(e->FilesDone()).FileListIndex);
            if (current.isEmpty())
                current = e->CurrentFile();
        }
    // Files still being probed hold the share their planned fellows suggest.
    const int told = qMax(1, FTold);
    const int progress = FBatch.Progress() * told / qMax(told, int(FFiles.size()));
    FReporter.Progress(FBatch.IsChecking() ? 100 : progress, current);
}

int TConvertRun::Finish()
{
    return RunToEnd(&FBatch, [] {}, [this] { Tick(); }) ? Interrupted() : Report();
}

int TConvertRun::Interrupted()
{
    // Ctrl-C or SIGTERM: what is not done stays in the journal for "durivo-cli resume".
    FBatch.Abandon();
    FJournal.Leave();
    // Files whose every job had ended well before the stop are there; the others are not.
    QSet<int> done; // checked and under their final names
    for (const TItemResult& r : FBatch.Results())
        if (r.Status == TItemStatus::isDone)
            done.insert(r.Item);
    const int finished = int(done.size());
    FReporter.Summary(finished, FFailed + int(FItems.size()) - finished, true);
    return kExitInterrupted;
}

int TConvertRun::Report()
{
    QHash<int, TItemResult> results;
    for (const TItemResult& r : FBatch.Results())
        results.insert(r.Item, r);
    int succeeded = 0;
    for (int i = 0; i < FItems.size(); ++i) {
        const TItemResult result = results.value(i);
        if (result.Status == TItemStatus::isDone && result.Item == i) {
            ++succeeded;
            StartItem(i);
            FReporter.ItemDone(FItems[i].FilePath, true, result.Output.isEmpty() ? result.Name : result.Output);
            continue;
        }
        ++FFailed;
        if (FReported.contains(i))
            continue;
        // The log line that names the output says more than the reason alone.
        QString reason = QStringLiteral("the output check failed");
        for (auto it = FLog.crbegin(); it != FLog.crend(); ++it)
            if (!result.Name.isEmpty() && it->contains(result.Name) && !it->startsWith(QLatin1String("Deleted"))) {
                reason = *it;
                break;
            }
        FReporter.ItemDone(FItems[i].FilePath, false, reason);
    }
    FReporter.Summary(succeeded, FFailed);
    return FFailed > 0 ? kExitFailed : kExitOk;
}

// The window's start checks: option combinations, then the output folder. A value: exit with it.
std::optional<int> CheckStart(const TCommandLine& cl, TCliReporter& reporter, TOptionsSnapshot* options)
{
    const TCompatibilityResult checked = CheckCompatibility(*options);
    for (const TCheckMessage& w : checked.Warnings)
        reporter.Note(QStringLiteral("Warning: ") + w.Text);
    if (checked.Refused())
        return cl.UsageError(checked.Refusal.Text);
    *options = checked.Options;
    return PrepareOutputFolder(cl, *options);
}

} // namespace

int RunConvert(const QStringList& arguments)
{
    TCommandLine cl(
        QStringLiteral("convert"),
        QStringLiteral("convert [--profile NAME] [--output DIR] [--processes N] [--recursive] [--hosts FILE] [--json] "
                       "[--verbose] "
                       "FILE|FOLDER|LIST.txt..."),
        QStringLiteral("Converts the files with the choices the window saved last (or a profile), through the same "
                       "probe, command lines, batch and output check. A folder gives its media files, a .txt file "
                       "one path a line.\nExit status: 0 all converted, 1 any failed, 2 usage error, 130 "
                       "interrupted."));
    AddConvertOptions(cl.Parser());
    int processes = 0;
    if (const auto exit = ParseWithProcesses(cl, arguments, kBatchProcessCount, &processes))
        return *exit;
    if (cl.Positional().isEmpty())
        return cl.UsageError(QStringLiteral("no file given."));
    QStringList files;
    QString error;
    if (!CollectSources(cl.Positional(), cl.IsSet(QStringLiteral("recursive")), &files, &error))
        return cl.UsageError(error);
    if (cl.IsSet(QStringLiteral("hosts")))
        return RunConvertOnHosts(cl, cl.Value(QStringLiteral("hosts")));

    TCliEnvironment env;
    TOptionsSnapshot options;
    if (const auto exit = LoadRun(cl, &env, cl.Value(QStringLiteral("profile")), QStringLiteral("output"), &options))
        return *exit;
    if (processes > 0)
        options.Settings.ProcessNumber = processes - 1;
    TCliReporter reporter(cl.Json());
    if (const auto exit = CheckStart(cl, reporter, &options))
        return *exit;

    reporter.Begin(QStringLiteral("convert"), int(files.size()));
    TConvertRun run(env, options, files, reporter, cl.IsSet(QStringLiteral("verbose")));
    run.StartJournal(env.Folders.AppDataFolder);
    if (const auto exit = run.Begin(cl))
        return *exit;
    return run.Finish();
}

int ResumeConversion(const TCommandLine& cl, std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record)
{
    TCliEnvironment env;
    TOptionsSnapshot defaults;
    QString error;
    if (!LoadEnvironment(&env, true))
        return kExitFailed;
    if (!LoadStartOptions(env, QString(), &defaults, &error)) {
        PrintError(error);
        return kExitFailed;
    }
    TOptionsSnapshot options = SnapshotFromIniText(record.Settings, defaults);
    const TResumePlan plan = PlanConversionResume(record, env.BatchTools().FFmpeg, journal.get());
    TCliReporter reporter(cl.Json());
    if (plan.Items.isEmpty()) {
        journal->End();
        reporter.Result(QStringLiteral("Every file of the interrupted batch is done."));
        return kExitOk;
    }
    if (const auto exit = CheckStart(cl, reporter, &options))
        return *exit;
    QStringList files;
    QList<QJsonObject> data;
    for (int i : plan.Items) {
        files << record.Items[i].Source;
        data << record.Items[i].Data;
    }
    reporter.Begin(QStringLiteral("resume"), int(files.size()));
    TConvertRun run(env, options, files, reporter, cl.IsSet(QStringLiteral("verbose")));
    run.ResumeJournal(std::move(journal), plan.Items, data);
    if (const auto exit = run.Begin(cl))
        return *exit;
    return run.Finish();
}

} // namespace durivo::cli
