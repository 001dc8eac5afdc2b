/*
 * Lets one process per user and name own a Unix socket, and lets later starts pass it their file
 * paths. Start settles the role under a setup lock: whoever gets the alive lock listens, and
 * others connect and send. On the listening side, Accept registers each connection, ReadFrom
 * gathers bytes until the sender closes its writing half, then answers and emits the paths, and
 * Drop ends the connection. Notifiers drive this side, so its thread needs a running event loop.
 */
#include "instancechannel.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace durivo {

namespace {

// Both ends compare these texts byte for byte; changing either one cuts off an instance that still
// runs with the old text.
const QByteArray kHeader = QByteArrayLiteral("DURIVO-OPEN/1\n");
const QByteArray kAccepted = QByteArrayLiteral("OK\n");
// A request larger than this is not one of ours.
constexpr qsizetype kMaxRequest = 4 * 1024 * 1024;
// How long a start waits for the running instance to take its files.
constexpr int kAnswerMs = 20000;

// Makes the name fit for a file name: everything but ASCII letters and digits becomes "_", so "My
// App!" gives "My_App_" and a slash cannot lead into another folder.
QString SafeName(const QString& name)
{
    QString safe;
    for (const QChar c : name)
        safe += c.isLetterOrNumber() && c.unicode() < 128 ? c : QChar(u'_');
    return safe.isEmpty() ? QStringLiteral("durivo") : safe;
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Close-on-exec matters here: a flock lasts while any copy of the descriptor is open, so a child
// program that inherited it would keep the lock after this process ended.
int OpenLockFile(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int LockRetrying(int fd, int operation)
{
    int rc;
    do
        rc = ::flock(fd, operation);
    while (rc < 0 && errno == EINTR);
    return rc;
}

// The address of a socket path. A path longer than an address holds is reached through an open
// handle of its folder (/proc/self/fd/N/name); the handle must stay open until bind or connect.
class TSocketAddress {
public:
    explicit TSocketAddress(const QString& path)
    {
        std::memset(&FAddress, 0, sizeof(FAddress));
        FAddress.sun_family = AF_UNIX;
        QByteArray encoded = QFile::encodeName(path);
        // The test is >= because the path needs room for its closing zero byte, which the memset
        // above has already put there.
        if (encoded.size() >= qsizetype(sizeof(FAddress.sun_path))) {
            const qsizetype slash = encoded.lastIndexOf('/');
            FFolderFd = ::open(encoded.left(qMax<qsizetype>(slash, 1)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (FFolderFd < 0)
                return;
            // With folder handle 7, a long ".../durivo.socket" becomes
            // "/proc/self/fd/7/durivo.socket". The slash comes along because mid starts at it.
            encoded = "/proc/self/fd/" + QByteArray::number(FFolderFd) + encoded.mid(slash);
            if (encoded.size() >= qsizetype(sizeof(FAddress.sun_path)))
                return;
        }
        std::memcpy(FAddress.sun_path, encoded.constData(), size_t(encoded.size()));
        FValid = true;
    }
    ~TSocketAddress()
    {
        if (FFolderFd >= 0)
            ::close(FFolderFd);
    }
    // A copy would close the folder handle a second time.
    TSocketAddress(const TSocketAddress&) = delete;
    TSocketAddress& operator=(const TSocketAddress&) = delete;

    bool IsValid() const { return FValid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&FAddress); }
    socklen_t Size() const { return sizeof(FAddress); }

private:
    sockaddr_un FAddress;
    int FFolderFd = -1;
    bool FValid = false;
};

bool SendAll(int fd, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        // A stream socket may take part of the data, hence the loop. MSG_NOSIGNAL makes a vanished
        // peer an error return and not a SIGPIPE, which would end the process.
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Connects to the listening instance, hands the paths over and reads its answer.
bool HandOver(const QString& socketPath, const QStringList& paths, QString* error)
{
    const TSocketAddress address(socketPath);
    if (!address.IsValid()) {
        *error = QStringLiteral("Cannot address the socket ") + socketPath;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = ErrnoText();
        return false;
    }
    // Bounds a send that blocks because the other side does not read: 20000 / 1000 gives 20
    // seconds. The wait for the answer is bounded by poll instead.
    const timeval timeout{kAnswerMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    bool ok = ::connect(fd, address.Get(), address.Size()) == 0;
    if (!ok)
        *error = QStringLiteral("Cannot reach the running instance: ") + ErrnoText();
    // Closing the writing half is what marks the end of the request. Without it ReadFrom would go
    // on waiting for data and this side for an answer, until poll times out.
    if (ok && !(SendAll(fd, EncodeOpenRequest(paths)) && ::shutdown(fd, SHUT_WR) == 0)) {
        *error = QStringLiteral("Cannot hand the files over: ") + ErrnoText();
        ok = false;
    }
    if (ok) {
        QByteArray answer;
        pollfd p{fd, POLLIN, 0};
        // The answer may arrive in pieces, so reading goes on until it is long enough. A timeout,
        // an error or an early close ends the loop with a short answer, which then fails the
        // comparison.
        while (answer.size() < kAccepted.size()) {
            const int ready = ::poll(&p, 1, kAnswerMs);
            if (ready < 0 && errno == EINTR)
                continue;
            char buffer[8];
            const ssize_t n = ready > 0 ? ::read(fd, buffer, sizeof(buffer)) : 0;
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
        ok = answer == kAccepted;
        if (!ok)
            *error = QStringLiteral("The running instance did not take the files.");
    }
    ::close(fd);
    return ok;
}

} // namespace

// Tries the session's runtime folder first and falls back to one under the temporary folder. The
// first is taken only as it stands; the second is created, or has its mode put right if this user
// owns it.
QString PrivateRuntimeFolder(const QString& name, QString* error)
{
    const uid_t uid = ::geteuid();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    // The mask 077 covers the group and other bits: mode 0700 leaves 0 and passes, 0755 leaves 055
    // and is refused.
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid
        && (st.st_mode & 077) == 0)
        return QDir::cleanPath(QFile::decodeName(runtime));

    // The user id keeps users apart in the shared temporary folder: "My App" for user 1000 gives
    // "my_app-1000".
    const QString folder = QDir::tempPath() + u'/' + SafeName(name).toLower() + u'-' + QString::number(uid);
    const QByteArray encoded = QFile::encodeName(folder);
    // A folder that already exists is no error here; the checks below decide whether it can be
    // used.
    if (::mkdir(encoded.constData(), 0700) < 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Cannot create %1: %2").arg(folder, ErrnoText());
        return {};
    }
    // Opened without following a link, so the checks and the mode fix apply to the folder itself.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        if (error)
            *error = folder + QStringLiteral(" is not a private folder of this user.");
        return {};
    }
    return folder;
}

// Each path is followed by a zero byte, the one byte a path cannot contain, so line breaks and
// spaces in names need no escaping.
QByteArray EncodeOpenRequest(const QStringList& paths)
{
    QByteArray message = kHeader;
    for (const QString& path : paths)
        message += path.toUtf8() + '\0';
    return message;
}

// Reports through valid whether the header matched, apart from the paths found: a bare header is a
// valid request with an empty list.
QStringList DecodeOpenRequest(const QByteArray& message, bool* valid)
{
    const bool ours = message.startsWith(kHeader);
    if (valid)
        *valid = ours;
    QStringList paths;
    if (!ours)
        return paths;
    // The closing zero byte makes split return an empty last entry, which is skipped. Relative
    // paths are dropped too, as they would be resolved against this process's working folder, not
    // the sender's.
    for (const QByteArray& entry : message.mid(kHeader.size()).split('\0')) {
        const QString path = QString::fromUtf8(entry);
        if (!path.isEmpty() && QDir::isAbsolutePath(path))
            paths << path;
    }
    return paths;
}

// One accepted sender: the bytes gathered so far and the notifier that reports more. The
// descriptor is the key in FConnections.
struct TInstanceChannel::TConnection {
    QByteArray Data;
    QSocketNotifier* Notifier = nullptr;
};

TInstanceChannel::TInstanceChannel(const QString& name, QObject* parent)
    : QObject(parent)
    , FName(SafeName(name))
{
}

// The order counts: notifiers go before their descriptors are closed, and the alive lock is
// released last, so a new start cannot put its socket in place before the old name is unlinked.
TInstanceChannel::~TInstanceChannel()
{
    for (const auto& [fd, connection] : FConnections) {
        delete connection->Notifier;
        ::close(fd);
    }
    if (FListenFd >= 0) {
        delete FListenNotifier;
        ::close(FListenFd);
        // Nobody else replaces the socket while this process holds the lock.
        ::unlink(QFile::encodeName(SocketPath()).constData());
    }
    if (FAliveFd >= 0)
        ::close(FAliveFd);
}

QString TInstanceChannel::SocketPath() const
{
    return FFolder.isEmpty() ? QString() : FFolder + u'/' + FName + QStringLiteral(".socket");
}

// Decides the role under two locks. The setup lock is held until the outcome is known, through a
// hand-over too, so further starts wait for it; the alive lock stays with a listening process
// until its destructor.
TInstanceChannel::TOutcome TInstanceChannel::Start(const QStringList& paths, QString* error)
{
    QString message;
    if (!error)
        error = &message;
    // A second call on a listening channel changes nothing, and the paths passed to it are not
    // looked at.
    if (FListenFd >= 0)
        return ioListening;
    const QString folder = PrivateRuntimeFolder(FName, error);
    if (folder.isEmpty())
        return ioUnavailable;
    FFolder = folder;

    // Starts decide one at a time, so a start never finds a lock held by one that does not listen yet.
    const int setupFd = OpenLockFile(folder + u'/' + FName + QStringLiteral(".lock"));
    if (setupFd < 0 || LockRetrying(setupFd, LOCK_EX) < 0) {
        *error = QStringLiteral("Cannot lock in %1: %2").arg(folder, ErrnoText());
        if (setupFd >= 0)
            ::close(setupFd);
        return ioUnavailable;
    }
    TOutcome outcome = ioUnavailable;
    const int aliveFd = OpenLockFile(folder + u'/' + FName + QStringLiteral(".alive"));
    if (aliveFd < 0) {
        *error = QStringLiteral("Cannot lock in %1: %2").arg(folder, ErrnoText());
    } else if (LockRetrying(aliveFd, LOCK_EX | LOCK_NB) == 0) {
        // Kept open on purpose, since closing it would give up the lock. If Listen fails it is
        // closed again, so a later start can take the role.
        FAliveFd = aliveFd;
        if (Listen(folder, error)) {
            outcome = ioListening;
        } else {
            ::close(FAliveFd);
            FAliveFd = -1;
        }
    } else {
        ::close(aliveFd);
        // With no paths there is nothing to send and *error stays untouched; a failed hand-over
        // gives the same outcome but with *error set.
        outcome = paths.isEmpty() || !HandOver(SocketPath(), paths, error) ? ioOtherRuns : ioHandedOver;
    }
    ::close(setupFd);
    return outcome;
}

// Makes the socket ready in the order bind, chmod, listen, rename, and sets the members once all
// of that has worked. Start calls it with the alive lock held, which is what allows it to replace
// an existing socket.
bool TInstanceChannel::Listen(const QString& folder, QString* error)
{
    const QString path = SocketPath();
    // Bound under a name of its own and then renamed: a socket left by a crashed instance is
    // replaced at once, and the name never shows a socket that does not listen yet.
    const QString pending = path + u'.' + QString::number(::getpid());
    const TSocketAddress address(pending);
    if (!address.IsValid()) {
        *error = QStringLiteral("Cannot address the socket ") + pending;
        return false;
    }
    const QByteArray pendingName = QFile::encodeName(pending);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(pendingName.constData());
    const bool ok = fd >= 0 && ::bind(fd, address.Get(), address.Size()) == 0
        && ::chmod(pendingName.constData(), 0600) == 0 && ::listen(fd, 16) == 0
        && ::rename(pendingName.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        *error = QStringLiteral("Cannot listen in %1: %2").arg(folder, ErrnoText());
        if (fd >= 0)
            ::close(fd);
        ::unlink(pendingName.constData());
        return false;
    }
    FListenFd = fd;
    FListenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FListenNotifier, &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

// One notification can stand for several waiting starts, so it accepts until none is left. That
// needs the non-blocking listening socket; a blocking one would hang the event loop on the last
// round.
void TInstanceChannel::Accept()
{
    for (;;) {
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: all taken
        }
        // Only this user's own starts are heard (the folder already keeps others out).
        ucred peer{};
        socklen_t size = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<TConnection>();
        // The new descriptor is non-blocking as well, so a slow sender costs ReadFrom an early
        // return and not a stalled window.
        connection->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection->Notifier, &QSocketNotifier::activated, this, [this, fd] { ReadFrom(fd); });
        FConnections[fd] = std::move(connection);
    }
}

// Runs once for each batch of data. Partial requests stay in the connection's Data between calls,
// and decoding waits for the end of the stream.
void TInstanceChannel::ReadFrom(int fd)
{
    const auto it = FConnections.find(fd);
    if (it == FConnections.end())
        return;
    TConnection& connection = *it->second;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            connection.Data.append(buffer, n);
            // Checked after each chunk, so the data held can pass the limit by at most one buffer
            // before the connection is dropped.
            if (connection.Data.size() > kMaxRequest) {
                Drop(fd);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more to come
        if (n < 0) {
            Drop(fd);
            return;
        }
        break; // the end of the request
    }
    bool valid = false;
    const QStringList paths = DecodeOpenRequest(connection.Data, &valid);
    // Sent before Drop closes the descriptor. A request without the header gets no answer, so its
    // sender sees the close and reports failure.
    if (valid)
        SendAll(fd, kAccepted);
    // From here on the connection reference is dead, and paths is a list of its own. Dropping
    // first also means the slots run with this connection already gone from the map.
    Drop(fd);
    if (valid && !paths.isEmpty())
        emit PathsReceived(paths);
}

// Forgets a connection: the notifier is silenced before the close, so it does not watch a number
// the system may give to the next connection.
void TInstanceChannel::Drop(int fd)
{
    const auto it = FConnections.find(fd);
    if (it == FConnections.end())
        return;
    // Called from the notifier's own signal: it goes when control is back in the event loop.
    it->second->Notifier->setEnabled(false);
    it->second->Notifier->deleteLater();
    ::close(fd);
    FConnections.erase(it);
}

} // namespace durivo
