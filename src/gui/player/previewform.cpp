/*
 * Plays one row of the source list in a window of its own and lets the user tune subtitle and
 * audio delays while watching. Open copies the item's path, delays and track and the given options
 * into members, shows the window and starts playback. From then on PositionTimer polls the player
 * twice a second, updates the display and tidies up once playback has stopped. Delay changes stay
 * in the window's members until they are saved to the item. Closing stores the volume, stops the
 * player, asks about unsaved delays and hands the player's output to whoever listens to PlayerLog.
 */
#include "previewform.h"
#include "playerwidgets.h"

#include "core/app/helpers.h"
#include "core/app/inifile.h"
#include "core/media/mediainfoqueries.h"
#include "core/media/sourcelistmodel.h"
#include "core/options/optionitems.h"
#include "gui/icons.h"
#include "gui/messages.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace durivo {

namespace {

// The window's volume in info.dat; until the window was first closed there, the main player's.
const QString kVolumeSection = QStringLiteral("Options");
const QString kVolumeKey = QStringLiteral("PreviewPlayer");
const QString kMainVolumeKey = QStringLiteral("Player");

constexpr int kNormalWidth = 735;
constexpr int kNormalHeight = 400;

// One tenth of a second up or down, kept on the tenths so repeated steps add up exactly.
double Step(double value, int tenths)
{
    // Working in whole tenths avoids the drift of adding 0.1 over and over: 0.2 up one step is
    // round(2 + 1) / 10 = 0.3. A value between tenths lands on a tenth with its first step, so
    // 0.25 up gives round(3.5) / 10 = 0.4.
    return std::round(value * 10 + tenths) / 10;
}

// Makes a button with either an icon or a text. SP_CustomBase, the default, stands for "no icon"
// and selects the text.
QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const QString& hint,
                  QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setFocusPolicy(Qt::TabFocus); // a click leaves the keys with the window
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(StandardIcon(parent->style(), icon));
    else
        b->setText(text);
    return b;
}

} // namespace

TPreviewForm::TPreviewForm(const QString& mplayerPath, int volume, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Preview"));
    // While the preview is open the user cannot work in the other windows, so rows are not moved
    // or removed by hand while VideoIndex points at one.
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::StrongFocus);

    BuildDisplay();
    FPlayer = new TPlayer(0, mplayerPath, this);
    BuildControls(volume);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Display and music image have the same stretch because they share one place; Open shows one
    // and hides the other.
    layout->addWidget(DisplayPanel, 1);
    layout->addWidget(MusicImage, 1);
    layout->addWidget(FControls);

    BuildMenu();
    BuildTimers();
    connect(PositionBar, &TGauge::Clicked, this, [this](int second) {
        // Restarting the timer after the seek leaves a full interval before the next poll. The bar
        // takes the clicked second only if the player accepted it, and the timer stays off when
        // nothing runs.
        PositionTimer->stop();
        if (second != PositionBar->value() && FPlayer->Seek(second))
            PositionBar->setValue(second);
        if (FPlayer->IsRunning())
            PositionTimer->start();
    });
    connect(VolumeBar, &TGauge::Clicked, this, [this](int value) {
        if (FPlayer->SetVolume(value))
            VolumeBar->setValue(value);
    });
    connect(FPlayer, &TPlayer::StatusChanged, this, [this](TPlayerStatus s) { DisplayPanel->SetPlaying(s != psStopped); });
    resize(kNormalWidth, kNormalHeight);
}

void TPreviewForm::BuildDisplay()
{
    DisplayPanel = new TVideoSurface(this);
    DisplayPanel->setObjectName(QStringLiteral("DisplayPanel"));
    DisplayPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Moves have to arrive without a pressed button, since they bring the hidden cursor back.
    DisplayPanel->setMouseTracking(true);
    DisplayPanel->installEventFilter(this);
    DisplayPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    MusicImage = new QLabel(QStringLiteral("\u266B"), this);
    MusicImage->setObjectName(QStringLiteral("MusicImage"));
    MusicImage->setAlignment(Qt::AlignCenter);
    QFont big = MusicImage->font();
    big.setPointSize(72);
    MusicImage->setFont(big);
    MusicImage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    MusicImage->hide();
}

