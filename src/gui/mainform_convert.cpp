// The conversion batch of the main window: Start, the monitor, finishing, Stop.
#include "mainform.h"
#include "pages/converterpage.h"

#include "addform.h"
#include "logform.h"
#include "messages.h"
#include "resultnotifier.h"
#include "settingsform.h"
#include "shellservices.h"

#include "core/app/log.h"
#include "core/engine/batchplan.h"
#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/engine/progresslist.h"
#include "core/media/sourcelistmodel.h"
#include "core/options/ffmpegroutes.h"
#include "core/options/mencoderroutes.h"
#include "core/options/optionsummary.h"
#include "core/tools/mediainfo.h"
#include "platform/sessionactions.h"
#include "platform/soundplayer.h"
#include "platform/taskbarprogress.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

namespace durivo {

namespace {

const QString kErrorCaption = QStringLiteral("Error");

// Shows the rows' state images as icons in the first column.
class TProgressIconModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DecorationRole || index.column() != 0)
            return QIdentityProxyModel::data(index, role);
        const QVariant image = QIdentityProxyModel::data(index, TProgressListModel::StateImageRole);
        if (!image.isValid())
            return {};
        const int i = image.toInt();
        return i >= 0 && i < int(std::size(FIcons)) ? QVariant(Icons()[i]) : QVariant();
    }

private:
    // Made once: a style icon is read from its image files each time it is asked for.
    const QIcon* Icons() const
    {
        if (FIcons[0].isNull()) {
            QStyle* style = QApplication::style();
            FIcons[TProgressListModel::siRunning] = style->standardIcon(QStyle::SP_MediaPlay);
            FIcons[TProgressListModel::siDone] = style->standardIcon(QStyle::SP_DialogApplyButton);
            FIcons[TProgressListModel::siStopped] = style->standardIcon(QStyle::SP_MediaStop);
            FIcons[TProgressListModel::siFailed] = style->standardIcon(QStyle::SP_MessageBoxCritical);
        }
        return FIcons;
    }
    mutable QIcon FIcons[5];
};

void FillTree(QTreeWidget* tree, const std::vector<TSummaryNode>& nodes)
{
    tree->clear();
    for (const TSummaryNode& node : nodes) {
        auto* top = new QTreeWidgetItem(tree, {node.Caption});
        for (const TSummaryNode& child : node.Children)
            new QTreeWidgetItem(top, {child.Caption});
    }
    tree->expandAll();
}

// Removes an output the batch wrote, with the "Deleted unfinished file: " line.
void DeleteUnfinishedFile(const QString& path, const std::function<void(const QString&)>& log)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (file.remove())
        log(QStringLiteral("Deleted unfinished file: ") + QFileInfo(path).fileName());
    else
        log(QStringLiteral("Unable to delete unfinished file %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
}

// The job p settled last failed: what it wrote and the file's final output would pass for a result.
// Temporary files are left to the clean-up. The final names were free when the batch was planned, so
// whatever is there now was written by this batch.
void DeleteFailedJobOutputs(const TMyProcess* p, const QStringList& tempFiles, bool deleteUnfinished,
                            const std::function<void(const QString&)>& log)
{
    const QList<int>& codes = p->ExitCodes();
    if (!deleteUnfinished || codes.isEmpty() || codes.size() > p->CommandCount())
        return;
    if (codes.last() == 0 || codes.last() == TMyProcess::SkippedExitCode)
        return;
    const TEncodeJob& job = p->EncodeJobs().at(codes.size() - 1);
    QStringList paths{job.FinalFilePath};
    if (!tempFiles.contains(job.EncodingOutputFilePath) && !paths.contains(job.EncodingOutputFilePath))
        paths << job.EncodingOutputFilePath;
    for (const QString& path : std::as_const(paths))
        DeleteUnfinishedFile(path, log);
}

} // namespace

QAbstractItemModel* TMainForm::ProgressListView(TProgressListModel* model)
{
    auto* view = new TProgressIconModel(model);
    view->setSourceModel(model);
    return view;
}

bool TMainForm::IsConverting() const
{
    return FPositionTimer->isActive();
}

