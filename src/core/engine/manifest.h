#pragma once
// A planned conversion batch as a file that any machine can run item by item: JSON Lines, a header
// with the options snapshot, then one line per file with its jobs. Paths in the jobs are written as
// placeholders ({input} the source, {output} the output folder, {temp} the run's temporary folder,
// {tools} the program folder; "{{" and "}}" are literal braces), so the machine that runs an item
// puts in its own.
#include "core/engine/batchplan.h"
#include "core/tools/tooladapter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace durivo {

inline constexpr int kManifestVersion = 1;

struct TManifestJob {
    QString Program; // the tool's file name ("ffmpeg"); each machine runs its own tool of that kind
    TToolKind Tool = TToolKind::Generic;
    TProcessType ProcessType = TProcessType::ffmpeg;
    QStringList Arguments;
    bool IdlePriority = false;
    QString Information;
    int Duration = 0;
    QString Writes; // the file the job writes, "" when none
    QString FinalFile; // the file its item ends in
    QString ListFile; // a renaming tool's list file and lines
    QStringList ListLines;

    friend bool operator==(const TManifestJob&, const TManifestJob&) = default;
};

struct TManifestItem {
    int Index = 0;
    QString Source; // absolute, as planned
    QString Output; // the final name, relative to the output folder
    QString Unfinished; // where the tools write it until its check passes, relative too
    int Seconds = 0; // the length its output must have; 0 when unknown
    QList<TManifestJob> Jobs;
    QStringList TempFiles; // with placeholders; folders end in "/"

    friend bool operator==(const TManifestItem&, const TManifestItem&) = default;
};

struct TManifest {
    QString Settings; // SnapshotIniText of the batch's options
    QString OutputFolder; // absolute, the planning machine's
    QList<TManifestItem> Items;

    friend bool operator==(const TManifest&, const TManifest&) = default;
};

// The paths that placeholders stand for; folders without a trailing "/".
struct TManifestPaths {
    QString Input;
    QString Output;
    QString Temp;
    QString Tools;
};

// text with braces doubled and every path of paths put back as its placeholder.
QString WithPlaceholders(const QString& text, const TManifestPaths& paths);
// The reverse; false with the message for an unknown placeholder or a lone brace.
bool ExpandPlaceholders(const QString& text, const TManifestPaths& paths, QString* out, QString* error);

// The manifest item of a planned file. False with the message when the file cannot be run elsewhere:
// its output is not under the output folder, or a command names one of the paths in a form that
// cannot be put back (escaped inside a filter, a file beside the source).
bool ManifestItemOf(
    const TFileJobs& file, int index, const TManifestPaths& planned, TManifestItem* item, QString* error);

// Item jobs ready for this machine: tools from `tools`, paths from `here`. The check's paths are in
// file.Check (list index 0). False with the message when a tool is missing or a placeholder is bad.
bool RunnableFile(
    const TManifestItem& item, const TBatchTools& tools, const TManifestPaths& here, TFileJobs* file, QString* error);

QByteArray ManifestText(const TManifest& manifest);
// False with "not a manifest", "unknown version N" or "damaged line N: ..." in error.
bool ParseManifest(const QByteArray& text, TManifest* manifest, QString* error);
bool WriteManifest(const QString& path, const TManifest& manifest, QString* error);
bool ReadManifest(const QString& path, TManifest* manifest, QString* error);

} // namespace durivo