void TPreviewForm::BuildControls(int volume)
{
    FControls = new QWidget(this);
    PositionBar = new TGauge(FControls);
    PositionBar->setObjectName(QStringLiteral("PositionBar"));
    PositionBar->setToolTip(QStringLiteral("Position"));
    PositionBar->setAccessibleName(QStringLiteral("Position"));
    PositionBar->setMouseTracking(true);
    PositionBar->installEventFilter(this);
    PositionEdit = new QLineEdit(QStringLiteral("00:00:00/00:00:00"), FControls);
    PositionEdit->setObjectName(QStringLiteral("PositionEdit"));
    PositionEdit->setReadOnly(true);
    PositionEdit->setAccessibleName(QStringLiteral("Position"));
    PositionEdit->setFocusPolicy(Qt::NoFocus);
    // Measured from the full-length text, so the field keeps its width as the times change and the
    // position bar beside it does not jump.
    PositionEdit->setFixedWidth(PositionEdit->fontMetrics().horizontalAdvance(PositionEdit->text()) + 16);
    DelaysEdit = new QLineEdit(QStringLiteral("0/0"), FControls);
    DelaysEdit->setObjectName(QStringLiteral("DelaysEdit"));
    DelaysEdit->setToolTip(QStringLiteral("Subtitle delay/Audio Delay"));
    DelaysEdit->setReadOnly(true);
    DelaysEdit->setAccessibleName(QStringLiteral("Subtitle delay/Audio Delay"));
    // Like the position field, it never takes the focus, so the keys stay with the window.
    DelaysEdit->setFocusPolicy(Qt::NoFocus);
    DelaysEdit->setFixedWidth(90);
    VolumeBar = new TGauge(FControls);
    VolumeBar->setObjectName(QStringLiteral("VolumeBar"));
    VolumeBar->setToolTip(QStringLiteral("Volume Level"));
    VolumeBar->setAccessibleName(QStringLiteral("Volume Level"));
    VolumeBar->setRange(0, 100);
    VolumeBar->setValue(qBound(0, volume, 100));
    VolumeBar->setFixedWidth(80);

    auto* top = new QHBoxLayout;
    top->addWidget(PositionBar, 1);
    top->addWidget(PositionEdit);
    QHBoxLayout* row = BuildButtonRow();
    auto* controls = new QVBoxLayout(FControls);
    controls->setContentsMargins(6, 4, 6, 4);
    controls->addLayout(top);
    controls->addLayout(row);
}

