/*
 * Drives one batch at a time from the Start button to its report, on this machine or on others.
 * Every start goes through StartBatch, which checks folders, files and options, plans the jobs
 * into FBatch and then hands them to local processes or to FRemote. Local progress comes back
 * through signals wired in ConnectBatch; a remote end is led through the same finishing steps by
 * RemoteFinished. FPositionTimer doubles as the "converting" flag, so the order in which it is
 * started and stopped matters throughout. FBuildingBatch covers the gap before it, while the jobs
 * are being planned.
 */
#include "conversioncontroller.h"

#include "conversionview.h"
#include "converterpage.h"
#include "pageframe.h"
#include "remoteconversion.h"
#include "sourcelistcontroller.h"

#include "gui/addform.h"
#include "gui/controls.h"
#include "gui/logform.h"
#include "gui/machinespage.h"
#include "gui/messages.h"
#include "gui/settingsform.h"
#include "gui/shellservices.h"

#include "core/app/helpers.h"
#include "core/app/log.h"
#include "core/app/runenvironment.h"
#include "core/engine/batchsetup.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/journalrecorder.h"
#include "core/engine/machinecheck.h"
#include "core/engine/resumeplan.h"
#include "core/media/fileinfojson.h"
#include "core/engine/myprocess.h"
#include "core/engine/progresslist.h"
#include "core/options/optionitems.h"
#include "core/media/sourcelistmodel.h"
#include "core/options/optionsummary.h"
#include "platform/soundplayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

namespace durivo {

namespace {

const QString kErrorCaption = QStringLiteral("Error");

} // namespace

// An interrupted batch that runs on: the options it ran with, its journal, the journal item of each file.
struct TConversionController::TResumeStart {
    TOptionsSnapshot Options;
    std::unique_ptr<TBatchJournal> Journal;
    // Items[k] is the journal index of the k-th file put back into the source list, so both lists
    // have to be filled in step.
    QList<int> Items;
};

// The page is the QObject parent, and the timers, model, batch, recorder and remote runner are
// children of this object, so Qt deletes them with it. The frame, the sources and the encoders are
// only borrowed.
TConversionController::TConversionController(TPageFrame* frame, TConverterPage* page, TSourceListController* sources,
                                             const QList<TMyProcess*>& encoders)
    : QObject(page)
    , FFrame(frame)
    , FPage(page)
    , FSources(sources)
    , FPositionTimer(Named(new QTimer(this), "PositionTimer"))
    , FTimer(Named(new QTimer(this), "Timer"))
    // The batch's processes write their rows from the start; the view that shows them comes later.
    , FProgressListModel(new TProgressListModel(this))
    , FBatch(new TConversionBatch(encoders, this))
    , FJournal(new TJournalRecorder(this))
    , FRemote(new TRemoteConversion(FProgressListModel, this))
{
    FPositionTimer->setInterval(500);
    // FTimePassed counts these ticks as seconds, so the interval has to stay at one second.
    FTimer->setInterval(1000);
    for (TMyProcess* p : encoders)
        p->SetProgressList(FProgressListModel);
    connect(FPositionTimer, &QTimer::timeout, this, [this] { PositionTimerTimer(); });
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTimer(); });
    ConnectBatch();
}

TConversionController::~TConversionController() = default;

