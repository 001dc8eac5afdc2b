/*
 * Runs a queue of external commands one at a time through a single console runner and turns their
 * output and exit codes into row signals. Start launches command 0; from then on each termination
 * settles the current command, advances FCommandIndex and lets RunNext launch the next one, until
 * the queue is exhausted and Finished is emitted. Commands are tied to rows by FileListIndex, and
 * the failed and archived sets decide which later commands are passed over. Stop sets the state
 * and asks the process to end; the final signals still come from OnTerminated.
 */
#include "downloadprocess.h"

#include "core/mediatools/toolfragments.h"
#include "core/tools/commandline.h"
#include "core/tools/consolerunner.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace durivo {

TDownloadProcess::TDownloadProcess(QObject* parent) : TTaskRunner(parent), FProcess(new TConsoleRunner(this))
{
    // OnText looks for progress, and OnTerminated for ERROR lines, in this one runner's output.
    FProcess->SetMergedOutput(true);
    // Normal priority: a download waits on the network, and at idle priority a busy machine starves the
    // downloader's own start-up (measured: 1.5x the wall time of the same download run bare).
    connect(FProcess, &TConsoleRunner::TextRead, this, &TDownloadProcess::OnText);
    connect(FProcess, &TConsoleRunner::Terminated, this, &TDownloadProcess::OnTerminated);
}

TDownloadProcess::~TDownloadProcess() = default;

// Empties the queue as well as the results, whereas Start keeps the commands. The login, the
// delete setting and the prepare callback survive and apply to the next run.
void TDownloadProcess::ResetValues()
{
    FCommands.clear();
    FCommandIndex = 0;
    FConsoleOutput.clear();
    FProcess->ClearConsoleOutput();
    FStoppedByUser = false;
    FFailedRows.clear();
    FFailedRowList.clear();
    FArchivedRows.clear();
    FProgress = 0;
    FCommandPercent = 0;
    ClearResults();
}

void TDownloadProcess::AddCommand(const TDownloadCommand& command) { FCommands << command; }

QStringList TDownloadProcess::CommandLines() const
{
    QStringList lines;
    for (const TDownloadCommand& c : FCommands)
        lines << c.CommandText;
    return lines;
}

QStringList TDownloadProcess::EncoderPaths() const
{
    QStringList paths;
    for (const TDownloadCommand& c : FCommands)
        paths << c.ProcessPath;
    return paths;
}

// Null once the index has passed the last command. The pointer leads into FCommands, so it must
// not be kept across a change to that list.
const TDownloadCommand* TDownloadProcess::Current() const
{
    return FCommandIndex >= 0 && FCommandIndex < FCommands.size() ? &FCommands[FCommandIndex] : nullptr;
}

QString TDownloadProcess::Info() const { return Current() ? Current()->EncodingInformation : QString(); }
QString TDownloadProcess::ExeName() const { return Current() ? Current()->ProcessPath : QString(); }
// Without a current command this gives 0, which is also the index of the first row.
int TDownloadProcess::FileIndex() const { return Current() ? Current()->FileListIndex : 0; }
QStringList TDownloadProcess::GetConsoleOutput() const { return FProcess->GetConsoleOutput(); }
qint64 TDownloadProcess::ProcessID() const { return FProcess->ProcessID(); }

int TDownloadProcess::Progress() const
{
    if (FCommands.isEmpty())
        return 0;
    // Each command has an equal share: with four commands, one settled and the second at 50, the
    // value is (100 + 50) / 4 = 37.
    const int running = FCommandIndex < FCommands.size() ? FCommandPercent : 0;
    const int value = int((qint64(FCommandIndex) * 100 + running) / FCommands.size());
    // The highest value so far is kept, because an output line without a percentage sets
    // FCommandPercent back to 0 and the gauge would jump backwards.
    FProgress = qMax(FProgress, qMin(value, 100));
    return FProgress;
}

TStartStatus TDownloadProcess::Start()
{
    if (FProcess->IsRunning())
        return TStartStatus::ssAlreadyRunning;
    if (FCommands.isEmpty())
        return TStartStatus::ssNoJobs;
    FCommandIndex = 0;
    FStoppedByUser = false;
    FFailedRows.clear();
    FFailedRowList.clear();
    FArchivedRows.clear();
    FProgress = 0;
    ClearResults();
    // Runs before the program check below, which therefore sees the first command as FPrepare left
    // it.
    RunCommand(0);
    // A missing program fails its command like any other failed start (the run goes on).
    return ProgramExists(FCommands.first()) ? TStartStatus::ssStarted : TStartStatus::ssProgramMissing;
}

