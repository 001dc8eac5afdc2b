#pragma once
// What the window needs of the update check, without the network library: the checker itself (updatecheck.h)
// lives in the program folder's on-demand module and is loaded only when a check runs.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

namespace durivo {

// The version file's address: base, "/" unless base ends with one, title + "_Version.txt".
QString VersionFileAddress(const QString& baseAddress, const QString& title);

// Only absolute http and https addresses are asked for a version file.
bool IsVersionFileAddress(const QUrl& address);

// The update check as the window holds it.
class TUpdateCheckerBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void SetUserAgent(const QByteArray& userAgent) = 0;
    // Starts the request and returns at once. False when a check runs already or the address is not
    // a version file address: nothing is sent then.
    virtual bool Start(const QUrl& address) = 0;
    // Ends a running check without a result.
    virtual void Abort() = 0;
    virtual bool IsRunning() const = 0;

signals:
    // The version file announced a newer version.
    void NewVersionAvailable();
    // The check ended, whatever its result (also after Abort).
    void Finished(bool newVersion);
};

} // namespace durivo
