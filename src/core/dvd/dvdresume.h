#pragma once
// A DVD job list in a batch journal: its items when the list starts, and the jobs built again from them
// when an interrupted list is resumed.
#include "dvdcommandline.h"

#include "core/engine/batchjournal.h"

#include <QList>
#include <QPair>

namespace durivo {

// The settings a job list's journal keeps: the first job's options (each job keeps its own in its
// item's data when they differ).
QString DVDJournalSettings(const QList<TDVDJob>& jobs);
// One item per job: "FOLDER#TITLE", its planned final name, its request (and its options when they
// differ from settings).
QList<TJournalItem> DVDJournalItems(const QList<TDVDJob>& jobs, const QString& settings);

// What a resume runs.
struct TDVDResume {
    QList<TDVDJob> Jobs;               // the jobs to run, in journal order
    QList<int> ItemMap;                // the journal item of each job
    QList<QPair<int, QString>> Done;   // items whose recorded output is there and passes: item, output
    QList<QPair<int, QString>> Failed; // items that cannot be built again: item, reason
};

// The jobs of the items that are not done. A done (or running) item whose recorded output exists and
// passes its check is not run again; any other runs again under its recorded name when that is free.
// defaults: what the recorded settings lack.
TDVDResume PlanDVDResume(const TJournalRecord& record, const TOptionsSnapshot& defaults, const TDVDEnvironment& env,
                         const QString& ffmpegPath);

// Writes the resume's done and failed items to the journal; false when a write failed.
bool RecordSettledItems(TBatchJournal* journal, const TDVDResume& resume);

} // namespace durivo
