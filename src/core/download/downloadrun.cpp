#include "downloadrun.h"

#include "core/app/logfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace durivo {

TDownloadRun::TDownloadRun(const QList<TDownloadProcess*>& processes, QObject* parent) : TTaskRunner(parent)
{
    for (TDownloadProcess* process : processes) {
        FProcesses << process;
        connect(process, &TDownloadProcess::RowProgress, this, &TDownloadRun::RowProgress);
        connect(process, &TTaskRunner::LogLine, this, &TTaskRunner::LogLine);
        connect(process, &TTaskRunner::Finished, this, &TDownloadRun::ProcessFinished);
    }
}

bool TDownloadRun::Start(const QList<TDownloadItem>& items, const TDownloadRunOptions& options, QString* message)
{
    if (FStatus == TEncoderStatus::esEncoding) {
        FStartStatus = TStartStatus::ssAlreadyRunning;
        return false;
    }
    FStartStatus = TStartStatus::ssRefused;
    FOptions = options;
    FOptions.ProcessCount = qBound(1, options.ProcessCount, int(FProcesses.size()));
    FCheck = {};
    ClearResults();
    FStopped = false;
    const QString out = options.OutputFolder;
    if (!QFileInfo(out).isDir()) {
        if (!QDir().mkpath(out) || !QDir().mkpath(out + QStringLiteral("/Downloaded"))
            || !QDir(out).mkdir(QStringLiteral("Converted"))) {
            *message = QStringLiteral("Cannot create output folder.");
            return false;
        }
    }
    for (const auto& process : std::as_const(FProcesses))
        process->ResetValues();
    FPlan = PlanDownloadRun(items, FOptions);
    for (const QString& line : std::as_const(FPlan.LogLines))
        emit LogLine(line);
    emit LogLine(QStringLiteral("Ignoring %1 files.").arg(FPlan.SkippedRows.size()));
    for (int row : std::as_const(FPlan.SkippedRows))
        emit RowProgress(row, QStringLiteral("Already downloaded"), 100);
    if (FPlan.QueuedCount == 0) {
        FStartStatus = TStartStatus::ssNoJobs;
        *message = QStringLiteral("Did not create any commands. Perhaps you already downloaded all videos? Check logs pls.");
        return false;
    }
    QString error;
    if (!WriteRenameLists(FPlan, &error)) {
        *message = QStringLiteral("Cannot write the rename list ") + error;
        DeleteRenameLists();
        return false;
    }
    // The log window's "Command lines": written whole, so a crash never leaves an earlier run's lines cut.
    if (!options.LogFolder.isEmpty()) {
        QString why;
        const QString file = QDir(options.LogFolder).filePath(QStringLiteral("cmd.txt"));
        if (!QDir().mkpath(options.LogFolder) || !WriteLogFile(file, DownloadCommandFileLines(FPlan), &why))
            emit LogLine(QStringLiteral("Cannot write the command lines: ") + (why.isEmpty() ? file : why));
    }
    FRunning = 0;
    FStatus = TEncoderStatus::esEncoding;
    FStartStatus = TStartStatus::ssStarted;
    for (int k = 0; k < FPlan.Processes.size(); ++k) {
        if (FPlan.Processes.at(k).isEmpty())
            continue;
        TDownloadProcess* process = FProcesses.at(k);
        process->SetLogin(options.Login);
        for (const TDownloadCommand& command : FPlan.Processes.at(k))
            process->AddCommand(command);
        ++FRunning;
    }
    for (int k = 0; k < FPlan.Processes.size(); ++k)
        if (!FPlan.Processes.at(k).isEmpty())
            FProcesses.at(k)->Start();
    return true;
}

void TDownloadRun::Stop()
{
    if (FStatus != TEncoderStatus::esEncoding)
        return;
    FStopped = true;
    for (const auto& process : std::as_const(FProcesses))
        if (process)
            process->Stop();
}

