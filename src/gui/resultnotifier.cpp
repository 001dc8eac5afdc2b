/*
 * Shows one result message by the first route that works: tray balloon, desktop notification, then
 * a line in the status bar. Show tries the tray at once, but the desktop route answers through a
 * callback, and only a failed delivery leads on to ShowInWindow. A serial number raised by each
 * call ties the answer to its result, so a late answer cannot disturb a newer one.
 */
#include "resultnotifier.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace durivo {

namespace {

// How a balloon's icon shows on the desktop and in the window.
struct TIconKind {
    TNoticeIcon Notice;
    QStyle::StandardPixmap Line;
};

TIconKind KindOf(QSystemTrayIcon::MessageIcon icon)
{
    switch (icon) {
    case QSystemTrayIcon::Warning:
        return { TNoticeIcon::warning, QStyle::SP_MessageBoxWarning };
    case QSystemTrayIcon::Critical:
        return { TNoticeIcon::critical, QStyle::SP_MessageBoxCritical };
    // Covers plain information and also a message with no icon.
    default:
        return { TNoticeIcon::information, QStyle::SP_MessageBoxInformation };
    }
}

bool TrayShowsBalloons()
{
    return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages();
}

} // namespace

TResultNotifier::TResultNotifier(QSystemTrayIcon* tray, QStatusBar* statusBar, QObject* parent)
    : QObject(parent)
    , FTray(tray)
    , FTrayCheck(TrayShowsBalloons)
{
    // Without a status bar the line pointers stay null, which Show and ShowInWindow check.
    if (!statusBar)
        return;
    FLine = new QFrame;
    FLine->setObjectName(QStringLiteral("ResultLine"));
    auto* layout = new QHBoxLayout(FLine);
    layout->setContentsMargins(4, 0, 0, 0);
    FLineIcon = new QLabel;
    FLineIcon->setObjectName(QStringLiteral("ResultLineIcon"));
    FLineText = new QLabel;
    FLineText->setObjectName(QStringLiteral("ResultLineText"));
    // Keeps characters such as < and & in a message from being read as markup.
    FLineText->setTextFormat(Qt::PlainText);
    FLineText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* close = FLineClose = new QToolButton;
    close->setObjectName(QStringLiteral("ResultLineClose"));
    close->setAutoRaise(true);
    // Its icon comes with the first result shown here: a style icon is looked up in the desktop's
    // icon theme, which costs more at start-up than building the whole window.
    close->setToolTip(QStringLiteral("Dismiss"));
    close->setAccessibleName(QStringLiteral("Dismiss"));
    connect(close, &QToolButton::clicked, FLine, &QWidget::hide);
    layout->addWidget(FLineIcon);
    layout->addWidget(FLineText, 1);
    layout->addWidget(close);
    // Wider than the empty panel beside it.
    statusBar->insertWidget(0, FLine, 4);
    FLine->hide();
}

TResultNotifier::~TResultNotifier() = default;

// The session bus object is made at the first need and then kept, so a desktop with a working tray
// never creates it. A substitute takes precedence even after that.
TDesktopNotifications& TResultNotifier::Desktop()
{
    if (FSubstitute)
        return *FSubstitute;
    if (!FSessionBus)
        FSessionBus = std::make_unique<TFreedesktopNotifications>();
    return *FSessionBus;
}

void TResultNotifier::Show(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int timeoutMs)
{
    // Raised before any route is chosen, so a balloon also outdates a pending answer. If result 1
    // is still waiting when result 2 makes this 2, the answer for 1 finds 1 != 2 and is dropped
    // without a signal.
    const quint64 serial = ++FSerial;
    if (FLine)
        FLine->hide();
    if (FTray && FTrayCheck && FTrayCheck()) {
        // Qt shows no balloon for a hidden tray icon.
        FTray->show();
        FTray->showMessage(title, text, icon, timeoutMs);
        emit Shown(rtTray);
        return;
    }
    TNotice notice;
    notice.AppName = QApplication::applicationDisplayName().isEmpty() ? title : QApplication::applicationDisplayName();
    notice.Title = title;
    notice.Text = text;
    notice.Icon = KindOf(icon).Notice;
    notice.TimeoutMs = timeoutMs;
    // The answer may come after this object is gone; the guarded pointer is then null and the
    // callback does nothing.
    const QPointer<TResultNotifier> self(this);
    Desktop().Send(notice, [self, serial, title, text, icon](bool delivered) {
        if (!self || serial != self->FSerial)
            return;
        if (delivered) {
            emit self->Shown(rtDesktop);
            return;
        }
        self->ShowInWindow(title, text, icon);
        emit self->Shown(rtWindow);
    });
}

void TResultNotifier::ShowInWindow(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon)
{
    if (!FLine)
        return;
    // Looked up once; later results reuse the icon.
    if (FLineClose->icon().isNull())
        FLineClose->setIcon(FLineClose->style()->standardIcon(QStyle::SP_DialogCloseButton));
    const int size = FLine->style()->pixelMetric(QStyle::PM_SmallIconSize);
    FLineIcon->setPixmap(FLine->style()->standardIcon(KindOf(icon).Line).pixmap(size, size));
    FLineText->setText(text);
    // The line has room for the text alone, so the title goes to the tooltip. The style below is
    // set anew for each result, which clears the red left by an earlier failure.
    FLineText->setToolTip(title);
    // A failure stands out from the rest of the status bar.
    FLine->setStyleSheet(icon == QSystemTrayIcon::Critical
                             ? QStringLiteral("QFrame#ResultLine { background: #f6d5d5; color: #5a1010; }")
                             : QString());
    FLine->show();
}

} // namespace durivo
