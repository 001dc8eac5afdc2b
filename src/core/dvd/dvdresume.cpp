/*
 * Carries a DVD job list into a batch journal and, after an interruption, works out from that
 * journal what is left to do. PlanDVDResume rebuilds a job for each item, then sorts the items:
 * output that stands is settled, an item that cannot be rebuilt is failed, and the rest become
 * jobs to run. It does not write to the journal; RecordSettledItems does that from the plan.
 */
#include "dvdresume.h"

#include "dvdjobjson.h"
#include "dvdripprocess.h"

#include <QFileInfo>

namespace durivo {

namespace {

// Sits in the item's data beside the request's own keys, so it must differ from them.
const QString kOptionsKey = QStringLiteral("options");

// The job of an item, under its recorded output name; why not, or empty.
QString RebuildJob(const TJournalItem& item, const TJournalRecord& record, const TOptionsSnapshot& defaults,
                   const TDVDEnvironment& env, const QSet<QString>& taken, int serial, TDVDJob* job)
{
    TDVDJobRequest request;
    if (!DVDJobRequestFromJson(item.Data, &request))
        return QStringLiteral("The journal does not tell how to rip %1.").arg(item.Source);
    // The item's own options come first; without them the journal's common settings apply, which
    // mirrors how DVDJournalItems stores them.
    const QString settings = item.Data.value(kOptionsKey).toString(record.Settings);
    TOptionsSnapshot options = SnapshotFromIniText(settings, defaults);
    options.Main.OutputFolder = request.OutputFolder;
    options.Main.SameAsSource = false;
    if (!item.Output.isEmpty()) {
        // The container's extension is the name's own: the job plans this very name when it is free.
        const QFileInfo output(item.Output);
        // The recorded output overrides the request's folder and name: "/rips/Film.mkv" gives
        // "/rips" and "Film.mkv".
        options.Main.OutputFolder = output.path();
        request.Choices.OutputName = output.fileName();
    }
    // Only a refusal of Error severity blocks the job; a milder one is passed over.
    const TDVDRefusal refusal = CheckDVDRip(options, request.Choices);
    if (refusal.Refused() && refusal.Severity == TSeverity::Error)
        return item.Source + QStringLiteral(": ") + refusal.Message;
    *job = BuildDVDJob(options, request.Choices, env, taken, serial);
    return {};
}

// A done (or running: it may have got its name just before the end) item's output that is there and passes.
bool OutputStands(const TJournalItem& item, const TDVDJob& job, const QString& ffmpegPath)
{
    if (item.Output.isEmpty()
        || (item.State != TJournalItemState::Done && item.State != TJournalItemState::Running))
        return false;
    return QFileInfo(item.Output).isFile() && !CheckDVDOutputs({ item.Output }, job.TitleSeconds, ffmpegPath).AnyFailed();
}

} // namespace

QString DVDJournalSettings(const QList<TDVDJob>& jobs)
{
    return jobs.isEmpty() ? QString() : jobs.first().Settings;
}

QList<TJournalItem> DVDJournalItems(const QList<TDVDJob>& jobs, const QString& settings)
{
    QList<TJournalItem> items;
    for (const TDVDJob& job : jobs) {
        TJournalItem item;
        item.Source = job.DVDFolder + u'#' + QString::number(job.TitleNumber);
        // value(0) gives an empty name for a job with no file to check.
        item.Output = job.FilesToCheck.value(0);
        item.Data = job.Request;
        if (job.Settings != settings)
            item.Data.insert(kOptionsKey, job.Settings);
        items << item;
    }
    return items;
}

TDVDResume PlanDVDResume(const TJournalRecord& record, const TOptionsSnapshot& defaults, const TDVDEnvironment& env,
                         const QString& ffmpegPath)
{
    TDVDResume resume;
    QSet<QString> taken;
    // Collected from the whole journal before any job is planned, so an early item cannot take the
    // name of a done item further down.
    for (const TJournalItem& item : record.Items)
        if (item.State == TJournalItemState::Done && !item.Output.isEmpty())
            taken.insert(item.Output);
    for (int i = 0; i < record.Items.size(); ++i) {
        const TJournalItem& item = record.Items[i];
        TDVDJob job;
        // The item's own name is its to take again.
        QSet<QString> others = taken;
        others.remove(item.Output);
        // The serial is the item's place in the journal, so it does not shift when items before it
        // drop out.
        const QString error = RebuildJob(item, record, defaults, env, others, i + 1, &job);
        if (!error.isEmpty()) {
            // A done item that cannot be rebuilt stays as the journal has it.
            if (item.State != TJournalItemState::Done)
                resume.Failed << qMakePair(i, error);
            continue;
        }
        if (OutputStands(item, job, ffmpegPath)) {
            // A done item needs no new entry; here a running one turns out to be done.
            if (item.State != TJournalItemState::Done)
                resume.Done << qMakePair(i, item.Output);
            continue;
        }
        // Passing names are claimed as well, so later jobs avoid them too.
        for (const QString& file : job.OutputFiles)
            taken.insert(file);
        // Both lists grow together: if item 0 stands and items 1 and 2 run, ItemMap is {1, 2}.
        resume.Jobs << job;
        resume.ItemMap << i;
    }
    return resume;
}

bool RecordSettledItems(TBatchJournal* journal, const TDVDResume& resume)
{
    bool ok = true;
    // SetState stands before "&& ok" so that it is still called after an earlier write has failed.
    for (const auto& [item, output] : resume.Done)
        ok = journal->SetState(item, TJournalItemState::Done, {}, output) && ok;
    for (const auto& [item, reason] : resume.Failed)
        ok = journal->SetState(item, TJournalItemState::Failed, reason) && ok;
    return ok;
}

} // namespace durivo
