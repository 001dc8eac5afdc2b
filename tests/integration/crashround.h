#pragma once
// What a program killed with SIGKILL leaves behind: the tools it started that still run, and the files of
// its output folder sorted into finished outputs and pieces under an unfinished name. Header only.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace crashround {

struct TProcessInfo {
    qint64 Pid = 0;
    char State = '?';
    QString Name;
};

inline bool ReadProcess(qint64 pid, TProcessInfo* info)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    info->Pid = pid;
    info->Name = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    info->State = close + 2 < text.size() ? text.at(close + 2) : '?';
    return true;
}

inline QByteArray CommandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Processes (not zombies) other than except and the guard whose command line names folder: the tools
// writing into it.
inline QList<qint64> ProcessesNaming(const QString& folder, qint64 except)
{
    QList<qint64> found;
    const QByteArray name = QFile::encodeName(folder);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        TProcessInfo p;
        if (number && pid != except && ReadProcess(pid, &p) && p.State != 'Z' && p.Name != u"durivo-guard"
            && CommandLine(pid).contains(name))
            found << pid;
    }
    return found;
}

// Every file below folder, by its path relative to folder, sorted.
inline QStringList FilesBelow(const QString& folder)
{
    QStringList names;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The download archive is the downloader's record of what it fetched, not an output.
        const QString path = it.next();
        if (QFileInfo(path).fileName() != QLatin1String(".download-archive.txt"))
            names << root.relativeFilePath(path);
    }
    names.sort();
    return names;
}

// A name no one takes for a result: ".NAME.unfinished.EXT", a kept "NAME.unfinished.EXT", or a piece
// the downloader resumes from.
inline bool IsUnfinishedName(const QString& relative)
{
    const QString name = QFileInfo(relative).fileName();
    return name.contains(QLatin1String(".unfinished.")) || name.endsWith(QLatin1String(".part"))
        || name.endsWith(QLatin1String(".ytdl"));
}

// The files of folder under a final name.
inline QStringList FinalFiles(const QString& folder)
{
    QStringList finals;
    for (const QString& name : FilesBelow(folder))
        if (!IsUnfinishedName(name))
            finals << name;
    return finals;
}

// Duration in seconds as ffprobe reads it from the container; -1 when it cannot read the file.
inline double Seconds(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path });
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// A folder no one can write to: a read-only bind mount where this user is root (who writes through
// permissions), mode 0500 otherwise. Empty Path when neither holds here.
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString& path)
    {
        QDir().mkpath(path);
        if (::geteuid() == 0) {
            if (QProcess::execute(QStringLiteral("mount"), { "--bind", "-o", "ro", path, path }) == 0) {
                FMounted = true;
                FPath = path;
            }
        } else if (QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner)) {
            FPath = path;
        }
        QFile probe(path + QStringLiteral("/probe"));
        if (!FPath.isEmpty() && probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            Release();
        }
    }
    ~TReadOnlyFolder() { Release(); }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;
    const QString& Path() const { return FPath; }

private:
    void Release()
    {
        if (FMounted)
            QProcess::execute(QStringLiteral("umount"), { FPath });
        else if (!FPath.isEmpty())
            QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FMounted = false;
        FPath.clear();
    }
    QString FPath;
    bool FMounted = false;
};

} // namespace crashround
