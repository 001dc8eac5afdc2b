/*
 * Builds and runs the small frameless wait window: a text, a progress bar and an abort button
 * inside a raised frame. The bar's range alone records whether it is in busy or percentage style,
 * so no separate flag can drift from what is shown. Showing the window places it over the main
 * window, and closing it enables the main window again.
 */
#include "videoaddingform.h"

#include "shellservices.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace durivo {

TVideoAddingForm::TVideoAddingForm(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , FMainWindow(mainWindow)
{
    setObjectName(QStringLiteral("VideoAddingForm"));
    setWindowTitle(QStringLiteral("Please wait..."));

    // Without a title bar the window needs an edge of its own to stand out.
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);

    FInfoLabel = new QLabel(QStringLiteral("Please wait..."));
    FInfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    // With the Ignored policy the label's text width does not count in the layout, so a long text
    // cannot ask for more room than the fixed window has.
    FInfoLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    FVideoAddBar = new QProgressBar;
    FVideoAddBar->setObjectName(QStringLiteral("VideoAddBar"));
    FVideoAddBar->setTextVisible(false);
    FVideoAddBar->setRange(0, 100);
    FVideoAddBar->setValue(0);

    FAbortBtn = new QPushButton(QStringLiteral("Abort"));
    FAbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    // The click is only passed on as a signal; the window stays open until someone else closes it.
    connect(FAbortBtn, &QPushButton::clicked, this, &TVideoAddingForm::AbortRequested);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FAbortBtn);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(FInfoLabel);
    inner->addWidget(FVideoAddBar);
    inner->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    setFixedSize(400, sizeHint().height());
    SetFont(this, SystemHintFontName());
}

// Qt draws a bar with the range 0..0 as a moving busy indicator. A value such as 40 lies outside
// that range and Qt then resets the bar, so going back to 0..100 does not bring the old position
// back; set the value again.
void TVideoAddingForm::SetMarquee(bool marquee)
{
    if (marquee)
        FVideoAddBar->setRange(0, 0);
    else
        FVideoAddBar->setRange(0, 100);
}

bool TVideoAddingForm::IsMarquee() const
{
    return FVideoAddBar->minimum() == 0 && FVideoAddBar->maximum() == 0;
}

void TVideoAddingForm::showEvent(QShowEvent* event)
{
    PlaceOver(this, FMainWindow);
    QWidget::showEvent(event);
}

// Only a close comes through here: hide() sends no close event, so a caller that merely hides the
// window leaves the main window's state as it is.
void TVideoAddingForm::closeEvent(QCloseEvent* event)
{
    if (FMainWindow)
        FMainWindow->setEnabled(true);
    event->accept();
}

} // namespace durivo
