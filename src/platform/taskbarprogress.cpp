/*
 * Publishes progress as a D-Bus signal on the session bus. Init decides whether the bus is usable,
 * and both SetProgress and Clear go through Emit, which drops everything until Init has succeeded.
 */
#include "taskbarprogress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace durivo {

TLauncherEntryProgress::TLauncherEntryProgress(QString desktopFileName)
    : FAppUri(QStringLiteral("application://") + desktopFileName)
{
}

bool TLauncherEntryProgress::Init(QString* error)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    FReady = bus.isConnected();
    if (!FReady && error)
        *error = bus.lastError().message();
    return FReady;
}

void TLauncherEntryProgress::Emit(double progress, bool visible)
{
    if (!FReady)
        return;
    QDBusMessage msg = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/durivo"),
                                                  QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                  QStringLiteral("Update"));
    QVariantMap props;
    props.insert(QStringLiteral("progress"), progress);
    props.insert(QStringLiteral("progress-visible"), visible);
    msg << FAppUri << props;
    QDBusConnection::sessionBus().send(msg);
}

void TLauncherEntryProgress::SetProgress(qint64 done, qint64 total)
{
    // A total of zero or less shows an empty bar instead of dividing by zero; 30 of 120 gives
    // 0.25, and done beyond total is held at 1.0.
    Emit(total > 0 ? qBound(0.0, double(done) / double(total), 1.0) : 0.0, true);
}

void TLauncherEntryProgress::Clear()
{
    Emit(0.0, false);
}

} // namespace durivo