void TConversionController::ConnectBatch()
{
    connect(FJournal, &TJournalRecorder::WriteFailed, this, [this](const QString& text) { FFrame->AddToLog(liMain, text); });
    connect(FBatch, &TConversionBatch::LogLine, this, [this](const QString& line) { FFrame->AddToLog(liMain, line); });
    connect(FBatch, &TConversionBatch::RawLogLine, this, [this](const QString& line) { FFrame->AppendMainLogRaw(line); });
    connect(FBatch, &TConversionBatch::CommandLine, this,
            [this](const QString& line) { FFrame->AddToLog(liDVDCommandLines, line); });
    connect(FBatch, &TConversionBatch::JobDone, this, [this](int done) { UpdateProgress(done); });
    // The position timer stops first: from then on IsConverting is false and late progress signals
    // are ignored.
    connect(FBatch, &TConversionBatch::Ending, this, [this] {
        FPositionTimer->stop();
        FPage->ReportBusy(false);
        LeaveConvertingView();
    });
    connect(FBatch, &TConversionBatch::Checking, this, [this] { BatchChecking(); });
    connect(FBatch, &TConversionBatch::Finished, this, [this](int failed) { BatchFinished(failed); });
    connect(FRemote, &TRemoteConversion::LogLine, this, [this](const QString& line) { FFrame->AddToLog(liMain, line); });
    connect(FRemote, &TRemoteConversion::DoneChanged, this, [this](int done) { UpdateProgress(done); });
    connect(FRemote, &TRemoteConversion::Finished, this, [this](int failed) { RemoteFinished(failed); });
}

// Runs after the converting view is left, for both kinds of batch: on the Checking signal of a
// local one, by a direct call from RemoteFinished for a remote one.
void TConversionController::BatchChecking()
{
    FFrame->FrameWindow()->setWindowTitle(FFrame->Title());
    FPage->ReportProgress(-1);
    const QString sound = FFrame->ToolPaths().ProgramFolder + QStringLiteral("/done.wav");
    // The setting comes from the snapshot the batch was planned with, so changing it in the window
    // during the run has no effect on this batch.
    if (FBatch->Setup().Options.Settings.PlaySound && QFileInfo(sound).isFile())
        PlaySoundFile(sound);
    FFrame->AddToLog(liMain, QStringLiteral("Encoding took ") + IntegerToTime(FTimePassed) + u'.');
    FFrame->AddToLog(liMain, QString());
}

void TConversionController::BatchFinished(int failed)
{
    // A stopped batch gets no report and no ConversionFinished; StopConversion has its own log
    // lines and signal.
    if (FBatch->EncoderStatus() == TEncoderStatus::esStopped)
        return;
    FinishWithReport(failed, [this](const QString& title) { return FBatch->Report(title).Text; });
}

void TConversionController::FinishWithReport(int failed, const std::function<QString(const QString&)>& report)
{
    emit ConversionFinished(failed);
    // The callback captures report by value, because the caller's function object is a temporary
    // that is gone if the action runs the callback later. The report text is built only at that
    // point.
    FFrame->PostEncodeAction(PostEncodeActionIndex(), failed, [this, failed, report] {
        const QString title = FFrame->Title();
        if (failed == 0)
            FFrame->AddToLog(liMain, title + QStringLiteral(" could locate all output files."));
        FFrame->ShowReport(title, report(title), failed > 0 ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information);
        FFrame->TrayIcon()->setToolTip(title);
    });
}

bool TConversionController::IsConverting() const
{
    // The timer is started only in BeginConvertingView, and each way out of a run stops it, so its
    // state serves as the flag and there is no second variable to keep in step.
    return FPositionTimer->isActive();
}

int TConversionController::PostEncodeActionIndex() const
{
    return FConversionView ? FConversionView->PostEncodeAction() : FPostEncodeAction;
}

void TConversionController::SetPostEncodeActionIndex(int index)
{
    // Kept even while no view exists: ConversionView hands this value to the view when it makes
    // it.
    FPostEncodeAction = IndexOrNone(index, PostEncodeItems.size());
    if (FConversionView)
        FConversionView->SetPostEncodeAction(index);
}

const QList<TFileToCheck>& TConversionController::OutputsToCheck() const
{
    return FBatch->OutputsToCheck();
}

const QList<int>& TConversionController::FailedFiles() const
{
    // Both runners keep their own list of failures; FLastRemote, set in StartBatch, tells which
    // one belongs to the last batch.
    return FLastRemote ? FRemote->FailedFiles() : FBatch->FailedFiles();
}

