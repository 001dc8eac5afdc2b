/*
 * Fetches a small version file over HTTP and reports whether its number is above the built-in one.
 * Start sends the request, ReadBody gathers the body up to a limit, and ReplyFinished judges it.
 * ReplyFinished and Abort, which the deadline timer also calls, both finish through End, which
 * resets the state and emits the signals. FReply marks a running check, so one checker handles one
 * request at a time.
 */
#include "updatecheck.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace durivo {

bool AnnouncesNewerVersion(const QByteArray& body)
{
    QByteArray line = body;
    // At most one line break is removed: "2\r\n" becomes "2", while "2\n\n" still holds a break
    // and is rejected below.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || line.contains('\n') || line.contains('\r'))
        return false;
    for (const char c : std::as_const(line))
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    const qulonglong value = line.toULongLong(&ok);
    // ok is false when the digits overflow 64 bits, so an absurdly long number announces nothing.
    // With the built-in 1, "1" gives false and "2" gives true.
    return ok && value > qulonglong(kBuiltInVersionNumber);
}

bool IsRedirectAllowed(const QUrl& from, const QUrl& to)
{
    const QString scheme = to.scheme().toLower();
    return to.isValid() && !to.host().isEmpty()
           && (scheme == QLatin1String("https")
               || (scheme == QLatin1String("http") && from.scheme().toLower() == scheme));
}

namespace {

bool IsLoopbackHost(const QString& host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || (!address.isNull() && address.isLoopback());
}

} // namespace

TUpdateChecker::TUpdateChecker(QObject* parent)
    : TUpdateCheckerBase(parent)
    , FManager(new QNetworkAccessManager(this))
    , FDeadline(new QTimer(this))
{
    FDeadline->setSingleShot(true);
    connect(FDeadline, &QTimer::timeout, this, &TUpdateChecker::Abort);
}

TUpdateChecker::~TUpdateChecker()
{
    // Disconnected first, because abort() can emit finished at once and would call back into an
    // object being destroyed.
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
        delete FReply;
    }
}

void TUpdateChecker::SetSslConfiguration(const QSslConfiguration& configuration)
{
    FSsl = std::make_unique<QSslConfiguration>(configuration);
}

bool TUpdateChecker::Start(const QUrl& address)
{
    // A refused start returns false without emitting Finished and leaves a running check
    // untouched.
    if (IsRunning() || !IsVersionFileAddress(address))
        return false;
    FBody.clear();
    FTooLong = false;
    FCurrent = address;

    QNetworkRequest request(address);
    // Under this policy each redirect waits until redirectAllowed is emitted, which the lambda
    // below does after checking the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!FUserAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, FUserAgent);
    if (FSsl)
        request.setSslConfiguration(*FSsl);
    // The user's proxy settings (http_proxy, no_proxy), never for this machine itself.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(address));
    FManager->setProxy(IsLoopbackHost(address.host()) || proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy)
                                                                             : proxies.first());

    QNetworkReply* reply = FManager->get(request);
    FReply = reply;
    reply->setReadBufferSize(kMaxBodySize + 1);
    connect(reply, &QNetworkReply::readyRead, this, &TUpdateChecker::ReadBody);
    connect(reply, &QNetworkReply::finished, this, &TUpdateChecker::ReplyFinished);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& url) {
        // A relative target is resolved against the address asked last, not the first one. A
        // refused target aborts the reply, which then ends as a failed check.
        const QUrl target = FCurrent.resolved(url);
        if (!IsRedirectAllowed(FCurrent, target)) {
            reply->abort();
            return;
        }
        FCurrent = target;
        emit reply->redirectAllowed();
    });
    // Started once per check and not restarted by redirects or arriving data, so a slow trickle
    // cannot prolong it.
    FDeadline->start(FTimeoutMs);
    return true;
}

void TUpdateChecker::Abort()
{
    if (!FReply)
        return;
    FReply->disconnect(this);
    FReply->abort();
    End(false);
}

void TUpdateChecker::ReadBody()
{
    if (!FReply || FTooLong || !FReply->isOpen())
        return;
    // Reads one byte past the limit at most, which is enough to tell 4096 bytes from too many:
    // with 4000 held, up to 97 more are taken.
    FBody += FReply->read(kMaxBodySize + 1 - FBody.size());
    if (FBody.size() > kMaxBodySize) {
        // Set before abort(), which can run ReplyFinished at once.
        FTooLong = true;
        FReply->abort();
    }
}

void TUpdateChecker::ReplyFinished()
{
    if (!FReply)
        return;
    ReadBody();
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    End(FReply->error() == QNetworkReply::NoError && status == 200 && !FTooLong && AnnouncesNewerVersion(FBody));
}

void TUpdateChecker::End(bool newVersion)
{
    FDeadline->stop();
    if (FReply) {
        // End may be running inside one of the reply's own signals, hence deleteLater. FReply is
        // cleared before the signals below, so a slot connected to Finished can call Start again.
        FReply->disconnect(this);
        FReply->deleteLater();
        FReply = nullptr;
    }
    FBody.clear();
    if (newVersion)
        emit NewVersionAvailable();
    emit Finished(newVersion);
}

} // namespace durivo

// Its meta-object code here rather than in the library's shared moc unit: a program that never checks
// for updates does not link the network library.
#include "moc_updatecheck.cpp"
