/*
 * Rips DVD titles to files: a folder is read into titles, the chosen title with its tracks and
 * chapters becomes a job, and the job list is run as one batch. TDVDReader fills FTitles, the
 * combo boxes index into it, and DVDAddtoBatchBtnClick turns the selection into an entry of
 * FDVDJobs with a row of the same index. Start and Resume both go through StartJobs, which loads
 * the rip process, locks the controls, attaches the journal and starts. From then on JobChanged
 * and the position timer show the progress until RipFinished unlocks the page. The running timer
 * doubles as the page's busy flag, so it has to start and stop together with the rip.
 */
#include "dvdpage.h"

#include "core/app/helpers.h"
#include "core/app/log.h"
#include "core/app/runenvironment.h"
#include "core/dvd/dvdcommandline.h"
#include "core/dvd/dvdreader.h"
#include "core/dvd/dvdresume.h"
#include "core/dvd/dvdripprocess.h"
#include "core/dvd/dvdsetup.h"
#include "core/engine/journalrecorder.h"
#include "core/options/optionitems.h"
#include "gui/controls.h"
#include "gui/pages/pageframe.h"
#include "gui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace durivo {

// The rip process and the recorder are made here and not in BuildPage, because Runners and Close
// use them even if the page's controls have not been built yet. As children of the page they are
// deleted with it.
TDVDPage::TDVDPage(TPageFrame* frame, QWidget* host)
    : TPageController(frame, host)
    , FRip(new TDVDRipProcess(this))
    , FRecorder(new TJournalRecorder(this))
{
    connect(FRecorder, &TJournalRecorder::WriteFailed, this, [this](const QString& text) { Frame()->AddToLog(liMain, text); });
    connect(FRip, &TDVDRipProcess::JobChanged, this, &TDVDPage::JobChanged);
    connect(FRip, &TTaskRunner::LogLine, this, [this](const QString& line) { Frame()->AddToLog(liMain, line); });
    connect(FRip, &TTaskRunner::Finished, this, &TDVDPage::RipFinished);
    FDVDPosTimer = Named(new QTimer(this), "DVDPosTimer");
    // Half a second between refreshes of the console line, the bars and the elapsed time. Row
    // states don't wait for it: they come through JobChanged.
    FDVDPosTimer->setInterval(500);
    connect(FDVDPosTimer, &QTimer::timeout, this, &TDVDPage::DVDPosTimerTimer);
}

QList<QPushButton*> TDVDPage::CreateBottomButtons()
{
    FDVDBatchStartBtn = Button(QStringLiteral("Start"), "DVDBatchStartBtn", QStringLiteral("Start ripping DVD"));
    FDVDBatchStopBtn = Button(QStringLiteral("Stop"), "DVDBatchStopBtn", QStringLiteral("Stop DVD ripping"));
    // Start and Stop are enabled in turn: LockDVDControls swaps the two when a rip begins and
    // ends.
    FDVDBatchStopBtn->setEnabled(false);
    connect(FDVDBatchStartBtn, &QPushButton::clicked, this, &TDVDPage::DVDBatchStartBtnClick);
    connect(FDVDBatchStopBtn, &QPushButton::clicked, this, &TDVDPage::DVDStopBtnClick);
    return {FDVDBatchStopBtn, FDVDBatchStartBtn};
}

bool TDVDPage::IsBusy() const
{
    // The timer runs from StartJobs to RipFinished, so no separate flag is kept. Code that emits
    // BusyChanged must switch the timer first, or a listener asking IsBusy would get the old
    // answer.
    return FDVDPosTimer->isActive();
}

void TDVDPage::ApplySettings(const TMainOptions& options)
{
    // FPostEncode holds the choice while the list doesn't exist; BuildDVDTab then passes it to the
    // new list as the initial index. Once the list is built, the list itself is the source and
    // GatherSettings reads from there.
    FPostEncode = IndexOrNone(options.DvdPostEncode, PostEncodeItems.size());
    if (FPostEncodeList3)
        FPostEncodeList3->setCurrentIndex(FPostEncode);
}

void TDVDPage::GatherSettings(TMainOptions& options) const
{
    options.DvdPostEncode = FPostEncodeList3 ? FPostEncodeList3->currentIndex() : FPostEncode;
}

void TDVDPage::Close()
{
    // The window closes while the rip runs: its journal stays for a resume.
    if (FRip->EncoderStatus() == TEncoderStatus::esEncoding) {
        // The recorder lets go of the journal before the stop, so that the stop caused by closing
        // the window is not recorded as the end of the batch.
        FRecorder->Leave();
        FRip->Stop();
    }
}

