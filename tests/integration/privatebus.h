#pragma once
// A private D-Bus session bus for tests: a dbus-daemon of its own, ended with this object. Its configuration names
// no service folders, so a name that leaves the bus is never started again from the machine's own services (a
// notification daemon installed on a desktop would otherwise take over a stand-in's name).
//
//   TPrivateBus bus;
//   QVERIFY2(bus.Start(), qPrintable(bus.Error()));
//   QDBusConnection::connectToBus(bus.Address(), "client");

#include <QProcess>
#include <QString>
#include <QTemporaryFile>

namespace testing_bus {

class TPrivateBus {
public:
    TPrivateBus() = default;
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;
    ~TPrivateBus() { Stop(); }

    bool Start(int timeoutMs = 20000)
    {
        if (!FConfig.open()) {
            FError = QStringLiteral("cannot write the bus configuration: ") + FConfig.errorString();
            return false;
        }
        FConfig.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig>\n"
                      "  <type>session</type>\n"
                      "  <listen>unix:tmpdir=/tmp</listen>\n"
                      "  <auth>EXTERNAL</auth>\n"
                      "  <policy context=\"default\">\n"
                      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                      "    <allow eavesdrop=\"true\"/>\n"
                      "    <allow own=\"*\"/>\n"
                      "  </policy>\n"
                      "</busconfig>\n");
        FConfig.flush();
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      { QStringLiteral("--config-file=") + FConfig.fileName(), "--nofork", "--print-address" });
        if (!FDaemon.waitForStarted(timeoutMs)) {
            FError = FDaemon.errorString();
            return false;
        }
        while (!FDaemon.canReadLine())
            if (!FDaemon.waitForReadyRead(timeoutMs)) {
                FError = QStringLiteral("dbus-daemon printed no address");
                return false;
            }
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        if (!FAddress.startsWith(QLatin1String("unix:"))) {
            FError = QStringLiteral("unexpected address: ") + FAddress;
            return false;
        }
        return true;
    }
    void Stop()
    {
        if (FDaemon.state() == QProcess::NotRunning)
            return;
        FDaemon.terminate();
        if (!FDaemon.waitForFinished(10000)) {
            FDaemon.kill();
            FDaemon.waitForFinished();
        }
    }
    const QString& Address() const { return FAddress; }
    const QString& Error() const { return FError; }

private:
    QTemporaryFile FConfig;
    QProcess FDaemon;
    QString FAddress;
    QString FError;
};

} // namespace testing_bus
