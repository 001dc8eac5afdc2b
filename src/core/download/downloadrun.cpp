/*
 * Runs a planned set of downloads over several command queues and turns their reports into one
 * result per row. Start checks the folder, plans, reports the rows already there, writes the
 * helper files, then fills and starts the queues. From then on signals drive the work: RowEnded
 * checks, renames and archives a finished row, and ProcessFinished closes the run when the last
 * started queue ends. FPlan and FOptions are set by Start and read by the later steps, with the
 * row number as index into the plan's row lists. FStatus gates RowEnded and ProcessFinished, which
 * ignore reports outside a run.
 */
#include "downloadrun.h"

#include "core/app/logfiles.h"
#include "core/engine/outputnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace durivo {

TDownloadRun::TDownloadRun(const QList<TDownloadProcess*>& processes, QObject* parent) : TTaskRunner(parent)
{
    for (TDownloadProcess* process : processes) {
        // Held as QPointer, so a queue deleted elsewhere reads as null here instead of dangling.
        FProcesses << process;
        connect(process, &TDownloadProcess::RowProgress, this, &TDownloadRun::RowProgress);
        connect(process, &TTaskRunner::LogLine, this, &TTaskRunner::LogLine);
        // Finished and ItemFinished are not passed on like the other signals: one queue's end is
        // not the run's end, and a row counts as done only after its files are checked and
        // renamed.
        connect(process, &TTaskRunner::Finished, this, &TDownloadRun::ProcessFinished);
        connect(process, &TTaskRunner::ItemStarted, this, &TTaskRunner::ItemStarted);
        connect(process, &TTaskRunner::ItemFinished, this, &TDownloadRun::RowEnded);
    }
}

bool TDownloadRun::Start(const QList<TDownloadItem>& items, const TDownloadRunOptions& options, QString* message)
{
    if (FStatus == TEncoderStatus::esEncoding) {
        FStartStatus = TStartStatus::ssAlreadyRunning;
        return false;
    }
    // Set ahead of the steps that can fail, so their early returns need no status of their own;
    // ssNoJobs and ssStarted replace it further down.
    FStartStatus = TStartStatus::ssRefused;
    FOptions = options;
    // Kept between one and the number of queues at hand: with 4 queues, a setting of 9 becomes 4
    // and a setting of 0 becomes 1.
    FOptions.ProcessCount = qBound(1, options.ProcessCount, int(FProcesses.size()));
    FCheck = {};
    FArchivedRows.clear();
    ClearResults();
    FStopped = false;
    const QString out = options.OutputFolder;
    // The two subfolders are made only along with a new output folder; a folder that exists is
    // taken as it is.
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
    // These rows get their result before any queue runs, so ReportRows finds them reported and
    // does not mark them failed or stopped at the end.
    for (int row : std::as_const(FPlan.SkippedRows)) {
        emit RowProgress(row, QStringLiteral("Already downloaded"), 100);
        ReportItem({ row, FPlan.RowNames.at(row), TItemStatus::isDone, QString(), FPlan.RowFiles.at(row) });
    }
    if (FPlan.QueuedCount == 0) {
        FStartStatus = TStartStatus::ssNoJobs;
        *message = QStringLiteral("Did not create any commands. Perhaps you already downloaded all videos? Check logs pls.");
        return false;
    }
    QString error;
    if (!WriteRenameLists(FPlan, &error)) {
        *message = QStringLiteral("Cannot write the rename list ") + error;
        // Some lists may already be on disk when a later one fails, so they are all removed before
        // giving up.
        DeleteRenameLists();
        return false;
    }
    // The log window's "Command lines": written whole, so a crash never leaves an earlier run's lines cut.
    if (!options.LogFolder.isEmpty()) {
        QString why;
        const QString file = QDir(options.LogFolder).filePath(QStringLiteral("cmd.txt"));
        // A failure here is only logged: the command file is for reading, and the downloads do not
        // depend on it.
        if (!QDir().mkpath(options.LogFolder) || !WriteLogFile(file, DownloadCommandFileLines(FPlan), &why))
            emit LogLine(QStringLiteral("Cannot write the command lines: ") + (why.isEmpty() ? file : why));
    }
    FRunning = 0;
    // Must be set before the first queue starts, because RowEnded and ProcessFinished drop what
    // they receive in another state.
    FStatus = TEncoderStatus::esEncoding;
    FStartStatus = TStartStatus::ssStarted;
    for (int k = 0; k < FPlan.Processes.size(); ++k) {
        // A queue without commands is neither counted nor started, so the run does not wait for
        // its Finished.
        if (FPlan.Processes.at(k).isEmpty())
            continue;
        TDownloadProcess* process = FProcesses.at(k);
        process->SetLogin(options.Login);
        process->SetDeleteUnfinished(options.DeleteUnfinished);
        // The rate share and the archive copy depend on how far the run has come, so they are
        // settled through this callback and not while planning.
        process->SetPrepare([this](TDownloadCommand* command) { PrepareCommand(command); });
        for (const TDownloadCommand& command : FPlan.Processes.at(k))
            process->AddCommand(command);
        ++FRunning;
    }
    // Starting is a second loop so that FRunning is complete first. If two queues were counted
    // while being started and the first ended at once, FRunning would go from 1 to 0 and close the
    // run before the second began.
    for (int k = 0; k < FPlan.Processes.size(); ++k)
        if (!FPlan.Processes.at(k).isEmpty())
            FProcesses.at(k)->Start();
    return true;
}

