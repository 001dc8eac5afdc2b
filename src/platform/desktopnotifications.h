#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace durivo {

enum class TNoticeIcon { information, warning, critical };

// A short message for the user outside the window.
struct TNotice {
    QString AppName;
    QString Title;
    QString Text;
    TNoticeIcon Icon = TNoticeIcon::information;
    int TimeoutMs = 5000;
};

// Sends notices to the desktop. done(true) once the desktop took the notice, done(false) when
// nothing could show it. done always runs later from the event loop, never inside Send, and not
// at all once the sender is gone.
class TDesktopNotifications {
public:
    virtual ~TDesktopNotifications() = default;
    virtual void Send(const TNotice& notice, const std::function<void(bool delivered)>& done) = 0;
};

// The notification service every major desktop runs (org.freedesktop.Notifications) on the given
// bus, normally the session bus. Each notice replaces the one sent before, so a new result never
// stacks under an old one. The call never blocks the caller.
class TFreedesktopNotifications : public TDesktopNotifications {
public:
    explicit TFreedesktopNotifications(const QDBusConnection& bus = QDBusConnection::sessionBus());
    void Send(const TNotice& notice, const std::function<void(bool delivered)>& done) override;

private:
    QDBusConnection FBus;
    quint32 FLastId = 0;
    QObject FCalls; // parent of the pending calls: they end with this object
};

} // namespace durivo
