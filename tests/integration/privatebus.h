#pragma once
// A private D-Bus session bus for tests: a dbus-daemon of its own, ended with this object.
//
//   TPrivateBus bus;
//   QVERIFY2(bus.Start(), qPrintable(bus.Error()));
//   QDBusConnection::connectToBus(bus.Address(), "client");

#include <QProcess>
#include <QString>

namespace testing_bus {

class TPrivateBus {
public:
    TPrivateBus() = default;
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;
    ~TPrivateBus() { Stop(); }

    bool Start(int timeoutMs = 20000)
    {
        FDaemon.start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address" });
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
    QProcess FDaemon;
    QString FAddress;
    QString FError;
};

} // namespace testing_bus
