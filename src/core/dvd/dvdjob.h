#pragma once
// One queued DVD rip: its steps (console commands run one after the other), what they leave behind
// and what must exist when the job is over.
#include <QList>
#include <QString>
#include <QStringList>

namespace durivo {

enum class TDVDProcessType : unsigned char { dvdmencoder, dvdffmpeg, dvdmp4box, dvdrenametool };

struct TDVDStep {
    QString CMD;          // argument text; for dvdrenametool the whole line, quoted program first
    QString Info;         // "First pass", "Second pass", "Encoding", "Renaming", "Extracting audio", ...
    QString EncoderPath;  // empty for dvdrenametool
    TDVDProcessType ProcessType = TDVDProcessType::dvdmencoder;
    QString FilePath;     // the DVD folder for the MEncoder passes and the FFmpeg pass
    QString OutputFile;   // the file this step writes ("" when it writes none, as a first pass)
    // dvdrenametool: the list file and its lines (written just before the step runs, so every job
    // and every run of the job has its own).
    QString ListFile;
    QStringList ListLines;

    friend bool operator==(const TDVDStep&, const TDVDStep&) = default;
};

struct TDVDJob {
    QList<TDVDStep> Steps;
    QStringList TempFiles;       // deleted when the job is over (done, failed or stopped)
    QStringList FilesToCheck;    // must exist, hold data and last about the title's length
    QStringList OutputFiles;     // every name the job writes to the output folder (final and passing)
    QStringList CommandLogLines; // for the DVD command log, written when the job is queued
    QString Caption;             // the job list's "Job" text
    QString DVDFolder;
    int TitleNumber = 0;
    int TitleSeconds = 0;        // length of what is ripped (the title or its chosen chapters); 0 when unknown
    bool PartOfTitle = false;    // only some chapters are ripped: MEncoder's percentage is of the whole title
};

} // namespace durivo