QHBoxLayout* TPreviewForm::BuildButtonRow()
{
    auto* play = Tool(FControls, "PlayBtn", QString(), QStringLiteral("Play"), QStyle::SP_MediaPlay);
    auto* pause = Tool(FControls, "PauseBtn", QString(), QStringLiteral("Pause"), QStyle::SP_MediaPause);
    auto* stop = Tool(FControls, "StopBtn", QString(), QStringLiteral("Stop"), QStyle::SP_MediaStop);
    auto* back = Tool(FControls, "BackBtn", QString(), QStringLiteral("-10 seconds"), QStyle::SP_MediaSeekBackward);
    auto* forward = Tool(FControls, "ForwardBtn", QString(), QStringLiteral("+10 seconds"), QStyle::SP_MediaSeekForward);
    auto* full = Tool(FControls, "FullscreenBtn", QStringLiteral("[ ]"), QStringLiteral("Go fullscreen"));
    auto* subUp = Tool(FControls, "SubDelayUpBtn", QStringLiteral("S+"), QStringLiteral("+0.1 subtitle delay"));
    auto* subDown = Tool(FControls, "SubDelayDownBtn", QStringLiteral("S-"), QStringLiteral("-0.1 subtitle delay"));
    // The audio names run opposite to the labels: AudioDelayDownBtn is "A+" and adds 0.1,
    // AudioDelayUpBtn is "A-" and subtracts 0.1. Their handlers follow the labels.
    auto* audioDown = Tool(FControls, "AudioDelayDownBtn", QStringLiteral("A+"), QStringLiteral("+0.1 audio delay"));
    auto* audioUp = Tool(FControls, "AudioDelayUpBtn", QStringLiteral("A-"), QStringLiteral("-0.1 audio delay"));
    auto* save = Tool(FControls, "SaveDelaysBtn", QString(), QStringLiteral("Save delay values"), QStyle::SP_DialogSaveButton);
    auto* reset = Tool(FControls, "ResetBtn", QString(), QStringLiteral("Reset"), QStyle::SP_DialogResetButton);
    auto* volumeDown = Tool(FControls, "VolumeDownBtn", QStringLiteral("-"), QStringLiteral("-1 volume"));
    auto* volumeUp = Tool(FControls, "VolumeUpBtn", QStringLiteral("+"), QStringLiteral("+1 volume"));

    auto* row = new QHBoxLayout;
    for (QWidget* w : {play, pause, stop, back, forward, full})
        row->addWidget(w);
    row->addSpacing(10);
    for (QWidget* w : {subDown, subUp, audioDown, audioUp})
        row->addWidget(w);
    row->addWidget(DelaysEdit);
    row->addWidget(save);
    row->addWidget(reset);
    row->addStretch();
    row->addWidget(volumeDown);
    row->addWidget(VolumeBar);
    row->addWidget(volumeUp);

    // The table holds handlers without arguments; the two seek buttons pass a number of seconds
    // and are therefore connected with lambdas below.
    const std::pair<QToolButton*, void (TPreviewForm::*)()> clicks[] = {
        {play, &TPreviewForm::PlayBtnClick},           {pause, &TPreviewForm::PauseBtnClick},
        {stop, &TPreviewForm::StopBtnClick},           {full, &TPreviewForm::ToggleFullScreen},
        {subUp, &TPreviewForm::SubDelayUpBtnClick},    {subDown, &TPreviewForm::SubDelayDownBtnClick},
        {audioDown, &TPreviewForm::AudioDelayDownBtnClick}, {audioUp, &TPreviewForm::AudioDelayUpBtnClick},
        {save, &TPreviewForm::SaveDelaysBtnClick},     {reset, &TPreviewForm::ResetBtnClick},
        {volumeDown, &TPreviewForm::VolumeDownBtnClick}, {volumeUp, &TPreviewForm::VolumeUpBtnClick},
    };
    for (const auto& [button, click] : clicks)
        connect(button, &QToolButton::clicked, this, click);
    connect(back, &QToolButton::clicked, this, [this] { FPlayer->SeekBack(10); });
    connect(forward, &QToolButton::clicked, this, [this] { FPlayer->SeekForward(10); });
    return row;
}

void TPreviewForm::BuildMenu()
{
    FMenu = new QMenu(this);
    FMenu->addAction(QStringLiteral("Pause/Play"), this, &TPreviewForm::PauseBtnClick);
    FMenu->addAction(QStringLiteral("Stop"), this, &TPreviewForm::StopBtnClick);
    FMenu->addAction(QStringLiteral("Fullscreen"), this, &TPreviewForm::ToggleFullScreen);
    FMenu->addAction(QStringLiteral("+10 sec forward"), this, [this] { FPlayer->SeekForward(10); });
    FMenu->addAction(QStringLiteral("-10 sec Backward"), this, [this] { FPlayer->SeekBack(10); });
    FMenu->addAction(QStringLiteral("Close"), this, &QWidget::close);
    // The signal gives the point in the display's own coordinates, while popup expects screen
    // coordinates.
    connect(DisplayPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FMenu->popup(DisplayPanel->mapToGlobal(p)); });
    connect(DisplayPanel, &TVideoSurface::DoubleClicked, this, &TPreviewForm::ToggleFullScreen);
}

