// durivo-cli resume: an interrupted batch runs on from its journal.
#include "command.h"

#include "core/engine/batchjournal.h"

#include <QFileInfo>

namespace durivo::cli {

namespace {

// The journal named, claimed for this run. A value: exit with it.
std::optional<int> ClaimNamed(const TCommandLine& cl, const QString& name, TBatchJournal* journal,
                              TJournalRecord* record)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    // This first read sorts out a file that is no journal as a usage error, before anything tries
    // to claim it.
    if (!ReadJournal(path, record))
        return cl.UsageError(QStringLiteral("%1 is no batch journal.").arg(name));
    QString error;
    // Between the first read and this claim another run may have finished the batch, so what was
    // read before cannot be relied on until the claim holds.
    if (!journal->Adopt(path, &error)) {
        PrintError(error);
        return kExitFailed;
    }
    // Read again under the lock.
    if (!ReadJournal(path, record) || record->Ended) {
        PrintError(QStringLiteral("the batch of %1 has ended: nothing to resume.").arg(name));
        return kExitFailed;
    }
    return std::nullopt;
}

} // namespace

int RunResume(const QStringList& arguments)
{
    TCommandLine cl(QStringLiteral("resume"), QStringLiteral("resume [--json] [--verbose] [JOURNAL]"),
                    QStringLiteral("Runs on a batch cut short by a crash, a kill or a power cut (a conversion, a DVD "
                                   "rip or a download): the items that are not done, with the options it ran with. "
                                   "Without JOURNAL, the newest interrupted batch of this user.\nExit status: 0 all "
                                   "done, 1 any failed, 2 usage error, 130 interrupted."));
    cl.Parser().addOption({QStringLiteral("verbose"), QStringLiteral("The log lines on standard error.")});
    cl.Parser().addPositionalArgument(QStringLiteral("JOURNAL"), QStringLiteral("A batch journal file."));
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    if (cl.Positional().size() > 1)
        return cl.UsageError(QStringLiteral("one journal at most."));

    TCliEnvironment env;
    if (!LoadEnvironment(&env, false))
        return kExitFailed;
    // Held by a unique_ptr because the claimed journal is handed over to the resume function that
    // runs the batch.
    auto journal = std::make_unique<TBatchJournal>();
    TJournalRecord record;
    // Both ways lead to the same state before the switch: the journal is claimed and the record is
    // filled from it.
    if (!cl.Positional().isEmpty()) {
        if (const auto exit = ClaimNamed(cl, cl.Positional().first(), journal.get(), &record))
            return *exit;
    } else if (!ClaimNewestInterrupted(JournalFolder(env.Folders.AppDataFolder), journal.get(), &record)) {
        // Finding nothing without a name is a normal outcome with status 0, whereas a named
        // journal whose batch has ended gives status 1.
        TCliReporter(cl.Json()).Result(QStringLiteral("No interrupted batch to resume."));
        return kExitOk;
    }
    // Each path moves the journal once and returns. The record is passed by reference and lives
    // here until the resumed batch is over.
    switch (record.Kind) {
    case TJournalKind::DVD:
        return ResumeRip(cl, std::move(journal), record);
    case TJournalKind::Download:
        return ResumeDownload(cl, std::move(journal), record);
    case TJournalKind::Conversion:
        // Conversion leaves the switch for the call below it, so the function ends in a return for
        // every kind.
        break;
    }
    return ResumeConversion(cl, std::move(journal), record);
}

} // namespace durivo::cli
