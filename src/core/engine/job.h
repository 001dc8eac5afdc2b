#pragma once
// One console command of a conversion, a DVD rip, a download run or a media tool run, as planned: the
// program and the argument list it really runs with (the tool's rewrite rules already applied), and what
// the windows show about it. Runners, the exported script and the tests all use Arguments as they are.
#include "core/tools/tooladapter.h"

#include <QString>
#include <QStringList>

namespace durivo {

enum class TProcessType : unsigned char { mencoder, ffmpeg, mp4box, renametool, imagemagick };
enum class TEncoderStatus { esEncoding, esStopped, esDone };

// The steps a download row's commands take, in queue order.
enum class TDownloadStep { Download, AudioDownload, Mux, Rename, Convert, Remux, ExtractAudio };

struct TJob {
    // What runs.
    QString ProcessPath;         // the program
    TToolKind Tool = TToolKind::Generic;
    QStringList Arguments;       // final: nothing splits or rewrites them later
    bool IdlePriority = false;   // the tool's own idle request (MEncoder's "-priority idle")
    QString CommandText;         // the command as composed, for the command logs

    // What it is.
    TProcessType ProcessType = TProcessType::ffmpeg; // which progress reader follows it
    QString EncodingInformation; // "1st pass of 2", "First pass", "[Downloading]", ...
    QString SourceFileName;      // the file (or DVD folder) it reads
    int SourceDuration = 0;      // seconds of that source, for the percentage
    int FileListIndex = 0;       // the source list's index, the download list's row
    QString EncodingOutputFilePath; // the file it writes ("" when none, as a first pass)
    QString FinalFilePath;       // the file its item ends in
    // A renaming tool's list file and its lines, written just before the job runs.
    QString ListFile;
    QStringList ListLines;

    // Download steps.
    TDownloadStep Step = TDownloadStep::Download;
    QString TypeCode;            // "5" download, "6" rename, "7" convert, "1" remux/extract, "" mux
    bool UsesLogin = false;      // runs with the login in its environment
    // Files of the row that are only halves of its result: deleted when the row fails or is stopped.
    QStringList PartialFiles;

    friend bool operator==(const TJob&, const TJob&) = default;
};

// Sets what a job runs from a composed command text (Windows quoting, as the builders write it): the
// text is split once, the program is `program` or, when that is empty, the text's first token, and the
// tool's rewrite rules are applied.
void SetCommand(TJob* job, const QString& program, const QString& commandText);
// A job that runs commandText with program.
TJob PlannedJob(const QString& program, const QString& commandText);

// The program a job starts, searched on PATH when it has no folder part; empty when none is found.
QString ResolvedProgram(const TJob& job);
// True when the job's program is an existing file.
bool ProgramExists(const TJob& job);

// Renames an output in the job's arguments: every argument equal to `from` becomes `to`. The log text
// follows. Returns how many arguments changed.
int RenameArgument(TJob* job, const QString& from, const QString& to);

// What really runs, quoted for a POSIX shell (program first; "nice -n 19" for idle priority).
QString JobShellCommand(const TJob& job);

} // namespace durivo