void TDownloadRun::PrepareCommand(TDownloadCommand* command)
{
    // Both kinds of download step share the rate limit, but only the Download step below refreshes
    // the row's archive copy.
    const bool download = command->Step == TDownloadStep::Download || command->Step == TDownloadStep::AudioDownload;
    if (download && FOptions.RateLimit > 0) {
        // The queue of this command is among those counted.
        const auto left = std::count_if(FProcesses.cbegin(), FProcesses.cend(),
                                        [](const auto& p) { return p && p->DownloadsLeft(); });
        // A limit of 900000 with three queues still downloading gives 300000 each. The inner qMax
        // prevents a division by zero; the outer one keeps a tiny limit from rounding down to 0,
        // as 2 / 3 would.
        SetRateArgument(command, qMax<qint64>(1, FOptions.RateLimit / qMax<qsizetype>(1, left)));
    }
    const int row = command->FileListIndex;
    if (command->Step == TDownloadStep::Download && row >= 0 && row < FPlan.RowArchives.size()) {
        // The row's downloader sees the archive as it is now, rows finished earlier in this run included.
        const QString& copy = FPlan.RowArchives.at(row);
        // QFile::copy refuses to overwrite, so an older copy has to go first. When no archive
        // exists yet, the row is left without a copy.
        QFile::remove(copy);
        if (QFileInfo::exists(FOptions.ArchiveFile) && !QFile::copy(FOptions.ArchiveFile, copy))
            emit LogLine(QStringLiteral("Cannot read the download archive %1").arg(FOptions.ArchiveFile));
    }
}

void TDownloadRun::Stop()
{
    if (FStatus != TEncoderStatus::esEncoding)
        return;
    // Set before the queues are told to stop, since ProcessFinished reads it to choose between
    // stopped and done. FStatus stays esEncoding until the last queue has reported its end.
    FStopped = true;
    for (const auto& process : std::as_const(FProcesses))
        if (process)
            process->Stop();
}

// The output is joined queue by queue, so its lines are not in order of time across queues.
QStringList TDownloadRun::GetConsoleOutput() const
{
    QStringList lines;
    for (const auto& process : FProcesses)
        if (process)
            lines += process->GetConsoleOutput();
    return lines;
}

// Several queues may be running; the first one with a positive id answers for the run, and 0 means
// none has one.
qint64 TDownloadRun::ProcessID() const
{
    for (const auto& process : FProcesses)
        if (process && process->ProcessID() > 0)
            return process->ProcessID();
    return 0;
}

int TDownloadRun::Done() const
{
    // Skipped rows count as done from the start, matching Total, which includes them too.
    int done = int(FPlan.SkippedRows.size());
    for (int k = 0; k < FPlan.Processes.size() && k < FProcesses.size(); ++k)
        if (!FPlan.Processes.at(k).isEmpty() && FProcesses.at(k))
            done += FProcesses.at(k)->FilesDone();
    return done;
}

