#pragma once
#include "core/media/fileinfoitem.h"
#include "core/options/commandfragments.h"
#include "core/options/mencoderroutes.h"
#include "core/options/optionsnapshot.h"

#include <QString>

namespace durivo {

// ":aspect=4/3" and so on for a VideoAspectRatioList index; empty for 0 and indices outside the list.
QString MEncoderAspectOption(int index);
// The x264 profile, preset, tune and level options, colon-joined without a leading colon ("profile=main:level=31").
QString MEncoderX264Options(const TCodecOptions& codec);

struct TMencoderCommandLine {
    QString SinglePassCMD;
    QString FirstPassCMD;
    QString SeconPassCMD;
};

// The argument text of one MEncoder run for one source (the executable is not part of it).
// The lines follow the route of the options (MEncoderRouteFor): PCM audio where the route encodes the
// audio with FFmpeg, an AVI file under the final name where FFmpeg remakes the container.
class TMencoderCommandLineCreator {
public:
    TMencoderCommandLineCreator(const TFileInfoItem& item, int fileIndex, const TOptionsSnapshot& options,
                                const TBuildEnvironment& env);

    // Builds the lines of the chosen mode and decides the output name (may create its folder).
    TMencoderCommandLine CommandLines();
    // The output path of the last build.
    QString OutputFile() const { return FOutputFile; }
    // The pass suffix of the last build's video options (":pass=2", ":vpass=2").
    QString PassStr() const { return FPassStr; }
    TMEncoderRoute Route() const { return FRoute; }
    // The comma-free link the last build made for the subtitle file (in env.LinkFolder); empty when none.
    QString SubtitleLink() const { return FSubtitleLink; }

    // -subcp value for a "Language:" index; "Unicode" for "None" and no selection.
    static QString CodePage(int langId);

private:
    QString VideoOptions(bool firstHalf) const;
    QString AudioOptions() const;
    QString SubtitleOptions();
    QString Filters() const;

    TFileInfoItem FItem;
    QString FFileName;
    QString FPassStr;
    QString FOutputFile;
    QString FSubtitleLink;
    int FFileIndex = 0;
    TOptionsSnapshot FOptions;
    TBuildEnvironment FEnv;
    TMEncoderRoute FRoute;
};

} // namespace durivo
