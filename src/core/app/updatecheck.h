#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSslConfiguration;
class QTimer;

namespace durivo {

// The version number this build compares the version file with: any larger number is newer.
inline constexpr int kBuiltInVersionNumber = 1;

// The version file's address: base, "/" unless base ends with one, title + "_Version.txt".
QString VersionFileAddress(const QString& baseAddress, const QString& title);

// True when the version file's body announces a newer version: exactly one line (a final line break
// allowed), digits only, a value above kBuiltInVersionNumber.
bool AnnouncesNewerVersion(const QByteArray& body);

// A redirect is followed to https, or to the scheme the request already uses (never https to http).
bool IsRedirectAllowed(const QUrl& from, const QUrl& to);

// Asks a web server for the version file in the background. Only http and https addresses are asked;
// the body is never written anywhere, run or opened. Every failure (no server, an error page, a refused
// redirect, a body too long, the time limit) ends the check silently.
class TUpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxBodySize = 4096;
    static constexpr int kMaxRedirects = 5;
    static constexpr int kDefaultTimeoutMs = 15000;

    explicit TUpdateChecker(QObject* parent = nullptr);
    ~TUpdateChecker() override;

    // The whole check, from the request to the last byte, ends after this time.
    void SetTimeout(int milliseconds) { FTimeoutMs = milliseconds; }
    void SetUserAgent(const QByteArray& userAgent) { FUserAgent = userAgent; }
    // Certificates and protocols of https requests (the system's by default).
    void SetSslConfiguration(const QSslConfiguration& configuration);

    // Starts the request and returns at once. False when a check runs already or the address is not
    // an absolute http(s) address: nothing is sent then.
    bool Start(const QUrl& address);
    // Ends a running check without a result.
    void Abort();
    bool IsRunning() const { return !FReply.isNull(); }

signals:
    // The version file announced a newer version.
    void NewVersionAvailable();
    // The check ended, whatever its result (also after Abort).
    void Finished(bool newVersion);

private:
    void ReadBody();
    void ReplyFinished();
    void End(bool newVersion);

    QNetworkAccessManager* FManager = nullptr;
    QTimer* FDeadline = nullptr;
    QPointer<QNetworkReply> FReply;
    QByteArray FBody;
    QByteArray FUserAgent;
    std::unique_ptr<QSslConfiguration> FSsl;
    QUrl FCurrent; // the address asked now (after redirects)
    int FTimeoutMs = kDefaultTimeoutMs;
    bool FTooLong = false;
};

} // namespace durivo
