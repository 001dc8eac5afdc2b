#pragma once
// How a MEncoder conversion really reaches the chosen codecs and container on this platform, where
// some of MEncoder's own audio encoders and muxers fail. The batch adds the jobs a route needs.
//
// Route shapes (X = MEncoder's output file, the builder's OutputFile; T = X with "_temp" before its
// extension):
// - direct: MEncoder writes the final file.
// - FFmpeg pass (NeedsFFmpegPass, every container but MP4): MEncoder writes an AVI file under the final
//   name X (the builder then uses " -of avi "); one FFmpeg job remakes it as FFmpegPassCommand(X, T),
//   copying the video and writing the audio with FFmpegAudioArgs into the container of X's extension;
//   the renaming tool then puts T in place of X.
// - MP4: MEncoder writes the AVI the MP4 jobs split (as always); when AudioViaPcm its audio is PCM and
//   the audio extraction job must encode it with FFmpegAudioArgs (" -vn " + args + " -f mp4 ");
//   no FFmpeg pass follows.
#include "core/options/optionsnapshot.h"

#include <QString>

namespace durivo {

struct TMEncoderRoute {
    // The combination cannot be converted honestly: the start ends with Message (caption "Error").
    bool Refused = false;
    QString Message;
    // MEncoder writes PCM audio; FFmpeg encodes it afterwards with FFmpegAudioArgs.
    bool AudioViaPcm = false;
    // MEncoder's muxer fails for this combination: it writes AVI and FFmpeg remakes the container.
    bool RemuxViaFFmpeg = false;
    // The audio part of the FFmpeg job: " -c:a libvorbis -ab 128k ", or " -c:a copy " for a remux.
    QString FFmpegAudioArgs;

    // An FFmpeg job (then a rename) follows MEncoder. Never for MP4, whose jobs carry the audio args.
    bool NeedsFFmpegPass = false;
};

TMEncoderRoute MEncoderRouteFor(const TOptionsSnapshot& options);

// The FFmpeg job of a route with a pass: " -y -fflags +genpts -i "X" -c:v copy" + FFmpegAudioArgs + ""T"".
// (MEncoder's AVI files carry no presentation times; the other muxers need them.)
QString FFmpegPassCommand(const TMEncoderRoute& route, const QString& input, const QString& output);

// T for X: "clip.mkv" gives "clip_temp.mkv".
QString FFmpegPassTempName(const QString& mencoderOutput);

} // namespace durivo
