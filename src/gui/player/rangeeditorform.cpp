/*
 * Builds a trimming window around an embedded player and edits a start and end second on gauges.
 * Open copies the item's saved range into FStartValue and FEndValue; later edits go through
 * SetStart and SetEnd and stay in the window until SaveBtnClick writes them to the item. While the
 * player runs, PositionTimer polls it for the position, and the "Set start" and "Set end" buttons
 * take their second from the position bar. Closing ends in FinishClose, which stops the player,
 * settles unsaved edits and passes on the console output. Open has to come first, since until then
 * Item() returns null.
 */
#include "rangeeditorform.h"
#include "playerwidgets.h"

#include "core/app/helpers.h"
#include "core/media/sourcelistmodel.h"
#include "gui/controls.h"
#include "gui/messages.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace durivo {

namespace {

QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    // The hint doubles as the accessible name because the visible text can be empty (PlayBtn shows
    // just an icon) or a bare symbol such as "<<".
    b->setAccessibleName(hint);
    b->setAutoRaise(false);
    return b;
}

QLineEdit* TimeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    // Sized for the longest content, the position field's "current/total" pair; the start and end
    // fields share the width, so the three gauges beside them line up.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00/00:00:00")) + 16);
    return e;
}

TGauge* Gauge(QWidget* parent, const char* name, const QString& hint)
{
    auto* g = new TGauge(parent);
    g->setObjectName(QLatin1String(name));
    g->setToolTip(hint);
    g->setAccessibleName(hint);
    return g;
}

void SetGaugeMaximum(TGauge* gauge, int maximum)
{
    // A duration of 0 still yields the range 0 to 1, so minimum and maximum never coincide.
    gauge->setRange(0, qMax(1, maximum));
}

} // namespace

// The buttons the window does not keep, from their creation to their layout and connection.
struct TRangeEditorForm::TTools {
    // These pointers own nothing: each button is a child of the window, which deletes it. The
    // struct itself lives only as long as the constructor runs.
    QToolButton* Back10;
    QToolButton* Forward10;
    QToolButton* Start;
    QToolButton* End;
    QToolButton* StartBack;
    QToolButton* StartForward;
    QToolButton* EndBack;
    QToolButton* EndForward;
    QToolButton* Clear;
    QToolButton* Save;
    QToolButton* VolumeDown;
    QToolButton* VolumeUp;
};

TRangeEditorForm::TRangeEditorForm(const QString& mplayerPath, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RangeEditorForm"));
    setWindowTitle(QStringLiteral("Trim"));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    resize(640, 520);

    DisplayPanel = new TVideoSurface(this);
    DisplayPanel->setObjectName(QStringLiteral("DisplayPanel"));
    DisplayPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    FPlayer = new TPlayer(0, mplayerPath, this);

    // The player and display exist by now, and the controls must be created before the calls
    // below: ShowPlaying sets the icon of PlayBtn, the two layout builders place the widgets, and
    // ConnectControls wires them.
    const TTools tools = CreateControls();
    ShowPlaying(false);

    // Created before ConnectControls, which connects its timeout. It stays idle until PlayBtnClick
    // starts it, then polls twice a second.
    PositionTimer = new QTimer(this);
    PositionTimer->setObjectName(QStringLiteral("PositionTimer"));
    PositionTimer->setInterval(500);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DisplayPanel, 1);
    layout->addLayout(BuildRangeGrid(tools));
    layout->addLayout(BuildButtonRow(tools));
    ConnectControls(tools);
}

