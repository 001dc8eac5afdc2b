/*
 * Builds the small player and its controls, and runs one TPlayer for the row selected in the file
 * list. The constructor makes the widgets, and ConnectCommands must follow before a command is
 * used, because it supplies the list and the selection that the handlers read. Starting playback
 * hands the player its path, window handle and options in turn, then starts the shared timer,
 * whose ticks copy the player's progress to the position bar and the task progress. Mouse input on
 * the two sliders goes through the event filter, which asks the player first and moves the bar
 * afterwards. The preview and trim windows are made on first use and kept, and their player output
 * joins this panel's in the log window.
 */
#include "playerpanel.h"
#include "playerwidgets.h"
#include "previewform.h"
#include "rangeeditorform.h"

#include "core/app/helpers.h"
#include "core/media/sourcelistmodel.h"
#include "core/playback/player.h"
#include "gui/controls.h"
#include "gui/logform.h"
#include "gui/pages/pageframe.h"
#include "gui/messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QTreeView>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace durivo {

namespace {

// The value under x on a horizontal slider.
int SliderValueAt(QSlider* slider, int x)
{
    // The handle's centre cannot reach the ends of the slider, so half its length is taken off x
    // and the whole of it off the width. With a width of 210, a handle of 10 and a range of 0 to
    // 100, x = 105 gives 100 of 200 pixels, which is 50. Positions beyond either end give the
    // minimum or the maximum, and qMax keeps the span above zero on a very narrow slider.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, &option, slider);
    return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), x - handle / 2,
                                           qMax(1, slider->width() - handle));
}

} // namespace

TPlayerPanel::TPlayerPanel(TPageFrame* frame, QTimer* positionTimer)
    : QObject(frame->FrameWindow()), FFrame(frame), FTimer(positionTimer)
{
    // Made without a parent: the window that lays out Area() becomes its owner, while the panel
    // itself belongs to the frame window.
    FArea = Named(new QWidget, "PlayerArea");
    auto* screen = Named(new QFrame, "sPanelPlayer");
    screen->setFrameShape(QFrame::StyledPanel);
    screen->setAutoFillBackground(true);
    QPalette black = screen->palette();
    black.setColor(QPalette::Window, Qt::black);
    screen->setPalette(black);
    screen->setMinimumHeight(150);
    FSurface = new TVideoSurface(screen);
    FSurface->setObjectName(QStringLiteral("PlayerSurface"));
    auto* screenLayout = new QVBoxLayout(screen);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    screenLayout->addWidget(FSurface);

    FPositionBar = Named(new QSlider(Qt::Horizontal), "PositionBar");
    FPositionBar->setToolTip(QStringLiteral("Position"));
    FPositionBar->setAccessibleName(QStringLiteral("Position"));
    FPositionBar->setRange(0, 1);
    // Without tracking, moves arrive only while a button is held, and the time hint in eventFilter
    // would not follow a hovering mouse.
    FPositionBar->setMouseTracking(true);
    FPositionBar->installEventFilter(this);
    auto* controls = Named(new QWidget, "sPanelPlayControl");
    auto* play = ToolButton(TDrawnIcon::Play, "PlayBtn", QStringLiteral("Play"));
    auto* stop = ToolButton(TDrawnIcon::Stop, "PlayStopBtn", QStringLiteral("Stop"));
    FMuteBtn = ToolButton(TDrawnIcon::Volume, "VolumeDownBtn", QStringLiteral("Volume"));
    FVolumeBar = Named(new QSlider(Qt::Horizontal), "VolumeBar");
    FVolumeBar->setRange(0, 100);
    FVolumeBar->setToolTip(QStringLiteral("Volume Level"));
    FVolumeBar->setAccessibleName(QStringLiteral("Volume Level"));
    FVolumeBar->installEventFilter(this);
    auto* full = ToolButton(TDrawnIcon::Fullscreen, "FullscreenBtn", QStringLiteral("Go fullscreen"));
    auto* cut = ToolButton(TDrawnIcon::Cut, "CutBtn", QStringLiteral("Clip this item"));
    FEffectsBtn = ToolButton(TDrawnIcon::Effects, "AddEffectsBtn", QStringLiteral("Add effects"));
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(2);
    controlsLayout->addWidget(play);
    controlsLayout->addWidget(stop);
    controlsLayout->addSpacing(6);
    controlsLayout->addWidget(FMuteBtn);
    controlsLayout->addWidget(FVolumeBar, 1);
    controlsLayout->addSpacing(6);
    controlsLayout->addWidget(full);
    controlsLayout->addWidget(cut);
    controlsLayout->addWidget(FEffectsBtn);

    auto* layout = new QVBoxLayout(FArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen, 1);
    layout->addWidget(FPositionBar);
    layout->addWidget(controls);

    FPlayer = new TPlayer(0, MPlayerPath(), this);
    connect(FTimer, &QTimer::timeout, this, &TPlayerPanel::PositionTimerPlayerTimer);
    // From the first status other than psStopped the surface leaves its painting to MPlayer; on
    // psStopped it paints itself black again.
    connect(FPlayer, &TPlayer::StatusChanged, this, [this](TPlayerStatus s) { FSurface->SetPlaying(s != psStopped); });
    connect(play, &QAbstractButton::clicked, this, &TPlayerPanel::PlayBtnClick);
    connect(stop, &QAbstractButton::clicked, this, &TPlayerPanel::PlayStopBtnClick);
    connect(FMuteBtn, &QAbstractButton::clicked, this, &TPlayerPanel::VolumeDownBtnClick);
    connect(cut, &QAbstractButton::clicked, this, &TPlayerPanel::CutBtnClick);
    connect(full, &QAbstractButton::clicked, this, &TPlayerPanel::FullscreenBtnClick);
    connect(FSurface, &TVideoSurface::DoubleClicked, this, &TPlayerPanel::FullscreenBtnClick);
}

