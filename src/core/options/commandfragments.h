#pragma once
// Fragments and naming shared by the FFmpeg and MEncoder command-line builders.
#include "core/options/optionsnapshot.h"

#include <QSet>
#include <QString>

namespace durivo {

// What a builder needs to know besides the options and the source item.
struct TBuildEnvironment {
    QString AppDataFolder;   // ends in "/": the two-pass log prefix lives here
    int ProcessorCount = 1;  // logical processors
    int RowCount = 1;        // rows in the file list
    QString TwoPassLog;      // two-pass log prefix to use instead of the one named after the source
    QString LinkFolder;      // comma-free links to subtitle files go here; empty: no links
    // The names earlier files of the batch took. They were free when taken, so a file there now was
    // written by the batch: a batch planned while it already runs names its outputs as one planned at once.
    const QSet<QString>* BatchNames = nullptr;
};

// Thread option: MEncoder (encoderIndex enMEncoder) "" or ":threads=N"; FFmpeg " " or " " + " -threads N ".
QString ThreadCMD(int encoderIndex, const TOptionsSnapshot& options, const TBuildEnvironment& env);

// Deinterlace fragment: the MEncoder filter text with a trailing comma ("yadif=0,") when preview is true
// or the encoder is MEncoder, else " -deinterlace " (the FFmpeg adapter turns it into a yadif filter).
QString CreateDeintCMD(bool preview, const TOptionsSnapshot& options);

// The last component of the source's folder; empty when "Do not create folder structure in output"
// is checked or the source does not exist.
QString SourceFolderName(const QString& sourcePath, bool noFolderStructure);

// Decides the output path for a source and extension (".mp4"): beside the source when sameAsSource,
// else outputFolder/SRCDIR/name when that folder exists or can be made (one level), else
// outputFolder/name. An existing file gets "_1", "_2", ... before the extension. Creates the
// SRCDIR folder as a side effect. A file at one of batchNames does not count (see TBuildEnvironment).
QString DecideOutputFileName(const QString& sourcePath, const QString& extension, bool sameAsSource,
                             const QString& outputFolder, bool noFolderStructure,
                             const QSet<QString>* batchNames = nullptr);

// The path itself when it is free, else the first of path with "_1", "_2", ... before its extension
// that is neither on disk (not counting files at batchNames) nor in taken (clip.avi, clip_1.avi,
// clip_2.avi; never clip_1_2.avi).
QString FreeFileName(const QString& path, const QSet<QString>& taken = {}, const QSet<QString>* batchNames = nullptr);

// The name as it goes into a line: runs of three separators collapse to one; doubled separators
// (an empty SRCDIR) collapse too, so "/" paths stay clean.
QString OutputNameForLine(const QString& outputFileName);

// The two-pass log prefix: the application-data folder + the source's file name with ".log".
QString TwoPassLogPrefix(const QString& sourcePath, const QString& appDataFolder);
// The environment's TwoPassLog when set, else the prefix above.
QString TwoPassLogPrefix(const QString& sourcePath, const TBuildEnvironment& env);

} // namespace durivo