void TMainForm::CreateConvert()
{
    connect(FConverterPage->StartButton(), &QPushButton::clicked, this, [this] { StartBtnClick(); });
    connect(FPositionTimer, &QTimer::timeout, this, [this] { PositionTimerTimer(); });
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTimer(); });
    FRunEnded.fill(true, FEncoders.size());
    for (int k = 0; k < FEncoders.size(); ++k) {
        TMyProcess* p = FEncoders[k];
        p->SetProgressList(FProgressListModel);
        connect(p, &TMyProcess::JobFinished, this, [this, p] {
            DeleteFailedJobOutputs(p, FTempFilesToDelete, GatherOptions().Settings.DeleteUnfinished,
                                   [this](const QString& line) { AddToLog(liMain, line); });
            UpdateProgress();
        });
        connect(p, &TMyProcess::LogLine, this, [this](const QString& line) { AddToLog(liMain, line); });
        connect(p, &TMyProcess::RunFinished, this, [this, k] {
            FRunEnded[k] = true;
            // The last process to end finishes the batch now rather than at the next tick.
            if (IsConverting() && !FRunEnded.contains(false))
                QMetaObject::invokeMethod(this, [this] { if (IsConverting()) PositionTimerTimer(); },
                                          Qt::QueuedConnection);
        });
    }
}

// ---------------------------------------------------------------- start

void TMainForm::StartWhenAdded()
{
    if (!IsAddingFiles()) {
        QMetaObject::invokeMethod(this, [this] { StartBtnClick(); }, Qt::QueuedConnection);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &TMainForm::AddingFinished, this, [this, connection] {
        disconnect(*connection);
        QMetaObject::invokeMethod(this, [this] { StartBtnClick(); }, Qt::QueuedConnection);
    });
}

bool TMainForm::PrepareOutputFolder()
{
    if (FUseSourceChkBtn->isChecked())
        return true;
    const QString folder = FDirectoryEdit->text().trimmed();
    // Every tool would fail writing into a folder that is not there or not writable: say so, start nothing.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        AddToLog(liMain, QStringLiteral("Can't create output folder ") + folder + u'.');
        ShowMessage(this, kErrorCaption, QStringLiteral("Can't create output folder!"), QMessageBox::Critical);
        return false;
    }
    if (!QFileInfo(folder).isWritable()) {
        AddToLog(liMain, QStringLiteral("Output folder ") + folder + QStringLiteral(" is not writable."));
        ShowMessage(this, kErrorCaption, QStringLiteral("Can't write to output folder!"), QMessageBox::Critical);
        return false;
    }
    return true;
}