int TDownloadRun::Progress() const
{
    const int total = Total();
    // With 2 rows skipped, 6 commands queued and 3 of them finished, this is 5 * 100 / 8 = 62. An
    // empty plan gives 0 instead of dividing by zero.
    return total > 0 ? qBound(0, Done() * 100 / total, 100) : 0;
}

QList<int> TDownloadRun::FailedRows() const
{
    QList<int> rows;
    for (const TItemResult& result : Results())
        if (result.Status == TItemStatus::isFailed)
            rows << result.Item;
    return rows;
}

int TDownloadRun::FailureCount() const { return int(FailedRows().size()); }

// Also removes the per-row archive copies. It works from the paths in FPlan, so it must run before
// another plan replaces them.
void TDownloadRun::DeleteRenameLists()
{
    for (const TRenameList& list : std::as_const(FPlan.RenameLists))
        QFile::remove(list.Path);
    for (const QString& copy : std::as_const(FPlan.RowArchives))
        QFile::remove(copy);
}

QList<int> TDownloadRun::AlreadyDownloadedRows() const
{
    // Rows skipped by the plan come first, then those the archive turned away, in the order they
    // ended.
    return FPlan.SkippedRows + FArchivedRows;
}

void TDownloadRun::ProcessFinished()
{
    // The state is tested first, so a Finished outside a run does not lower FRunning.
    if (FStatus != TEncoderStatus::esEncoding || --FRunning > 0)
        return;
    DeleteRenameLists();
    FStatus = FStopped ? TEncoderStatus::esStopped : TEncoderStatus::esDone;
    // Rows still without a result get one before Finished is emitted; otherwise FailureCount would
    // leave out those that did not run.
    ReportRows(FStopped ? TItemStatus::isStopped : TItemStatus::isFailed);
    emit Finished(FailureCount());
}

void TDownloadRun::RowEnded(const TItemResult& ended)
{
    if (FStatus != TEncoderStatus::esEncoding || ended.Item < 0 || ended.Item >= FPlan.RowNames.size())
        return;
    // Built anew with the planned row name and an empty output; FinishRow fills in the output once
    // the files have their final names.
    TItemResult result { ended.Item, FPlan.RowNames.at(ended.Item), ended.Status, ended.Reason, QString() };
    // A row the archive turned away has no new files, so it skips FinishRow, which would look for
    // outputs to check.
    if (result.Status == TItemStatus::isDone && result.Reason == QLatin1String(kAlreadyDownloaded))
        FArchivedRows << result.Item;
    else if (result.Status == TItemStatus::isDone)
        FinishRow(&result);
    // The status is tested again because FinishRow may have turned it to failed, and a failed row
    // must not enter the archive. If the merge itself fails, that is logged and the row stays
    // done.
    if (result.Status == TItemStatus::isDone && result.Item < FPlan.RowArchives.size()) {
        QString error;
        if (!MergeArchive(FPlan.RowArchives.at(result.Item), FOptions.ArchiveFile, &error))
            emit LogLine(QStringLiteral("Cannot record the download in the archive: ") + error);
    }
    ReportItem(result);
}