// Only sets the timers up. PlayBtnClick and seeks start PositionTimer; full screen and mouse moves
// over the display start HideCursorTimer.
void TPreviewForm::BuildTimers()
{
    PositionTimer = new QTimer(this);
    PositionTimer->setObjectName(QStringLiteral("PositionTimer"));
    PositionTimer->setInterval(500);
    HideCursorTimer = new QTimer(this);
    HideCursorTimer->setObjectName(QStringLiteral("HideCursorTimer"));
    HideCursorTimer->setInterval(100);
    connect(PositionTimer, &QTimer::timeout, this, &TPreviewForm::PositionTimerTimer);
    connect(HideCursorTimer, &QTimer::timeout, this, &TPreviewForm::HideCursorTimerTimer);
}

TPreviewForm::~TPreviewForm() = default;

// Looks the row up afresh on each call instead of keeping a pointer, so callers have to test for
// null: before the first Open there is no list, and a row may be gone.
TFileInfoItem* TPreviewForm::Item() const
{
    return FList ? FList->Item(VideoIndex) : nullptr;
}

int TPreviewForm::Volume() const
{
    return VolumeBar->value();
}

// Takes the window's own stored volume, else the main player's, else what the bar shows now, and
// limits it to 0 to 100. With no own entry and a main volume of 35 the bar goes to 35; a stored
// 140 becomes 100. Remembering the path also makes closeEvent write the volume back; without this
// call nothing is stored.
void TPreviewForm::KeepVolumeIn(const QString& settingsFile)
{
    FSettingsFile = settingsFile;
    const TIniFile settings(FSettingsFile);
    const int volume = settings.ReadInteger(kVolumeSection, kVolumeKey,
                                            settings.ReadInteger(kVolumeSection, kMainVolumeKey, VolumeBar->value()));
    VolumeBar->setValue(qBound(0, volume, 100));
}

QString TPreviewForm::DelaysText() const
{
    return PlayerNumber(FSubDelayValue) + '/' + PlayerNumber(FAudioDelayValue);
}

void TPreviewForm::ShowDelays()
{
    DelaysEdit->setText(DelaysText());
}

// Without a list or an item at that index nothing changes and no window appears. The list is only
// referred to and has to outlive its use here, while the options are copied and stay as they were
// at opening for later starts too.
void TPreviewForm::Open(TSourceListModel* list, int index, const TOptionsSnapshot& options)
{
    const TFileInfoItem* item = list ? list->Item(index) : nullptr;
    if (!item)
        return;
    FList = list;
    FOptions = options;
    VideoName = item->FilePath;
    VideoIndex = index;
    SubIndex = item->SubtitleIndex;
    // The file is queried only if it exists, so a missing one is treated as video.
    FAudioOnly = QFileInfo::exists(VideoName) && MediaInfoHasNoVideo(VideoName);
    AudioStream = item->SelectedMEncoderAudio();
    PositionBar->setRange(0, qMax(1, item->ConstDuration));
    setWindowTitle(QStringLiteral("Preview [") + QFileInfo(VideoName).fileName() + ']');

    // Showing.
    ResetSize();
    // Each opening starts from the item's stored delays, which closeEvent later compares with the
    // window's.
    FSubDelayValue = item->SubtitleDelay;
    FAudioDelayValue = item->AudioDelay;
    ShowDelays();
    MusicImage->setVisible(FAudioOnly);
    DisplayPanel->setVisible(!FAudioOnly);
    show();
    raise();
    activateWindow();
    // The shortcuts are handled in the window's keyPressEvent, so the window itself takes the
    // focus.
    setFocus();
    // Counts on a stopped player, which closeEvent sees to; a running one would be paused instead
    // of started with the new file.
    PlayBtnClick();
}

void TPreviewForm::ResetSize()
{
    resize(kNormalWidth, kNormalHeight);
}

