#pragma once
// The MEncoder command lines of a DVD title rip and the steps of one rip, built from the options
// snapshot and the DVD page's choices. The audio and container route is the converter's
// (MEncoderRouteFor): PCM from MEncoder and an FFmpeg re-encode where MEncoder's own encoders fail
// here, an AVI split and muxed by our MP4Box for MP4.
#include "dvdjob.h"
#include "dvdtitle.h"

#include "core/app/refusal.h"
#include "core/engine/batchplan.h"
#include "core/options/optionsnapshot.h"

#include <QSet>
#include <QString>

namespace durivo {

// What the DVD page has chosen.
struct TDVDRipChoices {
    QString DVDFolder;       // DVDFolderEdit
    int TitleIndex = -1;     // TitlesList index; -1: no current title
    TTitle Title;            // the current title
    TChapterRange Chapters;  // StartChaperList and EndChapterList; {0, 0}: the whole title
    QString TitleText;       // the TitlesList line ("Title 1, Duration: ...")
    int AudioIndex = -1;     // DVDAudioTracksList index
    int SubtitleIndex = -1;  // DVDSubtitleTracksList index
    bool DisableAudio = false;
    bool DisableSubtitle = false;
    QString OutputName;      // OutputFileNameEdit, as the user left it
};

struct TDVDEnvironment {
    QString AppDataFolder;   // ends in "/": the two-pass log "dvd.log" lives here
    QString TempFolder;      // ends in "/": rename list files
    int ProcessorCount = 1;
    TBatchTools Tools;
};

struct TCommandLine {
    QString SinglePassCMD;
    QString FirstPassCMD;
    QString SeconPassCMD;
    QString OutputFile;
};

// The first reason to refuse the rip (empty Message: none). An error, or a warning for CRF with two passes.
struct TDVDRefusal {
    QString Message;
    TSeverity Severity = TSeverity::Error;
    bool Refused() const { return !Message.isEmpty(); }
    QString Caption() const { return SeverityCaption(Severity); }
};
// VP8 with two passes: the page asks whether to do one pass instead (and unchecks two-pass on Yes).
bool AskSinglePassForVP8(const TOptionsSnapshot& options);
inline const QString VP8TwoPassQuestion = QStringLiteral(
    "Two pass VP8 encoding with Mencoder is problematic at the moment. Would you like to do a single pass?");
TDVDRefusal CheckDVDRip(const TOptionsSnapshot& options, const TDVDRipChoices& choices);

// The output file: outputFolder/name with the container's extension in place of the name's own,
// moved to "_1", "_2", ... while the name is on disk or in `taken`.
QString DVDOutputFile(const TOptionsSnapshot& options, const TDVDRipChoices& choices, const QSet<QString>& taken);

// The three MEncoder lines (arguments only) and the output file.
TCommandLine GetDVDCommandLine(const TOptionsSnapshot& options, const TDVDRipChoices& choices,
                               const TDVDEnvironment& env, const QSet<QString>& taken = {});

// The steps of one rip (after CheckDVDRip passed). `taken`: every output name of the jobs already
// queued, so two jobs never write one file. `jobSerial` names the job's rename list file.
TDVDJob BuildDVDJob(const TOptionsSnapshot& options, const TDVDRipChoices& choices, const TDVDEnvironment& env,
                    const QSet<QString>& taken, int jobSerial);

} // namespace durivo