TRangeEditorForm::TTools TRangeEditorForm::CreateControls()
{
    // Created in the order the focus moves through them.
    PositionBar = Gauge(this, "PositionBar", QStringLiteral("Position of preview"));
    PositionEdit = TimeEdit(this, "PositionEdit");
    StartBar = Gauge(this, "StartBar", QStringLiteral("Start time"));
    StartEdit = TimeEdit(this, "StartEdit");
    EndBar = Gauge(this, "EndBar", QStringLiteral("End time"));
    EndEdit = TimeEdit(this, "EndEdit");

    PlayBtn = Tool(this, "PlayBtn", QString(), QStringLiteral("Start preview"));
    TTools t;
    // Each row holds the address of a field in t, through which the loop stores the new button.
    // The fields start uninitialised, so a button added to TTools needs a row here before anything
    // reads it.
    const std::tuple<QToolButton**, const char*, QString, QString> tools[] = {
        {&t.Back10, "StepSecondBackBtn", QStringLiteral("<<"), QStringLiteral("-10 sec backwards")},
        {&t.Forward10, "StepSecondForwardBtn", QStringLiteral(">>"), QStringLiteral("+10 sec forwards")},
        {&t.Start, "StartBtn", QStringLiteral("Set start"), QStringLiteral("Set this position as start")},
        {&t.End, "EndBtn", QStringLiteral("Set end"), QStringLiteral("Set this position as end")},
        {&t.StartBack, "StartBackBtn", QStringLiteral("-1"), QStringLiteral("-1 sec")},
        {&t.StartForward, "StartForwardBtn", QStringLiteral("+1"), QStringLiteral("+1 sec")},
        {&t.EndBack, "EndBackBtn", QStringLiteral("-1"), QStringLiteral("-1 sec")},
        {&t.EndForward, "EndForwardBtn", QStringLiteral("+1"), QStringLiteral("+1 sec")},
        {&t.Clear, "ClearBtn", QStringLiteral("Reset"), QStringLiteral("Reset Changes")},
        {&t.Save, "SaveBtn", QStringLiteral("Save"), QStringLiteral("Save Changes")},
        {&t.VolumeDown, "VolumeDownBtn", QStringLiteral("-"), QStringLiteral("-1 volume")},
        {&t.VolumeUp, "VolumeUpBtn", QStringLiteral("+"), QStringLiteral("+1 volume")},
    };
    for (const auto& [button, name, text, hint] : tools)
        *button = Tool(this, name, text, hint);
    VolumeBar = Gauge(this, "VolumeBar", QStringLiteral("Volume Level"));
    VolumeBar->setRange(0, 100);
    // This is also the volume of the first preview, as PlayBtnClick passes the bar's value to the
    // player options.
    VolumeBar->setValue(20);
    VolumeBar->setFixedWidth(100);
    return t;
}

QGridLayout* TRangeEditorForm::BuildRangeGrid(const TTools& t)
{
    auto* grid = new QGridLayout;
    grid->addWidget(Caption(QStringLiteral("Position:"), PositionEdit), 0, 0);
    grid->addWidget(PositionBar, 0, 1);
    grid->addWidget(PositionEdit, 0, 2);
    grid->addWidget(Caption(QStringLiteral("Start:"), StartEdit), 1, 0);
    grid->addWidget(StartBar, 1, 1);
    grid->addWidget(StartEdit, 1, 2);
    grid->addLayout(Row({t.StartBack, t.StartForward}), 1, 3);
    grid->addWidget(Caption(QStringLiteral("End:"), EndEdit), 2, 0);
    grid->addWidget(EndBar, 2, 1);
    grid->addWidget(EndEdit, 2, 2);
    grid->addLayout(Row({t.EndBack, t.EndForward}), 2, 3);
    // Spare width goes to the gauges alone; a wider window gives each second more pixels to click
    // on.
    grid->setColumnStretch(1, 1);
    return grid;
}

QHBoxLayout* TRangeEditorForm::BuildButtonRow(const TTools& t)
{
    QHBoxLayout* buttons = Row({t.Back10, PlayBtn, t.Forward10});
    buttons->addSpacing(12);
    buttons->addWidget(t.Start);
    buttons->addWidget(t.End);
    buttons->addSpacing(12);
    buttons->addWidget(t.Clear);
    buttons->addWidget(t.Save);
    // The stretch takes up the free space and so pushes the volume controls to the right edge.
    buttons->addStretch();
    buttons->addWidget(t.VolumeDown);
    buttons->addWidget(VolumeBar);
    buttons->addWidget(t.VolumeUp);
    return buttons;
}

