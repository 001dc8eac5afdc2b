#pragma once
// The command lines of the four media tools and the checks made before one runs.
#include "core/options/optionsnapshot.h"

#include <QString>
#include <QStringList>

namespace durivo {

// ---- Video to GIF ------------------------------------------------------------------------------

// The member values are the tool's defaults: the window's when its settings hold none (and after
// "Reset"), and durivo-cli's for an option not given.
struct TGifRequest {
    QString Source;
    QString Destination;
    QString FramesFolder;  // without a trailing separator
    QString Width = QStringLiteral("320");
    QString Height = QStringLiteral("240");
    bool KeepAspect = false;
    QString Fps = QStringLiteral("5");
    qint64 StartMs = 0;
    qint64 DurationMs = 0;   // length of the stretch
    QString MemoryMB = QStringLiteral("1024");
    QString DelayMs = QStringLiteral("200"); // between GIF frames
};

// The frame files: FramesFolder + "/%05d.png" for FFmpeg and FramesFolder + "/*.png" for convert.
QString GifFramePattern(const TGifRequest& request);
// FFmpeg: the stretch as numbered PNG frames.
QString GifExtractCommand(const TGifRequest& request);
// convert: the frames as one optimised 32-colour GIF. The delay is turned into convert's hundredths
// of a second.
QString GifConvertCommand(const TGifRequest& request);
// Frames the extraction gives: the stretch times the frame rate, at least 1.
int GifFrameCount(const TGifRequest& request);
// The delay between GIF frames in convert's hundredths of a second (at least 1).
int GifDelayCentiseconds(const TGifRequest& request);
// Bytes convert holds for the frames of the request (16-bit RGBA pixels, and one optimised copy).
qint64 GifWorkingBytes(const TGifRequest& request);
// The most bytes convert can hold under this system's resource policy (memory 256 MiB, map 512 MiB,
// disk 1 GiB): 44 frames of 1920x1080 still finish, in minutes, with the pixel cache on disk.
inline constexpr qint64 GifWorkingBytesLimit = qint64(1400) << 20;

// Empty when the request can run; else the message (caption "Error") of its first fault: a size, frame
// rate, delay or memory that is no positive number, a stretch that is empty or reaches past the end of
// the source (sourceMs, 0 when unknown), or more frames than convert can hold.
QString GifRequestRefusal(const TGifRequest& request, qint64 sourceMs);

// ---- Watermark ---------------------------------------------------------------------------------

inline constexpr int wpCustom = 9;
// The window's and durivo-cli's defaults: "Top left", and X and Y for "Custom".
inline constexpr int WatermarkDefaultPosition = 0;
inline const QString WatermarkDefaultOffset = QStringLiteral("0");
inline const QStringList WatermarkPositionItems = {
    QStringLiteral("Top left"),     QStringLiteral("Top centre"),    QStringLiteral("Top right"),
    QStringLiteral("Centre left"),  QStringLiteral("Centre"),        QStringLiteral("Centre right"),
    QStringLiteral("Bottom left"),  QStringLiteral("Bottom centre"), QStringLiteral("Bottom right"),
    QStringLiteral("Custom"),
};
// "overlay=..." of a PositionList index; x and y are used by "Custom" (numbers, else 0).
QString WatermarkOverlay(int position, const QString& x, const QString& y);
// The argument text; output is the path CreateFileName chose.
QString WatermarkCommand(const QString& video, const QString& image, int position, const QString& x,
                         const QString& y, const QString& output, const TOptionsSnapshot& options);

// ---- Dub ---------------------------------------------------------------------------------------

// The dub window's "Format:" list (its own list: the container items of the main window).
inline constexpr int DubContainerDesignIndex = 4; // "MKV"
// " -f name " and extension of a dub container; WMV is written by the ASF muxer (there is no "wmv").
QString DubFormatPart(int container);
QString DubExtension(int container);
// Job 1: the video stream alone into the temporary Matroska file.
QString DubStripCommand(const QString& video, const QString& tempFile);
// Job 2: the new audio (first input) with the video-only file (second input).
QString DubMuxCommand(const QString& audio, const QString& tempFile, int container, const QString& output);

// ---- Image and audio to video ------------------------------------------------------------------

// length: the audio's "HH:MM:SS.mmm".
QString ImageAudioCommand(const QString& image, const QString& audio, const QString& length,
                          const QString& output, const TOptionsSnapshot& options);

// ---- Inputs ------------------------------------------------------------------------------------

// What the media-information library tells of an input; every field true when it cannot tell (the
// run then fails honestly instead).
struct TInputKinds {
    bool HasVideo = true;
    bool HasAudio = true;
    bool IsPicture = true;
};
TInputKinds ReadInputKinds(const QString& path);

// Empty when a file can be written in the folder; else the message naming it.
QString OutputFolderRefusal(const QString& folder);

} // namespace durivo
