/*
 * Asks logind over D-Bus to power off, reboot or end the session, and maps the post-encode choice
 * to one of these requests. Callers reach the actions through one accessor, which returns a
 * substitute if one has been set and otherwise a single shared logind object. A request gives true
 * only when logind answered with a normal reply.
 */
#include "sessionactions.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <unistd.h>

namespace durivo {

namespace {

const QString Service = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");

// An error reply, which is also what a timeout produces, has another message type and so counts as
// a refusal.
bool Succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The call blocks the calling thread until logind answers or the D-Bus timeout passes.
QDBusMessage CallManager(QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface, method);
    call.setArguments(arguments);
    return bus.call(call);
}

// Plain pointer without a lock: set it before other threads ask for the actions, and keep the
// object alive while it is set.
TSessionActions* GSubstitute = nullptr;

} // namespace

TLogindSessionActions::TLogindSessionActions(const QDBusConnection& bus)
    : FBus(bus)
{
}

bool TLogindSessionActions::PowerOff()
{
    // The connection test comes first, so nothing is sent on a dead bus. The false argument is
    // logind's "interactive" flag.
    return FBus.isConnected() && Succeeded(CallManager(FBus, QStringLiteral("PowerOff"), { false }));
}

bool TLogindSessionActions::Reboot()
{
    return FBus.isConnected() && Succeeded(CallManager(FBus, QStringLiteral("Reboot"), { false }));
}

bool TLogindSessionActions::LogOff()
{
    if (!FBus.isConnected())
        return false;
    // The environment variable is tried first because it names the session directly. If it is set,
    // its result is final: a refusal does not lead on to the lookup by process id.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty())
        return Succeeded(CallManager(FBus, QStringLiteral("TerminateSession"), { id }));
    // The method takes an unsigned 32-bit id, so the signed pid is converted to match the D-Bus
    // signature.
    const QDBusReply<QDBusObjectPath> session
        = CallManager(FBus, QStringLiteral("GetSessionByPID"), { quint32(getpid()) });
    if (!session.isValid() || session.value().path().isEmpty())
        return false;
    // The lookup gives an object path, not a session id, so Terminate is called on that object
    // instead of going through the manager.
    const QDBusMessage terminate
        = QDBusMessage::createMethodCall(Service, session.value().path(), SessionInterface, QStringLiteral("Terminate"));
    return Succeeded(FBus.call(terminate));
}

TSessionActions& SessionActions()
{
    if (GSubstitute)
        return *GSubstitute;
    // Built on the first call that finds no substitute, so a run with a recorder in place from the
    // start never opens the system bus here.
    static TLogindSessionActions logind;
    return logind;
}

void SetSessionActions(TSessionActions* actions)
{
    GSubstitute = actions;
}

bool RunPostEncodeExit(int postEncodeIndex)
{
    switch (postEncodeIndex) {
    case 3:
        return SessionActions().PowerOff();
    case 4:
        return SessionActions().LogOff();
    case 5:
        return SessionActions().Reboot();
    default:
        return false;
    }
}

} // namespace durivo
