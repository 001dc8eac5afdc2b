// The conversion batch of the main window: Start, the monitor, finishing, Stop.
#include "mainform.h"
#include "pages/conversionview.h"
#include "pages/converterpage.h"

#include "addform.h"
#include "logform.h"
#include "messages.h"
#include "resultnotifier.h"
#include "settingsform.h"
#include "shellservices.h"

#include "core/app/log.h"
#include "core/app/runenvironment.h"
#include "core/engine/batchplan.h"
#include "core/engine/batchsetup.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/engine/progresslist.h"
#include "core/media/sourcelistmodel.h"
#include "core/options/optionsummary.h"
#include "core/tools/mediainfo.h"
#include "platform/sessionactions.h"
#include "platform/soundplayer.h"
#include "platform/taskbarprogress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace durivo {

namespace {

const QString kErrorCaption = QStringLiteral("Error");

} // namespace

// The running position timer is itself the flag for a conversion in progress. StartBtnClick starts
// it after the batch, and the Ending handler, StopConversion and DeleteTempFiles stop it. Building
// the jobs and checking the outputs do not count as converting, so callers that care must test
// those separately.
bool TMainForm::IsConverting() const
{
    return FPositionTimer->isActive();
}

// Creates the batch and ties its signals to the window, so it has to run before the other methods
// here, which use FBatch without a null test. The end of a batch is split over three handlers:
// Ending leaves the conversion view, Checking logs the elapsed time, and Finished runs the
// post-encode action.
void TMainForm::CreateConvert()
{
    connect(FConverterPage->StartButton(), &QPushButton::clicked, this, [this] { StartBtnClick(); });
    connect(FPositionTimer, &QTimer::timeout, this, [this] { PositionTimerTimer(); });
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTimer(); });
    for (TMyProcess* p : std::as_const(FEncoders))
        p->SetProgressList(FProgressListModel);
    FBatch = new TConversionBatch(FEncoders, this);
    connect(FBatch, &TConversionBatch::LogLine, this, [this](const QString& line) { AddToLog(liMain, line); });
    connect(FBatch, &TConversionBatch::RawLogLine, this, [this](const QString& line) { AppendMainLogRaw(line); });
    connect(FBatch, &TConversionBatch::CommandLine, this,
            [this](const QString& line) { AddToLog(liDVDCommandLines, line); });
    connect(FBatch, &TConversionBatch::JobDone, this, [this](int done) { UpdateProgress(done); });
    // Stopping the timer turns IsConverting() false, so from here on UpdateProgress ignores job
    // counts and a Stop click has no effect.
    connect(FBatch, &TConversionBatch::Ending, this, [this] {
        FPositionTimer->stop();
        FConverterPage->ReportBusy(false);
        LeaveConvertingView();
    });
    connect(FBatch, &TConversionBatch::Checking, this, [this] {
        setWindowTitle(Title());
        FConverterPage->ReportProgress(-1);
        const QString sound = FPaths.ProgramFolder + QStringLiteral("/done.wav");
        // The sound setting comes from the setup the batch was planned with, so changing it during
        // encoding does not affect this batch. A missing done.wav is passed over silently.
        if (FBatch->Setup().Options.Settings.PlaySound && QFileInfo(sound).isFile())
            PlaySoundFile(sound);
        AddToLog(liMain, QStringLiteral("Encoding took ") + IntegerToTime(FTimePassed) + u'.');
        AddToLog(liMain, QString());
    });
    // StopConversion reports a stopped batch itself. Without this test a stop by the user could
    // still lead to the post-encode action, even a shutdown.
    connect(FBatch, &TConversionBatch::Finished, this, [this](int failed) {
        if (FBatch->EncoderStatus() == TEncoderStatus::esStopped)
            return;
        emit ConversionFinished(failed);
        // The report is handed over as a function because PostEncodeAction decides whether to show
        // it; the close and session branches never call it.
        PostEncodeAction(PostEncodeActionIndex(), failed, [this] {
            const TBatchReport r = FBatch->Report(Title());
            if (!r.IsError())
                AddToLog(liMain, Title() + QStringLiteral(" could locate all output files."));
            ShowReport(Title(), r.Text, r.IsError() ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information);
            FTrayIcon->setToolTip(Title());
        });
    });
}

// The choice in the conversion view wins once that view exists; until then the field holds it.
int TMainForm::PostEncodeActionIndex() const
{
    return FConversionView ? FConversionView->PostEncodeAction() : FPostEncodeAction;
}

void TMainForm::SetPostEncodeActionIndex(int index)
{
    FPostEncodeAction = IndexOrNone(index, PostEncodeItems.size());
    if (FConversionView)
        FConversionView->SetPostEncodeAction(index);
}

const QList<TFileToCheck>& TMainForm::OutputsToCheck() const
{
    return FBatch->OutputsToCheck();
}