void TPreviewForm::PlayBtnClick()
{
    if (FPlayer->MplayerStatus() != psStopped) {
        PauseBtnClick();
        return;
    }
    const TFileInfoItem* item = Item();
    if (!item)
        return;
    // Built anew from the item on each start, so the delays that count are the saved ones, not
    // those only shown in the window. File name and audio track come from the values kept by Open.
    TPlayerOptions o = BuildPlayerOptions(*item, VideoIndex, FOptions, VolumeBar->value());
    o.FileName = VideoName;
    o._AudioStream = AudioStream;
    FPlayer->SetDisplayHandle(DisplayPanel->WindowHandle());
    FPlayer->SetOptions(o);
    FPlayer->SetKeepMplayerOutput(true);
    FPlayer->StartPlaying();
    PositionTimer->start();
    FitToVideo();
}

// Sizes the window to the chosen output size, or to the file's own size when the options name
// none. For 640x480 with controls 70 high, a window 735 wide stays 735 and becomes 550 high.
void TPreviewForm::FitToVideo()
{
    if (FAudioOnly) {
        ResetSize();
        return;
    }
    TVideoSize size;
    if (VideoSizeOfItem(FOptions.Codec.VideoSize, &size)) {
        NewWidth = FOptions.Codec.Width;
        NewHeight = FOptions.Codec.Height;
    } else {
        NewWidth = MediaInfoVideoWidth(VideoName);
        NewHeight = MediaInfoVideoHeight(VideoName);
    }
    // Both sizes are texts. One that is not a number, or is not above zero, is replaced by 600
    // independently of the other.
    bool okW = false, okH = false;
    int w = NewWidth.toInt(&okW);
    int h = NewHeight.toInt(&okH);
    if (!okW || w <= 0)
        w = 600;
    if (!okH || h <= 0)
        h = 600;
    const QRect screenRect = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // A video as large as the screen is moved near the corner and then cut to leave 10 pixels on
    // each side. On a 1920x1040 area, 1920x1080 becomes 1900x1020.
    if (w >= screenRect.width() || h >= screenRect.height())
        move(screenRect.left() + 10, screenRect.top() + 10);
    // The display takes the video's size; the window never gets narrower here.
    const int controls = FControls->sizeHint().height();
    w = qMin(w, screenRect.width() - 20);
    h = qMin(h + controls, screenRect.height() - 20);
    resize(qMax(width(), w), h);
}

void TPreviewForm::PauseBtnClick()
{
    FPlayer->Pause();
}

// Only tells the player. Bar, times, title and window size are reset by the next PositionTimer
// tick that finds it stopped.
void TPreviewForm::StopBtnClick()
{
    FPlayer->Stop();
}

void TPreviewForm::PositionTimerTimer()
{
    const TFileInfoItem* item = Item();
    switch (FPlayer->MplayerStatus()) {
    case psPlaying:
    case psPaused:
        // QProgressBar ignores values outside its range, so progress beyond the listed duration is
        // capped to keep the bar at its end.
        PositionBar->setValue(qMin(FPlayer->MplayerProgress(), PositionBar->maximum()));
        PositionEdit->setText(IntegerToTime(FPlayer->MplayerProgress()) + '/' + IntegerToTime(PositionBar->maximum()));
        emit ProgressChanged(FPlayer->MplayerProgress() * 100 / qMax(1, PositionBar->maximum()));
        setWindowTitle(QStringLiteral("Preview [") + QFileInfo(VideoName).fileName() + ']');
        break;
    case psFontCache:
        // The next tick that finds the player playing or paused puts the file name back in the
        // title.
        setWindowTitle(QStringLiteral("MPlayer is creating font chache please wait..."));
        break;
    // Reached after the Stop button as well as when playback ends by itself. The timer stops
    // itself here, so this runs once per playback.
    case psStopped:
        HideCursorTimer->stop();
        FCursorTicks = 0;
        PositionBar->setValue(0);
        PositionEdit->setText(QStringLiteral("00:00:00/00:00:00"));
        emit ProgressChanged(-1);
        if (FFullScreen)
            SetFullScreen(false);
        PositionTimer->stop();
        DisplayPanel->unsetCursor();
        // Has to follow SetFullScreen(false), which restores the earlier geometry and would
        // otherwise undo this size.
        ResetSize();
        // Delays changed but not saved give way to the item's values, because the next start is
        // built from the item.
        if (item) {
            FSubDelayValue = item->SubtitleDelay;
            FAudioDelayValue = item->AudioDelay;
            ShowDelays();
        }
        break;
    }
}

