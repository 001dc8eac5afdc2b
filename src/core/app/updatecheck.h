#pragma once
// The update check itself: linked into the on-demand module, which the window loads only when it checks.
#include "updatecheckbase.h"

#include <QByteArray>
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

// True when the version file's body announces a newer version: exactly one line (a final line break
// allowed), digits only, a value above kBuiltInVersionNumber.
bool AnnouncesNewerVersion(const QByteArray& body);

// A redirect is followed to https, or to the scheme the request already uses (never https to http).
bool IsRedirectAllowed(const QUrl& from, const QUrl& to);

// Asks a web server for the version file in the background. Only http and https addresses are asked;
// the body is never written anywhere, run or opened. Every failure (no server, an error page, a refused
// redirect, a body too long, the time limit) ends the check silently.
class TUpdateChecker : public TUpdateCheckerBase {
    Q_OBJECT
public:
    static constexpr int kMaxBodySize = 4096;
    static constexpr int kMaxRedirects = 5;
    static constexpr int kDefaultTimeoutMs = 15000;

    explicit TUpdateChecker(QObject* parent = nullptr);
    ~TUpdateChecker() override;

    // The whole check, from the request to the last byte, ends after this time.
    void SetTimeout(int milliseconds) { FTimeoutMs = milliseconds; }
    void SetUserAgent(const QByteArray& userAgent) override { FUserAgent = userAgent; }
    // Certificates and protocols of https requests (the system's by default).
    void SetSslConfiguration(const QSslConfiguration& configuration);

    bool Start(const QUrl& address) override;
    void Abort() override;
    bool IsRunning() const override { return !FReply.isNull(); }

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
