#include "dvdpage.h"

#include "core/dvd/dvdripprocess.h"
#include "core/options/optionitems.h"
#include "gui/controls.h"
#include "gui/mainform.h"
#include "gui/shellservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace durivo {

TDVDPage::TDVDPage(TMainForm* frame, QWidget* host)
    : TPageController(frame, host)
{
    FDVDPosTimer = Named(new QTimer(this), "DVDPosTimer");
    FDVDPosTimer->setInterval(500);
}

QList<QPushButton*> TDVDPage::CreateBottomButtons()
{
    FDVDBatchStartBtn = Button(QStringLiteral("Start"), "DVDBatchStartBtn", QStringLiteral("Start ripping DVD"));
    FDVDBatchStopBtn = Button(QStringLiteral("Stop"), "DVDBatchStopBtn", QStringLiteral("Stop DVD ripping"));
    for (QPushButton* b : {FDVDBatchStopBtn, FDVDBatchStartBtn})
        MarkNotAvailable(b);
    return {FDVDBatchStopBtn, FDVDBatchStartBtn};
}

bool TDVDPage::IsBusy() const
{
    return FDVDPosTimer->isActive();
}

void TDVDPage::ApplySettings(const TMainOptions& options)
{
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
    TDVDRipProcess* rip = Frame()->FDVDRipperProcess;
    if (rip && rip->ProcessID() != 0)
        rip->Stop();
}

void TDVDPage::Resized()
{
    FitFirstColumn(FDVDJobList);
}

bool TDVDPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && FDVDJobList && watched == FDVDJobList->viewport())
        FitFirstColumn(FDVDJobList);
    return TPageController::eventFilter(watched, event);
}

void TDVDPage::BuildPage()
{
    QWidget* page = Host();
    FDVDPages = Named(new QTabWidget, "DVDPages");

    auto* dvdTab = Named(new QWidget, "DVDTab");
    FDVDFolderEdit = Named(new QLineEdit, "DVDFolderEdit");
    FOpenDVDBtn = Button(QStringLiteral("Open DVD"), "OpenDVDBtn");
    FReadDVDBtn = Button(QStringLiteral("Read"), "ReadDVDBtn");
    FDVDStopBtn = Button(QStringLiteral("Stop"), "DVDStopBtn", QStringLiteral("Stop DVD ripping"));
    FDVDStopBtn->setEnabled(false);  // bound to the bottom "Stop"; this one stays disabled
    FTitlesList = Combo("TitlesList");
    FDVDPreTitleBtn = Button(QStringLiteral("<"), "DVDPreTitleBtn");
    FDVDNextTitleBtn = Button(QStringLiteral(">"), "DVDNextTitleBtn");
    for (QPushButton* b : {FDVDPreTitleBtn, FDVDNextTitleBtn})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 16);
    FDVDAudioTracksList = Combo("DVDAudioTracksList");
    FDisableAudioBtn = Named(new QCheckBox(QStringLiteral("Disable Audio")), "DisableAudioBtn");
    FDVDSubtitleTracksList = Combo("DVDSubtitleTracksList");
    FDisableSubBtn = Named(new QCheckBox(QStringLiteral("Disable Subtitle")), "DisableSubBtn");
    FStartChaperList = Combo("StartChaperList");
    FEndChapterList = Combo("EndChapterList");
    FOutputFileNameEdit = Named(new QLineEdit, "OutputFileNameEdit");
    FPostEncodeList3 = Combo("PostEncodeList3", PostEncodeItems, FPostEncode);
    FDVDFilterBtn = Button(QStringLiteral("Filters"), "DVDFilterBtn");
    FDVDAddtoBatchBtn = Button(QStringLiteral("Add to DVD jobs list"), "DVDAddtoBatchBtn");

    auto* grid = new QGridLayout(dvdTab);
    grid->setColumnStretch(1, 1);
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
    chapterRow->setStretch(0, 1);
    chapterRow->setStretch(2, 1);
    grid->addLayout(chapterRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Output name:"), FOutputFileNameEdit), r, 0);
    grid->addWidget(FOutputFileNameEdit, r++, 1);
    grid->setRowStretch(r++, 1);
    grid->addWidget(Caption(QStringLiteral("Post-encode action:"), FPostEncodeList3), r, 0);
    auto* actionRow = Row({FPostEncodeList3});
    actionRow->addStretch();
    actionRow->addWidget(FDVDFilterBtn);
    actionRow->addWidget(FDVDAddtoBatchBtn);
    grid->addLayout(actionRow, r++, 1);

    auto* jobsTab = Named(new QWidget, "DVDJobsTab");
    FDVDJobList = ReportList("DVDJobList", {QStringLiteral("Job"), QStringLiteral("Progress")}, {120});
    FDVDJobList->setSelectionMode(QAbstractItemView::ExtendedSelection);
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

    FDVDPages->addTab(dvdTab, QStringLiteral("DVD"));
    FDVDPages->addTab(jobsTab, QStringLiteral("DVD Jobs"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FDVDPages);

    // Title reading shows this over the window; hidden until then.
    FDVDLoadPnl = Named(new QFrame(Frame()->centralWidget()), "DVDLoadPnl");
    FDVDLoadPnl->setFrameShape(QFrame::StyledPanel);
    FDVDLoadPnl->setAutoFillBackground(true);
    auto* loadLayout = new QVBoxLayout(FDVDLoadPnl);
    FDVDLoadLabel = Named(new QLabel(QStringLiteral("Reading title count")), "DVDLoadLabel");
    FProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    loadLayout->addWidget(FDVDLoadLabel);
    loadLayout->addWidget(FProgressBar1);
    FDVDLoadPnl->resize(320, 80);
    FDVDLoadPnl->hide();

    // Commands whose behaviour arrives with the DVD ripper: shown, but disabled and saying so.
    for (QWidget* w : {static_cast<QWidget*>(FOpenDVDBtn), static_cast<QWidget*>(FReadDVDBtn),
                       static_cast<QWidget*>(FDVDPreTitleBtn), static_cast<QWidget*>(FDVDNextTitleBtn),
                       static_cast<QWidget*>(FDVDFilterBtn), static_cast<QWidget*>(FDVDAddtoBatchBtn),
                       static_cast<QWidget*>(FDVDBatchRemoveBtn), static_cast<QWidget*>(FDVDBatchClearBtn)})
        MarkNotAvailable(w);
}

} // namespace durivo
