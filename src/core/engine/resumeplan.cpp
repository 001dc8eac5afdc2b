/*
 * Sorts the items of an interrupted batch into those to run again and those already finished,
 * judging by the output on disk as well as the recorded state. The conversion variant supplies the
 * output check and then writes the finished ones back to the journal. The question's count comes
 * from the caller.
 */
#include "resumeplan.h"

#include "outputcheck.h"

#include "core/media/fileinfojson.h"

namespace durivo {

TResumePlan PlanResume(const TJournalRecord& record, const TOutputPasses& outputPasses)
{
    TResumePlan plan;
    for (int i = 0; i < record.Items.size(); ++i) {
        const TJournalItem& item = record.Items[i];
        const bool recorded = !item.Output.isEmpty();
        // Without a check function no output passes, so every item runs again.
        const bool passes = recorded && outputPasses && outputPasses(item);
        if (item.State == TJournalItemState::Done && passes)
            continue;
        // A failed item runs again even when its output passes.
        if (passes && item.State != TJournalItemState::Failed) {
            plan.FoundDone << i;
            continue;
        }
        plan.Items << i;
    }
    return plan;
}

TResumePlan PlanConversionResume(const TJournalRecord& record, const QString& ffmpegPath, TBatchJournal* journal)
{
    const TResumePlan plan = PlanResume(record, [&](const TJournalItem& item) {
        TFileInfoItem entry;
        // Unreadable data or an end before the start gives 0, an unknown length; start 30 and end
        // 90 give 60.
        const int expected = FileInfoItemFromJson(item.Data, &entry) ? qMax(0, entry.EndPosition - entry.StartPosition) : 0;
        return OutputHoldsUp(item.Output, expected, ffmpegPath);
    });
    // Only the journal is updated; record keeps the old states.
    for (int i : plan.FoundDone)
        journal->SetState(i, TJournalItemState::Done, {}, record.Items[i].Output);
    return plan;
}

bool OutputHoldsUp(const QString& path, int expectedSeconds, const QString& ffmpegPath)
{
    const TOutputCheckResult check = CheckOutputFiles({TOutputToCheck{path, expectedSeconds}},
                                                      [&](const QString& p) { return ReadMediaDuration(p, ffmpegPath); });
    return !check.AnyFailed() && !IsCutShort(path);
}

QString InterruptedBatchQuestion(const TJournalRecord& record, int notDone)
{
    QString what = QStringLiteral("conversion");
    QString items = QStringLiteral("files");
    // Any other kind keeps the conversion wording.
    if (record.Kind == TJournalKind::DVD) {
        what = QStringLiteral("DVD rip");
        items = QStringLiteral("titles");
    } else if (record.Kind == TJournalKind::Download) {
        what = QStringLiteral("download");
        items = QStringLiteral("links");
    }
    return QStringLiteral("The last %1 was interrupted: %2 of %3 %4 are not done. Resume it?")
        .arg(what)
        .arg(notDone)
        .arg(record.Items.size())
        .arg(items);
}

} // namespace durivo
