#pragma once
// A conversion batch as data: the jobs of every file, the outputs to check as each file ends and the
// temporary files to delete. No widgets; the batch hands each file's jobs to whichever encoder process
// is free. Every output the tools leave in the output folder has a hidden unfinished name (outputnames.h)
// until its check passes.
#include "core/engine/encodejob.h"
#include "core/media/fileinfoitem.h"
#include "core/options/commandfragments.h"
#include "core/options/optionsnapshot.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace durivo {

inline constexpr int kBatchProcessCount = MaxProcesses;

// A final output of a batch and what it must hold.
struct TFileToCheck {
    QString Path;       // the final name, free when planned
    QString Unfinished; // where the tools write it until its check passes
    int ExpectedSeconds = 0; // the trimmed source length; 0 when unknown
    int FileListIndex = -1;

    friend bool operator==(const TFileToCheck&, const TFileToCheck&) = default;
};

struct TBatchTools {
    QString FFmpeg;
    QString MEncoder;
    QString MP4Box;
    QString DVDRename;
};

struct TBatchInputs {
    // After the start checks. Main.Encoder and Main.TwoPass are the batch's choices; a file without
    // video is converted by FFmpeg in one pass whatever they say.
    TOptionsSnapshot Options;
    TBuildEnvironment Env;
    TBatchTools Tools;
    QString TempFolder; // ends in "/": the renaming tool's list files go here
};

// The jobs of one file and what they leave behind.
struct TFileJobs {
    QList<TEncodeJob> Jobs;
    TFileToCheck Check;
    QStringList TempFiles;       // deleted when the batch ends; folders end in "/"
    QStringList CommandLogLines; // for the DVD command-line log
    bool TwoPass = false;        // the two-pass choice the builders saw
    QString Error;               // a list file could not be written: no jobs
};

// Builds the jobs of file `index`. `plannedNames` carries the output names taken by earlier files of
// the same batch: no name is handed out twice, even for sources that share a base name. May create output folders (the builders'
// naming) and writes the renaming tool's list file into TempFolder.
TFileJobs JobsOfFile(const TFileInfoItem& item, int index, const TBatchInputs& inputs, QSet<QString>* plannedNames);

// How many encoder processes share the files.
struct TProcessCount {
    int Count = 1;
    bool MoreThanCores = false; // "[Warning] Number of parallel processes is greater than CPU core count."
};
TProcessCount ParallelProcessCount(int selected, int fileCount, int cores, int videoCodec, bool singleProcessX264);

struct TBatchPlan {
    QList<QList<TEncodeJob>> FileJobs; // the jobs of each planned file, in list order
    int Count = 1;                     // encoder processes taking the files
    QList<TFileToCheck> FilesToCheck;
    QStringList TempFilesToDelete;
    QList<QStringList> FileTempFiles; // the temporary files of each planned file, in list order
    QStringList CommandLogLines;
    QStringList Errors;
    bool LastTwoPass = false; // the two-pass box after the batch: the value set for the last file

    int TotalJobs() const;
};

// Plans every file in list order. beforeFile(i, item) runs before file i is built (the window shows
// its name and lets events through).
TBatchPlan PlanBatch(const TFileInfoList& files, const TBatchInputs& inputs, int processCount,
                     const std::function<void(int, const TFileInfoItem&)>& beforeFile = {});

// Plans file `index` into plan and returns its jobs; the same step as PlanBatch's
// for each file, for a batch whose files come one by one in list order.
TFileJobs AddToPlan(TBatchPlan* plan, const TFileInfoItem& item, int index, const TBatchInputs& inputs,
                    QSet<QString>* plannedNames);

// Adds a file planned without errors to plan (its jobs, check and temporary files).
void AppendToPlan(TBatchPlan* plan, const TFileJobs& f);

// Writes a renaming tool's list file: UTF-8 with a byte-order mark, CRLF after each line. False with
// the reason when it cannot be written.
bool WriteRenameList(const QString& path, const QStringList& lines, QString* error);

// Temporary names of a MEncoder output O going into MP4: raw video, extracted audio, final file.
QString RawVideoName(const QString& mencoderOutput, int videoCodec);
QString ExtractedAudioName(const QString& mencoderOutput, int audioCodec);
// O with ".mp4"; "_1", "_2", ... before the extension while the name exists or is in `taken`.
QString FreeMp4Name(const QString& mencoderOutput, const QSet<QString>& taken);

// An executable shell script of the jobs, list by list, each in its order (one after the other). A file's
// last job is followed, on its line, by the move of its output to its final name ("mv -n": never over a file).
QString ScriptText(const QList<QList<TEncodeJob>>& jobLists);
// appDataFolder + "Script/(Mencoder)" or "(FFMpeg)" + the date and time without blanks, "/", ":" and "\" + ".sh".
QString ScriptFileName(const QString& appDataFolder, int encoderIndex, const QDateTime& now);
// Writes the script and makes it executable; false with a message when it cannot be written.
bool WriteScript(const QString& path, const QString& text, QString* error);

} // namespace durivo