bool TConversionController::IsCheckingOutputs() const
{
    return FBatch->IsChecking();
}

TConversionView* TConversionController::ConversionView()
{
    if (!FConversionView) {
        FConversionView = new TConversionView(FProgressListModel);
        // Qt shows a child together with its parent unless it was hidden explicitly, so the view
        // stays out of sight until BeginConvertingView shows it.
        FConversionView->hide();
        FConversionView->SetPostEncodeAction(FPostEncodeAction);
        FFrame->AddRunView(FConversionView);
        connect(FConversionView, &TConversionView::OutputFolderClicked, this, [this] { FFrame->OpenOutDirBtnClick(); });
        connect(FConversionView, &TConversionView::TrayClicked, this, [this] { FFrame->TrayBtnClick(); });
        connect(FConversionView, &TConversionView::StopClicked, this, [this] { ConvertStopBtnClick(); });
    }
    return FConversionView;
}

// ---------------------------------------------------------------- start

void TConversionController::StartWhenAdded()
{
    if (!FSources->IsAddingFiles()) {
        // Queued even though nothing has to be waited for, so that in both cases the start runs
        // from the event loop, after the caller has returned.
        QMetaObject::invokeMethod(this, [this] { StartBtnClick(); }, Qt::QueuedConnection);
        return;
    }
    // The slot has to disconnect itself, but its handle exists only once connect has returned; the
    // shared pointer lets the lambda read it later. Without the disconnect, every later adding of
    // files would start a conversion.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(FSources, &TSourceListController::AddingFinished, this, [this, connection] {
        disconnect(*connection);
        QMetaObject::invokeMethod(this, [this] { StartBtnClick(); }, Qt::QueuedConnection);
    });
}

bool TConversionController::CanStart() const
{
    // FBuildingBatch is needed beside IsConverting because the position timer is not yet running
    // while command lines are built. The check of the last batch's outputs must also be over, as
    // FBatch is used again for the next plan.
    return !IsConverting() && !FBuildingBatch && !FFrame->IsClosing() && !FBatch->IsChecking();
}

// Files that went away since they were added leave the list.
void TConversionController::RemoveMissingFiles()
{
    TSourceListModel* list = FSources->SourceList();
    // Goes from the last row up, so a removal shifts only rows already visited: with rows 0 to 4,
    // removing row 3 leaves rows 2, 1 and 0 where they were.
    for (int row = list->Count() - 1; row >= 0; --row) {
        const QString path = list->Item(row)->FilePath;
        if (!QFileInfo::exists(path)) {
            FFrame->AddToLog(liMain,
                             QStringLiteral("Removing ") + path + QStringLiteral(" from list, because it does not exist."));
            list->RemoveRows({row});
        }
    }
}

// Returns true when the batch may write its outputs. A missing folder is created by mkdir, which
// makes one level only: for "out/new" the folder "out" must already exist, otherwise the start is
// refused.
bool TConversionController::PrepareOutputFolder(const TMainOptions& main)
{
    if (main.SameAsSource)
        return true;
    const QString folder = main.OutputFolder.trimmed();
    QWidget* window = FFrame->FrameWindow();
    // Every tool would fail writing into a folder that is not there or not writable: say so, start nothing.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        FFrame->AddToLog(liMain, QStringLiteral("Can't create output folder ") + folder + u'.');
        ShowMessage(window, kErrorCaption, QStringLiteral("Can't create output folder!"), QMessageBox::Critical);
        return false;
    }
    if (!QFileInfo(folder).isWritable()) {
        FFrame->AddToLog(liMain, QStringLiteral("Output folder ") + folder + QStringLiteral(" is not writable."));
        ShowMessage(window, kErrorCaption, QStringLiteral("Can't write to output folder!"), QMessageBox::Critical);
        return false;
    }
    return true;
}