const QList<int>& TMainForm::FailedFiles() const
{
    return FBatch->FailedFiles();
}

bool TMainForm::IsCheckingOutputs() const
{
    return FBatch->IsChecking();
}

// ---------------------------------------------------------------- start

void TMainForm::StartWhenAdded()
{
    // Starts right away when nothing is being added, otherwise after the next AddingFinished. Both
    // ways queue the call, so StartBtnClick runs from the event loop and not inside the caller or
    // the signal.
    if (!IsAddingFiles()) {
        QMetaObject::invokeMethod(this, [this] { StartBtnClick(); }, Qt::QueuedConnection);
        return;
    }
    // The lambda needs the handle of its own connection, which exists only after connect()
    // returns; the shared pointer lets it be filled in afterwards. Disconnecting makes this a
    // single start, so files added later do not begin another conversion.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &TMainForm::AddingFinished, this, [this, connection] {
        disconnect(*connection);
        QMetaObject::invokeMethod(this, [this] { StartBtnClick(); }, Qt::QueuedConnection);
    });
}

// Returns true when the batch may start. With the source folder option checked, the folder in the
// edit field is not examined. mkdir() creates just the last level: for "out/new" it fails when
// "out" itself is missing.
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

// Takes a start from the checks to the running batch. The order matters: the compatibility checks
// may change controls and missing files leave the list before the options snapshot is taken, and
// the jobs are planned from that snapshot.
void TMainForm::StartBtnClick()
{
    // The output check needs its own test because IsConverting() is already false while it runs.
    if (IsConverting() || FBuildingBatch || FClosed || FBatch->IsChecking())
        return;
    EnsureLateWindows(); // the batch reads Settings and Filters and logs to the log window
    // 1-3, 5, 9: the compatibility checks.
    if (!RunCompatibilityChecks())
        return;
    QDir().mkpath(FAppDataFolder + QStringLiteral("Script/"));
    // 4. Files that went away.
    for (int row = FSourceList->Count() - 1; row >= 0; --row) {
        const QString path = FSourceList->Item(row)->FilePath;
        if (!QFileInfo::exists(path)) {
            AddToLog(liMain, QStringLiteral("Removing ") + path + QStringLiteral(" from list, because it does not exist."));
            // Walking from the last row down keeps the remaining row numbers valid. If row 2 of
            // rows 0 to 3 goes, the old row 3 becomes row 2, which has already been visited.
            FSourceList->RemoveRows({row});
        }
    }
    // 6-8.
    QDir().mkpath(FLogFolder);
    // The list may have become empty through the removal just above.
    if (FSourceList->Count() == 0 || FDirectoryEdit->text().trimmed().isEmpty())
        return;
    if (!PrepareOutputFolder())
        return;

    if (FSettingsForm)
        FSettingsForm->WaitForFonts(); // read at start-up; normally there long before
    const TOptionsSnapshot options = GatherOptions();
    // Combinations the tools here cannot produce are refused before anything runs.
    const QString refusal = TConversionBatch::Refusal(options, FSourceList->FMasterFileInfoList());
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
    // The user cannot change the list or the options while the jobs are built from the snapshot.
    setEnabled(false);

    // 11. Reset.
    TConversionView* view = ConversionView();
    // UpdateProgress and PositionTimerTimer use FConversionView without a null test; they rely on
    // a start having come through here.
    view->Reset();
    FTrayIcon->hide();
    FProgressListModel->Clear();
    FFileAddingStoppedByUser = false;
    FTimePassed = 0;
    FFilesToCheck.clear();
    FConstEncoderIndex = options.Main.Encoder;
    FConstTwoPassMode = options.Main.TwoPass;

    // 12-14. The jobs of every file; the batch reads this one snapshot from here to its end.
    const TBatchSetup setup =
        MakeBatchSetup(SharedRunEnvironment(FPaths, FFolders), options, FSourceList->FMasterFileInfoList());
    FBatch->Plan(setup, [this](int, const TFileInfoItem& item) {
        if (!FAddForm)
            return;
        FAddForm->StatusLabel()->setText(QStringLiteral("Creating command lines (") + QFileInfo(item.FilePath).fileName()
                                         + u')');
        // repaint() paints the name at once instead of waiting for control to return to the event
        // loop.
        FAddForm->StatusLabel()->repaint();
    });
    const TBatchPlan& plan = FBatch->BatchPlan();
    FDoTwoPassBtn->setChecked(plan.LastTwoPass);
    FTempFilesToDelete = FBatch->TempFilesToDelete();
    for (const TFileToCheck& f : plan.FilesToCheck)
        FFilesToCheck << f.Path;

    // Undoes the waiting state. Every return after FBuildingBatch is set must call it first, or
    // the window stays disabled and StartBtnClick refuses each later start.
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
    FConverterTotalCMDCount = FBatch->TotalJobs();
    // Gathered again instead of reusing the snapshot, because the two-pass box was just set from
    // the plan.
    view->SetSummary(BuildOptionSummary(GatherOptions(), skProgress));
    // Without jobs the normal panel stays and no timer starts, so IsConverting() remains false.
    if (FConverterTotalCMDCount == 0) {
        closeWait();
        return;
    }

    // 16-17. Start the processes (and write the script when asked).
    if (!FLogForm || !FLogForm->MainLog()->Lines().isEmpty())
        AddToLog(liMain, QString());
    FBatch->Start();
    ShowTrayIcon();

    // 18. The conversion view.
    closeWait();
    // The timer now takes over from FBuildingBatch as the guard against a second start.
    FPositionTimer->start();
    FTimer->start();
    FConverterPage->ReportBusy(true);
    FNormalPanel->hide();
    view->show();
    view->raise();
    JoinShownRepaints();
    // The height goes up by one and back, for example 600 to 601 to 600, so the window is resized
    // without a lasting change.
    resize(width(), height() + 1);
    resize(width(), height() - 1);
    view->Begin(FConverterTotalCMDCount);
}

