#pragma once
#include "platform/desktopnotifications.h"

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QLabel;
class QStatusBar;
class QToolButton;

namespace durivo {

// Tells the user how a batch (a conversion, a rip, downloads, a tool run) ended, so that it is seen on
// any desktop: a tray balloon where a tray exists; else a desktop notification; where neither
// exists, a line in the window's status bar that stays until the user closes it.
class TResultNotifier : public QObject
{
    Q_OBJECT
public:
    enum TRoute { rtTray, rtDesktop, rtWindow };

    // Neither the tray icon nor the status bar is owned; the window line is placed in the status bar.
    TResultNotifier(QSystemTrayIcon* tray, QStatusBar* statusBar, QObject* parent = nullptr);
    ~TResultNotifier() override;

    // A later result replaces an earlier one on every route.
    void Show(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int timeoutMs = 5000);

    // Whether a tray can show balloons; the default asks the desktop.
    void SetTrayCheck(std::function<bool()> check) { FTrayCheck = std::move(check); }
    // Not owned; nullptr goes back to the notification service on the session bus.
    void SetDesktopNotifications(TDesktopNotifications* notifications) { FSubstitute = notifications; }

    // The window line (hidden until a result falls back to it).
    QFrame* WindowLine() const { return FLine.data(); }

signals:
    // After each result, once the route that showed it is known.
    void Shown(int route);

private:
    void ShowInWindow(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon);
    TDesktopNotifications& Desktop();

    QPointer<QSystemTrayIcon> FTray;
    std::function<bool()> FTrayCheck;
    TDesktopNotifications* FSubstitute = nullptr;
    std::unique_ptr<TDesktopNotifications> FSessionBus;
    QPointer<QFrame> FLine; // owned by the status bar
    QLabel* FLineIcon = nullptr;
    QLabel* FLineText = nullptr;
    QToolButton* FLineClose = nullptr;
    quint64 FSerial = 0; // an answer for an older result must not show it after a newer one
};

} // namespace durivo