void TMainForm::StartBtnClick()
{
    if (IsConverting() || FBuildingBatch || FClosed)
        return;
    // 1-3, 5, 9: the compatibility checks.
    if (!RunCompatibilityChecks())
        return;
    QDir().mkpath(FAppDataFolder + QStringLiteral("Script/"));
    // 4. Files that went away.
    for (int row = FSourceList->Count() - 1; row >= 0; --row) {
        const QString path = FSourceList->Item(row)->FilePath;
        if (!QFileInfo::exists(path)) {
            AddToLog(liMain, QStringLiteral("Removing ") + path + QStringLiteral(" from list, because it does not exist."));
            FSourceList->RemoveRows({row});
        }
    }
    // 6-8.
    QDir().mkpath(FLogFolder);
    if (FSourceList->Count() == 0 || FDirectoryEdit->text().trimmed().isEmpty())
        return;
    if (!PrepareOutputFolder())
        return;

    TOptionsSnapshot options = GatherOptions();
    // Combinations the tools here cannot produce are refused before anything runs.
    QString refusal;
    bool anyAudioOnly = false;
    for (const TFileInfoItem& item : FSourceList->FMasterFileInfoList())
        anyAudioOnly = anyAudioOnly || item.FFMmpegVideoID == -1;
    if (options.Main.Encoder == enMEncoder) {
        const TMEncoderRoute route = MEncoderRouteFor(options);
        if (route.Refused)
            refusal = route.Message;
    } else {
        refusal = FFmpegRefusal(options);
    }
    if (refusal.isEmpty() && anyAudioOnly && options.Main.Encoder == enMEncoder) {
        TOptionsSnapshot audioOnly = options;
        audioOnly.Main.Encoder = enFFmpeg;
        audioOnly.Main.TwoPass = false;
        refusal = FFmpegRefusal(audioOnly);
    }
    if (!refusal.isEmpty()) {
        ShowMessage(this, kErrorCaption, refusal, QMessageBox::Critical);
        return;
    }

    // 10. "Please wait".
    FBuildingBatch = true;
    if (FAddForm) {
        FAddForm->StatusLabel()->setText(QStringLiteral("Creating command lines..."));
        FAddForm->AbortBtn()->setEnabled(false);
        FAddForm->show();
    }
    setEnabled(false);

    // 11. Reset.
    FTotalProgress->setValue(0);
    FTrayIcon->hide();
    CleanBatchTempFiles();
    FTempFilesToDelete.clear();
    FProgressListModel->Clear();
    FFileAddingStoppedByUser = false;
    for (TMyProcess* p : std::as_const(FEncoders)) {
        p->ResetValues();
        p->SetDeleteUnfinished(options.Settings.DeleteUnfinished);
    }
    FTimePassed = 0;
    FFilesToCheck.clear();
    FOutputsToCheck.clear();
    FFailedFiles.clear();

    // 12-13.
    const TFileInfoList files = FSourceList->FMasterFileInfoList();
    const TProcessCount n = ParallelProcessCount(options.Settings.Processes(), int(files.size()),
                                                 QThread::idealThreadCount(), options.Main.VideoCodec,
                                                 options.Settings.SingleProcessX264);
    if (n.MoreThanCores)
        AddToLog(liMain, QStringLiteral("[Warning] Number of parallel processes is greater than CPU core count."));
    FConstEncoderIndex = options.Main.Encoder;
    FConstTwoPassMode = options.Main.TwoPass;

    // 14. The jobs of every file.
    TBatchInputs inputs;
    inputs.Options = options;
    inputs.Env.AppDataFolder = FAppDataFolder;
    inputs.Env.ProcessorCount = QThread::idealThreadCount();
    inputs.Env.RowCount = int(files.size());
    inputs.Tools = {FFFMpegPath, FMencoderPath, FMp4BoxPath, FDVDRenamePath};
    inputs.TempFolder = FTempFolder.endsWith(u'/') ? FTempFolder : FTempFolder + u'/';
    const TBatchPlan plan = PlanBatch(files, inputs, n.Count, [this](int, const TFileInfoItem& item) {
        if (FAddForm)
            FAddForm->StatusLabel()->setText(QStringLiteral("Creating command lines (")
                                             + QFileInfo(item.FilePath).fileName() + u')');
        QCoreApplication::processEvents();
    });
    FDoTwoPassBtn->setChecked(plan.LastTwoPass);
    FTempFilesToDelete = plan.TempFilesToDelete;
    FOutputsToCheck = plan.FilesToCheck;
    for (const TFileToCheck& f : plan.FilesToCheck)
        FFilesToCheck << f.Path;
    for (const QString& e : plan.Errors)
        AddToLog(liMain, e);
    for (const QString& line : plan.CommandLogLines)
        AddToLog(liDVDCommandLines, line);

    const auto closeWait = [this] {
        if (FAddForm) {
            FAddForm->AbortBtn()->setEnabled(true);
            FAddForm->close();
        }
        setEnabled(true);
        FBuildingBatch = false;
    };
    if (FClosed) { // the window was closed while the lines were built
        closeWait();
        return;
    }

    // 15.
    FConverterTotalCMDCount = plan.TotalJobs();
    FTotalProgress->setRange(0, 100);
    FillTree(FSummaryView, BuildOptionSummary(GatherOptions(), skProgress));
    if (FConverterTotalCMDCount == 0) {
        closeWait();
        return;
    }

    // 16. Start the processes.
    if (!FLogForm || !FLogForm->MainLog()->Lines().isEmpty())
        AddToLog(liMain, QString());
    for (int k = 0; k < FEncoders.size(); ++k) {
        TMyProcess* p = FEncoders[k];
        const QList<TEncodeJob>& jobs = plan.Processes.value(k);
        FRunEnded[k] = jobs.isEmpty();
        if (jobs.isEmpty())
            continue;
        p->EncodeJobs() = jobs;
        AddToLog(liMain, QStringLiteral("Starting process %1 with %2 command lines.").arg(k).arg(jobs.size()));
        p->Start();
        if (p->ConsoleOutput() == QLatin1String("encoder")) {
            // Its files can never finish: count them failed rather than wait for them.
            AddToLog(liMain, QStringLiteral("Process %1 could not start: %2 is missing.").arg(k).arg(jobs.first().ProcessPath));
            FRunEnded[k] = true;
            for (const TEncodeJob& j : jobs)
                if (!FFailedFiles.contains(j.FileListIndex))
                    FFailedFiles << j.FileListIndex;
        }
    }
    FTotalProgress->setRange(0, FConverterTotalCMDCount);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        FTrayIcon->show();

    // 17. Export to script.
    if (FExportScriptBtn->isChecked()) {
        const QString path = ScriptFileName(FAppDataFolder, FConstEncoderIndex, QDateTime::currentDateTime());
        QString error;
        if (WriteScript(path, ScriptText(plan.Processes), &error))
            AddToLog(liMain, QStringLiteral("Commands written to ") + path + u'.');
        else
            AddToLog(liMain, QStringLiteral("Cannot write script ") + path + QStringLiteral(": ") + error);
    }

    // 18. The conversion view.
    closeWait();
    FPositionTimer->start();
    FTimer->start();
    FConverterPage->ReportBusy(true);
    FNormalPanel->hide();
    FConvertingPanel->show();
    FConvertingPanel->raise();
    MenuState(false);
    resize(width(), height() + 1);
    resize(width(), height() - 1);
    FProgressLabel->setText(QStringLiteral("0/%1").arg(FConverterTotalCMDCount));
    FTimeLabel->setText(IntegerToTime(0));
}