void TPreviewForm::ToggleFullScreen()
{
    // Without a picture, or with nothing playing, there is nothing to enlarge.
    if (FAudioOnly || FPlayer->MplayerStatus() == psStopped)
        return;
    SetFullScreen(!FFullScreen);
}

void TPreviewForm::SetFullScreen(bool on)
{
    // Besides saving work this protects FNormalGeometry: a second "on" would overwrite it with the
    // full-screen geometry, and leaving would no longer restore the window.
    if (on == FFullScreen)
        return;
    FFullScreen = on;
    if (on) {
        // Taken before the window changes, since geometry() gives the screen's size afterwards.
        FNormalGeometry = geometry();
        FControls->hide();
        // No border, the whole screen; MPlayer follows its window. The geometry also covers a desktop
        // without a window manager, where the full-screen state alone changes nothing.
        showFullScreen();
        if (screen())
            setGeometry(screen()->geometry());
        HideCursorTimer->start();
    } else {
        showNormal();
        setGeometry(FNormalGeometry);
        FControls->show();
    }
}

void TPreviewForm::HideCursorTimerTimer()
{
    // 20 ticks of 100 ms hide the cursor after two seconds without a move. The timer then rests
    // until eventFilter sees the mouse move again.
    if (++FCursorTicks >= 20) {
        DisplayPanel->setCursor(Qt::BlankCursor);
        FCursorTicks = 0;
        HideCursorTimer->stop();
    }
}

void TPreviewForm::SubDelayUpBtnClick()
{
    // The shown value changes only when the player took the step, so it counts what is really
    // applied. The other three delay handlers work the same way.
    if (FPlayer->SubtitleDelayUp()) {
        FSubDelayValue = Step(FSubDelayValue, 1);
        ShowDelays();
    }
}

void TPreviewForm::SubDelayDownBtnClick()
{
    if (FPlayer->SubtitleDelaYDown()) {
        FSubDelayValue = Step(FSubDelayValue, -1);
        ShowDelays();
    }
}

// Raises the audio delay in spite of its name, in line with its button's "A+".
void TPreviewForm::AudioDelayDownBtnClick()
{
    if (FPlayer->AudioDelayUp()) {
        FAudioDelayValue = Step(FAudioDelayValue, 1);
        ShowDelays();
    }
}

void TPreviewForm::AudioDelayUpBtnClick()
{
    if (FPlayer->AudioDelayDown()) {
        FAudioDelayValue = Step(FAudioDelayValue, -1);
        ShowDelays();
    }
}

void TPreviewForm::SaveDelaysBtnClick()
{
    if (TFileInfoItem* item = Item()) {
        item->SubtitleDelay = FSubDelayValue;
        item->AudioDelay = FAudioDelayValue;
        // The item was changed directly through its pointer, so the list has to be told.
        FList->ItemChanged(VideoIndex);
    }
}

void TPreviewForm::ResetBtnClick()
{
    FSubDelayValue = 0;
    FAudioDelayValue = 0;
    DelaysEdit->setText(QStringLiteral("0/0"));
    // Zero is stored in the item at once, so closing afterwards finds no difference and does not
    // ask.
    SaveDelaysBtnClick();
}