// Combinations the tools here cannot produce are refused before anything runs.
bool TConversionController::RefusedCombination(const TOptionsSnapshot& options)
{
    // An empty text means the combination is accepted; anything else is shown to the user as it
    // is.
    const QString refusal = TConversionBatch::Refusal(options, FSources->FMasterFileInfoList());
    if (refusal.isEmpty())
        return false;
    ShowMessage(FFrame->FrameWindow(), kErrorCaption, refusal, QMessageBox::Critical);
    return true;
}

// "Please wait" while the command lines are built; the main window takes no input meanwhile.
void TConversionController::ShowWait(bool shown)
{
    // Each ShowWait(true) needs a ShowWait(false) on every path that follows, or the main window
    // stays disabled and CanStart keeps refusing. StartBatch does this on its exits after
    // planning, and StartRemote does it for the remote path.
    FBuildingBatch = shown;
    if (TAddForm* wait = FFrame->AddForm()) {
        if (shown)
            wait->StatusLabel()->setText(QStringLiteral("Creating command lines..."));
        wait->AbortBtn()->setEnabled(!shown);
        if (shown)
            wait->show();
        else
            wait->close();
    }
    FFrame->FrameWindow()->setEnabled(!shown);
}

// The jobs of every file; the batch reads this one snapshot from here to its end.
void TConversionController::PlanBatch(const TOptionsSnapshot& options, bool showTwoPass)
{
    const TBatchSetup setup = MakeBatchSetup(SharedRunEnvironment(FFrame->ToolPaths(), FFrame->Folders()), options,
                                             FSources->FMasterFileInfoList());
    // The callback names the file being planned. It uses repaint, which draws the label at once,
    // where an update would wait for the event loop while the planning holds this thread.
    FBatch->Plan(setup, [this](int, const TFileInfoItem& item) {
        TAddForm* wait = FFrame->AddForm();
        if (!wait)
            return;
        wait->StatusLabel()->setText(QStringLiteral("Creating command lines (") + QFileInfo(item.FilePath).fileName()
                                     + u')');
        wait->StatusLabel()->repaint();
    });
    if (!showTwoPass)
        return;
    // Reads the window's current options, changes only the two-pass value and writes them back, so
    // the other boxes keep what they show.
    TMainOptions main = FFrame->GatherMainOptions();
    main.TwoPass = FBatch->BatchPlan().LastTwoPass;
    FFrame->ApplyMainOptions(main);
}

void TConversionController::StartBtnClick()
{
    StartBatch(nullptr);
}

void TConversionController::Resume(std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record)
{
    // Checked here as well as in StartBatch, because the code below already writes item states to
    // the journal and replaces the source list.
    if (!CanStart()) {
        FFrame->AddToLog(liMain, QStringLiteral("The interrupted batch stays for later: a conversion runs."));
        return;
    }
    auto resume = std::make_unique<TResumeStart>();
    resume->Options = SnapshotFromIniText(record.Settings, FFrame->GatherOptions());
    const TResumePlan plan = PlanConversionResume(record, FFrame->ToolPaths().FFMpegPath, journal.get());
    TFileInfoList entries;
    // These are indexes into record.Items, not positions in the new list.
    for (int i : plan.Items) {
        TFileInfoItem entry;
        const QString& source = record.Items[i].Source;
        if (!FileInfoItemFromJson(record.Items[i].Data, &entry) || !QFileInfo::exists(source)) {
            FFrame->AddToLog(liMain, QStringLiteral("Not resumed: ") + source + QStringLiteral(" is gone."));
            // The item is closed in the journal as failed, so it does not stay waiting. Entries
            // whose stored file data cannot be read take this path too.
            journal->SetState(i, TJournalItemState::Failed, QStringLiteral("the source is gone"));
            continue;
        }
        // Both lists grow together. With plan items 1, 3 and 4 and the source of 3 missing, Items
        // becomes {1, 4}, so row 1 of the restored list reports to journal item 4.
        entries << entry;
        resume->Items << i;
    }
    // Either the plan held no items or each one was marked failed above; the journal is closed and
    // the source list stays untouched.
    if (entries.isEmpty()) {
        journal->End();
        FFrame->AddToLog(liMain, QStringLiteral("Every file of the interrupted batch is done."));
        return;
    }
    FSources->RestoreItems(entries);
    // The journal moves only now, because the loop above still writes to it.
    resume->Journal = std::move(journal);
    StartBatch(std::move(resume));
}

