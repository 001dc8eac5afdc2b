/*
 * Sets up the page where sources are listed and converted, and passes work between the frame and
 * two controllers. The constructor makes the encoder processes, then the source list controller,
 * then the conversion controller that is given both. BuildPage lays out the controls, keeps them
 * in fields the header's getters hand out, and lets the source list controller connect last.
 * Settings, closing, busy state and progress pass through here, while the list and the batch
 * themselves live in the controllers.
 */
#include "converterpage.h"

#include "conversioncontroller.h"
#include "sourcelistcontroller.h"

#include "core/engine/myprocess.h"
#include "core/media/sourcelistmodel.h"
#include "core/options/optionitems.h"
#include "gui/controls.h"
#include "gui/shellservices.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace durivo {

namespace {

// A free function, so the filled list can be made in the constructor's initializer list; parent
// becomes the owner of the processes.
QList<TMyProcess*> NewEncoders(QObject* parent)
{
    QList<TMyProcess*> encoders;
    for (int i = 0; i < TConverterPage::kEncoderCount; ++i)
        encoders << new TMyProcess(parent);
    return encoders;
}

} // namespace

// Members are initialized in the order the header declares them, not the order written here.
// FEncoders and FSources must stay declared before FConversion, or it would be handed members not
// yet set.
TConverterPage::TConverterPage(TPageFrame* frame, QWidget* host)
    : TPageController(frame, host)
    , FEncoders(NewEncoders(this))
    , FSources(new TSourceListController(frame, this))
    , FConversion(new TConversionController(frame, this, FSources, FEncoders))
{
}

QList<QPushButton*> TConverterPage::CreateBottomButtons()
{
    FStartBtn = Button(QStringLiteral("Start"), "StartBtn");
    // FConversion is the connection's context object, so the connection ends with the controller
    // the lambda calls.
    connect(FStartBtn, &QPushButton::clicked, FConversion, [this] { FConversion->StartBtnClick(); });
    return {FStartBtn};
}

bool TConverterPage::IsBusy() const
{
    return FConversion->IsConverting();
}

// The captions count from 1: the process at index 0 is "Encoder 1".
TNamedRunners TConverterPage::Runners() const
{
    TNamedRunners runners;
    for (int i = 0; i < FEncoders.size(); ++i)
        runners.append({TNamedRunner::rlConverter, QStringLiteral("Encoder %1").arg(i + 1), FEncoders.at(i)});
    return runners;
}

// The first settings come with the window's start, and so does the list of the last run.
void TConverterPage::ApplySettings(const TMainOptions& options)
{
    FSources->SetLastOpenedDir(options.LastDir);
    FSources->RestoreSavedList();
}

// Writes LastDir alone and leaves the other options as the caller filled them.
void TConverterPage::GatherSettings(TMainOptions& options) const
{
    options.LastDir = FSources->LastOpenedDir();
}

void TConverterPage::Close()
{
    TPageController::Close();
    FSources->SaveListNow();
}

// FProgress is also what Progress() answers, so it is set before the signal and a slot that asks
// sees the new figure. Reports of 40, 40 and 41 emit twice; a -1 before the first batch emits
// nothing, as the field starts at -1.
void TConverterPage::ReportProgress(int percent)
{
    if (percent == FProgress)
        return; // the monitor asks twice a second; the tray and the taskbar hear of changes
    FProgress = percent;
    emit ProgressChanged(percent);
}

void TConverterPage::Resized()
{
    FitFirstColumn(FFileList);
}

// Watches the viewport, whose width also changes when a vertical scroll bar takes room from it.
// FFileList is still null while BuildFileList runs with the filter already installed, hence the
// check. The event still goes on to the base class.
bool TConverterPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && FFileList && watched == FFileList->viewport())
        FitFirstColumn(FFileList);
    return TPageController::eventFilter(watched, event);
}

QTreeView* TConverterPage::BuildFileList()
{
    TSourceListModel* model = FSources->SourceList();
    auto* list = Named(new QTreeView, "FileList");
    list->setAccessibleName(QStringLiteral("List of files"));
    list->setModel(model);
    list->setRootIsDecorated(false);
    // The view may then measure one row for all, which holds only while the rows really have equal
    // heights.
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The spare width belongs to the first column, which FitFirstColumn sizes, so the last one
    // must not stretch.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    const QFontMetrics metrics = list->header()->fontMetrics();
    // Columns from clDuration on are as wide as their caption plus 24 pixels, but at least 80: a
    // caption of 40 gives 80, one of 70 gives 94.
    for (int column = TSourceListModel::clDuration; column < TSourceListModel::clColumnCount; ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        list->setColumnWidth(column, qMax(80, metrics.horizontalAdvance(caption) + 24));
    }
    list->viewport()->installEventFilter(this);
    return list;
}

