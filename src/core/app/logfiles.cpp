/*
 * Writes and reads log files with one UTF-8 line per entry, each closed by a line break. Logs can
 * be appended to, written whole or mirrored. The mirror remembers the lines it wrote and the byte
 * offset of the last one, so Sync can append or rewrite just the tail; when its record no longer
 * fits the lines or the file, it writes the whole file again.
 */
#include "logfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace durivo {

namespace {

QString ErrnoText(const QString& path, int code)
{
    return QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
}

// The whole buffer, retrying short writes and interrupted calls.
bool WriteAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray LineBytes(const QString& line)
{
    return line.toUtf8() + '\n';
}

// Owns a descriptor opened for appending and keeps the error code of the last failed step for
// Fail. Opening creates a missing file, and read access is there for the check of the last byte.
class TAppendFile
{
public:
    explicit TAppendFile(const QString& path)
        : FPath(path)
        , FFd(::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666))
    {
        if (FFd < 0)
            FErrno = errno;
    }
    ~TAppendFile()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    qint64 Size() const
    {
        struct stat st {};
        return FFd >= 0 && ::fstat(FFd, &st) == 0 ? qint64(st.st_size) : -1;
    }
    // True when the file is empty or ends in a line break.
    bool EndsWithLineBreak() const
    {
        const qint64 size = Size();
        // An unknown size (-1) counts as ending properly, so no extra break is written.
        if (size <= 0)
            return true;
        char last = 0;
        return ::pread(FFd, &last, 1, off_t(size - 1)) == 1 && last == '\n';
    }
    // Because of O_APPEND the next write lands at the new end, with no seek after the cut.
    bool Truncate(qint64 size)
    {
        if (::ftruncate(FFd, off_t(size)) == 0)
            return true;
        FErrno = errno;
        return false;
    }
    // One write per line: a crash cuts at most the line being written.
    bool Append(const QByteArray& line)
    {
        if (WriteAll(FFd, line))
            return true;
        // A write that takes no bytes need not set errno; EIO then stands in, so the message still
        // names an error.
        FErrno = errno ? errno : EIO;
        return false;
    }
    // Always returns false, so a caller can report and leave in one statement.
    bool Fail(QString* error) const
    {
        if (error)
            *error = ErrnoText(FPath, FErrno ? FErrno : EIO);
        return false;
    }

private:
    QString FPath;
    int FFd = -1;
    int FErrno = 0;
};

} // namespace

bool AppendLogLines(const QString& path, const QStringList& lines, QString* error)
{
    TAppendFile file(path);
    if (!file.IsOpen())
        return file.Fail(error);
    bool first = true;
    // Checked once before writing. If the file ends in "abc" without a break, the first write is a
    // break plus the new line, which keeps the two entries apart.
    const bool repair = !file.EndsWithLineBreak();
    for (const QString& line : lines) {
        const QByteArray data = first && repair ? '\n' + LineBytes(line) : LineBytes(line);
        first = false;
        if (!file.Append(data))
            return file.Fail(error);
    }
    return true;
}

bool WriteLogFile(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray data;
    for (const QString& line : lines)
        data += LineBytes(line);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QStringList ReadLogFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty())
        return {};
    // Just one break is removed, as it closes the last line. "a\n\n" gives "a" and an empty line,
    // and a lone break gives one empty line, matching what LineBytes writes.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

bool TLogFileMirror::Replace(const QStringList& lines, QString* error)
{
    // Reset before writing: after a failure the offset stays -1, which makes the next Sync write
    // the whole file again.
    FSettled = -1;
    FWritten.clear();
    if (!WriteLogFile(FPath, lines, error))
        return false;
    FWritten = lines;
    qint64 size = 0;
    // Adds up every line but the last. For "ab" and "c" the file holds "ab\nc\n" and the offset is
    // 3, where "c" begins.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        size += LineBytes(lines[i]).size();
    FSettled = size;
    return true;
}

// Brings the file up to the given lines with as little writing as it can. Just the last written
// line may differ from before; a shorter list or an earlier change leads to Replace.
bool TLogFileMirror::Sync(const QStringList& lines, QString* error)
{
    const qsizetype n = FWritten.size();
    // The lines before the last written one must still be there, unchanged.
    bool grows = FSettled >= 0 && lines.size() >= n;
    for (qsizetype i = 0; grows && i + 1 < n; ++i)
        grows = lines[i] == FWritten[i];
    if (!grows)
        return Replace(lines, error);
    // Nothing new means no disk access, so an outside change to the file is noticed at the next
    // call that has something to write.
    if (lines.size() == n && (n == 0 || lines[n - 1] == FWritten[n - 1]))
        return true;

    TAppendFile file(FPath);
    // With "ab" and "c" written, the expected size is 3 + 2 = 5. A file deleted in between was
    // just created again with size 0, so it fails the comparison and is replaced.
    const qint64 lastBytes = n > 0 ? LineBytes(FWritten[n - 1]).size() : 0;
    // Someone else changed the file: start it again.
    if (!file.IsOpen() || file.Size() != FSettled + lastBytes)
        return Replace(lines, error);

    qsizetype from = n;
    qint64 settled = FSettled + lastBytes;
    if (n > 0 && lines[n - 1] != FWritten[n - 1]) {
        // The last line was rewritten in place (a progress line): cut only that line.
        if (!file.Truncate(FSettled))
            return file.Fail(error);
        // For "c" changed to "cd", the file is cut from 5 to 3 bytes, "cd\n" is appended from
        // index 1, and the offset stays 3.
        from = n - 1;
        settled = FSettled;
    }
    FSettled = -1; // unknown until every line is down
    FWritten = lines.mid(0, from);
    for (qsizetype i = from; i < lines.size(); ++i) {
        const QByteArray data = LineBytes(lines[i]);
        if (!file.Append(data))
            return file.Fail(error);
        // Recorded after its write has succeeded, so FWritten does not run ahead of the file.
        FWritten << lines[i];
        // The last line's bytes are left out, since the offset has to point at its start for the
        // next rewrite.
        if (i + 1 < lines.size())
            settled += data.size();
    }
    FSettled = settled;
    return true;
}

} // namespace durivo