// Must run before a command is used: FFileList and FSourceList are null until then, and
// SelectedFileIndex and the play handlers dereference them. The volume bar is read here rather
// than in the constructor so that a level restored in between becomes the one to unmute to.
void TPlayerPanel::ConnectCommands(const TPlayerCommands& commands)
{
    FFileList = commands.FileList;
    FSourceList = commands.SourceList;
    FPlayer->SetMplayerPath(MPlayerPath());
    VolumeBeforeMute = FVolumeBar->value();
    for (QPushButton* b : {commands.PreviewBtn, commands.DelaysBtn})
        connect(b, &QPushButton::clicked, this, &TPlayerPanel::Preview1Click);
    for (QAction* action : {commands.DelaysAction, commands.PreviewAction})
        connect(action, &QAction::triggered, this, &TPlayerPanel::Preview1Click);
    connect(commands.FileList, &QAbstractItemView::doubleClicked, this, &TPlayerPanel::Preview1Click);
    QPushButton* effects = commands.EffectsBtn;
    // The panel's own effects button stops playback and then presses the window's button, so both
    // take the same route from there. The window's button is captured by pointer and has to live
    // as long as this connection.
    connect(FEffectsBtn, &QAbstractButton::clicked, this, [this, effects] {
        PlayStopBtnClick();
        effects->click();
    });
    connect(commands.TrimBtn, &QPushButton::clicked, this, &TPlayerPanel::EditRangeBtnClick);
    connect(commands.TrimAction, &QAction::triggered, this, &TPlayerPanel::EditRangeBtnClick);
}

TPlayerPanel::~TPlayerPanel() = default;

const QString& TPlayerPanel::MPlayerPath() const
{
    return FFrame->ToolPaths().MPlayerPath;
}

int TPlayerPanel::SelectedFileIndex() const
{
    return TSourceListModel::SelectedRow(FFileList->selectionModel());
}