// A null resume means a fresh start with the window's options. The checks come first and leave the
// conversion view alone; from ShowWait(true) on, each early return has to undo the wait state.
void TConversionController::StartBatch(std::unique_ptr<TResumeStart> resume)
{
    if (!CanStart())
        return;
    FFrame->EnsureLateWindows(); // the batch reads Settings and Filters and logs to the log window
    // A resumed batch runs with the options that passed these checks when it started.
    if (!resume && !FFrame->RunCompatibilityChecks())
        return;
    // The folder strings carry their own trailing separator, so names are appended without a
    // slash.
    const TWorkingFolders& folders = FFrame->Folders();
    QDir().mkpath(folders.AppDataFolder + QStringLiteral("Script/"));
    // Comes before the count is tested, so a list holding only vanished files ends the start
    // quietly below.
    RemoveMissingFiles();
    QDir().mkpath(folders.LogFolder);
    const TMainOptions main = resume ? resume->Options.Main : FFrame->GatherMainOptions();
    if (FSources->SourceList()->Count() == 0 || main.OutputFolder.trimmed().isEmpty())
        return;
    if (!PrepareOutputFolder(main))
        return;
    // A resumed batch runs here: its journal follows this machine's processes.
    const QList<TMachineLogin> logins =
        resume ? QList<TMachineLogin>{} : ParseMachineLogins(ReadMachineList(MachineListFile(folders.AppDataFolder)));
    // With "Same as source" there is no single folder to collect the results of several machines,
    // so this is refused before any planning.
    if (!logins.isEmpty() && main.SameAsSource) {
        ShowMessage(FFrame->FrameWindow(), kErrorCaption,
                    QStringLiteral("Converting on other machines needs one output folder: untick \"Same as source\" "
                                   "or empty the list of other machines in Settings."),
                    QMessageBox::Critical);
        return;
    }
    if (TSettingsForm* settings = FFrame->SettingsForm())
        settings->WaitForFonts(); // read at start-up; normally there long before
    // Taken after the late windows exist and the fonts are in, and not read again for this run:
    // the refusal check, the plan, the summary and the journal share this one snapshot.
    const TOptionsSnapshot options = resume ? resume->Options : FFrame->GatherOptions();
    if (RefusedCombination(options))
        return;

    ShowWait(true);
    TConversionView* view = ConversionView();
    view->Reset();
    FFrame->TrayIcon()->hide();
    // Has to come before the processes start, since they write their rows straight into this
    // model.
    FProgressListModel->Clear();
    FTimePassed = 0;
    PlanBatch(options, !resume);
    if (FFrame->IsClosing()) { // the window was closed while the lines were built
        ShowWait(false);
        return;
    }
    view->SetSummary(BuildOptionSummary(options, skProgress));
    // Nothing to run: the converting view was only prepared and not shown, so lifting the wait
    // state is enough.
    if (FBatch->TotalJobs() == 0) {
        ShowWait(false);
        return;
    }
    // The processes start (and the script is written when asked).
    const TLogForm* logs = FFrame->LogForm();
    // An empty line sets this batch apart from what the log already holds; it is left out only
    // when the log window exists and is empty.
    if (!logs || !logs->MainLog()->Lines().isEmpty())
        FFrame->AddToLog(liMain, QString());
    FLastRemote = !logins.isEmpty();
    if (FLastRemote) {
        StartRemote(logins);
        return;
    }
    // The recorder is attached before Start so that it follows the jobs from the first one. It
    // needs the finished plan, from which it takes the files and outputs.
    StartJournal(options, std::move(resume));
    FBatch->Start();
    FFrame->ShowTrayIcon();
    ShowWait(false);
    BeginConvertingView(FBatch->TotalJobs());
}

