/*
 * Sends a notice as an asynchronous Notify call on the bus and reports through a callback whether
 * it was taken. The id from each successful reply is kept and goes out with the next notice, which
 * is how one notice replaces another. Without a bus connection no call is made, and the failure is
 * still reported from the event loop.
 */
#include "desktopnotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

namespace durivo {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

QString IconName(TNoticeIcon icon)
{
    switch (icon) {
    case TNoticeIcon::warning:
        return QStringLiteral("dialog-warning");
    case TNoticeIcon::critical:
        return QStringLiteral("dialog-error");
    case TNoticeIcon::information:
        // Leaves the switch for the return below, so a value outside the enum also gets the
        // information icon.
        break;
    }
    return QStringLiteral("dialog-information");
}

} // namespace

TFreedesktopNotifications::TFreedesktopNotifications(const QDBusConnection& bus)
    : FBus(bus)
{
}

void TFreedesktopNotifications::Send(const TNotice& notice, const std::function<void(bool delivered)>& done)
{
    if (!FBus.isConnected()) {
        // The zero timer puts off the callback until Send has returned, so callers see the same
        // order as with a real reply.
        QTimer::singleShot(0, &FCalls, [done] {
            if (done)
                done(false);
        });
        return;
    }
    // D-Bus matches arguments by type and position: FLastId travels as an unsigned 32-bit number
    // and the timeout as a signed one, hence the qint32. The urgency hint has to be a single byte,
    // hence the uchar.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    QVariantMap hints;
    // A failure stays until the user has seen it; other notices go on their own.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.Icon == TNoticeIcon::critical ? 2 : 1)));
    // The body may be read as markup: the text is shown as written.
    call.setArguments({ notice.AppName, FLastId, IconName(notice.Icon), notice.Title, notice.Text.toHtmlEscaped(),
                        QStringList(), hints, qint32(notice.TimeoutMs) });
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), &FCalls);
    // FCalls is the context because the lambda uses this: when the object goes, the connection
    // goes with it. The watcher is still emitting its signal here, so it is released with
    // deleteLater instead of delete.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &FCalls, [this, watcher, done] {
        watcher->deleteLater();
        const QDBusPendingReply<quint32> reply = *watcher;
        const bool delivered = reply.isValid() && !reply.isError();
        // Example: the first notice goes out with id 0, meaning a new one; if the reply is 7, the
        // next notice carries 7 and takes its place. A failed call leaves the last id as it was.
        if (delivered)
            FLastId = reply.value();
        if (done)
            done(delivered);
    });
}

} // namespace durivo
