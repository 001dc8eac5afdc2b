// The three progress readers (FFmpeg's "time=", MEncoder's "Pos:", MP4Box's "(NN/100)") and MPlayer's
// status line, each fed every line.
#include "fuzztext.h"

#include "core/engine/progressreaders.h"
#include "core/playback/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = fuzz::Lines(data, size);
    // Durations across the range the batch passes, the extremes included.
    static const int durations[] = { 0, 1, 7, 3600, 2147483647, -1 };
    const int duration = durations[size % (sizeof durations / sizeof *durations)];
    for (const QString& line : lines) {
        const QString ffmpeg = durivo::GetFFmpegPosition(line, duration);
        FUZZ_CHECK(duration <= 0 ? ffmpeg.isEmpty() : !ffmpeg.isEmpty());
        durivo::GetMencoderPosition(line);
        bool ok = false;
        durivo::GetMp4Progress(line).toInt(&ok);
        FUZZ_CHECK(ok);
        int seconds = -1;
        if (durivo::ParsePlayerProgress(line, &seconds))
            FUZZ_CHECK(seconds >= 0);
    }
    return 0;
}