void TConversionController::StartRemote(const QList<TMachineLogin>& logins)
{
    QString error;
    // The batch was planned locally but is not started; its setup and plan are what the remote
    // runner receives.
    const bool started = FRemote->Start(FBatch->Setup(), FBatch->BatchPlan(), logins, FFrame->ToolPaths().ProgramFolder,
                                        FFrame->Folders().TempFolder + QStringLiteral("remote"), &error);
    // The local plan's own temporary files (list files) are not needed: each machine writes its own.
    FBatch->CleanTempFiles();
    // The window is enabled again before a possible error box. On failure the position timer was
    // never started, so IsConverting stays false and the user can start again.
    ShowWait(false);
    if (!started) {
        FFrame->AddToLog(liMain, error);
        ShowMessage(FFrame->FrameWindow(), kErrorCaption, error, QMessageBox::Critical);
        return;
    }
    FFrame->AddToLog(liMain, QStringLiteral("Converting %1 files on %2 machines.").arg(FRemote->Total()).arg(logins.size()));
    FFrame->ShowTrayIcon();
    BeginConvertingView(FRemote->Total());
}

void TConversionController::RemoteFinished(int failed)
{
    if (!IsConverting())
        return; // stopped: StopConversion has done the rest
    // A remote batch has no Ending, Checking and Finished sequence of its own, so the same steps
    // are made here by hand and in the same order.
    FPositionTimer->stop();
    FPage->ReportBusy(false);
    LeaveConvertingView();
    BatchChecking();
    FinishWithReport(failed, [this](const QString& title) { return FRemote->ReportText(title); });
}

// The batch's journal: a new one, or the interrupted batch's own.
void TConversionController::StartJournal(const TOptionsSnapshot& options, std::unique_ptr<TResumeStart> resume)
{
    if (resume) {
        FJournal->Resume(FBatch, std::move(resume->Journal), resume->Items);
        return;
    }
    const TFileInfoList& files = FBatch->Setup().Files;
    QList<TJournalItem> items;
    // One item for each file in list order, so an item's index equals the file's list index; the
    // loop below relies on that.
    for (int i = 0; i < files.size(); ++i)
        items << TJournalItem{files[i].FilePath, {}, TJournalItemState::Waiting, {}, FileInfoItemToJson(files[i])};
    // An output that belongs to no listed file is passed over. If several outputs name the same
    // file, the last one stays: with indexes 0, 2 and 2, item 1 keeps an empty output and item 2
    // gets the third path.
    for (const TFileToCheck& f : FBatch->OutputsToCheck())
        if (f.FileListIndex >= 0 && f.FileListIndex < items.size())
            items[f.FileListIndex].Output = f.Path;
    FJournal->Start(FBatch, JournalFolder(FFrame->Folders().AppDataFolder), TJournalKind::Conversion,
                    SnapshotIniText(options), items);
}

void TConversionController::BeginConvertingView(int total)
{
    TConversionView* view = ConversionView();
    // From this line on IsConverting is true, so Start is refused and progress signals reach the
    // view.
    FPositionTimer->start();
    FTimer->start();
    FPage->ReportBusy(true);
    FFrame->NormalPanel()->hide();
    view->show();
    view->raise();
    JoinShownRepaints();
    QWidget* window = FFrame->FrameWindow();
    // The two calls cancel out: a height of 700 becomes 701 and then 700 again.
    window->resize(window->width(), window->height() + 1);
    window->resize(window->width(), window->height() - 1);
    // Sets the range to the job total and the count to zero; PositionTimerTimer takes its
    // percentage from these figures.
    view->Begin(total);
}