// ---------------------------------------------------------------- monitor

void TMainForm::UpdateProgress()
{
    if (!IsConverting())
        return;
    FTotalProgress->setValue(qMin(FTotalProgress->value() + 1, FTotalProgress->maximum()));
    FProgressLabel->setText(QStringLiteral("%1/%2").arg(FTotalProgress->value()).arg(FConverterTotalCMDCount));
}

void TMainForm::TimerTimer()
{
    ++FTimePassed;
    if (FPositionTimer->isActive())
        FTimeLabel->setText(IntegerToTime(FTimePassed));
}

void TMainForm::PositionTimerTimer()
{
    int done = 0;
    bool allEnded = true;
    for (int k = 0; k < FEncoders.size(); ++k) {
        if (FEncoders[k]->CommandCount() > 0)
            done += FEncoders[k]->FilesDone();
        allEnded = allEnded && FRunEnded[k];
    }
    if (done >= FConverterTotalCMDCount || allEnded) {
        FinishConversion();
        return;
    }
    const int max = qMax(1, FTotalProgress->maximum());
    FConverterPage->ReportProgress(FTotalProgress->value() * 100 / max);
}

// ---------------------------------------------------------------- finishing

void TMainForm::LeaveConvertingView()
{
    FConvertingPanel->hide();
    FConvertingPanel->lower();
    FNormalPanel->show();
    FNormalPanel->raise();
    MenuState(true);
    FTotalProgress->setValue(0);
    FProgressLabel->setText(QStringLiteral("0/0"));
    if (FSettingsForm)
        FSettingsForm->SetPostEncodeAction(FPostEncodeList->currentIndex());
    FuncPagesChange();
}

void TMainForm::CleanBatchTempFiles()
{
    for (const QString& line : CleanTempFiles(FTempFolder, FTempFilesToDelete,
                                              [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }))
        AddToLog(liMain, line);
}

void TMainForm::DeleteTempFiles()
{
    // The window closes: a running batch ends here, its tools already stopped.
    if (IsConverting()) {
        FPositionTimer->stop();
        FConverterPage->ReportBusy(false);
        DeleteUnfinishedOutputs();
        AppendMainLogRaw(QStringLiteral("Encoding stopped: the window was closed."));
        emit ConversionStopped();
    }
    CleanBatchTempFiles();
}

void TMainForm::DeleteUnfinishedOutputs()
{
    // A stopped process deletes its job's output once the tool has gone; a closing window cannot wait
    // for that, so the outputs of the jobs that had not finished go now.
    if (!GatherOptions().Settings.DeleteUnfinished)
        return;
    for (TMyProcess* p : std::as_const(FEncoders)) {
        const int current = p->FilesDone();
        if (current >= p->CommandCount())
            continue;
        const QString out = p->EncodeJobs().at(current).EncodingOutputFilePath;
        if (!out.isEmpty() && QFileInfo(out).isFile() && QFile::remove(out))
            AppendMainLogRaw(QStringLiteral("Deleted unfinished file: ") + QFileInfo(out).fileName());
    }
}

void TMainForm::FinishConversion()
{
    FPositionTimer->stop();
    FConverterPage->ReportBusy(false);
    const TOptionsSnapshot options = GatherOptions();
    LeaveConvertingView();
    CleanBatchTempFiles();
    if (options.Settings.CopyDate) {
        QList<TEncodeJob> jobs;
        for (TMyProcess* p : std::as_const(FEncoders))
            jobs << p->EncodeJobs();
        CopySourceDates(jobs, FSourceList->FMasterFileInfoList());
    }
    setWindowTitle(Title());
    FConverterPage->ReportProgress(-1);
    const QString sound = FPaths.ProgramFolder + QStringLiteral("/done.wav");
    if (options.Settings.PlaySound && QFileInfo(sound).isFile())
        PlaySoundFile(sound);
    AddToLog(liMain, QStringLiteral("Encoding took ") + IntegerToTime(FTimePassed) + u'.');
    AddToLog(liMain, QString());
    // The outputs are checked whatever comes next, so the log always tells which files failed.
    const int failed = ResultReport();
    PostEncodeAction(FPostEncodeList->currentIndex(), failed);
}

