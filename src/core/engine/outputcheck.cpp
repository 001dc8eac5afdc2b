#include "outputcheck.h"

#include "core/app/cleanup.h"
#include "core/app/helpers.h"
#include "core/tools/mediainfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace durivo {

namespace {

// Milliseconds of the general stream (the longest one), else of the video stream; negative when none.
double MediaInfoSeconds(const QString& path)
{
    if (!TMediaInfoLibrary::IsLoaded() || !TMediaInfoLibrary::Functions().MediaInfo_New)
        return -1;
    TMediaInfo info;
    if (!info.Open(path))
        return -1;
    double best = -1;
    for (const auto kind : { TMediaInfoLibrary::skGeneral, TMediaInfoLibrary::skVideo }) {
        bool ok = false;
        const double ms = info.Get(kind, 0, QStringLiteral("Duration")).trimmed().toDouble(&ok);
        if (ok && std::isfinite(ms) && ms > 0) {
            best = ms / 1000.0;
            break;
        }
    }
    info.Close();
    return best;
}

} // namespace

double FFmpegProbeDuration(const QString& ffmpegPath, const QString& path)
{
    if (ffmpegPath.isEmpty())
        return -1;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(ffmpegPath, { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path });
    if (!probe.waitForFinished(15000)) {
        probe.kill();
        probe.waitForFinished();
        return -1;
    }
    static const QRegularExpression duration(QStringLiteral(R"(Duration:\s*(\d+):(\d\d):(\d\d(?:\.\d+)?))"));
    const QRegularExpressionMatch m = duration.match(QString::fromUtf8(probe.readAll()));
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

double ReadMediaDuration(const QString& path, const QString& ffmpegPath)
{
    if (!QFileInfo(path).isFile()) // a FIFO or device would block the readers
        return -1;
    const double seconds = MediaInfoSeconds(path);
    return seconds >= 0 ? seconds : FFmpegProbeDuration(ffmpegPath, path);
}

TOutputCheckResult CheckOutputFiles(const QList<TOutputToCheck>& files, const TDurationReader& readDuration)
{
    TOutputCheckResult result;
    for (const TOutputToCheck& entry : files) {
        const QFileInfo info(entry.Path);
        if (!info.exists()) {
            result.FailedFiles << entry.Path;
            result.LogLines << QStringLiteral("Missing output file ") + entry.Path + QLatin1Char('.');
            continue;
        }
        qint64 size = 0;
        QFile file(entry.Path);
        if (info.isFile() && file.open(QIODevice::ReadOnly)) {
            size = file.size();
            file.close();
        } else {
            result.LogLines << QStringLiteral("Unable to check file size for ") + info.fileName()
                    + QStringLiteral(" because it is in use.");
        }
        if (size == 0) {
            result.FailedFiles << entry.Path;
            result.LogLines << QStringLiteral("Output file ") + entry.Path + QStringLiteral(" is empty.");
            continue;
        }
        if (entry.ExpectedSeconds <= 0 || !readDuration)
            continue;
        // Half: source lengths read from headers can be rough (VBR audio without an index, streams of
        // unequal length), so only an output cut off well before its end counts as failed.
        const double seconds = readDuration(entry.Path);
        if (seconds >= 0 && seconds * 2 < entry.ExpectedSeconds) {
            result.FailedFiles << entry.Path;
            result.LogLines << QStringLiteral("Output file %1 is too short: %2 of %3.")
                                   .arg(entry.Path, IntegerToTime(int(seconds)), IntegerToTime(entry.ExpectedSeconds));
        }
    }
    return result;
}

QStringList CleanTempFiles(const QString& tempFolder, const QStringList& entries,
                           const std::function<void()>& betweenEntries)
{
    if (!tempFolder.isEmpty())
        DeleteFilesByMask(tempFolder, QStringLiteral("*.jpg"));
    QStringList lines;
    for (const QString& entry : entries) {
        const QFileInfo info(entry);
        const bool folder = entry.endsWith(QLatin1Char('/')) || info.suffix().isEmpty();
        if (folder) {
            if (!info.exists())
                lines << QStringLiteral("Unable to find temp directory ") + entry;
            else if (info.isDir() && QDir().rmdir(entry))
                lines << QStringLiteral("Deleted temp directory ") + entry;
        } else {
            if (!info.exists() && !info.isSymLink())
                lines << QStringLiteral("Unable to find temp file ") + entry;
            else if (!info.isDir() && QFile::remove(entry))
                lines << QStringLiteral("Deleted temp file ") + entry;
        }
        if (betweenEntries)
            betweenEntries();
    }
    return lines;
}

int CopySourceDates(const QList<TEncodeJob>& jobs, const TFileInfoList& items)
{
    int set = 0;
    for (const TEncodeJob& job : jobs) {
        if (job.FileListIndex < 0 || job.FileListIndex >= items.size() || job.EncodingOutputFilePath.isEmpty())
            continue;
        const QDateTime modified = items.at(job.FileListIndex).FileDate.ModifiedDate;
        if (!modified.isValid() || !QFileInfo(job.EncodingOutputFilePath).isFile())
            continue;
        QFile file(job.EncodingOutputFilePath);
        // Opened for appending: nothing is truncated or written.
        if (file.open(QIODevice::Append) && file.setFileTime(modified, QFileDevice::FileModificationTime))
            ++set;
    }
    return set;
}

} // namespace durivo
