/*
 * Turns the text output of FFmpeg and MPlayer into the fields of one TProbeResult, and finds
 * subtitle files and duration values beside that. ParseFFmpegOutput sorts the stream lines to
 * ParseAudioLine and ParseVideoLine, while ParseMPlayerOutput reads its ID lines itself and looks
 * ahead for subtitle names. Both append to the lists they find, so a probe starts with a fresh
 * result. ChosenMEncoderVideoID combines what the two parsers stored and therefore comes after
 * both.
 */
#include "probeparsers.h"

#include "core/app/helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace durivo {

namespace {

// ParseFFmpegOutput tests for this prefix; the two line parsers cut off its length without testing
// again.
const QString StreamPrefix = QStringLiteral("Stream #");

QString NotIntegerError(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// Text before the first occurrence of c, or all of it.
QString CutBefore(const QString& text, QChar c)
{
    const qsizetype p = text.indexOf(c);
    return p < 0 ? text : text.left(p);
}

// A failure records the error and returns false, on which the parsers stop; *value is then 0, as
// toInt leaves it.
bool ToInteger(const QString& text, int* value, TProbeResult& result)
{
    bool ok = false;
    *value = text.toInt(&ok);
    if (!ok)
        result.ParseErrors.append(NotIntegerError(text));
    return ok;
}

// "Stream #0:1(eng): Audio: ac3, 48000 Hz, ..." Returns false only for a stream number that is no integer.
bool ParseAudioLine(const QString& line, TProbeResult& result)
{
    // For "Stream #0:1(eng): Audio: ac3, 48000 Hz" this is "0:1(eng): Audio: ac3, 48000 Hz", so
    // open is 3, kind is 8, the language becomes "ENG" and head "0:1".
    const QString rest = line.mid(StreamPrefix.size());
    const qsizetype kind = rest.indexOf(QLatin1String(": Audio:"));
    const qsizetype open = rest.indexOf(u'(');

    QString language;
    QString head;
    // Parentheses after the stream kind belong to the codec ("aac (LC)"), not to the language.
    if (open > 0 && (kind < 0 || open < kind)) {
        const qsizetype close = rest.indexOf(u')', open + 1);
        language = close > open ? rest.mid(open + 1, close - open - 1).toUpper() : QString();
        head = rest.left(open).trimmed();
    }
    // No language before the stream kind: the head is cut at the kind instead. The kept colon of
    // "0:1:" only adds an empty last part to the split below.
    if (head.isEmpty()) {
        language = QStringLiteral("Und");
        if (kind < 0)
            return true;
        head = rest.left(kind + 1).trimmed();
        if (head.isEmpty())
            return true;
    }

    const QStringList parts = head.split(u':');
    if (parts.size() < 2)
        return true;
    // Found in any case, since the caller picked the line by the same test. The 7 skips "Audio:"
    // and the blank after it.
    const qsizetype audio = line.indexOf(QLatin1String("Audio:"), 0, Qt::CaseInsensitive);
    const QString details = line.mid(audio + 7).trimmed().toUpper();
    const qsizetype comma = details.indexOf(u',');
    if (comma < 0)
        return true;
    int id = 0;
    // Drops a bracketed id, so "1[0x1100]" reads as 1. The number is checked before anything is
    // appended, which keeps the three audio lists at the same length when it fails.
    if (!ToInteger(CutBefore(parts[1], u'['), &id, result))
        return false;
    result.AudioExtensions.append(AudioExtensionOfCodec(details.left(comma).toLower()));
    result.AudioIndexes.append(id);
    result.AudioStreams.append(language + QStringLiteral(", ") + details);
    return true;
}

// "hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/smpte2084, progressive), 320x180, ...": the pixel
// format's depth and the transfer, the last of the three colour names (one name stands for all three).
void ParsePicture(const QString& details, TProbeResult& result)
{
    // Matches the first field after a comma that consists of lower-case letters and digits, with
    // optional parentheses. In the example above that is "yuv420p10le", and group 3 holds "tv,
    // bt2020nc/bt2020/smpte2084, progressive".
    static const QRegularExpression format(QStringLiteral(", ([a-z0-9]+)(\\(([^)]*)\\))?(,|$)"));
    // "yuv420p10le" gives 10; "yuv420p" has no digits after the p, does not match and keeps the
    // default of 8.
    static const QRegularExpression depth(QStringLiteral("p(9|10|12|14|16)(le|be)?$"));
    // Reset first, because a later video stream replaces an earlier one and must not inherit its
    // transfer or depth.
    result.VideoTransfer.clear();
    result.VideoBitDepth = 8;
    const QRegularExpressionMatch m = format.match(details);
    if (!m.hasMatch())
        return;
    const QRegularExpressionMatch d = depth.match(m.captured(1));
    if (d.hasMatch())
        result.VideoBitDepth = d.captured(1).toInt();
    // Range and field-order words are skipped, and a later remaining field overwrites an earlier
    // one. Without parentheses the split yields a single empty field, which leaves the transfer
    // empty.
    for (const QString& field : m.captured(3).split(u',')) {
        const QString f = field.trimmed();
        if (f.isEmpty() || f == QLatin1String("tv") || f == QLatin1String("pc") || f.contains(QLatin1String("progressive"))
            || f.endsWith(QLatin1String(" first")))
            continue;
        result.VideoTransfer = f.section(u'/', -1);
    }
}

// "Stream #0:0[0x1e0](und): Video: ..."; the last video stream wins. A cover picture
// ("... 90k tbn (attached pic)") is counted among the video streams but never chosen.
bool ParseVideoLine(const QString& line, int ordinal, TProbeResult& result)
{
    const QString rest = line.mid(StreamPrefix.size());
    const qsizetype kind = rest.indexOf(QLatin1String(": Video:"));
    if (kind < 0)
        return true;
    // "0:0[0x1e0](und)" splits into "0" and "0[0x1e0](und)"; the two cuts below reduce the second
    // part to "0".
    const QStringList parts = rest.left(kind).split(u':');
    if (parts.size() != 2)
        return true;
    int id = 0;
    if (!ToInteger(CutBefore(CutBefore(parts[1], u'['), u'('), &id, result))
        return false;
    // Leaves before the video fields are set, so a picture cannot replace a real stream. The
    // caller has already counted its ordinal.
    if (line.contains(QLatin1String("(attached pic)"))) {
        result.AttachedPictures.append(id);
        return true;
    }
    result.FFmpegVideoID = id;
    result.FFmpegVideoOrdinal = ordinal;
    // 8 is the length of ": Video:", so ParsePicture gets the text from the codec name on.
    ParsePicture(rest.mid(kind + 8), result);
    return true;
}

// Empty past the end, so the look-ahead for subtitle names needs no bounds check on the last
// lines.
QString Trimmed(const QStringList& lines, qsizetype i)
{
    return i < lines.size() ? lines[i].trimmed() : QString();
}

} // namespace

QString AudioExtensionOfCodec(const QString& codec)
{
    static const std::pair<QStringList, QString> table[] = {
        { { QStringLiteral("vorbis") }, QStringLiteral(".ogg") },
        { { QStringLiteral("mp3"), QStringLiteral("lame"), QStringLiteral("mpeg"), QStringLiteral("mpa1l3") },
          QStringLiteral(".mp3") },
        { { QStringLiteral("aac") }, QStringLiteral(".m4a") },
        { { QStringLiteral("truehd") }, QStringLiteral(".thd") },
        { { QStringLiteral("ac3") }, QStringLiteral(".ac3") },
        { { QStringLiteral("wav"), QStringLiteral("pcm") }, QStringLiteral(".wav") },
        { { QStringLiteral("mp2"), QStringLiteral("mpa1l2") }, QStringLiteral(".mp2") },
        { { QStringLiteral("amr") }, QStringLiteral(".amr") },
        { { QStringLiteral("flac") }, QStringLiteral(".flac") },
    };
    // Words are matched as substrings and the first row that fits wins, so row order matters when
    // a codec text contains several words. "pcm_s16le" gives ".wav" and "aac (lc)" gives ".m4a".
    for (const auto& [words, extension] : table)
        for (const QString& word : words)
            if (codec.contains(word, Qt::CaseInsensitive))
                return extension;
    return QString();
}

bool ParseFFmpegOutput(const QStringList& lines, TProbeResult& result)
{
    // Counts the video lines, pictures included, because ChosenMEncoderVideoID uses the position
    // as an index into MPlayer's video ids.
    int videoLines = 0;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(StreamPrefix)) {
            if (line.startsWith(QLatin1String("Duration: "))) {
                const QString text = line.mid(10);
                // The length ends where ", start:" or else ", bitrate" begins; with neither,
                // DurationStr keeps its value. "N/A, bitrate: N/A" has the comma at 3, so nothing
                // is left and the text becomes empty.
                qsizetype p = text.indexOf(QLatin1String(", start:"));
                if (p < 0)
                    p = text.indexOf(QLatin1String(", bitrate"));
                // "00:01:23.45, start: ..." keeps "00:01:23": the hundredths go.
                if (p >= 0)
                    result.DurationStr = text.left(qMax<qsizetype>(0, p - 3));
            }
            continue;
        }
        // Audio is tested first, so a line containing both words is read as audio. Stream lines of
        // other kinds, such as subtitles, are passed over.
        if (line.contains(QLatin1String("Audio:"), Qt::CaseInsensitive)) {
            if (!ParseAudioLine(line, result))
                return false;
        } else if (line.contains(QLatin1String(": Video:"), Qt::CaseInsensitive)) {
            if (!ParseVideoLine(line, videoLines++, result))
                return false;
        }
    }
    return true;
}

