#pragma once
// The media tools' runs made ready, as the tool windows and durivo-cli start them: the checks of the
// inputs and codecs, the output's path, and each tool's jobs, output check and temporary files.
#include "toolcommands.h"
#include "toolfragments.h"
#include "toolrun.h"

#include "core/app/refusal.h"
#include "core/engine/encodejob.h"

#include <QList>

namespace durivo {

// ---- Checks ------------------------------------------------------------------------------------

// An input file of a tool and what it must hold.
struct TToolInput {
    enum TNeed { inVideo, inAudio, inPicture };
    QString Path;
    TNeed Need = inVideo;

    // "video", "audio" or "image".
    QString KindName() const;
};

// The first input that is no file; -1 when all are.
int MissingToolInput(const QList<TToolInput>& inputs);
// The first input that does not hold what it must; -1 when none.
int UnfitToolInput(const QList<TToolInput>& inputs);

// What stops a tool with these codecs. copiesStreams: the tool copies both streams, so only a codec that
// is not chosen at all stops it (a warning); the others are also stopped by an error.
TRefusal ToolCodecGate(const TOptionsSnapshot& options, bool copiesStreams);

// The output of a tool for a name: CreateFileName in folder, and why that folder cannot take it.
struct TToolOutput {
    QString Path;          // empty: the name names no file
    QString FolderRefusal; // OutputFolderRefusal of the path's folder; empty when it takes files
    bool Usable() const { return !Path.isEmpty() && FolderRefusal.isEmpty(); }
};
TToolOutput ChooseToolOutput(const QString& name, const QString& extension, const QString& folder);

// ---- Plans -------------------------------------------------------------------------------------

// What a tool run starts with.
struct TToolPlan {
    QList<TEncodeJob> Jobs;
    TToolResultCheck Check;
    QStringList TempFiles;
    TToolDuration Length; // the source's, for the percentage
};

struct TWatermarkRequest {
    QString Video;
    QString Image;
    int Position = WatermarkDefaultPosition;
    QString X = WatermarkDefaultOffset;
    QString Y = WatermarkDefaultOffset;
    QString Output;
};
TToolPlan WatermarkPlan(const TWatermarkRequest& request, const TOptionsSnapshot& options, const QString& ffmpegPath);

// The dub's video-only step goes to a free name of its own in folder (made when missing); empty when it
// cannot be made.
QString MakeDubTempFile(const QString& folder);
TToolPlan DubPlan(const QString& video, const QString& audio, int container, const QString& output,
                  const QString& tempFile, const QString& ffmpegPath);

// length: the audio's, known.
TToolPlan ImageAudioPlan(const QString& image, const QString& audio, const TToolDuration& length, const QString& output,
                         const TOptionsSnapshot& options, const QString& ffmpegPath);

// The frames of the stretch by FFmpeg, then the GIF of them by convert.
TToolPlan GifPlan(const TGifRequest& request, const QString& ffmpegPath, const QString& convertPath);

} // namespace durivo