QStringList TDownloadRun::GetConsoleOutput() const
{
    QStringList lines;
    for (const auto& process : FProcesses)
        if (process)
            lines += process->GetConsoleOutput();
    return lines;
}

qint64 TDownloadRun::ProcessID() const
{
    for (const auto& process : FProcesses)
        if (process && process->ProcessID() > 0)
            return process->ProcessID();
    return 0;
}

int TDownloadRun::Done() const
{
    int done = int(FPlan.SkippedRows.size());
    for (int k = 0; k < FPlan.Processes.size() && k < FProcesses.size(); ++k)
        if (!FPlan.Processes.at(k).isEmpty() && FProcesses.at(k))
            done += FProcesses.at(k)->FilesDone();
    return done;
}

int TDownloadRun::Progress() const
{
    const int total = Total();
    return total > 0 ? qBound(0, Done() * 100 / total, 100) : 0;
}

QList<int> TDownloadRun::FailedRows() const
{
    QList<int> rows;
    for (const auto& process : FProcesses)
        if (process)
            for (int row : process->FailedRows())
                if (!rows.contains(row))
                    rows << row;
    for (const QString& file : FCheck.FailedFiles) {
        const int at = int(FPlan.FilesToCheck.indexOf(file));
        if (at >= 0 && at < FPlan.FileRows.size() && !rows.contains(FPlan.FileRows.at(at)))
            rows << FPlan.FileRows.at(at);
    }
    return rows;
}

int TDownloadRun::FailureCount() const { return int(FailedRows().size()); }

void TDownloadRun::DeleteRenameLists()
{
    for (const TRenameList& list : std::as_const(FPlan.RenameLists))
        QFile::remove(list.Path);
}

void TDownloadRun::ProcessFinished()
{
    if (FStatus != TEncoderStatus::esEncoding || --FRunning > 0)
        return;
    DeleteRenameLists();
    if (FStopped) {
        FStatus = TEncoderStatus::esStopped;
        ReportRows(TItemStatus::isStopped);
        emit Finished(FailureCount());
        return;
    }
    const QString ffmpeg = FOptions.FFmpegPath;
    QList<TOutputToCheck> files;
    for (const QString& path : std::as_const(FPlan.FilesToCheck)) {
        // A converted file is held to the length of the download it was made from.
        const QString source = FPlan.ConvertedFrom.value(path);
        const double seconds = source.isEmpty() ? -1 : ReadMediaDuration(source, ffmpeg);
        files.append({ path, seconds > 0 ? int(seconds) : 0 });
    }
    FCheck = CheckOutputFiles(files, [ffmpeg](const QString& path) { return ReadMediaDuration(path, ffmpeg); });
    for (const QString& line : std::as_const(FCheck.LogLines))
        emit LogLine(line);
    FStatus = TEncoderStatus::esDone;
    ReportRows(TItemStatus::isDone);
    emit Finished(FailureCount());
}

void TDownloadRun::ReportRows(TItemStatus otherwise)
{
    for (int row = 0; row < FPlan.RowNames.size(); ++row) {
        if (FPlan.SkippedRows.contains(row))
            continue;
        TItemResult result { row, FPlan.RowNames.at(row), otherwise, QString(), QString() };
        for (const auto& process : std::as_const(FProcesses))
            for (const TItemResult& r : process ? process->Results() : QList<TItemResult>())
                if (r.Item == row) {
                    result.Status = r.Status;
                    result.Reason = r.Reason;
                }
        for (const TOutputFailure& failure : std::as_const(FCheck.Failures)) {
            const qsizetype at = FPlan.FilesToCheck.indexOf(failure.Path);
            if (at >= 0 && FPlan.FileRows.value(at) == row && result.Status != TItemStatus::isFailed) {
                result.Status = TItemStatus::isFailed;
                result.Reason = OutputFailureText(failure.Reason);
            }
        }
        ReportItem(result);
    }
}

} // namespace durivo
