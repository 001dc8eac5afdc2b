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

namespace durivo {

namespace {

QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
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
    gauge->setRange(0, qMax(1, maximum));
}

} // namespace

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

    PositionBar = Gauge(this, "PositionBar", QStringLiteral("Position of preview"));
    PositionEdit = TimeEdit(this, "PositionEdit");
    StartBar = Gauge(this, "StartBar", QStringLiteral("Start time"));
    StartEdit = TimeEdit(this, "StartEdit");
    EndBar = Gauge(this, "EndBar", QStringLiteral("End time"));
    EndEdit = TimeEdit(this, "EndEdit");

    PlayBtn = Tool(this, "PlayBtn", QString(), QStringLiteral("Start preview"));
    auto* back10 = Tool(this, "StepSecondBackBtn", QStringLiteral("<<"), QStringLiteral("-10 sec backwards"));
    auto* forward10 = Tool(this, "StepSecondForwardBtn", QStringLiteral(">>"), QStringLiteral("+10 sec forwards"));
    auto* startBtn = Tool(this, "StartBtn", QStringLiteral("Set start"), QStringLiteral("Set this position as start"));
    auto* endBtn = Tool(this, "EndBtn", QStringLiteral("Set end"), QStringLiteral("Set this position as end"));
    auto* startBack = Tool(this, "StartBackBtn", QStringLiteral("-1"), QStringLiteral("-1 sec"));
    auto* startForward = Tool(this, "StartForwardBtn", QStringLiteral("+1"), QStringLiteral("+1 sec"));
    auto* endBack = Tool(this, "EndBackBtn", QStringLiteral("-1"), QStringLiteral("-1 sec"));
    auto* endForward = Tool(this, "EndForwardBtn", QStringLiteral("+1"), QStringLiteral("+1 sec"));
    auto* clear = Tool(this, "ClearBtn", QStringLiteral("Reset"), QStringLiteral("Reset Changes"));
    auto* save = Tool(this, "SaveBtn", QStringLiteral("Save"), QStringLiteral("Save Changes"));
    auto* volumeDown = Tool(this, "VolumeDownBtn", QStringLiteral("-"), QStringLiteral("-1 volume"));
    auto* volumeUp = Tool(this, "VolumeUpBtn", QStringLiteral("+"), QStringLiteral("+1 volume"));
    VolumeBar = Gauge(this, "VolumeBar", QStringLiteral("Volume Level"));
    VolumeBar->setRange(0, 100);
    VolumeBar->setValue(20);
    VolumeBar->setFixedWidth(100);
    ShowPlaying(false);

    PositionTimer = new QTimer(this);
    PositionTimer->setObjectName(QStringLiteral("PositionTimer"));
    PositionTimer->setInterval(500);

    auto* grid = new QGridLayout;
    grid->addWidget(Caption(QStringLiteral("Position:"), PositionEdit), 0, 0);
    grid->addWidget(PositionBar, 0, 1);
    grid->addWidget(PositionEdit, 0, 2);
    grid->addWidget(Caption(QStringLiteral("Start:"), StartEdit), 1, 0);
    grid->addWidget(StartBar, 1, 1);
    grid->addWidget(StartEdit, 1, 2);
    auto* startSteps = new QHBoxLayout;
    startSteps->addWidget(startBack);
    startSteps->addWidget(startForward);
    grid->addLayout(startSteps, 1, 3);
    grid->addWidget(Caption(QStringLiteral("End:"), EndEdit), 2, 0);
    grid->addWidget(EndBar, 2, 1);
    grid->addWidget(EndEdit, 2, 2);
    auto* endSteps = new QHBoxLayout;
    endSteps->addWidget(endBack);
    endSteps->addWidget(endForward);
    grid->addLayout(endSteps, 2, 3);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(back10), static_cast<QWidget*>(PlayBtn), static_cast<QWidget*>(forward10)})
        buttons->addWidget(w);
    buttons->addSpacing(12);
    buttons->addWidget(startBtn);
    buttons->addWidget(endBtn);
    buttons->addSpacing(12);
    buttons->addWidget(clear);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(volumeDown);
    buttons->addWidget(VolumeBar);
    buttons->addWidget(volumeUp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DisplayPanel, 1);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(PlayBtn, &QToolButton::clicked, this, &TRangeEditorForm::PlayBtnClick);
    connect(startBtn, &QToolButton::clicked, this, &TRangeEditorForm::StartBtnClick);
    connect(endBtn, &QToolButton::clicked, this, &TRangeEditorForm::EndBtnClick);
    connect(startBack, &QToolButton::clicked, this, &TRangeEditorForm::StartBackBtnClick);
    connect(startForward, &QToolButton::clicked, this, &TRangeEditorForm::StartForwardBtnClick);
    connect(endBack, &QToolButton::clicked, this, &TRangeEditorForm::EndBackBtnClick);
    connect(endForward, &QToolButton::clicked, this, &TRangeEditorForm::EndForwardBtnClick);
    connect(back10, &QToolButton::clicked, this, &TRangeEditorForm::StepSecondBackBtnClick);
    connect(forward10, &QToolButton::clicked, this, &TRangeEditorForm::StepSecondForwardBtnClick);
    connect(clear, &QToolButton::clicked, this, &TRangeEditorForm::ClearBtnClick);
    connect(save, &QToolButton::clicked, this, &TRangeEditorForm::SaveBtnClick);
    connect(volumeDown, &QToolButton::clicked, this, &TRangeEditorForm::VolumeDownBtnClick);
    connect(volumeUp, &QToolButton::clicked, this, &TRangeEditorForm::VolumeUpBtnClick);
    connect(StartBar, &TGauge::Clicked, this, &TRangeEditorForm::StartBarClicked);
    connect(EndBar, &TGauge::Clicked, this, &TRangeEditorForm::EndBarClicked);
    connect(PositionBar, &TGauge::Clicked, this, &TRangeEditorForm::PositionBarClicked);
    connect(VolumeBar, &TGauge::Clicked, this, &TRangeEditorForm::VolumeBarClicked);
    connect(PositionTimer, &QTimer::timeout, this, &TRangeEditorForm::PositionTimerTimer);
    connect(FPlayer, &TPlayer::StatusChanged, this, [this](TPlayerStatus s) { DisplayPanel->SetPlaying(s != psStopped); });
}

