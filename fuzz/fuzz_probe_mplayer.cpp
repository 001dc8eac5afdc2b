// MPlayer's "-identify" output: subtitle tracks, audio and video ids.
#include "fuzztext.h"

#include "core/media/probeparsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = fuzz::Lines(data, size);
    durivo::TProbeResult result;
    durivo::ParseMPlayerOutput(lines, result);
    FUZZ_CHECK(result.SubtitleTracks.size() == result.SubtitleTrackIndexes.size());
    // The same input as FFmpeg's side too, so the choice of the video id sees both halves.
    durivo::ParseFFmpegOutput(lines, result);
    const int chosen = durivo::ChosenMEncoderVideoID(result);
    FUZZ_CHECK(chosen == -1 || chosen == result.MEncoderVideoID || result.MEncoderVideoIndexes.contains(chosen));
    return 0;
}
