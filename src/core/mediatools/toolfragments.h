#pragma once
// Encode options, output naming, duration and progress shared by the media tools and the
// conversion of downloaded files.
#include "core/app/refusal.h"
#include "core/options/optionsnapshot.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace durivo {

// The three single-file FFmpeg lines that take their codecs from the main window.
enum class TToolMember { tmDownload, tmWatermark, tmImageAudio };

// " -f " + the container's format name; empty for WMV (the adapter names its muxer) and for video "None".
QString ToolFormatPart(const TOptionsSnapshot& options);

// The video part of a member's line. The watermark takes no crop/scale/rotate filter (its overlay
// filter stands in their place); a still picture gets an even size when no size is chosen and a
// pixel format every player opens.
QString ToolVideoPart(const TOptionsSnapshot& options, TToolMember member);

// The output extension: the container's; for a download conversion with video "Direct Copy" the
// input's own, with video "None" the audio codec's (none for audio "Direct Copy").
QString ToolOutputExtension(const TOptionsSnapshot& options, TToolMember member, const QString& inputPath = {});

// Why the watermark or image-and-audio line cannot be built from these codecs: a warning for a codec
// that must be chosen, an error for a pair the container cannot hold; empty when it can.
TRefusal ToolCodecRefusal(const TOptionsSnapshot& options);

// The download conversion's argument text (after the executable).
QString DownloadConversionCommand(const QString& input, const QString& output, const TOptionsSnapshot& options);

// The output path of a tool: the file-name part of fileName with its extension replaced by extension,
// in outputFolder (made when missing, one level), then "_1", "_2", ... before the extension while a file
// of that name exists or is in taken. Always absolute; empty when fileName names no file.
QString CreateFileName(const QString& fileName, const QString& extension, const QString& outputFolder,
                       const QSet<QString>& taken = {});

// An output name as typed for durivo-cli: the folder it names (empty when it is a bare name), the file
// name without its extension, and the extension with its dot (empty when none). Only letters and
// digits after the last dot make an extension, so "Mr. Smith" has none.
struct TOutputName {
    QString Folder;
    QString Base;
    QString Extension;
};
TOutputName SplitOutputName(const QString& text);
// The ContainerList index an extension names (".mpg" is MPEG); -1 when it names none.
int ContainerOfExtension(const QString& extension);
// The extensions of the containers, ".avi" to ".3gp", in list order.
QStringList ToolContainerExtensions();

// Percentage done (decimal text, 0 to 100) from FFmpeg's last status line ("... time=00:01:30.00
// bitrate=...") and the length in whole seconds as text; "0" when either cannot be read.
QString FFMpegPosition(const QString& ffmpegOutput, const QString& duration);

// "HH:MM:SS.mmm" of a millisecond count; "00:00:00.000" for 0 or less; hours take more digits above 99.
QString MillisecondsToTimeText(qint64 milliseconds);

// A media file's length. Known() is false for a missing file or one whose length cannot be read.
struct TToolDuration {
    qint64 Milliseconds = -1;
    bool Known() const { return Milliseconds > 0; }
    // Whole seconds as decimal text; "0" when unknown.
    QString Seconds() const { return Known() ? QString::number(Milliseconds / 1000) : QStringLiteral("0"); }
    // "HH:MM:SS.mmm"; empty when unknown.
    QString TimeText() const { return Known() ? MillisecondsToTimeText(Milliseconds) : QString(); }
};
// By the media-information library, else by ffmpeg's probe when ffmpegPath is given.
TToolDuration ReadToolDuration(const QString& path, const QString& ffmpegPath = {});

} // namespace durivo