TRangeEditorForm::~TRangeEditorForm() = default;

TFileInfoItem* TRangeEditorForm::Item() const
{
    return FList ? FList->Item(VideoIndex) : nullptr;
}

int TRangeEditorForm::PositionValue() const
{
    return PositionBar->value();
}

bool TRangeEditorForm::Open(TSourceListModel* list, int index, const TOptionsSnapshot& options)
{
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
    FClosing = false;
    FPlayer->ClearConsoleOutput();

    // Showing: both range bars span the whole file.
    const int maximum = item->ConstDuration;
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
    PlayBtnClick();
    return true;
}

void TRangeEditorForm::ShowPosition(int position)
{
    PositionBar->setValue(qBound(0, position, PositionBar->maximum()));
    PositionEdit->setText(IntegerToTime(position) + '/' + IntegerToTime(PositionBar->maximum()));
}

void TRangeEditorForm::ShowPlaying(bool playing)
{
    PlayBtn->setIcon(StandardIcon(style(), playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

void TRangeEditorForm::PlayBtnClick()
{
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
        PositionBar->setValue(0);
        PositionEdit->setText(QStringLiteral("00:00:00/00:00:00"));
        PositionTimer->stop();
        ShowPlaying(false);
        return;
    case psFontCache:
        return;
    }
    ShowPlaying(FPlayer->MplayerStatus() == psPlaying);
}

void TRangeEditorForm::PositionBarClicked(int second)
{
    PositionTimer->stop();
    if (second != PositionBar->value() && FPlayer->Seek(second))
        PositionBar->setValue(second);
    if (FPlayer->IsRunning())
        PositionTimer->start();
}

void TRangeEditorForm::StepSecondBackBtnClick()
{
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
    if (FEndValue < EndBar->maximum())
        SetEnd(FEndValue + 1);
}

void TRangeEditorForm::ClearBtnClick()
{
    const TFileInfoItem* item = Item();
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
}

void TRangeEditorForm::VolumeBarClicked(int value)
{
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
        item->DurationText = IntegerToTime(item->EndPosition - item->StartPosition);
        FList->ItemChanged(VideoIndex);
    }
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