int TDVDPage::Progress() const
{
    // -1 means that nothing runs; RipFinished emits the same value through ProgressChanged. While
    // busy it is the total last shown by the timer, not a fresh reading from the process.
    return IsBusy() ? FTotalShown : -1;
}

TNamedRunners TDVDPage::Runners() const
{
    return {{TNamedRunner::rlDVD, QStringLiteral("DVD Ripper"), FRip}};
}

void TDVDPage::Resized()
{
    FitFirstColumn(FDVDJobList);
}

bool TDVDPage::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport can change its width without the page being resized, for instance when a
    // vertical scroll bar appears, so Resized alone would not keep the first column fitted. The
    // event is passed on afterwards, since the list still has to handle it.
    if (event->type() == QEvent::Resize && FDVDJobList && watched == FDVDJobList->viewport())
        FitFirstColumn(FDVDJobList);
    return TPageController::eventFilter(watched, event);
}

void TDVDPage::BuildPage()
{
    FDVDPages = Named(new QTabWidget, "DVDPages");
    FDVDPages->addTab(BuildDVDTab(), QStringLiteral("DVD"));
    FDVDPages->addTab(BuildJobsTab(), QStringLiteral("DVD Jobs"));
    auto* layout = new QVBoxLayout(Host());
    layout->addWidget(FDVDPages);
    BuildLoadPanel();
    // Connect comes last because it uses the widgets that the tab builders and BuildLoadPanel
    // create.
    Connect();
}

