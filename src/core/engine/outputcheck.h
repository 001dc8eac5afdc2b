#pragma once
#include "encodejob.h"

#include "core/media/fileinfoitem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace durivo {

// One output of a batch to check at its end.
struct TOutputToCheck {
    QString Path;
    int ExpectedSeconds = 0; // trimmed length of the source; 0 when unknown
};

// Why an output failed its check.
enum class TOutputFailureReason {
    ofMissing,   // no file
    ofEmpty,     // no data, or it cannot be opened
    ofNoAnswer,  // its length could not be read in time
    ofTooShort,  // it lasts less than half its expected length
    ofCutShort,  // its container promises more than the file holds
};

struct TOutputFailure {
    QString Path;
    TOutputFailureReason Reason = TOutputFailureReason::ofMissing;

    friend bool operator==(const TOutputFailure&, const TOutputFailure&) = default;
};

// "missing", "empty", ...: the reason in a few words.
QString OutputFailureText(TOutputFailureReason reason);

struct TOutputCheckResult {
    QStringList FailedFiles; // in the order of the entries
    QList<TOutputFailure> Failures; // the same files, each with its reason
    QStringList LogLines; // for the main log, in order
    bool AnyFailed() const { return !FailedFiles.isEmpty(); }
    // Records a failed file and its reason.
    void Fail(const QString& path, TOutputFailureReason reason);
};

// What a duration reader returns when its probe did not answer in time: the check counts it failed.
inline constexpr double kDurationTimedOut = -2;

// Seconds of media in a file; negative when they cannot be told (kDurationTimedOut: no answer in time).
using TDurationReader = std::function<double(const QString& path)>;

// The longest stream of a file by the media-information library (when loaded), else by ffmpeg's probe
// when ffmpegPath is given (the library reads no length from a raw AAC stream, for one). Negative
// when neither tells.
double ReadMediaDuration(const QString& path, const QString& ffmpegPath = QString());
// True when the file's container promises more than the file holds (written to a full disk, a copy
// cut off). A complete AVI, MP4/MOV or Matroska header answers at once; other files ask the
// media-information library ("IsTruncated"); false when it is not loaded or the path is no file.
bool IsCutShort(const QString& path);
// The "Duration: hh:mm:ss.xx" that ffmpeg prints for its first input; negative for "N/A" or none,
// kDurationTimedOut when ffmpeg has not finished within 15 s.
double FFmpegProbeDuration(const QString& ffmpegPath, const QString& path);

// Checks the outputs in order: a missing file, an empty one (or one that cannot be opened) and one whose
// media lasts less than half its expected length fail. A length that cannot be read is not judged:
// several valid formats carry none; a reader that timed out fails the file. readDuration may be empty: lengths are then not judged.
TOutputCheckResult CheckOutputFiles(const QList<TOutputToCheck>& files, const TDurationReader& readDuration);

// Deletes every "*.jpg" of tempFolder, then each entry: one ending in "/" or without an extension is a
// folder (removed only when empty), another a file. Returns the log lines ("Deleted temp file ...",
// "Unable to find temp directory ..."); a failed delete is not reported. betweenEntries, when set, runs
// after each entry (the caller lets its window breathe there).
QStringList CleanTempFiles(const QString& tempFolder, const QStringList& entries,
                           const std::function<void()>& betweenEntries = {});

// Gives each existing output of the jobs the modification time of its source item (the item at the
// job's FileListIndex). Linux files have no settable creation time. A file whose time cannot be set
// keeps it; returns how many were set.
int CopySourceDates(const QList<TEncodeJob>& jobs, const TFileInfoList& items);

} // namespace durivo