// ---------------------------------------------------------------- monitor

void TMainForm::UpdateProgress(int done)
{
    // A job count that arrives after the end or a stop must not be written into the view, which
    // LeaveConvertingView has already reset.
    if (!IsConverting())
        return;
    FConversionView->SetDone(done);
}

// Counts timer ticks, not clock time. Only the display depends on a running conversion;
// StartBtnClick sets the count back to 0.
void TMainForm::TimerTimer()
{
    ++FTimePassed;
    if (FPositionTimer->isActive())
        FConversionView->SetElapsed(FTimePassed);
}

// Reports whole percent by integer division: 2 of 3 jobs give 200 / 3 = 66. The lower bound of 1
// prevents a division by zero.
void TMainForm::PositionTimerTimer()
{
    // The batch itself notices its end; this shows how far it got.
    const int max = qMax(1, FConversionView->Total());
    FConverterPage->ReportProgress(FConversionView->Done() * 100 / max);
}

// ---------------------------------------------------------------- finishing

// Widgets just shown ask for their repaint by posted events, which come after a repaint the window had
// already asked for: the window would be painted twice. Delivered now, they join that one.
void TMainForm::JoinShownRepaints()
{
    // A null receiver means the events of all objects, but only those of this type; other posted
    // events, such as a queued StartBtnClick, still wait for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void TMainForm::LeaveConvertingView()
{
    if (FConversionView) {
        FConversionView->hide();
        FConversionView->lower();
        FConversionView->Reset();
    }
    FNormalPanel->show();
    FNormalPanel->raise();
    JoinShownRepaints();
    // The choice can be changed in the conversion view during the batch, so the Settings window is
    // brought in line.
    if (FSettingsForm)
        FSettingsForm->SetPostEncodeAction(PostEncodeActionIndex());
}

// Whether the batch runs is read before Abandon(), which may change the answer. ConversionStopped
// is emitted only for a running batch, not for an output check that is given up.
void TMainForm::DeleteTempFiles()
{
    // The window closes: a running batch ends here, its tools already stopped; a running output check
    // is given up.
    const bool running = FBatch->IsRunning();
    if (IsConverting()) {
        FPositionTimer->stop();
        FConverterPage->ReportBusy(false);
    }
    FBatch->Abandon();
    if (running)
        emit ConversionStopped();
}

void TMainForm::ShowReport(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon)
{
    FResultNotifier->Show(title, text, icon, 5000);
}

void TMainForm::PostEncodeAction(int index, int failed, const std::function<void()>& tell)
{
    // Holds the function by reference, which is valid only because it is called before
    // PostEncodeAction returns. A window hidden in the tray is brought back after the report.
    const auto report = [this, &tell] {
        tell();
        if (!isVisible())
            RestoreFromTray();
    };
    switch (index) {
    case paClose:
        SaveSettings();
        // A script that ran the batch learns the result from the exit code.
        FClosed = true;
        // FClosed is set first, so a start still waiting in the event queue returns at its guard.
        // Three failed files give exit code 1, not 3.
        FEnv.Quit(failed > 0 ? 1 : 0);
        break;
    case paOpenOutputFolder:
        SaveSettings();
        report();
        if (!FUseSourceChkBtn->isChecked()) {
            // This is the folder in the edit field now, not the one in the batch's snapshot, so it
            // is tested again.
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
        // These branches show no report; only a refusal leaves a line in the log.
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
    // The batch may have ended by itself while the question was open; StopConversion tests again
    // and then does nothing.
    StopConversion();
}

void TMainForm::StopConversion()
{
    if (!IsConverting())
        return;
    // Stopped before the batch, so that job counts raised while the tools are being stopped no
    // longer reach the view.
    FPositionTimer->stop();
    FConverterPage->ReportBusy(false);
    FBatch->Stop();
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