void TConverterPage::BuildPage()
{
    QWidget* page = Host();

    FAddBtn = Button(QStringLiteral("Add"), "AddBtn");
    FAddBtn->setIcon(DrawnIcon(TDrawnIcon::Add));
    FAddMenu = Named(new QMenu(FAddBtn), "AddMenu");
    FAddFileAction = FAddMenu->addAction(QStringLiteral("Add File"));
    FAddFileAction->setObjectName(QStringLiteral("AddFileBtnMenu"));
    FAddFolderAction = FAddMenu->addAction(QStringLiteral("Add Folder"));
    FAddFolderAction->setObjectName(QStringLiteral("AddFolderBtnMenu"));
    FAddFolderTreeAction = FAddMenu->addAction(QStringLiteral("Add Folder Tree"));
    FAddFolderTreeAction->setObjectName(QStringLiteral("AddFolderTreeBtnMenu"));
    // A push button with a menu opens it when pressed, so the commands are on the entries. setMenu
    // does not take ownership; the menu belongs to the button through its parent.
    FAddBtn->setMenu(FAddMenu);
    FRemoveBtn = Button(QStringLiteral("Remove"), "RemoveBtn");
    FRemoveBtn->setIcon(DrawnIcon(TDrawnIcon::Remove));
    FPreviewBtn = Button(QStringLiteral("Preview"), "PreviewBtn");
    FPreviewBtn->setIcon(DrawnIcon(TDrawnIcon::Play));
    FDelaysBtn = Button(QStringLiteral("Delays"), "DelaysBtn");
    FEffectsBtn = Button(QStringLiteral("Effects"), "EffectsBtn");
    FButtonTrim = Button(QStringLiteral("Trim"), "ButtonTrim");
    FToolsBtn = Button(QStringLiteral("Tools"), "ToolsBtn");
    FToolsMenu = Named(new QMenu(FToolsBtn), "ToolsMenu");
    FFileInfoAction = FToolsMenu->addAction(QStringLiteral("File Info"));
    FFileInfoAction->setObjectName(QStringLiteral("FileInfoToolsMenu"));
    // The media tools add their own entries.
    FToolsBtn->setMenu(FToolsMenu);

    auto* toolbar = new QHBoxLayout;
    for (QWidget* w : {FAddBtn, FRemoveBtn})
        toolbar->addWidget(w);
    toolbar->addSpacing(12);
    for (QWidget* w : {FPreviewBtn, FDelaysBtn, FEffectsBtn, FButtonTrim})
        toolbar->addWidget(w);
    toolbar->addSpacing(12);
    toolbar->addWidget(FToolsBtn);
    toolbar->addStretch();

    FFileList = BuildFileList();

    FAudioTracksList = Combo("AudioTracksList");
    FAudioTracksList->setToolTip(QStringLiteral("Select audio track to encode"));
    FSubtitleTypesList = Combo("SubtitleTypesList", SubtitleTypeItems, SubtitleTypeDesignIndex);
    FSubtitleTracksList = Combo("SubtitleTracksList");
    FSubtitleTracksList->setToolTip(QStringLiteral("Select subtitle track to burn it in to video"));
    auto* pickers = new QHBoxLayout;
    pickers->addWidget(Caption(QStringLiteral("Audio Track:"), FAudioTracksList));
    pickers->addWidget(FAudioTracksList, 1);
    pickers->addSpacing(8);
    pickers->addWidget(Caption(QStringLiteral("Subtitles:"), FSubtitleTypesList));
    pickers->addWidget(FSubtitleTypesList);
    pickers->addWidget(Caption(QStringLiteral("Subtitle:"), FSubtitleTracksList));
    pickers->addWidget(FSubtitleTracksList, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(toolbar);
    layout->addWidget(FFileList, 1);
    layout->addLayout(pickers);

    // Comes last, when the controls the controller can reach through the page's getters exist.
    FSources->Connect();
}

} // namespace durivo
