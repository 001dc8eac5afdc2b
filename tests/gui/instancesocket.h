#pragma once
// Raw Unix sockets for the single-instance tests: a connection as a later start makes it, and what a
// crashed instance leaves behind.
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>

#include <fcntl.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The address of a socket path; a long one is reached through an open handle of its folder, which
// the caller closes after bind or connect.
inline sockaddr_un InstanceAddress(const QString& path, int* folderFd)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QByteArray name = QFile::encodeName(path);
    *folderFd = -1;
    if (name.size() >= qsizetype(sizeof(address.sun_path))) {
        const qsizetype slash = name.lastIndexOf('/');
        *folderFd = ::open(name.left(slash).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        name = "/proc/self/fd/" + QByteArray::number(*folderFd) + name.mid(slash);
    }
    std::memcpy(address.sun_path, name.constData(), qMin(size_t(name.size()), sizeof(address.sun_path) - 1));
    return address;
}

// A connected socket, or -1.
inline int ConnectTo(const QString& path)
{
    int folderFd;
    const sockaddr_un address = InstanceAddress(path, &folderFd);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (folderFd >= 0)
        ::close(folderFd);
    if (!ok && fd >= 0)
        ::close(fd);
    return ok ? fd : -1;
}

inline bool Listens(const QString& path)
{
    const int fd = ConnectTo(path);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// A socket file nobody listens on, as an instance that crashed leaves it.
inline bool LeaveDeadSocket(const QString& path)
{
    int folderFd;
    const sockaddr_un address = InstanceAddress(path, &folderFd);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
        && ::listen(fd, 1) == 0;
    if (folderFd >= 0)
        ::close(folderFd);
    if (fd >= 0)
        ::close(fd);
    return ok && QFileInfo::exists(path) && !Listens(path);
}