bool ParseMPlayerOutput(const QStringList& lines, TProbeResult& result)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1String("ID_SUBTITLE_ID="))) {
            const QString idText = line.mid(15);
            int id = 0;
            if (!ToInteger(idText, &id, result))
                return false;
            // An id printed again adds no second track.
            if (result.SubtitleTrackIndexes.contains(id))
                continue;
            // A track without a language line is still a track: its language is "Und".
            QString language = QStringLiteral("Und");
            // The name is expected right after the language line, or right after the id line when
            // there is no language. The lines looked at are not skipped: the loop meets them again
            // and ignores them, as they start with none of its prefixes.
            qsizetype nameLine = i + 1;
            const QString langPrefix = QStringLiteral("ID_SID_") + idText + QStringLiteral("_LANG=");
            const QString next = Trimmed(lines, i + 1);
            if (next.startsWith(langPrefix)) {
                language = next.mid(langPrefix.size());
                nameLine = i + 2;
            }
            QString name;
            const QString namePrefix = QStringLiteral("ID_SID_") + idText + QStringLiteral("_NAME=");
            const QString candidate = Trimmed(lines, nameLine);
            if (candidate.startsWith(namePrefix)) {
                name = candidate.mid(namePrefix.size());
            } else if (candidate.startsWith(QLatin1String("[lavf] stream ")) && candidate.contains(u':')) {
                // "[lavf] stream 4: subtitle (subrip), -sid 3, -slang fre" names it "subtitle (subrip)".
                name = CutBefore(candidate.mid(candidate.indexOf(u':') + 1), u',').trimmed();
            } else {
                // Numbered by position in the list, so a nameless first track without a language
                // becomes "UND, SUBTITLE 1".
                name = QStringLiteral("Subtitle %1").arg(result.SubtitleTracks.size() + 1);
            }
            result.SubtitleTrackIndexes.append(id);
            result.SubtitleTracks.append((language + QStringLiteral(", ") + name).toUpper());
        } else if (line.startsWith(QLatin1String("ID_AUDIO_ID="))) {
            int id = 0;
            if (!ToInteger(line.mid(12), &id, result))
                return false;
            result.AudioMencoderIndexes.append(id);
        } else if (line.startsWith(QLatin1String("ID_VIDEO_ID="))) {
            int id = 0;
            if (!ToInteger(line.mid(12), &id, result))
                return false;
            // The last id wins here, while the list keeps each id once in order of first
            // appearance, which is the order ChosenMEncoderVideoID relies on.
            result.MEncoderVideoID = id;
            if (!result.MEncoderVideoIndexes.contains(id))
                result.MEncoderVideoIndexes.append(id);
        }
    }
    return true;
}