void TPreviewForm::VolumeDownBtnClick()
{
    // At 0 the player is not asked at all, and the bar follows only a step the player accepted.
    if (VolumeBar->value() > 0 && FPlayer->VolumeDown())
        VolumeBar->setValue(VolumeBar->value() - 1);
}

void TPreviewForm::VolumeUpBtnClick()
{
    if (VolumeBar->value() < VolumeBar->maximum() && FPlayer->VolumeUp())
        VolumeBar->setValue(VolumeBar->value() + 1);
}

void TPreviewForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right: FPlayer->SeekForward(10); break;
    case Qt::Key_Left: FPlayer->SeekBack(10); break;
    case Qt::Key_Up: VolumeUpBtnClick(); break;
    case Qt::Key_Down: VolumeDownBtnClick(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F: ToggleFullScreen(); break;
    case Qt::Key_Space: PauseBtnClick(); break;
    case Qt::Key_S: StopBtnClick(); break;
    // The first Escape leaves full screen, the next one closes the window.
    case Qt::Key_Escape:
        if (FFullScreen)
            SetFullScreen(false);
        else
            close();
        break;
    // Returns before accept(), leaving it to QWidget whether an unused key is passed on.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TPreviewForm::wheelEvent(QWheelEvent* event)
{
    // Only the direction counts: one wheel event is one volume step however large its angle. A
    // purely horizontal turn changes nothing.
    if (event->angleDelta().y() < 0)
        VolumeDownBtnClick();
    else if (event->angleDelta().y() > 0)
        VolumeUpBtnClick();
    event->accept();
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    // Shows the cursor again and restarts the two-second count. The filter only watches; the
    // events still reach their widgets.
    if (watched == DisplayPanel && event->type() == QEvent::MouseMove) {
        DisplayPanel->unsetCursor();
        FCursorTicks = 0;
        HideCursorTimer->start();
    } else if (watched == PositionBar && event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        PositionBar->setToolTip(FPlayer->MplayerStatus() == psStopped
                                    ? QStringLiteral("Position")
                                    : IntegerToTime(PositionBar->ValueAt(mouse->position().toPoint().x())));
    }
    return QWidget::eventFilter(watched, event);
}

void TPreviewForm::closeEvent(QCloseEvent* event)
{
    TIniFile settings(FSettingsFile);
    // With no settings file nothing is written. A failed write is reported, but the window closes
    // all the same.
    if (!FSettingsFile.isEmpty() && !settings.WriteInteger(kVolumeSection, kVolumeKey, VolumeBar->value()))
        ShowMessage(this, QStringLiteral("Error"), QStringLiteral("Saving the player volume failed: ") + settings.LastError(),
                    QMessageBox::Critical);
    FPlayer->Stop();
    // With the timer off, the stopped branch of PositionTimerTimer no longer runs, so its resets
    // are repeated here. It also must not run before the comparison below, as it would replace the
    // unsaved delays with the item's.
    PositionTimer->stop();
    HideCursorTimer->stop();
    FCursorTicks = 0;
    if (FFullScreen)
        SetFullScreen(false);
    PositionBar->setValue(0);
    PositionEdit->setText(QStringLiteral("00:00:00/00:00:00"));
    if (TFileInfoItem* item = Item()) {
        // Exact comparison works because steps stay on tenths: 0.3 up and down again is 0.3, and
        // no question appears.
        if (item->SubtitleDelay != FSubDelayValue || item->AudioDelay != FAudioDelayValue) {
            if (ShowMessage(this, QStringLiteral("Confirm"),
                            QStringLiteral("Delay values for this video has been changed. Would you like to save it?"),
                            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes)
                SaveDelaysBtnClick();
        }
        FList->ItemChanged(VideoIndex);
    }
    // Sent before the output is cleared, so a reopened window starts its log anew.
    emit PlayerLog(FPlayer->MplayerConsoleOutput());
    FPlayer->ClearConsoleOutput();
    emit ProgressChanged(-1);
    QWidget::closeEvent(event);
}

} // namespace durivo