void TRangeEditorForm::ConnectControls(const TTools& t)
{
    using TClick = void (TRangeEditorForm::*)();
    // One member pointer type fits all rows because these handlers take no arguments; Qt drops the
    // "checked" flag that clicked carries. The gauges are connected separately below, as their
    // handlers receive the clicked value.
    const std::pair<QToolButton*, TClick> clicks[] = {
        {PlayBtn, &TRangeEditorForm::PlayBtnClick},         {t.Start, &TRangeEditorForm::StartBtnClick},
        {t.End, &TRangeEditorForm::EndBtnClick},            {t.StartBack, &TRangeEditorForm::StartBackBtnClick},
        {t.StartForward, &TRangeEditorForm::StartForwardBtnClick}, {t.EndBack, &TRangeEditorForm::EndBackBtnClick},
        {t.EndForward, &TRangeEditorForm::EndForwardBtnClick}, {t.Back10, &TRangeEditorForm::StepSecondBackBtnClick},
        {t.Forward10, &TRangeEditorForm::StepSecondForwardBtnClick}, {t.Clear, &TRangeEditorForm::ClearBtnClick},
        {t.Save, &TRangeEditorForm::SaveBtnClick},          {t.VolumeDown, &TRangeEditorForm::VolumeDownBtnClick},
        {t.VolumeUp, &TRangeEditorForm::VolumeUpBtnClick},
    };
    for (const auto& [button, click] : clicks)
        connect(button, &QToolButton::clicked, this, click);
    connect(StartBar, &TGauge::Clicked, this, &TRangeEditorForm::StartBarClicked);
    connect(EndBar, &TGauge::Clicked, this, &TRangeEditorForm::EndBarClicked);
    connect(PositionBar, &TGauge::Clicked, this, &TRangeEditorForm::PositionBarClicked);
    connect(VolumeBar, &TGauge::Clicked, this, &TRangeEditorForm::VolumeBarClicked);
    connect(PositionTimer, &QTimer::timeout, this, &TRangeEditorForm::PositionTimerTimer);
    // Paused and font cache states count as playing for the display; only psStopped switches it
    // back.
    connect(FPlayer, &TPlayer::StatusChanged, this, [this](TPlayerStatus s) { DisplayPanel->SetPlaying(s != psStopped); });
}

TRangeEditorForm::~TRangeEditorForm() = default;

TFileInfoItem* TRangeEditorForm::Item() const
{
    // The item is looked up by row on each use instead of being held as a pointer, so the row must
    // keep meaning the same file while the window is open. Callers check for null.
    return FList ? FList->Item(VideoIndex) : nullptr;
}

int TRangeEditorForm::PositionValue() const
{
    return PositionBar->value();
}

bool TRangeEditorForm::Open(TSourceListModel* list, int index, const TOptionsSnapshot& options)
{
    // Both refusals come before any member is changed, so a failed Open leaves the window's
    // earlier state as it was.
    const TFileInfoItem* item = list ? list->Item(index) : nullptr;
    if (!item)
        return false;
    if (item->StartPosition >= item->EndPosition) {
        ShowMessage(parentWidget(), QStringLiteral("Error"), QStringLiteral("Invalid range values!"),
                    QMessageBox::Critical);
        return false;
    }
    FList = list;
    FOptions = options;
    VideoName = item->FilePath;
    VideoIndex = index;
    SubtitleIndex = item->SubtitleIndex;
    FStartValue = item->StartPosition;
    FEndValue = item->EndPosition;
    // Re-arms FinishClose, which lets the same window be opened again after a close.
    FClosing = false;
    FPlayer->ClearConsoleOutput();

    // Showing: both range bars span the whole file.
    const int maximum = item->ConstDuration;
    // The maximum has to be set before ShowPosition runs, because that reads it back for the total
    // time.
    for (TGauge* g : {PositionBar, StartBar, EndBar})
        SetGaugeMaximum(g, maximum);
    StartBar->setValue(FStartValue);
    EndBar->setValue(FEndValue);
    StartEdit->setText(IntegerToTime(FStartValue));
    EndEdit->setText(IntegerToTime(FEndValue));
    ShowPosition(FStartValue);
    ConstStartValue = FStartValue;
    ConstEndValue = FEndValue;
    show();
    raise();
    activateWindow();
    // This starts playback only when the player is stopped, the state in which FinishClose leaves
    // it; otherwise the call would go to Pause.
    PlayBtnClick();
    return true;
}

