/*
 * Checks that finished output files exist, hold data and are about as long as expected, and tidies
 * up after a batch. Lengths come from the cheapest source that answers: the container header, then
 * the media-information library, then a run of FFmpeg. A negative length means unknown and is not
 * held against a file, apart from kDurationTimedOut, which the check treats as a failure of its
 * own. CheckOutputFiles takes its length reader as a parameter, so it does not depend on these
 * readers itself. Removing temporary files and copying source dates are separate steps that share
 * no state with the check.
 */
#include "outputcheck.h"

#include "core/app/cleanup.h"
#include "core/app/helpers.h"
#include "core/tools/mediainfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace durivo {

namespace {

// ---- Lengths from container headers ------------------------------------------------------------
// The header of a finished AVI, MP4/MOV or Matroska file holds its length; reading it costs a few
// small reads where the media-information library parses the whole file. Only a file whose structure
// accounts for every byte up to its end is trusted: a cut-off file, a fragmented MP4, an AVI with
// extension parts or a Matroska segment of unknown size is left to the library.

quint32 Le32(const char* p)
{
    // Plain char may be signed: a byte of 0x80 or more would then become negative and spoil the
    // higher bits.
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

// Most significant byte first, as MP4 and Matroska store numbers: 00 00 01 00 gives 256. The
// caller must have checked that the bytes are there; more than 8 do not fit the result.
quint64 Be(const char* p, int bytes)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | u[i];
    return value;
}

// Exactly size bytes at offset, else an empty array.
QByteArray ReadAt(QFile& file, qint64 offset, qint64 size)
{
    if (offset < 0 || size <= 0 || offset + size > file.size() || !file.seek(offset))
        return {};
    QByteArray data = file.read(size);
    return data.size() == size ? data : QByteArray();
}

// The longest stream of the "hdrl" list: dwLength * dwScale / dwRate of each "strh".
double AviSeconds(QFile& file, const QByteArray& head)
{
    // The RIFF chunk is the whole file (one pad byte allowed): no "AVIX" parts, nothing cut off.
    const qint64 riffEnd = 8 + qint64(Le32(head.constData() + 4));
    // A size field of 1000 fits a file of 1008 bytes, or 1009 with the pad byte.
    if (riffEnd != file.size() && riffEnd + 1 != file.size())
        return -1;
    const QByteArray list = ReadAt(file, 12, 12);
    if (list.size() != 12 || !list.startsWith("LIST") || list.mid(8, 4) != "hdrl")
        return -1;
    // This size counts from the word "hdrl" at offset 20, which is why the data is read from there
    // and the chunk walk starts at 4.
    const qint64 hdrlSize = Le32(list.constData() + 4);
    // At most 1 MiB is read, so a damaged size field cannot make the check load a large part of
    // the file.
    if (hdrlSize < 4 || hdrlSize > (1 << 20))
        return -1;
    const QByteArray hdrl = ReadAt(file, 20, hdrlSize);
    if (hdrl.isEmpty())
        return -1;
    double best = -1;
    // Chunks of "hdrl": "avih", then a "LIST strl" per stream whose first chunk is "strh".
    for (qint64 at = 4; at + 8 <= hdrl.size();) {
        const char* chunk = hdrl.constData() + at;
        const qint64 size = Le32(chunk + 4);
        // Keeps the reads below inside the buffer and makes a damaged list fail instead of giving
        // a partial answer.
        if (size > hdrl.size() - at - 8)
            return -1;
        // The 4 + 8 + 36 bytes are the word "strl", the header of the "strh" chunk, and its data
        // up to the end of the length field at offset 32.
        if (std::memcmp(chunk, "LIST", 4) == 0 && size >= 4 + 8 + 36 && std::memcmp(chunk + 8, "strl", 4) == 0
            && std::memcmp(chunk + 12, "strh", 4) == 0 && Le32(chunk + 16) >= 36) {
            const char* strh = chunk + 20;
            // For a stream of 3000 frames with scale 1001 and rate 30000 this gives 3000 * 1001 /
            // 30000 = 100.1 seconds.
            const quint32 scale = Le32(strh + 20), rate = Le32(strh + 24), length = Le32(strh + 32);
            if (scale > 0 && rate > 0)
                best = std::max(best, double(length) * scale / rate);
        }
        // Chunks start at even offsets: one with 5 bytes of data takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return best > 0 ? best : -1;
}

// "mvhd" duration / time scale of the "moov" box, when the top-level boxes fill the file exactly.
double Mp4Seconds(QFile& file)
{
    const qint64 end = file.size();
    qint64 moov = -1, moovEnd = -1;
    for (qint64 at = 0; at < end;) {
        // 16 bytes cover the long form of the header. Fewer are accepted near the end of the file,
        // where a last box may be only 8 bytes long.
        const QByteArray box = ReadAt(file, at, std::min<qint64>(16, end - at));
        if (box.size() < 8)
            return -1;
        qint64 size = qint64(Be(box.constData(), 4));
        qint64 header = 8;
        // Size 1 means that the real size follows as 64 bits, and size 0 that the box runs to the
        // end of the file.
        if (size == 1) {
            if (box.size() < 16)
                return -1;
            size = qint64(Be(box.constData() + 8, 8));
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // A size below the header would keep the walk from moving forward. A 64-bit size too large
        // for qint64 turns negative and is caught here as well.
        if (size < header || size > end - at)
            return -1; // cut off
        const QByteArray type = box.mid(4, 4);
        if (type == "moof")
            return -1; // fragmented: mvhd does not cover the fragments
        if (type == "moov") {
            moov = at + header;
            moovEnd = at + size;
        }
        at += size;
    }
    if (moov < 0)
        return -1;
    double seconds = -1;
    // The whole of "moov" is walked even after "mvhd" was found, because an "mvex" box behind it
    // still makes the length unusable.
    for (qint64 at = moov; at + 8 <= moovEnd;) {
        const QByteArray box = ReadAt(file, at, 8);
        const qint64 size = qint64(Be(box.constData(), 4));
        if (box.size() != 8 || size < 8 || size > moovEnd - at)
            return -1;
        const QByteArray type = box.mid(4, 4);
        if (type == "mvex")
            return -1;
        if (type == "mvhd") {
            const QByteArray mvhd = ReadAt(file, at + 8, std::min<qint64>(size - 8, 32));
            if (mvhd.size() < 20)
                return -1;
            // Version 1 has 64-bit dates and duration: the scale is at 20 and the duration at 24,
            // so 32 bytes are needed. Version 0 has them at 12 and 16 and needs 20.
            const bool wide = mvhd.at(0) == 1;
            if (wide && mvhd.size() < 32)
                return -1;
            const quint64 scale = Be(mvhd.constData() + (wide ? 20 : 12), 4);
            const quint64 duration = Be(mvhd.constData() + (wide ? 24 : 16), wide ? 8 : 4);
            // A duration with all bits set means unknown. Otherwise a duration of 90500 at scale
            // 1000 gives 90.5 seconds.
            if (scale == 0 || duration == 0 || (wide ? duration == ~quint64(0) : duration == 0xFFFFFFFFu))
                return -1;
            seconds = double(duration) / double(scale);
        }
        at += size;
    }
    return seconds;
}

// An EBML element header: id with its marker bits, size without; size -1 when unknown.
struct TEbmlHeader {
    quint32 Id = 0;
    qint64 Size = -1;
    int Length = 0; // bytes of id and size; 0 when malformed or past the data
};

// The position of the first set bit in the leading byte tells how many bytes a number has. The id
// keeps that bit, the size drops it: 0x1A starts a 4-byte id, and the size byte 0x85 means 5.
TEbmlHeader ParseEbmlHeader(const uchar* u, qint64 available)
{
    TEbmlHeader h;
    const auto width = [](uchar first, int most) {
        for (int n = 1; n <= most; ++n)
            if (first & (0x80 >> (n - 1)))
                return n;
        return 0;
    };
    if (available < 2)
        return h;
    const int idLength = width(u[0], 4);
    if (idLength == 0 || available < idLength + 1)
        return h;
    const int sizeLength = width(u[idLength], 8);
    if (sizeLength == 0 || available < idLength + sizeLength)
        return h;
    for (int i = 0; i < idLength; ++i)
        h.Id = h.Id << 8 | u[i];
    // Removes the marker bit. A size whose remaining bits are all ones, such as the single byte
    // 0xFF, stands for unknown, so each further byte must be 0xFF too.
    quint64 size = u[idLength] & (0xFF >> sizeLength);
    bool unknown = size == (0xFFu >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        size = size << 8 | u[idLength + i];
        unknown = unknown && u[idLength + i] == 0xFF;
    }
    if (!unknown && size > (quint64(1) << 56))
        return h;
    h.Size = unknown ? -1 : qint64(size);
    h.Length = idLength + sizeLength;
    return h;
}

TEbmlHeader EbmlHeaderAt(QFile& file, qint64 offset)
{
    // The longest header is 4 bytes of id and 8 of size. At or past the end of the file the data
    // is empty and the header comes back with Length 0.
    const QByteArray data = ReadAt(file, offset, std::min<qint64>(12, file.size() - offset));
    return ParseEbmlHeader(reinterpret_cast<const uchar*>(data.constData()), data.size());
}

// Duration * TimestampScale of the segment's "Info", when the segment's size is known and within the file.
double MatroskaSeconds(QFile& file)
{
    constexpr quint32 EbmlId = 0x1A45DFA3, SegmentId = 0x18538067, InfoId = 0x1549A966, ClusterId = 0x1F43B675,
                      ScaleId = 0x2AD7B1, DurationId = 0x4489;
    const TEbmlHeader ebml = EbmlHeaderAt(file, 0);
    if (ebml.Length == 0 || ebml.Id != EbmlId || ebml.Size < 0)
        return -1;
    // The segment must follow the EBML header directly; another element between them means no
    // answer from here.
    const qint64 segmentAt = ebml.Length + ebml.Size;
    const TEbmlHeader segment = EbmlHeaderAt(file, segmentAt);
    if (segment.Length == 0 || segment.Id != SegmentId || segment.Size < 0)
        return -1;
    const qint64 start = segmentAt + segment.Length, end = start + segment.Size;
    if (end > file.size())
        return -1; // cut off
    for (qint64 at = start; at < end;) {
        const TEbmlHeader child = EbmlHeaderAt(file, at);
        if (child.Length == 0 || child.Size < 0 || child.Id == ClusterId)
            return -1; // "Info" comes before the clusters
        const qint64 data = at + child.Length;
        if (child.Size > end - data)
            return -1;
        if (child.Id == InfoId) {
            if (child.Size > (1 << 20))
                return -1;
            const QByteArray info = ReadAt(file, data, child.Size);
            const auto* u = reinterpret_cast<const uchar*>(info.constData());
            // One millisecond in nanoseconds, Matroska's default when the scale element is absent.
            quint64 scale = 1000000;
            double duration = -1;
            for (qint64 i = 0; i < info.size();) {
                const TEbmlHeader e = ParseEbmlHeader(u + i, info.size() - i);
                if (e.Length == 0 || e.Size < 0 || e.Size > info.size() - i - e.Length)
                    return -1;
                const char* value = info.constData() + i + e.Length;
                if (e.Id == ScaleId && e.Size >= 1 && e.Size <= 8)
                    scale = Be(value, int(e.Size));
                if (e.Id == DurationId && e.Size == 4) {
                    // The file holds a big-endian float. Be puts the bytes in the machine's order,
                    // and memcpy then takes over the bits without converting the number.
                    const quint32 bits = quint32(Be(value, 4));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    duration = f;
                } else if (e.Id == DurationId && e.Size == 8) {
                    const quint64 bits = Be(value, 8);
                    std::memcpy(&duration, &bits, 8);
                }
                i += e.Length + e.Size;
            }
            // Worked out after the loop because the scale may come after the duration. A duration
            // of 90500 at the default scale gives 90.5; a missing one stays negative and ends as
            // -1.
            const double seconds = duration * double(scale) / 1e9;
            return std::isfinite(seconds) && seconds > 0 ? seconds : -1;
        }
        at = data + child.Size;
    }
    return -1;
}

// Chooses the parser by the first 12 bytes, not by the file's extension. The result is above 0 or
// exactly -1, so callers need not handle a length of 0.
double HeaderSeconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = ReadAt(file, 0, std::min<qint64>(12, file.size()));
    if (head.size() < 12)
        return -1;
    double seconds = -1;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ")
        seconds = AviSeconds(file, head);
    else if (head.startsWith("\x1A\x45\xDF\xA3"))
        seconds = MatroskaSeconds(file);
    else if (head.mid(4, 4) == "ftyp")
        seconds = Mp4Seconds(file);
    return std::isfinite(seconds) && seconds > 0 ? seconds : -1;
}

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
        // The library answers in text: "90500" becomes 90.5 seconds, while an empty answer fails
        // the conversion and the video stream is tried next.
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

// With an input but no output, FFmpeg prints the file's details and exits with an error, so the
// exit code is not looked at. The call blocks for up to 15 seconds.
double FFmpegProbeDuration(const QString& ffmpegPath, const QString& path)
{
    if (ffmpegPath.isEmpty())
        return -1;
    QProcess probe;
    // FFmpeg prints the "Duration:" line to stderr, and readAll must see it.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(ffmpegPath, { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path });
    if (!probe.waitForFinished(15000)) {
        probe.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        probe.waitForFinished();
        return kDurationTimedOut;
    }
    static const QRegularExpression duration(QStringLiteral(R"(Duration:\s*(\d+):(\d\d):(\d\d(?:\.\d+)?))"));
    const QRegularExpressionMatch m = duration.match(QString::fromUtf8(probe.readAll()));
    // "Duration: N/A" does not match and counts as unknown, while 00:01:30.50 gives 90.5.
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

// True only when the library says so; false also covers a file that could not be judged, so it
// does not prove the file whole.
bool IsCutShort(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    // A length from the header means its structure covers the file exactly.
    if (HeaderSeconds(path) > 0)
        return false;
    if (!TMediaInfoLibrary::IsLoaded() || !TMediaInfoLibrary::Functions().MediaInfo_New)
        return false;
    TMediaInfo info;
    if (!info.Open(path))
        return false;
    const bool truncated = info.Get(TMediaInfoLibrary::skGeneral, 0, QStringLiteral("IsTruncated"))
                               .startsWith(QLatin1String("Yes"));
    info.Close();
    return truncated;
}

double ReadMediaDuration(const QString& path, const QString& ffmpegPath)
{
    if (!QFileInfo(path).isFile()) // a FIFO or device would block the readers
        return -1;
    // Each slower reader runs only when the one before it had no answer; the timeout value of the
    // FFmpeg probe is passed on unchanged.
    double seconds = HeaderSeconds(path);
    if (seconds < 0)
        seconds = MediaInfoSeconds(path);
    return seconds >= 0 ? seconds : FFmpegProbeDuration(ffmpegPath, path);
}

QString OutputFailureText(TOutputFailureReason reason)
{
    switch (reason) {
    case TOutputFailureReason::ofMissing: return QStringLiteral("missing");
    case TOutputFailureReason::ofEmpty: return QStringLiteral("empty");
    case TOutputFailureReason::ofNoAnswer: return QStringLiteral("its length could not be read in time");
    case TOutputFailureReason::ofTooShort: return QStringLiteral("too short");
    case TOutputFailureReason::ofCutShort: return QStringLiteral("cut short");
    }
    return {};
}

// Adds to both lists together, so that an entry of FailedFiles and one of Failures at the same
// index mean the same file.
void TOutputCheckResult::Fail(const QString& path, TOutputFailureReason reason)
{
    FailedFiles << path;
    Failures << TOutputFailure { path, reason };
}

TOutputCheckResult CheckOutputFiles(const QList<TOutputToCheck>& files, const TDurationReader& readDuration)
{
    TOutputCheckResult result;
    // The tests run from cheap to costly, and a failed one moves on to the next file, so an entry
    // gets at most one failure.
    for (const TOutputToCheck& entry : files) {
        const QFileInfo info(entry.Path);
        if (!info.exists()) {
            result.Fail(entry.Path, TOutputFailureReason::ofMissing);
            result.LogLines << QStringLiteral("Missing output file ") + entry.Path + QLatin1Char('.');
            continue;
        }
        // Stays 0 for a folder or a file that cannot be opened, so such an entry gets the line
        // below and then counts as empty.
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
            result.Fail(entry.Path, TOutputFailureReason::ofEmpty);
            result.LogLines << QStringLiteral("Output file ") + entry.Path + QStringLiteral(" is empty.");
            continue;
        }
        // Without an expected length or a reader, a file that exists and holds data passes.
        if (entry.ExpectedSeconds <= 0 || !readDuration)
            continue;
        // Half: source lengths read from headers can be rough (VBR audio without an index, streams of
        // unequal length), so only an output cut off well before its end counts as failed.
        const double seconds = readDuration(entry.Path);
        if (seconds == kDurationTimedOut) {
            result.Fail(entry.Path, TOutputFailureReason::ofNoAnswer);
            result.LogLines << QStringLiteral("Output file ") + entry.Path + QStringLiteral(" could not be checked: the probe did not answer in time.");
            continue;
        }
        // With 100 seconds expected, 49 fails and 50 passes. An unknown length is negative and
        // passes too.
        if (seconds >= 0 && seconds * 2 < entry.ExpectedSeconds) {
            result.Fail(entry.Path, TOutputFailureReason::ofTooShort);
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
        // A name without a suffix counts as a folder even without the trailing slash, so a
        // temporary file must have a suffix to be removed as one.
        const bool folder = entry.endsWith(QLatin1Char('/')) || info.suffix().isEmpty();
        if (folder) {
            // rmdir removes empty folders only, so a folder's files must come before it in the
            // list. A folder that stays behind adds no line.
            if (!info.exists())
                lines << QStringLiteral("Unable to find temp directory ") + entry;
            else if (info.isDir() && QDir().rmdir(entry))
                lines << QStringLiteral("Deleted temp directory ") + entry;
        } else {
            // exists() follows a link, so a link whose target is gone looks missing; the second
            // test lets it be removed all the same.
            if (!info.exists() && !info.isSymLink())
                lines << QStringLiteral("Unable to find temp file ") + entry;
            else if (!info.isDir() && QFile::remove(entry))
                lines << QStringLiteral("Deleted temp file ") + entry;
        }
        // Called after each entry, also when nothing was deleted, so the caller can do work of its
        // own during a long list.
        if (betweenEntries)
            betweenEntries();
    }
    return lines;
}

int CopySourceDates(const QList<TEncodeJob>& jobs, const TFileInfoList& items)
{
    int set = 0;
    for (const TEncodeJob& job : jobs) {
        // The index comes from the job and may lie outside the list; such jobs, and those without
        // an output path, are passed over.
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
    // Counts jobs, not files: two jobs with the same output path count twice.
    return set;
}

} // namespace durivo