int ChosenMEncoderVideoID(const TProbeResult& result)
{
    if (result.AttachedPictures.isEmpty())
        return result.MEncoderVideoID;
    if (result.FFmpegVideoID == -1)
        return -1;
    // With a picture printed first and the video second, the ordinal is 1, and MPlayer ids {0, 1}
    // give 1. An ordinal beyond MPlayer's list falls through to its last id.
    const int ordinal = result.FFmpegVideoOrdinal;
    if (ordinal >= 0 && ordinal < result.MEncoderVideoIndexes.size())
        return result.MEncoderVideoIndexes[ordinal];
    return result.MEncoderVideoID;
}

QStringList FindSubtitleFiles(const QString& sourceFile)
{
    const QFileInfo source(sourceFile);
    if (!source.isFile())
        return {};
    const QString folder = source.absolutePath();
    // Only the last suffix goes: "show.s01.mkv" looks for "show.s01.srt".
    const QString base = source.completeBaseName();
    // The root folder already ends in a slash, so adding one would double it.
    const QString prefix = folder == QLatin1String("/") ? folder : folder + u'/';

    QStringList entries;
    bool listed = false;
    QStringList found;
    for (const char* extension : { ".srt", ".idx", ".ass", ".sub" }) {
        const QString name = base + QLatin1String(extension);
        if (QFileInfo(prefix + name).isFile()) {
            found.append(prefix + name);
            continue;
        }
        // The folder is read at most once, and only when an exact name is missing.
        if (!listed) {
            entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            listed = true;
        }
        // Equal length rules out names with extra parts: for "Movie.mkv", "Movie.SRT" fits but
        // "Movie.en.srt" does not. The base name must match in case. The first hit in name order
        // is taken, so an extension adds one file at most.
        for (const QString& entry : entries) {
            if (entry.size() == name.size() && entry.startsWith(base)
                && entry.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) {
                found.append(prefix + entry);
                break;
            }
        }
    }
    return found;
}

int ProbeDurationSeconds(const QString& durationText)
{
    // Eight characters is the length of "HH:MM:SS". NoDurationText has eleven, fails the pattern
    // below as well and gives 0.
    if (durationText.size() == 8)
        return qMax(0, TimeToInt(durationText)); // a length is never negative ("-1:01:02")
    static const QRegularExpression longTime(QStringLiteral("^(\\d{3,}):([0-5]\\d):([0-5]\\d)$"));
    const QRegularExpressionMatch m = longTime.match(durationText);
    if (!m.hasMatch())
        return 0;
    // More hours than an int holds in seconds (or than a qint64 holds at all) give the largest int.
    bool ok = false;
    const qint64 hours = m.captured(1).toLongLong(&ok);
    // The limit is 596523 hours; anything above it would overflow an int once multiplied.
    if (!ok || hours > std::numeric_limits<int>::max() / 3600)
        return std::numeric_limits<int>::max();
    // "123:04:05" gives 442800 + 240 + 5 = 443045. At exactly 596523 hours the minutes and seconds
    // can still pass the int range, hence the final qMin.
    const qint64 seconds = hours * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
    return static_cast<int>(qMin<qint64>(seconds, std::numeric_limits<int>::max()));
}

} // namespace durivo