void TDownloadRun::FinishRow(TItemResult* result)
{
    const QString ffmpeg = FOptions.FFmpegPath;
    QStringList files;
    QList<TOutputToCheck> checks;
    // FileRows runs parallel to FilesToCheck and tells which row a file belongs to. The lists
    // files and checks built here also share their index: final path in one, unfinished path in
    // the other.
    for (qsizetype i = 0; i < FPlan.FilesToCheck.size(); ++i) {
        if (FPlan.FileRows.value(i) != result->Item)
            continue;
        const QString& path = FPlan.FilesToCheck.at(i);
        // A converted file is held to the length of the download it was made from.
        const QString source = FPlan.ConvertedFrom.value(path);
        // The source is read under its unfinished name because renaming comes only after the
        // checks. Its length is cut to whole seconds, 125.9 to 125; with no source or no readable
        // length, 0 is passed on.
        const double seconds = source.isEmpty() ? -1 : ReadMediaDuration(UnfinishedName(source), ffmpeg);
        files << path;
        checks.append({ UnfinishedName(path), seconds > 0 ? int(seconds) : 0 });
    }
    const TOutputCheckResult check
        = CheckOutputFiles(checks, [ffmpeg](const QString& path) { return ReadMediaDuration(path, ffmpeg); });
    // The check worked on unfinished names; the log shows the final ones, which the user knows.
    for (QString line : check.LogLines) {
        for (const QString& path : std::as_const(files))
            line.replace(UnfinishedName(path), path);
        FCheck.LogLines << line;
        emit LogLine(line);
    }
    // One bad file fails the whole row: none of its files is renamed, and the first failure gives
    // the reason.
    if (check.AnyFailed()) {
        for (const TOutputFailure& failure : check.Failures)
            for (qsizetype i = 0; i < checks.size(); ++i)
                if (checks.at(i).Path == failure.Path)
                    FCheck.Fail(files.at(i), failure.Reason);
        result->Status = TItemStatus::isFailed;
        result->Reason = OutputFailureText(check.Failures.first().Reason);
        // Removes all files of the row that were up for checking, including those that passed.
        if (FOptions.DeleteUnfinished)
            for (const TOutputToCheck& c : std::as_const(checks))
                QFile::remove(c.Path);
        return;
    }
    QString error;
    result->Output = MoveRowFiles(result->Item, files, &error);
    if (result->Output.isEmpty()) {
        result->Status = TItemStatus::isFailed;
        result->Reason = error;
        emit LogLine(QStringLiteral("Failed: row %1: %2").arg(result->Item + 1).arg(error));
    }
}

QString TDownloadRun::MoveRowFiles(int row, const QStringList& files, QString* error)
{
    QString last;
    QString download;
    for (const QString& path : files) {
        QString why;
        // The returned name can differ from the wanted path, so it is this one that is kept and
        // reported as output.
        last = MoveToFreeName(UnfinishedName(path), path, &why);
        if (last.isEmpty()) {
            *error = QStringLiteral("%1 cannot be given its name: %2").arg(QFileInfo(path).fileName(), why);
            return {};
        }
        // The download's own new name is remembered apart from the last one, because its side
        // files have to follow it even when a converted file comes later.
        if (path == FPlan.RowFiles.value(row))
            download = last;
    }
    if (!download.isEmpty())
        MoveSideFiles(row, download);
    return last;
}

void TDownloadRun::MoveSideFiles(int row, const QString& download)
{
    const QFileInfo stem(DownloadStem(FPlan.RowFiles.at(row)));
    const QString prefix = stem.fileName() + QLatin1Char('.');
    // Everything up to the last dot. If the stem is "Clip" and the download became "/v/Clip
    // (2).mp4", the base is "/v/Clip (2)." and "Clip.en.srt" moves to "/v/Clip (2).en.srt".
    const QString base = download.left(download.lastIndexOf(QLatin1Char('.')) + 1);
    const QDir folder = stem.dir();
    for (const QString& name : folder.entryList({ prefix + QLatin1Char('*') }, QDir::Files | QDir::Hidden)) {
        // These endings mark the downloader's partial data and resume state, which do not belong
        // to a finished file.
        if (name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String(".ytdl")))
            continue;
        QString why;
        // A side file that cannot be moved is logged and the loop goes on; the row itself stays
        // done.
        if (MoveToFreeName(folder.filePath(name), base + name.mid(prefix.size()), &why).isEmpty())
            emit LogLine(QStringLiteral("Cannot rename %1: %2").arg(name, why));
    }
}

void TDownloadRun::ReportRows(TItemStatus otherwise)
{
    for (int row = 0; row < FPlan.RowNames.size(); ++row) {
        // Looks through the results for each row, so a row that already has one is not reported
        // twice.
        const bool reported = std::any_of(Results().cbegin(), Results().cend(),
                                          [row](const TItemResult& r) { return r.Item == row; });
        if (!reported)
            ReportItem({ row, FPlan.RowNames.at(row), otherwise,
                         otherwise == TItemStatus::isFailed ? QStringLiteral("not run") : QString(), QString() });
    }
}

} // namespace durivo