// ---------------------------------------------------------------- monitor

void TConversionController::UpdateProgress(int done)
{
    // Drops counts that arrive outside a run, when the view may have been reset or not yet made.
    if (!IsConverting())
        return;
    FConversionView->SetDone(done);
}

void TConversionController::TimerTimer()
{
    ++FTimePassed;
    // This timer is not stopped with the run, so the position timer decides whether the view still
    // shows the time.
    if (FPositionTimer->isActive())
        FConversionView->SetElapsed(FTimePassed);
}

void TConversionController::PositionTimerTimer()
{
    // The batch itself notices its end; this shows how far it got.
    const int max = qMax(1, FConversionView->Total());
    // A whole percentage, rounded down: 7 of 12 jobs give 700 / 12 = 58. The lower bound of 1 on
    // the total avoids a division by zero.
    FPage->ReportProgress(FConversionView->Done() * 100 / max);
}

// ---------------------------------------------------------------- finishing

// Widgets just shown ask for their repaint by posted events, which come after a repaint the window had
// already asked for: the window would be painted twice. Delivered now, they join that one.
void TConversionController::JoinShownRepaints()
{
    // The null receiver means the events of all objects, but only those of this type; other posted
    // events, such as a queued start, keep their turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void TConversionController::LeaveConvertingView()
{
    if (FConversionView) {
        FConversionView->hide();
        FConversionView->lower();
        FConversionView->Reset();
    }
    QWidget* normal = FFrame->NormalPanel();
    normal->show();
    normal->raise();
    JoinShownRepaints();
    // The user may have changed the action in the converting view during the run, so the Settings
    // window is brought into line.
    if (TSettingsForm* settings = FFrame->SettingsForm())
        settings->SetPostEncodeAction(PostEncodeActionIndex());
}

void TConversionController::Abandon()
{
    // Read before anything is stopped, because the calls below end the very state it asks about.
    const bool running = FBatch->IsRunning() || FRemote->IsRunning();
    if (IsConverting()) {
        FPositionTimer->stop();
        FPage->ReportBusy(false);
    }
    // Comes before the batch is given up, so the recorder has let go of the journal by the time
    // the jobs are cut off.
    FJournal->Leave(); // what is not done stays for the next start
    FBatch->Abandon();
    FRemote->Stop();
    // Closing an idle window sends no signal, as no batch was cut short.
    if (running)
        emit ConversionStopped();
}

// ---------------------------------------------------------------- stop

void TConversionController::ConvertStopBtnClick()
{
    if (!IsConverting())
        return;
    if (ShowMessage(FFrame->FrameWindow(), QStringLiteral("Confirm"), QStringLiteral("Stop encoding process?"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The question box runs its own event loop, so the batch may have ended by the time the user
    // answers; StopConversion therefore tests IsConverting again.
    StopConversion();
}

void TConversionController::StopConversion()
{
    if (!IsConverting())
        return;
    // Must precede the Stop calls: a Finished signal from the remote runner then finds
    // IsConverting false, and RemoteFinished returns without a report.
    FPositionTimer->stop();
    FPage->ReportBusy(false);
    FBatch->Stop();
    FRemote->Stop();
    LeaveConvertingView();
    FFrame->FrameWindow()->setWindowTitle(FFrame->Title());
    FPage->ReportProgress(-1);
    FFrame->AddToLog(liMain, QStringLiteral("Encoding stopped by user."));
    FFrame->AddToLog(liMain, QString());
    FFrame->TrayIcon()->setToolTip(FFrame->Title());
    FFrame->TrayIcon()->hide();
    // Sent last, so that receivers find the normal view back and IsConverting already false.
    emit ConversionStopped();
}

} // namespace durivo
