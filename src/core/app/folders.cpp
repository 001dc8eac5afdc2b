/*
 * Works out the per-user folder paths for a program title and can make a folder private to the
 * current user. ForTitle only builds strings and creates nothing on disk; MakePrivateFolder does
 * the disk work and is a separate call.
 */
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace durivo {

namespace {

QString WithSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString Location(QStandardPaths::StandardLocation loc)
{
    // cleanPath strips a trailing slash except at the root, and WithSlash then ensures exactly
    // one.
    return WithSlash(QDir::cleanPath(QStandardPaths::writableLocation(loc)));
}

} // namespace

TWorkingFolders TWorkingFolders::ForTitle(const QString& title)
{
    TWorkingFolders f;
    f.SystemTempFolder = Location(QStandardPaths::TempLocation);
    f.DesktopFolder = Location(QStandardPaths::DesktopLocation);
    // The system temp folder is shared by every local user; ours is named after the user.
    f.TempFolder = f.SystemTempFolder + title + u'-' + QString::number(::getuid()) + u'/';
    f.AppDataFolder = Location(QStandardPaths::GenericDataLocation) + title + u'/';
    f.MyDocFolder = Location(QStandardPaths::DocumentsLocation) + title + u'/';
    // Built from AppDataFolder, so that field must be set first.
    f.LogFolder = f.AppDataFolder + QStringLiteral("logs/");
    return f;
}

bool MakePrivateFolder(const QString& path, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The trailing slash has to go: with it, lstat would follow a link, and absolutePath would
    // return the folder itself as its own parent.
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    const QFileInfo parent(QFileInfo(clean).absolutePath());
    if (!parent.exists() && !QDir().mkpath(parent.absoluteFilePath()))
        return fail(QStringLiteral("Cannot create %1.").arg(parent.absoluteFilePath()));
    // An existing entry is accepted for now; the checks below decide whether it can be used.
    // Passing 0700 here means a new folder is never open to others, even briefly.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("Cannot create %1: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    // lstat: a link planted in its place is not followed.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return fail(QStringLiteral("Cannot read %1: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder.").arg(clean));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("%1 belongs to another user.").arg(clean));
    // The mask drops the file type bits, so 0755 leads to a chmod while an exact 0700 needs none.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(QStringLiteral("Cannot make %1 private: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

} // namespace durivo