bool TDownloadProcess::DownloadsLeft() const
{
    // Stop changes the status at once, so a run being stopped has no downloads left even while its
    // process is still ending.
    if (FEncoderStatus != TEncoderStatus::esEncoding)
        return false;
    for (qsizetype i = FCommandIndex; i < FCommands.size(); ++i) {
        const TDownloadCommand& c = FCommands.at(i);
        if ((c.Step == TDownloadStep::Download || c.Step == TDownloadStep::AudioDownload)
            && !FFailedRows.contains(c.FileListIndex) && !FArchivedRows.contains(c.FileListIndex))
            return true;
    }
    return false;
}

void TDownloadProcess::RunCommand(int index)
{
    FEncoderStatus = TEncoderStatus::esEncoding;
    // Works on the queued command itself, so its changes stay in the list and show in
    // CommandLines(). It has to come before the command is read below.
    if (FPrepare)
        FPrepare(&FCommands[index]);
    const TDownloadCommand& command = FCommands.at(index);
    FArchived = false;
    FProcess->SetCommand(command.ProcessPath, command.Arguments, command.IdlePriority);
    // Commands not marked for the login get an empty one, so the credentials are not passed to
    // them here.
    FProcess->SetEnvironment(DownloaderEnvironment(command.UsesLogin ? FLogin : TUserPass()));
    FConsoleOutput.clear();
    FCommandPercent = 0;
    FSourceSeconds = command.SourceFileName.isEmpty() ? QString() : ReadToolDuration(command.SourceFileName, command.ProcessPath).Seconds();
    // The runner's output is not cleared between commands. Remembering where this one begins keeps
    // OnTerminated from blaming it for an ERROR line of an earlier row.
    FCommandFirstLine = FProcess->GetConsoleOutput().size();
    emit RowProgress(command.FileListIndex, QStringLiteral("Starting..."), 0);
    // A row's commands follow each other in one queue.
    if (index == 0 || FCommands.at(index - 1).FileListIndex != command.FileListIndex)
        emit ItemStarted(command.FileListIndex);
    // A failed start just leaves a log line here; the row itself is settled in OnTerminated.
    if (!FProcess->Run())
        emit LogLine(QStringLiteral("Unable to start %1: %2").arg(command.ProcessPath, FProcess->ErrorString()));
}

void TDownloadProcess::Stop()
{
    if (FEncoderStatus != TEncoderStatus::esEncoding)
        return;
    // Set before the process is told to end, so that OnTerminated takes the stopped branch and
    // does not count the killed command as a failure.
    FStoppedByUser = true;
    FEncoderStatus = TEncoderStatus::esStopped;
    FProcess->Stop();
}

void TDownloadProcess::OnText(const QString& text, bool /*newLine*/)
{
    // Kept up to date even after a stop, while the row's progress is no longer touched.
    FConsoleOutput = text.trimmed();
    const TDownloadCommand* command = Current();
    if (!command || FStoppedByUser)
        return;
    // The flag is merely noted here; the row is settled as already downloaded when the command
    // exits without an error.
    if (command->Step == TDownloadStep::Download && IsArchivedLine(text))
        FArchived = true;
    const int percent = command->Step == TDownloadStep::Convert ? FFMpegPosition(text, FSourceSeconds).toInt()
                                                                : DownloadPercentage(text);
    FCommandPercent = percent;
    emit RowProgress(command->FileListIndex, text, percent);
}

void TDownloadProcess::DeleteFile(const QString& path)
{
    // Folders and missing paths are passed over, and the log names a file just when it was really
    // removed.
    if (QFileInfo(path).isFile() && QFile::remove(path))
        emit LogLine(QStringLiteral("Deleted incomplete download: ") + QFileInfo(path).fileName());
}

void TDownloadProcess::DeletePartialFiles(const TDownloadCommand& command)
{
    if (!FDeleteUnfinished)
        return;
    // The downloader's partial files stay: a later run continues them with a range request.
    for (const QString& path : command.PartialFiles)
        if (!path.endsWith(QLatin1String(".part")))
            DeleteFile(path);
}

