#pragma once
#include <QDBusConnection>
#include <QString>
#include <QStringList>

namespace durivo {

// Ends the desktop session or the machine. Callers go through SessionActions() so tests can
// put a recorder in place and never act on the real session.
class TSessionActions {
public:
    virtual ~TSessionActions() = default;
    virtual bool PowerOff() = 0;
    virtual bool Reboot() = 0;
    // Ends the user's own desktop session.
    virtual bool LogOff() = 0;
};

// systemd-logind (org.freedesktop.login1) on the given bus, normally the system bus. The
// requests are not interactive: no authentication dialog; a refusal gives false.
class TLogindSessionActions : public TSessionActions {
public:
    explicit TLogindSessionActions(const QDBusConnection& bus = QDBusConnection::systemBus());
    bool PowerOff() override;
    bool Reboot() override;
    // Terminates the session of $XDG_SESSION_ID, else the session this process belongs to.
    bool LogOff() override;

private:
    QDBusConnection FBus;
};

// Remembers the requests ("PowerOff", "Reboot", "LogOff") instead of acting.
class TRecordingSessionActions : public TSessionActions {
public:
    bool PowerOff() override { return Record(QStringLiteral("PowerOff")); }
    bool Reboot() override { return Record(QStringLiteral("Reboot")); }
    bool LogOff() override { return Record(QStringLiteral("LogOff")); }
    QStringList Calls;
    bool Result = true;

private:
    bool Record(const QString& call)
    {
        Calls << call;
        return Result;
    }
};

// The actions in use: logind on the system bus unless SetSessionActions put others in place.
TSessionActions& SessionActions();
// Not owned; nullptr goes back to logind.
void SetSessionActions(TSessionActions* actions);

// The post-encode choices that end the session, by their caption: 3 "Shutdown PC" powers off,
// 4 "Log Off" logs off, 5 "Restart" reboots. Any other index does nothing and gives false.
bool RunPostEncodeExit(int postEncodeIndex);

} // namespace durivo
