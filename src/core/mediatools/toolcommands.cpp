/*
 * Builds the argument texts for the GIF, watermark, dub and image-with-audio tools, and checks
 * their inputs and output folder. The commands are only put together here, not run; each begins
 * with a blank and leaves out the program name. GIF making and dubbing take two commands that
 * share files: the first writes the frames or the silent video that the second reads. The GIF
 * builders insert the request's fields as they are, so GifRequestRefusal has to be asked first; an
 * empty refusal means go ahead.
 */
#include "toolcommands.h"

#include "core/mediatools/toolfragments.h"
#include "core/options/ffmpegfragments.h"
#include "core/tools/commandline.h"
#include "core/tools/mediainfo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <iterator>

namespace durivo {

namespace {

// A positive whole number of the text, else 0.
qint64 PositiveNumber(const QString& text)
{
    // "12" and " 12 " give 12; "12.5", "-3" and an empty text give 0, so callers need to test for
    // one value only.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// A whole number of the text (a sign allowed), else 0.
QString IntegerText(const QString& text)
{
    // The number is printed afresh, so only a plain integer reaches the filter text: "-10" stays
    // "-10", "007" becomes "7", and "12.5" becomes "0".
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return QString::number(ok ? n : 0);
}

// One output choice of the dub tool. Format carries its own blanks so that it can be joined into a
// command as it is.
struct TDubContainer {
    const char* Format;
    const char* Extension;
};
// The container number passed to DubFormatPart and DubExtension is the index here, so reordering
// the rows changes what existing numbers mean.
const TDubContainer DubContainers[] = {
    { " -f avi ", ".avi" },  { " -f mpeg ", ".mpeg" }, { " -f mp4 ", ".mp4" },   { " -f mov ", ".mov" },
    { " -f matroska ", ".mkv" }, { " -f flv ", ".flv" }, { " -f wmv ", ".wmv" }, { " -f webm ", ".webm" },
    { " -f 3gp ", ".3gp" },
};

} // namespace

// ---- Video to GIF ------------------------------------------------------------------------------

QString GifFramePattern(const TGifRequest& request)
{
    // The zero padding makes name order equal frame order up to 99999 frames; GifConvertCommand
    // depends on this, as it picks the frames up with *.png.
    return request.FramesFolder + QStringLiteral("/%05d.png");
}

QString GifExtractCommand(const TGifRequest& request)
{
    // A height of -1 lets FFmpeg work it out from the width and the source's aspect.
    const QString scale = request.KeepAspect ? QStringLiteral(" -vf scale=") + request.Width + QStringLiteral(":-1")
                                             : QStringLiteral(" -vf scale=") + request.Width + QLatin1Char(':') + request.Height;
    // -ss and -t stand after the input, so they apply to the output: FFmpeg decodes from the
    // beginning and discards what comes before the start, which is exact but slower for a late
    // start.
    return QStringLiteral(" -y -i ") + QuotedPath(request.Source) + scale + QStringLiteral(" -f image2 -r ")
        + request.Fps + QStringLiteral(" -ss ") + MillisecondsToTimeText(request.StartMs) + QStringLiteral(" -t ")
        + MillisecondsToTimeText(request.DurationMs) + QStringLiteral(" ") + QuotedPath(GifFramePattern(request));
}

int GifDelayCentiseconds(const TGifRequest& request)
{
    // Rounds milliseconds to the nearest hundredth of a second, the unit of a GIF: 14 gives 1, 15
    // gives 2. The lower limit turns 4 into 1 instead of 0, and the upper one is the most that the
    // format's 16-bit field holds.
    return int(std::clamp<qint64>((PositiveNumber(request.DelayMs) + 5) / 10, 1, 65535));
}

QString GifConvertCommand(const TGifRequest& request)
{
    // -delay comes before the frames because ImageMagick applies it to images read after it.
    // +dither switches dithering off, and -colors 32 limits the palette.
    return QStringLiteral(" -monitor -limit memory ") + request.MemoryMB + QStringLiteral("MB -delay ")
        + QString::number(GifDelayCentiseconds(request)) + QStringLiteral(" +dither -layers optimizeplus -colors 32 ")
        + QuotedPath(request.FramesFolder + QStringLiteral("/*.png")) + QStringLiteral(" ")
        + QuotedPath(request.Destination);
}

int GifFrameCount(const TGifRequest& request)
{
    // Rounds up, so a part frame counts as a whole one: at 10 frames per second, 2500 ms gives 25
    // and 2501 ms gives 26.
    const qint64 frames = (request.DurationMs * PositiveNumber(request.Fps) + 999) / 1000;
    return int(std::clamp<qint64>(frames, 1, qint64(1) << 30));
}

qint64 GifWorkingBytes(const TGifRequest& request)
{
    const qint64 width = PositiveNumber(request.Width);
    // Without a height the frames keep the source's aspect; 16:9 is the widest common one, 4:3 the tallest.
    const qint64 height = request.KeepAspect ? (width * 3 + 3) / 4 : PositiveNumber(request.Height);
    // Counts 16 bytes for each pixel of each frame. A width of 320 with the aspect kept gives a
    // height of 240, or 1,228,800 bytes a frame. An unreadable width gives 0, which would pass the
    // limit, so GifRequestRefusal checks the sizes first.
    return qint64(GifFrameCount(request)) * width * height * 8 * 2;
}

QString GifRequestRefusal(const TGifRequest& request, qint64 sourceMs)
{
    if (PositiveNumber(request.Width) == 0 || (!request.KeepAspect && PositiveNumber(request.Height) == 0))
        return QStringLiteral("Enter a width and a height greater than 0.");
    if (PositiveNumber(request.Fps) == 0)
        return QStringLiteral("Enter a number of frames per second greater than 0.");
    if (PositiveNumber(request.DelayMs) == 0)
        return QStringLiteral("Enter a delay between GIF frames greater than 0.");
    if (PositiveNumber(request.MemoryMB) == 0)
        return QStringLiteral("Enter a memory limit greater than 0.");
    if (request.DurationMs <= 0 || request.StartMs < 0)
        return QStringLiteral("The end of the selected part must come after its start.");
    // A length of 0 or less means it is not known, and the check is left out. A part that ends
    // exactly at the end of the video is accepted.
    if (sourceMs > 0 && request.StartMs + request.DurationMs > sourceMs)
        return QStringLiteral("The selected part reaches past the end of the video.");
    if (GifWorkingBytes(request) > GifWorkingBytesLimit)
        return QStringLiteral("The selected part is too long for a GIF of this size (%1 frames). "
                              "Choose a shorter part, a smaller size or fewer frames per second.")
            .arg(GifFrameCount(request));
    return {};
}

// ---- Watermark ---------------------------------------------------------------------------------

QString WatermarkOverlay(int position, const QString& x, const QString& y)
{
    // Three rows of three, left to right and top to bottom: position 5 is row 1, column 2, the
    // middle of the right edge. FFmpeg fills in main_w and overlay_w, the widths of video and
    // image, when it runs.
    static const char* const overlays[] = {
        "overlay=0:0",
        "overlay=main_w/2-overlay_w/2:0",
        "overlay=main_w-overlay_w:0",
        "overlay=0:main_h/2-overlay_h/2",
        "overlay=main_w/2-overlay_w/2:main_h/2-overlay_h/2",
        "overlay=main_w-overlay_w:main_h/2-overlay_h/2",
        "overlay=0:main_h-overlay_h",
        "overlay=main_w/2-overlay_w/2:main_h-overlay_h",
        "overlay=main_w-overlay_w:main_h-overlay_h",
    };
    // Tested before the range check, so wpCustom need not lie outside the table's indexes. Any
    // other number outside the table falls back to the top left corner.
    if (position == wpCustom)
        return QStringLiteral("overlay=") + IntegerText(x) + QLatin1Char(':') + IntegerText(y);
    if (position < 0 || position >= int(std::size(overlays)))
        return QLatin1String(overlays[0]);
    return QLatin1String(overlays[position]);
}

QString WatermarkCommand(const QString& video, const QString& image, int position, const QString& x,
                         const QString& y, const QString& output, const TOptionsSnapshot& options)
{
    const TCodecOptions& codec = options.Codec;
    QString scale;
    if (codec.VideoSize != vsOriginal)
        scale = QStringLiteral("scale=") + codec.Width
            + (codec.ForceAspect ? QStringLiteral(":trunc(ow/a/2)*2,") : QStringLiteral(":") + codec.Height + QStringLiteral(","));
    const QString filter = QStringLiteral("-filter_complex ") + QuotedPath(scale + WatermarkOverlay(position, x, y));
    // The video has to be the first input and the image the second, because overlay lays its
    // second input over its first.
    return QStringLiteral(" -y -threads 0 -i ") + QuotedPath(video) + QStringLiteral(" -i ") + QuotedPath(image)
        + QStringLiteral(" ") + codec.FFmpegGlobal + QStringLiteral(" ") + filter + QStringLiteral(" ")
        + ToolVideoPart(options, TToolMember::tmWatermark) + ToolFormatPart(options) + FFmpegAudioPart(options)
        + QStringLiteral(" ") + QuotedPath(output);
}

// ---- Dub ---------------------------------------------------------------------------------------

QString DubFormatPart(int container)
{
    // Without a format FFmpeg goes by the output's extension, so this case belongs with the ".mkv"
    // that DubExtension returns for the same numbers.
    if (container < 0 || container >= int(std::size(DubContainers)))
        return QStringLiteral(" ");
    return QLatin1String(DubContainers[container].Format);
}

QString DubExtension(int container)
{
    if (container < 0 || container >= int(std::size(DubContainers)))
        return QStringLiteral(".mkv");
    return QLatin1String(DubContainers[container].Extension);
}

QString DubStripCommand(const QString& video, const QString& tempFile)
{
    // Drops the sound and copies the video without encoding it again. This must finish before
    // DubMuxCommand can read tempFile.
    return QStringLiteral(" -y -i ") + QuotedPath(video) + QStringLiteral(" -an -c:v copy ") + QuotedPath(tempFile);
}

QString DubMuxCommand(const QString& audio, const QString& tempFile, int container, const QString& output)
{
    // The maps keep a cover picture of the audio file out of the video.
    return QStringLiteral(" -y -i ") + QuotedPath(audio) + QStringLiteral(" -i ") + QuotedPath(tempFile)
        + QStringLiteral(" -map 1:v:0 -map 0:a:0 -c:v copy -c:a copy ") + DubFormatPart(container)
        + QStringLiteral(" ") + QuotedPath(output);
}

// ---- Image and audio to video ------------------------------------------------------------------

QString ImageAudioCommand(const QString& image, const QString& audio, const QString& length,
                          const QString& output, const TOptionsSnapshot& options)
{
    // -loop 1 repeats the picture without end, so -t is what ends the output; length goes in as
    // given. The image is input 0 and the audio input 1, as the maps expect.
    return QStringLiteral(" -y -threads 0 -f image2 -loop 1 -i ") + QuotedPath(image) + QStringLiteral(" -i ")
        + QuotedPath(audio) + QStringLiteral(" ") + options.Codec.FFmpegGlobal + QStringLiteral(" -t ") + length
        + QStringLiteral(" -map 0:v:0 -map 1:a:0 ") + ToolVideoPart(options, TToolMember::tmImageAudio)
        + ToolFormatPart(options) + FFmpegAudioPart(options) + QStringLiteral(" ") + QuotedPath(output);
}

// ---- Inputs ------------------------------------------------------------------------------------

TInputKinds ReadInputKinds(const QString& path)
{
    TInputKinds kinds;
    // Nothing was examined here, so the defaults of TInputKinds are returned; a file that
    // MediaInfo cannot open gets false for all three instead.
    if (!TMediaInfoLibrary::IsLoaded() || !QFileInfo(path).isFile())
        return kinds;
    TMediaInfo info;
    // The streams are named in the headers: no need to read the whole file.
    info.Option(QStringLiteral("ParseSpeed"), QStringLiteral("0"));
    if (!info.Open(path))
        return { false, false, false };
    const int video = info.Count(TMediaInfoLibrary::skVideo);
    const int audio = info.Count(TMediaInfoLibrary::skAudio);
    const int image = info.Count(TMediaInfoLibrary::skImage);
    info.Close();
    kinds.HasVideo = video > 0;
    kinds.HasAudio = audio > 0;
    // A file with a video stream counts as a picture too, so this flag alone does not tell a still
    // image from a film.
    kinds.IsPicture = image > 0 || video > 0;
    return kinds;
}

QString OutputFolderRefusal(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("Cannot find the output folder %1.").arg(QDir::toNativeSeparators(folder));
    // Creating a real file tests the write access itself. The X's are replaced to give a free
    // name, and the file is deleted when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".durivo-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("Cannot write to the output folder %1.").arg(QDir::toNativeSeparators(folder));
    return {};
}

} // namespace durivo