// The outcomes are tested in a fixed order: stopped, failed, already in the archive, done. The
// stopped branch returns without advancing the index, so the interrupted command is not counted in
// FilesDone().
void TDownloadProcess::OnTerminated(int exitCode, bool crashed)
{
    const TDownloadCommand* command = Current();
    if (!command)
        return;
    if (FStoppedByUser) {
        FEncoderStatus = TEncoderStatus::esStopped;
        emit RowProgress(command->FileListIndex, QStringLiteral("Stopped"), 0);
        // The downloads stay for the next run to continue from; a tool's half-written output does not.
        if (command->Step != TDownloadStep::Download && command->Step != TDownloadStep::AudioDownload
            && !command->EncodingOutputFilePath.isEmpty())
            DeleteFile(command->EncodingOutputFilePath);
        ReportItem({ command->FileListIndex, QString(), TItemStatus::isStopped, QString(), QString() });
        emit Finished(FailureCount());
        return;
    }
    // A crash is a failure even if the exit code is 0.
    if (crashed || exitCode != 0) {
        const int row = command->FileListIndex;
        const QString message = DownloaderError(FProcess->GetConsoleOutput().mid(FCommandFirstLine));
        QString text = QStringLiteral("Error code: ") + QString::number(exitCode);
        if (!message.isEmpty())
            text += QStringLiteral(" - ") + message;
        emit RowProgress(row, text, 0);
        emit LogLine(QStringLiteral("Failed: %1 of row %2 ended with exit code %3.%4")
                         .arg(command->EncodingInformation)
                         .arg(row + 1)
                         .arg(exitCode)
                         .arg(message.isEmpty() ? QString() : QStringLiteral(" ") + message));
        // The set answers the skip tests; the list keeps the order in which rows failed, for
        // FailedRows().
        if (!FFailedRows.contains(row)) {
            FFailedRows.insert(row);
            FFailedRowList << row;
        }
        DeletePartialFiles(*command);
        ReportItem({ row, QString(), TItemStatus::isFailed, text, QString() });
    } else if (FArchived) {
        // Nothing was fetched: the row's later steps would only work on a file that is not there.
        FArchivedRows.insert(command->FileListIndex);
        emit RowProgress(command->FileListIndex, QString::fromLatin1(kAlreadyDownloaded), 100);
        // Takes the last argument for the log text, so a download command must have at least one.
        emit LogLine(QStringLiteral("%1: %2").arg(QString::fromLatin1(kAlreadyDownloaded), command->Arguments.constLast()));
        ReportItem({ command->FileListIndex, QString(), TItemStatus::isDone, QString::fromLatin1(kAlreadyDownloaded), QString() });
    } else {
        emit RowProgress(command->FileListIndex, QStringLiteral("Done"), 100);
        ReportRowIfDone(*command);
    }
    // Advanced before the signal, so a listener asking FilesDone() already sees this command
    // counted.
    ++FCommandIndex;
    emit CommandFinished();
    RunNext();
}

// Must be called while FCommandIndex still points at the finished command. With commands for rows
// 0, 0 and 1, the first finds another one for row 0 and stays silent, and the second reports the
// row.
void TDownloadProcess::ReportRowIfDone(const TDownloadCommand& command)
{
    for (qsizetype i = FCommandIndex + 1; i < FCommands.size(); ++i)
        if (FCommands.at(i).FileListIndex == command.FileListIndex)
            return;
    ReportItem({ command.FileListIndex, QString(), TItemStatus::isDone, QString(), QString() });
}

void TDownloadProcess::RunNext()
{
    // The later steps of a failed row would only work on a missing or half file.
    while (FCommandIndex < FCommands.size() && (FFailedRows.contains(FCommands.at(FCommandIndex).FileListIndex)
                                                 || FArchivedRows.contains(FCommands.at(FCommandIndex).FileListIndex))) {
        // Passed-over commands are counted and signalled like finished ones, so the count still
        // reaches CommandCount(). With rows 0, 0, 0, 1 and a failure in the first command, two are
        // skipped and index 3 starts.
        ++FCommandIndex;
        emit CommandFinished();
    }
    if (FCommandIndex < FCommands.size()) {
        RunCommand(FCommandIndex);
        return;
    }
    // The status is done even when rows have failed; the count sent with Finished tells the
    // difference.
    FEncoderStatus = TEncoderStatus::esDone;
    emit Finished(FailureCount());
}

} // namespace durivo