int TMainForm::ResultReport()
{
    QList<TOutputToCheck> outputs;
    for (const TFileToCheck& f : std::as_const(FOutputsToCheck))
        outputs << TOutputToCheck{f.Path, f.ExpectedSeconds};
    TOutputCheckResult check = CheckOutputFiles(
        outputs, [this](const QString& path) { return ReadMediaDuration(path, FFFMpegPath); });
    for (const TOutputToCheck& f : std::as_const(outputs))
        if (!check.FailedFiles.contains(f.Path) && IsCutShort(f.Path)) {
            check.FailedFiles << f.Path;
            check.LogLines << QStringLiteral("Output file ") + f.Path + QStringLiteral(" is cut short.");
        }
    for (const QString& line : check.LogLines)
        AddToLog(liMain, line);
    // A file failed when one of its jobs failed or its output does not hold up.
    QList<int> failed = FFailedFiles;
    for (TMyProcess* p : std::as_const(FEncoders))
        for (int i : p->FailedFileIndexes())
            if (!failed.contains(i))
                failed << i;
    for (const TFileToCheck& f : std::as_const(FOutputsToCheck))
        if (check.FailedFiles.contains(f.Path) && !failed.contains(f.FileListIndex))
            failed << f.FileListIndex;
    FFailedFiles = failed;
    // An output that failed its check (cut short by a full disk, say) is not left to pass for a result.
    if (GatherOptions().Settings.DeleteUnfinished)
        for (const QString& path : check.FailedFiles)
            if (QFileInfo(path).isFile() && QFileInfo(path).isReadable())
                DeleteUnfinishedFile(path, [this](const QString& line) { AddToLog(liMain, line); });
    if (!failed.isEmpty())
        AddToLog(liMain, QStringLiteral("%1 of %2 files failed to convert.").arg(failed.size()).arg(FOutputsToCheck.size()));
    emit ConversionFinished(int(failed.size()));
    return int(failed.size());
}

void TMainForm::PostEncodeAction(int index, int failed)
{
    const auto report = [this, failed] {
        if (failed == 0)
            AddToLog(liMain, Title() + QStringLiteral(" could locate all output files."));
        FResultNotifier->Show(Title(),
                              failed > 0 ? Title() + QStringLiteral(" failed to convert %1 files. Please check logs.").arg(failed)
                                         : Title() + QStringLiteral(" finished converting your files."),
                              failed > 0 ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information, 5000);
        if (!isVisible())
            RestoreFromTray();
        FTrayIcon->setToolTip(Title());
    };
    switch (index) {
    case paClose:
        SaveSettings();
        // A script that ran the batch learns the result from the exit code.
        FClosed = true;
        FEnv.Quit(failed > 0 ? 1 : 0);
        break;
    case paOpenOutputFolder:
        SaveSettings();
        report();
        if (!FUseSourceChkBtn->isChecked()) {
            const QString folder = FDirectoryEdit->text().trimmed();
            if (QFileInfo(folder).isDir())
                OpenLink(folder, {});
            else
                ShowMessage(this, kErrorCaption, QStringLiteral("Cannot open output folder because it does not exist!"),
                            QMessageBox::Critical);
        }
        break;
    case paShutdown:
    case paLogOff:
    case paRestart:
        // "Log Off" logs off and "Restart" restarts, as their captions say.
        SaveSettings();
        if (!RunPostEncodeExit(index))
            AddToLog(liMain, QStringLiteral("The session manager refused: ") + PostEncodeItems.value(index) + u'.');
        break;
    default:
        report();
        SaveSettings();
        break;
    }
}

// ---------------------------------------------------------------- stop

void TMainForm::ConvertStopBtnClick()
{
    if (!IsConverting())
        return;
    if (ShowMessage(this, QStringLiteral("Confirm"), QStringLiteral("Stop encoding process?"), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    StopConversion();
}

void TMainForm::StopConversion()
{
    if (!IsConverting())
        return;
    FPositionTimer->stop();
    FConverterPage->ReportBusy(false);
    for (TMyProcess* p : std::as_const(FEncoders))
        if (p->ProcessID() != 0 || p->EncoderStatus() == TEncoderStatus::esEncoding)
            p->Stop();
    CleanBatchTempFiles();
    LeaveConvertingView();
    setWindowTitle(Title());
    FConverterPage->ReportProgress(-1);
    AddToLog(liMain, QStringLiteral("Encoding stopped by user."));
    AddToLog(liMain, QString());
    FTrayIcon->setToolTip(Title());
    FTrayIcon->hide();
    emit ConversionStopped();
}

} // namespace durivo
