#pragma once
#include "core/media/fileinfoitem.h"
#include "core/options/commandfragments.h"
#include "core/options/optionsnapshot.h"

#include <QString>

namespace durivo {

// "hh:mm:ss" of a trim point; "00:00:00" for 0 or less, hours take more digits above 99.
QString FFmpegTimeText(qint64 seconds);
// The extension of an audio-only output for an AudioEncoderList index; `current` for Direct Copy and None.
QString AudioOnlyExtension(int audioCodec, const QString& current);

struct TFFMpegCommandLine {
    QString SinglePassCMD;
    QString FirstPassCMD;
    QString SeconPassCMD;
};

// The argument text of one FFmpeg run for one source (the executable is not part of it).
class TFFMpegCommandLineCreator {
public:
    TFFMpegCommandLineCreator(const TFileInfoItem& item, int fileIndex, const TOptionsSnapshot& options,
                              const TBuildEnvironment& env);

    // Builds the lines of the chosen mode and decides the output name (may create its folder).
    TFFMpegCommandLine FMpegCommandLine();
    // The output path of the last build.
    QString OutputFile() const { return FOutputFileName; }

private:
    TFileInfoItem FItem;
    QString FFileName;
    QString FOutputFileName;
    int FFileIndex = 0;
    TOptionsSnapshot FOptions;
    TBuildEnvironment FEnv;
};

} // namespace durivo