// Tells the user when the configured path is not an executable file, and returns false so that the
// caller gives up before touching the player. Callers test for a list item first, so an empty
// selection brings no message.
bool TPlayerPanel::CheckPlayer()
{
    if (QFileInfo(MPlayerPath()).isExecutable())
        return true;
    ShowMessage(FFrame->FrameWindow(), QStringLiteral("Error"), QStringLiteral("Cannot find mplayer!"),
                QMessageBox::Critical);
    return false;
}

void TPlayerPanel::PlayBtnClick()
{
    const int row = SelectedFileIndex();
    const TFileInfoItem* item = FSourceList->Item(row);
    if (!item || !CheckPlayer())
        return;
    // A player that is already running gets Pause instead of a second start, so new options take
    // effect only after a stop.
    if (FPlayer->MplayerStatus() != psStopped) {
        FPlayer->Pause();
        return;
    }
    // Path, window handle and options all have to be in place before StartPlaying. WindowHandle
    // also creates the native window when it is first asked for.
    FPlayer->SetMplayerPath(MPlayerPath());
    FPlayer->SetDisplayHandle(FSurface->WindowHandle());
    // An item with a duration of 0 gets the range 0 to 1, which also keeps the maximum usable as a
    // divisor for the percentage.
    FPositionBar->setRange(0, qMax(1, item->ConstDuration));
    FPlayer->SetOptions(BuildPlayerOptions(*item, row, FFrame->GatherOptions(), FVolumeBar->value()));
    FPlayer->SetKeepMplayerOutput(true);
    FPlayer->StartPlaying();
    FTimer->start();
}

void TPlayerPanel::PlayStopBtnClick()
{
    FPlayer->Stop();
    FTimer->stop();
    FPositionBar->setValue(0);
    FFrame->ShowTaskProgress(-1);
    // The output is read after the stop and then cleared, so the next stop does not log the same
    // lines again.
    AppendLog(FPlayer->MplayerConsoleOutput());
    FPlayer->ClearConsoleOutput();
}

void TPlayerPanel::StopForOtherFile(int row, const TFileInfoItem* item)
{
    // Row and path are both compared. A file that moved from row 2 to row 1 stops as well, because
    // the options the player holds still carry the old row as FileIndex.
    const TPlayerOptions playing = FPlayer->Options();
    if (FPlayer->IsRunning() && (playing.FileIndex != row || !item || item->FilePath != playing.FileName))
        PlayStopBtnClick();
}

void TPlayerPanel::PositionTimerPlayerTimer()
{
    switch (FPlayer->MplayerStatus()) {
    // Playback can also end without the Stop button; the tick that notices it resets the bar and
    // ends the timer.
    case psStopped:
        FPositionBar->setValue(0);
        FFrame->ShowTaskProgress(-1);
        FTimer->stop();
        break;
    case psFontCache:
        break;
    case psPlaying:
    case psPaused:
        FPositionBar->setValue(FPlayer->MplayerProgress());
        // Multiplying before dividing keeps the integer percentage: 30 of 120 seconds gives 3000 /
        // 120 = 25, whereas 30 / 120 would be 0.
        FFrame->ShowTaskProgress(FPlayer->MplayerProgress() * 100 / qMax(1, FPositionBar->maximum()));
        break;
    }
}

void TPlayerPanel::ShowVolumeIcon(bool on)
{
    FMuteBtn->setIcon(StandardIcon(FMuteBtn->style(), on ? QStyle::SP_MediaVolume : QStyle::SP_MediaVolumeMuted));
}

void TPlayerPanel::VolumeDownBtnClick()
{
    // Toggles mute. At 60 the level is remembered and bar and player go to 0; the next click
    // brings both back to 60. The bar moves whatever SetVolume returns, so muting also works with
    // nothing playing, and the next start takes its volume from the bar.
    if (FVolumeBar->value() > 0) {
        VolumeBeforeMute = FVolumeBar->value();
        ShowVolumeIcon(false);
        FVolumeBar->setValue(0);
        FPlayer->SetVolume(0);
    } else {
        ShowVolumeIcon(true);
        FVolumeBar->setValue(VolumeBeforeMute);
        FPlayer->SetVolume(VolumeBeforeMute);
    }
}

