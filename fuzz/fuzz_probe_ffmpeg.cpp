// FFmpeg's "-i FILE" output: stream list and duration.
#include "fuzztext.h"

#include "core/media/probeparsers.h"

// Parses arbitrary lines as probe output and checks that the three audio lists stay equally long,
// so one index fits them all, and that no duration comes out negative.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = fuzz::Lines(data, size);
    durivo::TProbeResult result;
    durivo::ParseFFmpegOutput(lines, result);
    FUZZ_CHECK(result.AudioStreams.size() == result.AudioIndexes.size());
    FUZZ_CHECK(result.AudioStreams.size() == result.AudioExtensions.size());
    FUZZ_CHECK(durivo::ProbeDurationSeconds(result.DurationStr) >= 0);
    durivo::ChosenMEncoderVideoID(result);
    for (const QString& line : lines) {
        // The result is dropped; the call only has to survive any line.
        durivo::AudioExtensionOfCodec(line);
        FUZZ_CHECK(durivo::ProbeDurationSeconds(line.trimmed()) >= 0);
    }
    return 0;
}
