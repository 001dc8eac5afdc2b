/*
 * Builds the pieces of the tools' FFmpeg lines from an options snapshot, and works out output
 * names, lengths and progress. Each option piece is either empty or brings its own separating
 * spaces, so DownloadConversionCommand can simply join them in order. Names go two ways:
 * SplitOutputName and ContainerOfExtension take typed text apart, while CreateFileName makes a
 * path that is free. No state is kept between calls, but CreateFileName may make a folder and
 * ReadToolDuration reads the media file.
 */
#include "toolfragments.h"

#include "core/app/helpers.h"
#include "core/engine/outputcheck.h"
#include "core/options/commandfragments.h"
#include "core/options/ffmpegcommandline.h"
#include "core/options/ffmpegfragments.h"
#include "core/options/ffmpegroutes.h"
#include "core/tools/commandline.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace durivo {

namespace {

// Two is the least width, not the most: 7 gives "07" and 100 stays "100".
QString TwoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ToolFormatPart(const TOptionsSnapshot& options)
{
    const QString name = FFmpegContainerFormat(options.Main.Container);
    if (name.isEmpty() || options.Main.VideoCodec == vcNone)
        return {};
    return QStringLiteral(" -f ") + name;
}

QString ToolVideoPart(const TOptionsSnapshot& chosen, TToolMember member)
{
    // The tools encode in software: a hardware encoder is checked only for conversion batches.
    TOptionsSnapshot options = chosen;
    options.Codec.HardwareMethod = hwSoftware;
    const int videoCodec = options.Main.VideoCodec;
    // FFmpeg cannot filter a copied stream, so only the download line gets a copy option; the
    // other two tools get no video text from here.
    if (videoCodec == vcDirectCopy)
        return member == TToolMember::tmDownload ? QStringLiteral(" -c:v copy ") : QString();
    if (videoCodec == vcNone)
        return member == TToolMember::tmDownload ? QStringLiteral(" -vn ") : QString();
    if (videoCodec == vcX265 && member != TToolMember::tmDownload)
        return {};
    // The text must be empty or an open " -vf " chain, because the picture case below adds its
    // scale step to it after a comma. That step rounds each side down to even: 641x481 becomes
    // 640x480.
    QString filter = member == TToolMember::tmWatermark ? QString() : FFmpegFilterPart(options);
    if (member != TToolMember::tmImageAudio)
        return FFmpegEncodedVideoPart(options, filter);
    // A picture of odd width or height cannot be written as 4:2:0.
    if (options.Codec.VideoSize == vsOriginal)
        filter += (filter.isEmpty() ? QStringLiteral(" -vf ") : QStringLiteral(","))
            + QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");
    QString part = FFmpegEncodedVideoPart(options, filter);
    if (TakesYuv420(videoCodec))
        part += QStringLiteral(" -pix_fmt yuv420p ");
    return part;
}

QString ToolOutputExtension(const TOptionsSnapshot& options, TToolMember member, const QString& inputPath)
{
    if (member == TToolMember::tmDownload) {
        // Copied streams keep the input's extension. Only the part after the last dot counts, and
        // an input without one gives an output without one.
        if (options.Main.VideoCodec == vcDirectCopy) {
            const QString suffix = QFileInfo(inputPath).suffix();
            return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
        }
        if (options.Main.VideoCodec == vcNone)
            return AudioOnlyExtension(options.Main.AudioCodec, QString());
    }
    return FFmpegContainerExtension(options.Main.Container);
}

TRefusal ToolCodecRefusal(const TOptionsSnapshot& options)
{
    const int video = options.Main.VideoCodec;
    // Values past vcProRes count as no choice, except the two named here. Both "not chosen" cases
    // return a warning before the container is looked at, and ToolCodecGate relies on that
    // severity to tell them from a pair that does not fit.
    if (video < 0 || (video > vcProRes && video != vcAV1 && video != vcVP9))
        return { TSeverity::Warning, QStringLiteral("Select an video encoder.") };
    if (options.Main.AudioCodec < 0 || options.Main.AudioCodec == acNone)
        return { TSeverity::Warning, QStringLiteral("Select an audio encoder.") };
    const QString refusal = FFmpegRefusal(options);
    if (!refusal.isEmpty())
        return { TSeverity::Error, refusal };
    return {};
}

QString DownloadConversionCommand(const QString& input, const QString& output, const TOptionsSnapshot& options)
{
    // With -y FFmpeg replaces an existing output without asking, so the caller must pass a path
    // that may be overwritten, such as one from CreateFileName. Options placed after -i apply to
    // the output, not the input.
    return QStringLiteral(" -y -threads 0 -i ") + QuotedPath(input) + QStringLiteral(" ") + options.Codec.FFmpegGlobal
        + ToolVideoPart(options, TToolMember::tmDownload) + ToolFormatPart(options) + FFmpegAudioPart(options)
        + QStringLiteral(" ") + QuotedPath(output);
}

QString CreateFileName(const QString& fileName, const QString& extension, const QString& outputFolder,
                       const QSet<QString>& taken)
{
    QString name = QFileInfo(fileName.trimmed()).fileName();
    // The cut is made at the last dot whatever follows it: "clip.tar.mp4" with ".mkv" gives
    // "clip.tar.mkv". A name such as ".mp4" has nothing left and gives an empty path.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.trimmed().isEmpty())
        return {};
    // A failed mkdir is not reported here; ChooseToolOutput tests the folder afterwards.
    const QDir folder(QDir(outputFolder).absolutePath());
    if (!folder.exists())
        QDir().mkdir(folder.path());
    return FreeFileName(QDir::cleanPath(folder.absoluteFilePath(name + extension)), taken);
}

TOutputName SplitOutputName(const QString& text)
{
    TOutputName name;
    const QString trimmed = text.trimmed();
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    // "/clip.mkv" must give "/" and not an empty folder, since empty means that no folder was
    // typed.
    if (slash >= 0)
        name.Folder = slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
    name.Base = trimmed.mid(slash + 1);
    const qsizetype dot = name.Base.lastIndexOf(u'.');
    // A name that ends in a dot keeps it in Base and gets no extension.
    if (dot < 0 || dot == name.Base.size() - 1)
        return name;
    const QString suffix = name.Base.mid(dot + 1);
    const bool plain = std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
    if (plain) {
        name.Extension = u'.' + suffix;
        name.Base.truncate(dot);
    }
    return name;
}

QStringList ToolContainerExtensions()
{
    QStringList extensions;
    for (int i = 0; i < ContainerItems.size(); ++i)
        extensions << FFmpegContainerExtension(i);
    return extensions;
}

int ContainerOfExtension(const QString& extension)
{
    if (extension.compare(QLatin1String(".mpg"), Qt::CaseInsensitive) == 0)
        return ctMPEG;
    // The list is built in container order, so the position found is the container index. The dot
    // is part of the comparison: ".MKV" can match, "mkv" cannot.
    const QStringList extensions = ToolContainerExtensions();
    for (int i = 0; i < extensions.size(); ++i)
        if (extensions[i].compare(extension, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString FFMpegPosition(const QString& ffmpegOutput, const QString& duration)
{
    const int b = ffmpegOutput.indexOf(QLatin1String("time="));
    // Searching behind "time=" keeps c above b, so the length passed to mid below cannot be
    // negative.
    const int c = ffmpegOutput.indexOf(QLatin1String("bitrate="), b + 1);
    if (b < 0 || c < 0 || !IsStringNumeric(duration))
        return QStringLiteral("0");
    const qint64 length = duration.toLongLong();
    if (length <= 0)
        return QStringLiteral("0");
    // Eight characters keep "00:01:30" and drop the fraction. Those 90 seconds of a length of
    // "120" give 90 * 100 / 120 = 75; a time past the length is held at 100.
    const QString time = ffmpegOutput.mid(b + 5, c - b - 5).trimmed().left(8);
    const qint64 percent = qint64(TimeToInt(time)) * 100 / length;
    return QString::number(std::clamp<qint64>(percent, 0, 100));
}

QString MillisecondsToTimeText(qint64 m)
{
    if (m <= 0)
        return QStringLiteral("00:00:00.000");
    // 3723004 ms splits into 1 h, 62 % 60 = 2 min, 3723 % 60 = 3 s and 4 ms, which reads
    // "01:02:03.004".
    return TwoDigits(m / 3600000) + QLatin1Char(':') + TwoDigits(m / 60000 % 60) + QLatin1Char(':')
        + TwoDigits(m / 1000 % 60) + QLatin1Char('.') + QStringLiteral("%1").arg(m % 1000, 3, 10, QLatin1Char('0'));
}

TToolDuration ReadToolDuration(const QString& path, const QString& ffmpegPath)
{
    TToolDuration d;
    if (!QFileInfo(path).isFile())
        return d;
    // A length of zero or less leaves Milliseconds at -1, so Known() stays false. Otherwise it is
    // rounded to the nearest millisecond: 12.3456 s becomes 12346.
    const double seconds = ReadMediaDuration(path, ffmpegPath);
    if (seconds > 0)
        d.Milliseconds = qint64(std::llround(seconds * 1000));
    return d;
}

} // namespace durivo