bool TPlayerPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Has to come before the last test below, which swallows moves: the position bar's moves end
    // here, so that test only meets those of the volume bar.
    if (watched == FPositionBar && event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QString hint = FPlayer->MplayerStatus() == psStopped
            ? QStringLiteral("Position")
            : IntegerToTime(SliderValueAt(FPositionBar, mouse->position().toPoint().x()));
        FPositionBar->setToolTip(hint);
        QToolTip::showText(mouse->globalPosition().toPoint(), hint, FPositionBar);
        return false;
    }
    if ((watched == FPositionBar || watched == FVolumeBar) && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        auto* bar = static_cast<QSlider*>(watched);
        const int value = SliderValueAt(bar, mouse->position().toPoint().x());
        if (bar == FPositionBar) {
            // Stopping and restarting the timer gives the player a full interval after the seek
            // before a tick reads its position back. The bar moves only when Seek succeeds.
            FTimer->stop();
            if (value != bar->value() && FPlayer->Seek(value))
                bar->setValue(value);
            if (FPlayer->IsRunning())
                FTimer->start();
        } else if (value != bar->value() && FPlayer->SetVolume(value)) {
            bar->setValue(value);
            VolumeBeforeMute = value;
            ShowVolumeIcon(value > 0);
        }
        return true; // the bars follow the player, not the mouse
    }
    if ((watched == FPositionBar || watched == FVolumeBar)
        && (event->type() == QEvent::MouseMove || event->type() == QEvent::Wheel
            || event->type() == QEvent::KeyPress))
        return true;
    return QObject::eventFilter(watched, event);
}

void TPlayerPanel::AppendLog(const QStringList& lines)
{
    if (lines.isEmpty() || !FFrame->LogForm())
        return;
    // The two empty strings set one player run apart from the next in the log.
    FFrame->LogForm()->MPlayerLogList()->AddLines(lines + QStringList { QString(), QString() });
}

void TPlayerPanel::EditRangeBtnClick()
{
    const int row = SelectedFileIndex();
    if (!FSourceList->Item(row))
        return;
    if (!FRangeEditor) {
        FRangeEditor = new TRangeEditorForm(MPlayerPath(), FFrame->FrameWindow());
        FRangeEditor->setWindowFlag(Qt::Window);
        connect(FRangeEditor, &TRangeEditorForm::PlayerLog, this, &TPlayerPanel::AppendLog);
    }
    // The window is kept between uses, so the path is handed over on each opening in case the
    // settings have changed since.
    FRangeEditor->Player()->SetMplayerPath(MPlayerPath());
    FRangeEditor->Open(FSourceList, row, FFrame->GatherOptions());
}

void TPlayerPanel::Preview1Click()
{
    OpenPreview(SelectedFileIndex());
}

void TPlayerPanel::OpenPreview(int row)
{
    if (!FSourceList->Item(row) || !CheckPlayer())
        return;
    if (!FPreview) {
        // The main volume passed here is only a starting value; KeepVolumeIn replaces it when the
        // settings file holds a volume.
        FPreview = new TPreviewForm(MPlayerPath(), FVolumeBar->value(), FFrame->FrameWindow());
        FPreview->KeepVolumeIn(FFrame->InfoFile());
        connect(FPreview, &TPreviewForm::PlayerLog, this, &TPlayerPanel::AppendLog);
        connect(FPreview, &TPreviewForm::ProgressChanged, this, [this](int percent) { FFrame->ShowTaskProgress(percent); });
    }
    FPreview->Player()->SetMplayerPath(MPlayerPath());
    FPreview->Open(FSourceList, row, FFrame->GatherOptions());
}

void TPlayerPanel::FullscreenBtnClick()
{
    // The preview plays through a TPlayer of its own, so this one is stopped first to keep the two
    // from playing together.
    PlayStopBtnClick();
    Preview1Click();
}

void TPlayerPanel::CutBtnClick()
{
    PlayStopBtnClick();
    EditRangeBtnClick();
}

} // namespace durivo
