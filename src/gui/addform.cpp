/*
 * Shows a fixed-size wait window over the main window and passes a press of "Abort" on as a
 * signal, leaving the work itself to whoever listens. The window does not disable the main window,
 * but closing it enables that window again, so the caller disables it and ends with close() rather
 * than hide().
 */
#include "addform.h"

#include "shellservices.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace durivo {

// CustomizeWindowHint drops the default title bar buttons and only the title is asked for, so
// there is no close button to bypass "Abort".
TAddForm::TAddForm(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , FMainWindow(mainWindow)
{
    setObjectName(QStringLiteral("AddForm"));
    setWindowTitle(QStringLiteral("Please wait"));

    FStatusLabel = new QLabel(QLatin1String(kInitialStatus));
    FStatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    FStatusLabel->setMinimumWidth(360);
    FStatusLabel->setWordWrap(false);
    // Long file names are elided by the width, not allowed to widen the window.
    FStatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    FAbortBtn = new QPushButton(QStringLiteral("Abort"));
    FAbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    connect(FAbortBtn, &QPushButton::clicked, this, &TAddForm::AbortRequested);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FAbortBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FStatusLabel);
    layout->addLayout(buttons);
    setFixedSize(420, sizeHint().height());
    SetFont(this, SystemHintFontName());
}

void TAddForm::showEvent(QShowEvent* event)
{
    PlaceOver(this, FMainWindow);
    QWidget::showEvent(event);
}

void TAddForm::closeEvent(QCloseEvent* event)
{
    // The same window can be shown again, and must not open with the last file's name.
    FStatusLabel->setText(QLatin1String(kInitialStatus));
    if (FMainWindow)
        FMainWindow->setEnabled(true);
    event->accept();
}

void TAddForm::keyPressEvent(QKeyEvent* event)
{
    // No way out but "Abort": Escape must not close it behind the add loop's back.
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

} // namespace durivo
