#pragma once
// What of an interrupted batch runs again, and how the window asks about it.
#include "batchjournal.h"

#include <QList>
#include <QString>

#include <functional>

namespace durivo {

struct TResumePlan {
    QList<int> Items;     // journal items to run again, in journal order
    QList<int> FoundDone; // items whose output is there and passes though the journal had no word of it
};

// Whether an item's recorded output is under its final name and holds up.
using TOutputPasses = std::function<bool(const TJournalItem& item)>;

// Every item that is not done runs again; a done item runs again when its output is gone or no longer
// passes. An item the journal left waiting or running whose output passes (the batch ended between the
// rename and the journal line) is done: running it again would only make a second copy.
TResumePlan PlanResume(const TJournalRecord& record, const TOutputPasses& outputPasses);

// The resume of an interrupted conversion: each item's recorded output checked against the trimmed length
// of its list entry; the items found done are marked done in journal.
TResumePlan PlanConversionResume(const TJournalRecord& record, const QString& ffmpegPath, TBatchJournal* journal);

// The output check of a finished file, for a resume: a file with data, lasting at least half of
// expectedSeconds (when known and readable), whose container is not cut short.
bool OutputHoldsUp(const QString& path, int expectedSeconds, const QString& ffmpegPath);

// "The last conversion was interrupted: 8 of 12 files are not done. Resume it?"
QString InterruptedBatchQuestion(const TJournalRecord& record, int notDone);

} // namespace durivo