QWidget* TDVDPage::BuildDVDTab()
{
    auto* dvdTab = Named(new QWidget, "DVDTab");
    FDVDFolderEdit = Named(new QLineEdit, "DVDFolderEdit");
    FOpenDVDBtn = Button(QStringLiteral("Open DVD"), "OpenDVDBtn");
    FReadDVDBtn = Button(QStringLiteral("Read"), "ReadDVDBtn");
    FDVDStopBtn = Button(QStringLiteral("Stop"), "DVDStopBtn", QStringLiteral("Stop DVD ripping"));
    FDVDStopBtn->setEnabled(false);  // bound to the bottom "Stop"; this one stays disabled
    FTitlesList = Combo("TitlesList");
    FDVDPreTitleBtn = Button(QStringLiteral("<"), "DVDPreTitleBtn", QStringLiteral("Previous title"));
    FDVDNextTitleBtn = Button(QStringLiteral(">"), "DVDNextTitleBtn", QStringLiteral("Next title"));
    // The width follows the font: room for two wide letters plus 16 pixels, which keeps the arrow
    // buttons narrow at larger font sizes too.
    for (QPushButton* b : {FDVDPreTitleBtn, FDVDNextTitleBtn})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 16);
    FDVDAudioTracksList = Combo("DVDAudioTracksList");
    FDisableAudioBtn = Named(new QCheckBox(QStringLiteral("Disable Audio")), "DisableAudioBtn");
    FDVDSubtitleTracksList = Combo("DVDSubtitleTracksList");
    FDisableSubBtn = Named(new QCheckBox(QStringLiteral("Disable Subtitle")), "DisableSubBtn");
    FStartChaperList = Combo("StartChaperList");
    FEndChapterList = Combo("EndChapterList");
    FEndChapterList->setAccessibleName(QStringLiteral("Last chapter"));
    FOutputFileNameEdit = Named(new QLineEdit, "OutputFileNameEdit");
    FPostEncodeList3 = Combo("PostEncodeList3", PostEncodeItems, FPostEncode);
    FDVDFilterBtn = Button(QStringLiteral("Filters"), "DVDFilterBtn");
    FDVDAddtoBatchBtn = Button(QStringLiteral("Add to DVD jobs list"), "DVDAddtoBatchBtn");

    auto* grid = new QGridLayout(dvdTab);
    grid->setColumnStretch(1, 1);
    // Counts the grid rows: a caption is placed with r and the control beside it with r++, so both
    // land in the same row. The folder is row 0 and the output name row 5.
    int r = 0;
    grid->addWidget(Caption(QStringLiteral("DVD Folder:"), FDVDFolderEdit), r, 0);
    auto* folderRow = Row({FDVDFolderEdit, FOpenDVDBtn, FReadDVDBtn, FDVDStopBtn});
    folderRow->setStretch(0, 1);
    grid->addLayout(folderRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Title:"), FTitlesList), r, 0);
    auto* titleRow = Row({FDVDPreTitleBtn, FTitlesList, FDVDNextTitleBtn});
    titleRow->setStretch(1, 1);
    grid->addLayout(titleRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Audio:"), FDVDAudioTracksList), r, 0);
    auto* audioRow = Row({FDVDAudioTracksList, FDisableAudioBtn});
    audioRow->setStretch(0, 1);
    grid->addLayout(audioRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Subtitle:"), FDVDSubtitleTracksList), r, 0);
    auto* subRow = Row({FDVDSubtitleTracksList, FDisableSubBtn});
    subRow->setStretch(0, 1);
    grid->addLayout(subRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Chapters:"), FStartChaperList), r, 0);
    auto* chapterRow = Row({FStartChaperList, new QLabel(QStringLiteral("to")), FEndChapterList});
    // Items 0 and 2 of the row are the two chapter lists and share the spare width equally; item 1
    // is the "to" label and keeps its own size.
    chapterRow->setStretch(0, 1);
    chapterRow->setStretch(2, 1);
    grid->addLayout(chapterRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Output name:"), FOutputFileNameEdit), r, 0);
    grid->addWidget(FOutputFileNameEdit, r++, 1);
    // Row 6 stays empty and takes the spare height, which pushes the post-encode row, row 7, to
    // the bottom of the tab.
    grid->setRowStretch(r++, 1);
    grid->addWidget(Caption(QStringLiteral("Post-encode action:"), FPostEncodeList3), r, 0);
    auto* actionRow = Row({FPostEncodeList3});
    actionRow->addStretch();
    actionRow->addWidget(FDVDFilterBtn);
    actionRow->addWidget(FDVDAddtoBatchBtn);
    grid->addLayout(actionRow, r++, 1);
    return dvdTab;
}

QWidget* TDVDPage::BuildJobsTab()
{
    auto* jobsTab = Named(new QWidget, "DVDJobsTab");
    FDVDJobList = ReportList("DVDJobList", {QStringLiteral("Job"), QStringLiteral("Progress")}, {120});
    FDVDJobList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FDVDJobList->setAccessibleName(QStringLiteral("DVD jobs"));
    // Feeds eventFilter, which refits the first column when the viewport changes size.
    FDVDJobList->viewport()->installEventFilter(this);
    FDVDBatchRemoveBtn = Button(QStringLiteral("Remove"), "DVDBatchRemoveBtn");
    FDVDBatchClearBtn = Button(QStringLiteral("Clear"), "DVDBatchClearBtn");
    FDVDInfoLabel = Named(new QLabel, "DVDInfoLabel");
    FDVDProgressBar = Named(new QProgressBar, "DVDProgressBar");
    FDVDTotalProgressBar = Named(new QProgressBar, "DVDTotalProgressBar");
    FDVDProgressBar->setValue(0);
    FDVDTotalProgressBar->setValue(0);
    FDVDConsoleEdit = Named(new QLineEdit, "DVDConsoleEdit");
    FDVDConsoleEdit->setReadOnly(true);
    FDVDConsoleEdit->setAccessibleName(QStringLiteral("Ripping output"));
    auto* jobButtons = Row({FDVDBatchRemoveBtn, FDVDBatchClearBtn});
    jobButtons->addSpacing(12);
    jobButtons->addWidget(FDVDInfoLabel, 1);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(QStringLiteral("Current step:")), 0, 0);
    bars->addWidget(FDVDProgressBar, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("Total:")), 1, 0);
    bars->addWidget(FDVDTotalProgressBar, 1, 1);
    auto* jobs = new QVBoxLayout(jobsTab);
    jobs->addWidget(FDVDJobList, 1);
    jobs->addLayout(jobButtons);
    jobs->addLayout(bars);
    jobs->addWidget(FDVDConsoleEdit);
    return jobsTab;
}

void TDVDPage::BuildLoadPanel()
{
    // Title reading shows this over the window; hidden until then.
    FDVDLoadPnl = Named(new QFrame(Frame()->FrameWindow()->centralWidget()), "DVDLoadPnl");
    FDVDLoadPnl->setFrameShape(QFrame::StyledPanel);
    FDVDLoadPnl->setAutoFillBackground(true);
    auto* loadLayout = new QVBoxLayout(FDVDLoadPnl);
    FDVDLoadLabel = Named(new QLabel(QStringLiteral("Reading title count")), "DVDLoadLabel");
    FProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    loadLayout->addWidget(FDVDLoadLabel);
    loadLayout->addWidget(FProgressBar1);
    FDVDLoadPnl->resize(320, 80);
    FDVDLoadPnl->hide();
}

namespace {

// Converts each control to QWidget* so that the braced list in LockDVDControls has a single
// element type; with mixed pointer types the range-for could not deduce one.
QWidget* W(QWidget* w) { return w; }

void Error(QWidget* parent, const QString& text)
{
    ShowMessage(parent, QStringLiteral("Error"), text, QMessageBox::Critical);
}

} // namespace

void TDVDPage::Connect()
{
    // The reader is made with the controls, as its signals lead to the load panel and the title
    // lists.
    FReader = new TDVDReader(this);
    connect(FReader, &TDVDReader::Stage, this, [this](const QString& caption) { FDVDLoadLabel->setText(caption); });
    connect(FReader, &TDVDReader::Finished, this, &TDVDPage::ReadFinished);
    connect(FOpenDVDBtn, &QPushButton::clicked, this, &TDVDPage::OpenDVDBtnClick);
    connect(FReadDVDBtn, &QPushButton::clicked, this, &TDVDPage::ReadDVDBtnClick);
    // currentIndexChanged also fires when code changes the index, and StepTitle relies on that: it
    // only moves the index, and the tracks and chapters follow through TitlesListChange.
    connect(FTitlesList, &QComboBox::currentIndexChanged, this, &TDVDPage::TitlesListChange);
    connect(FDVDPreTitleBtn, &QPushButton::clicked, this, [this] { StepTitle(-1); });
    connect(FDVDNextTitleBtn, &QPushButton::clicked, this, [this] { StepTitle(1); });
    // activated fires only for a choice made by the user. The two chapter handlers can therefore
    // move each other's list without calling one another, and filling the lists doesn't set them
    // off.
    connect(FStartChaperList, &QComboBox::activated, this, &TDVDPage::StartChaperListChange);
    connect(FEndChapterList, &QComboBox::activated, this, &TDVDPage::EndChapterListChange);
    connect(FDisableAudioBtn, &QCheckBox::toggled, this, [this](bool on) { FDVDAudioTracksList->setEnabled(!on); });
    connect(FDisableSubBtn, &QCheckBox::toggled, this, [this](bool on) { FDVDSubtitleTracksList->setEnabled(!on); });
    connect(FDVDFilterBtn, &QPushButton::clicked, this, [this] { Frame()->EffectsBtnClick(); });
    connect(FDVDAddtoBatchBtn, &QPushButton::clicked, this, &TDVDPage::DVDAddtoBatchBtnClick);
    connect(FDVDBatchRemoveBtn, &QPushButton::clicked, this, &TDVDPage::DVDBatchRemoveBtnClick);
    connect(FDVDBatchClearBtn, &QPushButton::clicked, this, &TDVDPage::DVDBatchClearBtnClick);
    // A changed folder is read only by "Read".
    connect(FDVDFolderEdit, &QLineEdit::textEdited, this, [this] { ClearTitles(); });
}

// Empties all that was read from the previous folder. Clearing the title list can fire
// currentIndexChanged with -1, which TitlesListChange ignores.
void TDVDPage::ClearTitles()
{
    FTitles.clear();
    for (QComboBox* list : {FTitlesList, FDVDAudioTracksList, FDVDSubtitleTracksList, FStartChaperList, FEndChapterList})
        list->clear();
    FOutputFileNameEdit->clear();
}

void TDVDPage::OpenDVDBtnClick()
{
    const QString folder = QFileDialog::getExistingDirectory(Frame()->FrameWindow(), QStringLiteral("Select DVD folder"), FDVDFolderEdit->text());
    if (folder.isEmpty())
        return;
    FDVDFolderEdit->setText(folder);
    ReadDVDBtnClick();
}

// Begins reading the folder and returns; the titles arrive in ReadFinished. A missing folder is
// refused before ClearTitles, so the titles already shown stay.
void TDVDPage::ReadDVDBtnClick()
{
    const QString folder = FDVDFolderEdit->text().trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Error(Frame()->FrameWindow(), QStringLiteral("Selected DVD folder doesn't exist."));
        return;
    }
    ClearTitles();
    // The window stays responsive: the reader runs MPlayer without blocking; the page waits for it.
    FDVDLoadLabel->setText(QStringLiteral("Reading title count"));
    // A range of 0 to 0 makes Qt show a moving busy bar, as the length of the reading isn't known.
    // ReadFinished puts back 0 to 100.
    FProgressBar1->setRange(0, 0);
    QWidget* area = Frame()->FrameWindow()->centralWidget();
    // Centres the panel: in an area of 1000 by 600 the 320 by 80 panel goes to 340, 260. The
    // position is worked out anew for each reading because the window may have been resized.
    FDVDLoadPnl->move((area->width() - FDVDLoadPnl->width()) / 2, (area->height() - FDVDLoadPnl->height()) / 2);
    FDVDLoadPnl->show();
    FDVDLoadPnl->raise();
    // With the page disabled no second reading can be started from it and the folder can't be
    // edited under the reader. ReadFinished enables it again, also after an error.
    Host()->setEnabled(false);
    FReader->Read(folder, Frame()->ToolPaths().MPlayerPath);
}

void TDVDPage::ReadFinished()
{
    FTitles = FReader->Titles();
    FDVDLoadPnl->hide();
    FProgressBar1->setRange(0, 100);
    Host()->setEnabled(!IsLocked()); // another page's run may have started while the folder was read
    // Qt selects the first item added to an empty list and signals it. The signal is held back
    // until the list is complete.
    FTitlesList->blockSignals(true);
    for (int i = 0; i < FTitles.size(); ++i)
        FTitlesList->addItem(TitleCaption(i + 1, FTitles[i]));
    FTitlesList->blockSignals(false);
    if (!FTitles.isEmpty()) {
        FTitlesList->setCurrentIndex(0);
        // Called directly because index 0 is already current after the filling: setCurrentIndex(0)
        // then changes nothing and sends no signal, and the track and chapter lists would stay
        // empty.
        TitlesListChange();
    }
    // The error is shown after the titles are in the list, so titles read in spite of an error can
    // still be used.
    if (!FReader->ErrorText().isEmpty())
        Error(Frame()->FrameWindow(), FReader->ErrorText());
}

// Fills the track and chapter lists for the chosen title. The list's index must match the index in
// FTitles; -1, as left by a cleared list, is ignored.
void TDVDPage::TitlesListChange()
{
    const int index = FTitlesList->currentIndex();
    if (index < 0 || index >= FTitles.size())
        return;
    const TTitle& t = FTitles[index];
    FDVDAudioTracksList->clear();
    for (const TAudioStream& a : t.AudioStreams)
        FDVDAudioTracksList->addItem(a.ID + QStringLiteral(", ") + a.Name);
    FDVDSubtitleTracksList->clear();
    for (const TSubtitleStream& sub : t.SubtitleStreams)
        FDVDSubtitleTracksList->addItem(sub.ID + QStringLiteral(", ") + sub.Name);
    FStartChaperList->clear();
    FEndChapterList->clear();
    for (int i = 0; i < t.Chapters.size(); ++i) {
        const QString line = QString::number(i + 1) + QStringLiteral(", ") + t.Chapters[i];
        FStartChaperList->addItem(line);
        FEndChapterList->addItem(line);
    }
    // The default is the whole title: the first chapter is selected by Qt on filling, and the last
    // one here. For a title without chapters this is setCurrentIndex(-1), which selects nothing.
    FEndChapterList->setCurrentIndex(FEndChapterList->count() - 1);
    SetOutputName();
}

// Keeps the first chapter from lying after the last by moving the other end. With 3 to 5 chosen, a
// new start of 7 gives 7 to 7; a new start of 4 leaves the end at 5. EndChapterListChange does the
// same in the other direction.
void TDVDPage::StartChaperListChange()
{
    if (FEndChapterList->currentIndex() < FStartChaperList->currentIndex())
        FEndChapterList->setCurrentIndex(FStartChaperList->currentIndex());
    SetOutputName();
}

void TDVDPage::EndChapterListChange()
{
    if (FEndChapterList->currentIndex() < FStartChaperList->currentIndex())
        FStartChaperList->setCurrentIndex(FEndChapterList->currentIndex());
    SetOutputName();
}

// Replaces the name whenever the title or a chapter changes, so a name typed by hand lasts only
// until the next such choice. List indexes count from 0 and the numbers passed on from 1; a list
// with nothing selected gives 0.
void TDVDPage::SetOutputName()
{
    FOutputFileNameEdit->setText(DVDOutputName(FDVDFolderEdit->text().trimmed(), FTitlesList->currentIndex() + 1,
                                               FStartChaperList->currentIndex() + 1, FEndChapterList->currentIndex() + 1));
}

void TDVDPage::StepTitle(int delta)
{
    const int next = FTitlesList->currentIndex() + delta;
    // Stops at both ends instead of wrapping round: with three titles, a step forward from index 2
    // would give 3 and is ignored. In an empty list the step from -1 to 0 is ignored too, as 0 is
    // not below the count.
    if (next >= 0 && next < FTitlesList->count())
        FTitlesList->setCurrentIndex(next);
}

// Collects the page's choices and the options into a job. The job carries a copy of the options as
// they are now, so the order is: gather, settle the VP8 question, let SetUpDVDJob check, and only
// then change the list.
void TDVDPage::DVDAddtoBatchBtnClick()
{
    Frame()->EnsureLateWindows(); // the options come from the Settings and Filters windows
    TOptionsSnapshot options = Frame()->GatherOptions();
    TDVDRipChoices c;
    c.DVDFolder = FDVDFolderEdit->text().trimmed();
    // -1 stands for no title; c.Title then stays as constructed, and SetUpDVDJob gets to judge the
    // choice.
    c.TitleIndex = FTitlesList->currentIndex() < FTitles.size() ? FTitlesList->currentIndex() : -1;
    if (c.TitleIndex >= 0)
        c.Title = FTitles[c.TitleIndex];
    c.TitleText = FTitlesList->currentText();
    c.AudioIndex = FDVDAudioTracksList->currentIndex();
    c.SubtitleIndex = FDVDSubtitleTracksList->currentIndex();
    c.DisableAudio = FDisableAudioBtn->isChecked();
    c.DisableSubtitle = FDisableSubBtn->isChecked();
    // Chapters are stored counting from 1: the first and third entries give 1 and 3. Without
    // chapter lists the field keeps its initial value.
    if (FStartChaperList->count() > 0 && FEndChapterList->count() > 0)
        c.Chapters = {FStartChaperList->currentIndex() + 1, FEndChapterList->currentIndex() + 1};
    c.OutputName = FOutputFileNameEdit->text();
    if (AskSinglePassForVP8(options)
        && ShowMessage(Frame()->FrameWindow(), QStringLiteral("Warning"), VP8TwoPassQuestion, QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes) {
        // The answer is applied twice: to the snapshot for this job, and to the main options so
        // that the controls agree and later jobs start from it. "No" adds the job with two passes
        // unchanged.
        options.Main.TwoPass = false;
        TMainOptions main = Frame()->GatherMainOptions();
        main.TwoPass = false;
        Frame()->ApplyMainOptions(main);
    }
    const TRunEnvironment env = SharedRunEnvironment(Frame()->ToolPaths(), Frame()->Folders());
    // The number is only proposed here. FJobSerial goes up after the job is accepted, so a refused
    // job uses up no number.
    const TDVDJobSetup setup = SetUpDVDJob(options, c, env, FDVDJobs, FJobSerial + 1);
    if (setup.Refusal.Refused()) {
        ShowMessage(Frame()->FrameWindow(), setup.Refusal.Caption(), setup.Refusal.Message,
                    setup.Refusal.Severity == TSeverity::Warning ? QMessageBox::Warning : QMessageBox::Critical);
        return;
    }
    ++FJobSerial;
    const TDVDJob& job = setup.Job;
    for (const QString& line : job.CommandLogLines)
        Frame()->AddToLog(liDVDCommandLines, line);
    FDVDJobs << job;
    AddJobRow(job);
}

void TDVDPage::AddJobRow(const TDVDJob& job)
{
    auto* row = new QTreeWidgetItem(FDVDJobList, {job.Caption, QStringLiteral("Waiting")});
    row->setToolTip(0, job.Caption);
    row->setIcon(0, FStateIcons.Icon(TDVDRipProcess::StateImage(TDVDRipProcess::jsWaiting)));
}

// Runs the whole list, including jobs already ripped in an earlier run. The settings text is
// captured by value and used both for the journal and for its items, so the two agree.
void TDVDPage::DVDBatchStartBtnClick()
{
    if (FDVDJobs.isEmpty()) {
        Error(Frame()->FrameWindow(), QStringLiteral("Please create DVD jobs first."));
        return;
    }
    const QString settings = DVDJournalSettings(FDVDJobs);
    // A journal that cannot be written is logged; the rip runs all the same.
    StartJobs([this, settings] {
        FRecorder->Start(FRip, JournalFolder(Frame()->Folders().AppDataFolder), TJournalKind::DVD, settings,
                         DVDJournalItems(FDVDJobs, settings));
    });
}

// Shared by Start and Resume, which differ only in the record function that puts the rip under a
// journal. It is called only when there is something to run; on false the page is unchanged and
// record has not been called.
bool TDVDPage::StartJobs(const std::function<void()>& record)
{
    TDVDRipProcess* rip = FRip;
    rip->SetFFmpegPath(Frame()->ToolPaths().FFMpegPath);
    // The Settings window exists by now: jobs enter the list only through "Add to DVD jobs list"
    // or Resume, and both call EnsureLateWindows first.
    rip->SetDeleteUnfinished(Frame()->GatherOptions().Settings.DeleteUnfinished);
    // Clears the previous run's jobs before the list is handed over again. The jobs are added in
    // list order, so a job number in JobChanged is also the row number.
    rip->ResetValues();
    for (const TDVDJob& j : std::as_const(FDVDJobs))
        rip->AddJob(j);
    if (rip->CommandCount() == 0)
        return false;
    // Rows may still show the result, error tip and icon of an earlier run.
    for (int i = 0; i < FDVDJobList->topLevelItemCount(); ++i) {
        FDVDJobList->topLevelItem(i)->setText(1, QStringLiteral("Waiting..."));
        FDVDJobList->topLevelItem(i)->setToolTip(1, QString());
        FDVDJobList->topLevelItem(i)->setIcon(0, FStateIcons.Icon(TDVDRipProcess::StateImage(TDVDRipProcess::jsWaiting)));
    }
    Frame()->AddToLog(liDVDCommandLines, QString());
    LockDVDControls(true);
    Frame()->AddToLog(liMain, QStringLiteral("Starting to rip DVDs."));
    FElapsed.start();
    FTotalShown = 0;
    // The total is reset and the timer started before BusyChanged, so that listeners asking IsBusy
    // and Progress get true and 0.
    FDVDPosTimer->start();
    emit BusyChanged(true);
    FDVDPages->setCurrentIndex(1);
    // The recorder is attached before the rip starts, otherwise the first job's changes could go
    // unrecorded.
    record();
    rip->Start();
    return true;
}

// Replaces the job list with what is left of an interrupted batch and runs it under the same
// journal. Items settled by the plan, done or failed, are written to the journal and the log
// first; only the remaining jobs get rows.
void TDVDPage::Resume(std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record)
{
    EnsureBuilt();
    if (IsBusy())
        return; // the journal is let go unchanged
    Frame()->EnsureLateWindows();
    const TRunEnvironment env = SharedRunEnvironment(Frame()->ToolPaths(), Frame()->Folders());
    const TDVDResume resume
        = PlanDVDResume(record, Frame()->GatherOptions(), MakeDVDEnvironment(env), Frame()->ToolPaths().FFMpegPath);
    if (!RecordSettledItems(journal.get(), resume))
        Frame()->AddToLog(liMain, JournalWriteFailedText(journal->LastError()));
    for (const auto& [item, output] : resume.Done)
        Frame()->AddToLog(liMain, QStringLiteral("Already ripped: ") + output);
    for (const auto& [item, reason] : resume.Failed)
        Frame()->AddToLog(liMain, QStringLiteral("Failed: ") + reason);
    FDVDJobList->clear();
    FDVDJobs = resume.Jobs;
    // Numbering goes on after all items of the record, not just the remaining ones: with five
    // recorded and two left to run, the next job added is proposed as number 6 and not 3.
    FJobSerial = int(record.Items.size());
    for (const TDVDJob& job : std::as_const(FDVDJobs)) {
        for (const QString& line : job.CommandLogLines)
            Frame()->AddToLog(liDVDCommandLines, line);
        AddJobRow(job);
    }
    // The plain pointer is taken before the lambda may move the journal to the recorder. It is
    // used only if StartJobs returned false: then nothing was moved and the journal still belongs
    // to this method. The captures by reference hold because StartJobs calls the function before
    // it returns.
    TBatchJournal* kept = journal.get();
    const bool started = StartJobs([this, &journal, &resume] { FRecorder->Resume(FRip, std::move(journal), resume.ItemMap); });
    if (!started)
        kept->End(); // nothing is left to run
}

void TDVDPage::DVDStopBtnClick()
{
    if (ShowMessage(Frame()->FrameWindow(), QStringLiteral("Stop"), QStringLiteral("Do you want to stop DVD ripping?"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Only asks the process to stop. The controls are unlocked in RipFinished, once the process
    // reports that it has finished.
    FRip->Stop();
}

void TDVDPage::DVDBatchRemoveBtnClick()
{
    // Goes from the last row to the first so that a removal doesn't shift rows still to be
    // checked: with rows 1 and 3 selected, 3 goes first and 1 keeps its number. Row and job are
    // removed together, which keeps their indexes equal.
    for (int i = FDVDJobList->topLevelItemCount() - 1; i >= 0; --i)
        if (FDVDJobList->topLevelItem(i)->isSelected()) {
            // takeTopLevelItem gives the row to the caller, so it has to be deleted here.
            delete FDVDJobList->takeTopLevelItem(i);
            if (i < FDVDJobs.size())
                FDVDJobs.removeAt(i);
        }
}

void TDVDPage::DVDBatchClearBtnClick()
{
    if (FDVDJobs.isEmpty() && FDVDJobList->topLevelItemCount() == 0)
        return;
    if (ShowMessage(Frame()->FrameWindow(), QStringLiteral("Remove All"), QStringLiteral("Remove all from batch DVD rip list?"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    FDVDJobList->clear();
    FDVDJobs.clear();
}

// Shows the state of one job in the row with the same index. That stays true during a rip because
// adding, removing and clearing are locked; an index without a row is ignored.
void TDVDPage::JobChanged(int job)
{
    QTreeWidgetItem* row = FDVDJobList->topLevelItem(job);
    if (!row)
        return;
    const TDVDRipProcess* rip = FRip;
    row->setText(1, rip->JobProgressText(job));
    row->setToolTip(1, rip->JobError(job));
    row->setIcon(0, FStateIcons.Icon(TDVDRipProcess::StateImage(rip->JobState(job))));
    if (rip->JobState(job) == TDVDRipProcess::jsRunning)
        FDVDJobList->scrollToItem(row);
}

void TDVDPage::DVDPosTimerTimer()
{
    const TDVDRipProcess* rip = FRip;
    FDVDConsoleEdit->setText(rip->ConsoleOutput());
    FDVDProgressBar->setValue(rip->StepProgress());
    const QString info = rip->Info();
    // Milliseconds are cut to whole seconds: 65400 ms counts as 65 s. Without an info text the
    // time is left out as well.
    FDVDInfoLabel->setText(info.isEmpty() ? QString()
                                          : info + QStringLiteral(" [") + IntegerToTime(int(FElapsed.elapsed() / 1000)) + u']');
    const int total = rip->Progress();
    // ProgressChanged goes out only when the total moves, not at every tick. At the start both are
    // 0, so the first signal comes with the first progress.
    if (total != FTotalShown) {
        FTotalShown = total;
        FDVDTotalProgressBar->setValue(total);
        emit ProgressChanged(total);
    }
}

// Runs after a completed rip and after a stopped one. The first part brings the page back to idle
// in both cases; the sound, the summary and the post-encode action follow only when the status is
// esDone, even if some jobs failed.
void TDVDPage::RipFinished(int failures)
{
    TDVDRipProcess* rip = FRip;
    // Stopped before the signals below, because IsBusy looks at the timer. This also keeps a late
    // tick from refilling the fields that LockDVDControls clears.
    FDVDPosTimer->stop();
    // Brings the rows up to the final state before the controls are unlocked and the list can be
    // edited again.
    for (int i = 0; i < FDVDJobs.size(); ++i)
        JobChanged(i);
    LockDVDControls(false);
    emit ProgressChanged(-1);
    emit BusyChanged(false);
    Frame()->FrameWindow()->setWindowTitle(Frame()->Title());
    if (rip->EncoderStatus() != TEncoderStatus::esDone)
        return; // stopped: no report, no post-encode action
    PlayDoneSound(Frame()->GatherOptions().Settings.PlaySound);
    Frame()->AddToLog(liMain, QStringLiteral("Ripping took ") + IntegerToTime(int(FElapsed.elapsed() / 1000)) + u'.');
    Frame()->AddToLog(liMain, QString());
    if (failures > 0)
        Frame()->AddToLog(liMain, QStringLiteral("%1 of %2 DVD jobs failed.").arg(failures).arg(FDVDJobs.size()));
    PostEncodeAction(failures);
}

void TDVDPage::PostEncodeAction(int failures)
{
    TPageFrame* f = Frame();
    // The report is passed along as a function and the frame calls it. It captures the frame and
    // the failure count by value, so it needs neither this page nor the locals of this call.
    f->PostEncodeAction(FPostEncodeList3->currentIndex(), failures, [f, failures] {
        if (failures > 0) {
            f->ShowReport(f->Title(), f->Title() + QStringLiteral(" failed to rip DVD. Please check logs."),
                          QSystemTrayIcon::Critical);
        } else {
            f->AddToLog(liMain, f->Title() + QStringLiteral(" could locate all output files."));
            f->ShowReport(f->Title(), f->Title() + QStringLiteral(" finished ripping DVD."), QSystemTrayIcon::Information);
        }
    });
}

// Switches the page between editing and ripping. Unlocking also clears the console line, the info
// and both bars, while the job rows keep their results.
void TDVDPage::LockDVDControls(bool locked)
{
    for (QWidget* w : {W(FDVDFolderEdit), W(FOpenDVDBtn), W(FReadDVDBtn), W(FTitlesList), W(FDVDPreTitleBtn),
                       W(FDVDNextTitleBtn), W(FDisableAudioBtn), W(FDisableSubBtn), W(FStartChaperList),
                       W(FEndChapterList), W(FOutputFileNameEdit), W(FPostEncodeList3), W(FDVDFilterBtn),
                       W(FDVDAddtoBatchBtn), W(FDVDBatchRemoveBtn), W(FDVDBatchClearBtn), W(FDVDBatchStartBtn)})
        w->setEnabled(!locked);
    // The track lists have a second condition: with "Disable Audio" checked, the audio list stays
    // disabled after the rip as well. Enabling it with the others would contradict the check box.
    FDVDAudioTracksList->setEnabled(!locked && !FDisableAudioBtn->isChecked());
    FDVDSubtitleTracksList->setEnabled(!locked && !FDisableSubBtn->isChecked());
    FDVDBatchStopBtn->setEnabled(locked);
    if (!locked) {
        FDVDConsoleEdit->clear();
        FDVDInfoLabel->clear();
        FDVDProgressBar->setValue(0);
        FDVDTotalProgressBar->setValue(0);
    }
}

} // namespace durivo