void TRangeEditorForm::ShowPosition(int position)
{
    // Only the bar is limited to the file's length. With a maximum of 90, a reported 95 puts the
    // bar at 90 while the text is made from 95.
    PositionBar->setValue(qBound(0, position, PositionBar->maximum()));
    PositionEdit->setText(IntegerToTime(position) + '/' + IntegerToTime(PositionBar->maximum()));
}

void TRangeEditorForm::ShowPlaying(bool playing)
{
    PlayBtn->setIcon(StandardIcon(style(), playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

void TRangeEditorForm::PlayBtnClick()
{
    // Any state but stopped goes to Pause. The icon set here is provisional: the next timer tick
    // sets it again from the player's real status.
    if (FPlayer->MplayerStatus() != psStopped) {
        FPlayer->Pause();
        ShowPlaying(false);
        return;
    }
    const TFileInfoItem* item = Item();
    if (!item)
        return;
    // The preview plays the saved range; the position shown is the time within the whole file.
    FPlayer->SetDisplayHandle(DisplayPanel->WindowHandle());
    // The options are built from the item, not from FStartValue and FEndValue, so unsaved edits do
    // not affect the preview. They are rebuilt at each start and thus pick up a range saved since
    // the last one.
    FPlayer->SetOptions(BuildPlayerOptions(*item, VideoIndex, FOptions, VolumeBar->value()));
    FPlayer->SetKeepMplayerOutput(true);
    FPlayer->StartPlaying();
    PositionTimer->start();
    ShowPlaying(true);
}

void TRangeEditorForm::PositionTimerTimer()
{
    switch (FPlayer->MplayerStatus()) {
    case psPlaying:
    case psPaused:
        ShowPosition(FPlayer->MplayerProgress());
        break;
    case psStopped:
        // When playback has ended the tick clears the display and stops its own timer;
        // PlayBtnClick starts it again.
        PositionBar->setValue(0);
        PositionEdit->setText(QStringLiteral("00:00:00/00:00:00"));
        PositionTimer->stop();
        ShowPlaying(false);
        return;
    case psFontCache:
        // Position and icon stay as they are, and the timer keeps running to catch the next state.
        return;
    }
    ShowPlaying(FPlayer->MplayerStatus() == psPlaying);
}

void TRangeEditorForm::PositionBarClicked(int second)
{
    // Holding the timer gives the seek a full interval before the next poll can move the bar. The
    // bar moves only if the player accepts the seek, and polling resumes only if it is running.
    PositionTimer->stop();
    if (second != PositionBar->value() && FPlayer->Seek(second))
        PositionBar->setValue(second);
    if (FPlayer->IsRunning())
        PositionTimer->start();
}

void TRangeEditorForm::StepSecondBackBtnClick()
{
    // The status is read before the seek so that it tells what the user had; a preview that was
    // not playing gets the seek alone.
    const bool playing = FPlayer->MplayerStatus() == psPlaying;
    FPlayer->SeekBack(1);
    if (playing)
        FPlayer->Pause();
}

void TRangeEditorForm::StepSecondForwardBtnClick()
{
    const bool playing = FPlayer->MplayerStatus() == psPlaying;
    FPlayer->SeekForward(1);
    if (playing)
        FPlayer->Pause();
}

void TRangeEditorForm::SetStart(int value)
{
    // No check is made here: callers keep the start below the end. The field, bar and text change
    // together, as the handlers compare against the bars.
    FStartValue = value;
    StartBar->setValue(value);
    StartEdit->setText(IntegerToTime(value));
}

void TRangeEditorForm::SetEnd(int value)
{
    FEndValue = value;
    EndBar->setValue(value);
    EndEdit->setText(IntegerToTime(value));
}

void TRangeEditorForm::StartBarClicked(int second)
{
    // The comparison is strict, so a range keeps at least one second: with the end at 60, a click
    // on 59 is taken and one on 60 ignored.
    if (second < EndBar->value())
        SetStart(second);
}

void TRangeEditorForm::EndBarClicked(int second)
{
    if (second > StartBar->value())
        SetEnd(second);
}

void TRangeEditorForm::StartBtnClick()
{
    if (PositionValue() < EndBar->value())
        SetStart(PositionValue());
}

void TRangeEditorForm::EndBtnClick()
{
    // After playback stops the bar reads 0, which is never above the start, so the button then
    // does nothing.
    if (PositionValue() > StartBar->value())
        SetEnd(PositionValue());
}

void TRangeEditorForm::StartBackBtnClick()
{
    if (FStartValue > 0)
        SetStart(FStartValue - 1);
}

void TRangeEditorForm::StartForwardBtnClick()
{
    // The new value is tested, not the current one: with the end at 60, 58 moves to 59 and then
    // stays there.
    if (FStartValue + 1 < EndBar->value())
        SetStart(FStartValue + 1);
}

void TRangeEditorForm::EndBackBtnClick()
{
    if (FEndValue - 1 > StartBar->value())
        SetEnd(FEndValue - 1);
}

void TRangeEditorForm::EndForwardBtnClick()
{
    // The end may equal the maximum, which makes the last second of the file part of the range.
    if (FEndValue < EndBar->maximum())
        SetEnd(FEndValue + 1);
}

void TRangeEditorForm::ClearBtnClick()
{
    const TFileInfoItem* item = Item();
    // Reset means the whole file, not the range the window opened with, and the item keeps its
    // saved range until Save. A duration of 0 gives 0 to 0, which SaveBtnClick turns down.
    const int maximum = item ? item->ConstDuration : EndBar->maximum();
    SetGaugeMaximum(StartBar, maximum);
    SetGaugeMaximum(EndBar, maximum);
    SetStart(0);
    SetEnd(maximum);
}

void TRangeEditorForm::SaveBtnClick()
{
    TFileInfoItem* item = Item();
    if (!item || FStartValue >= FEndValue)
        return;
    item->StartPosition = FStartValue;
    item->EndPosition = FEndValue;
    if (FList) // the kept list follows at once
        FList->ItemChanged(VideoIndex);
}

void TRangeEditorForm::VolumeBarClicked(int value)
{
    // The bar follows only when the player accepts the change, as with the two step buttons below.
    if (value != VolumeBar->value() && FPlayer->SetVolume(value))
        VolumeBar->setValue(value);
}

void TRangeEditorForm::VolumeDownBtnClick()
{
    if (VolumeBar->value() > 0 && FPlayer->VolumeDown())
        VolumeBar->setValue(VolumeBar->value() - 1);
}

void TRangeEditorForm::VolumeUpBtnClick()
{
    if (VolumeBar->value() < VolumeBar->maximum() && FPlayer->VolumeUp())
        VolumeBar->setValue(VolumeBar->value() + 1);
}

void TRangeEditorForm::FinishClose()
{
    // One close can arrive twice, since QDialog::closeEvent rejects a visible dialog and so calls
    // done(). The flag is set before the question box, whose event loop could otherwise lead back
    // in here.
    if (FClosing)
        return;
    FClosing = true;
    FPlayer->Stop();
    PositionTimer->stop();
    ShowPlaying(false);
    TFileInfoItem* item = Item();
    if (item) {
        if (FEndValue != item->EndPosition || FStartValue != item->StartPosition) {
            if (ShowMessage(this, QStringLiteral("Confirm"), QStringLiteral("Values changed. Would you like to save them?"),
                            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes)
                SaveBtnClick();
        }
        // Computed from the item, so it is right for either answer: a saved range of 30 to 90
        // gives 60 seconds even if edits were declined. The list is notified again because
        // SaveBtnClick did so before this text changed.
        item->DurationText = IntegerToTime(item->EndPosition - item->StartPosition);
        FList->ItemChanged(VideoIndex);
    }
    // Sent after Stop and before the clearing, so the next Open starts with an empty log.
    emit PlayerLog(FPlayer->MplayerConsoleOutput());
    FPlayer->ClearConsoleOutput();
}

void TRangeEditorForm::closeEvent(QCloseEvent* event)
{
    FinishClose();
    QDialog::closeEvent(event);
}

void TRangeEditorForm::done(int result)
{
    FinishClose(); // Escape closes through here
    QDialog::done(result);
}

} // namespace durivo
