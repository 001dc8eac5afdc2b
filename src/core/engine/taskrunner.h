#pragma once
#include "encodejob.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace durivo {

// How the start of a run went.
enum class TStartStatus {
    ssStarted,        // the first job runs
    ssAlreadyRunning, // a job of an earlier start still runs: nothing new started
    ssNoJobs,         // nothing to run
    ssProgramMissing, // the first job's program is not there
    ssRefused,        // the run could not be prepared (a message tells why)
};

// How a work item of a run ended.
enum class TItemStatus { isDone, isFailed, isStopped };

// The outcome of one work item: a file of a conversion, a DVD title, a download row, a tool run.
struct TItemResult {
    int Item = -1;       // the file-list index, DVD job index, download row; 0 for a tool run
    QString Name;        // the file, the title's caption, the row's file name
    TItemStatus Status = TItemStatus::isDone;
    QString Reason;      // why it failed; empty when done or stopped
    QString Output;      // the final name its output got (done); empty when none

    friend bool operator==(const TItemResult&, const TItemResult&) = default;
};

// What every long job (a conversion process, a DVD rip, a download queue, a media tool run) shows to
// the pages, the tray and taskbar progress, the log window and the command-line front end.
// Everything is delivered on the thread the runner lives on.
class TTaskRunner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The console lines of the running (or last) tool, for the log window.
    virtual QStringList GetConsoleOutput() const = 0;
    // The running tool's process id; 0 when nothing runs.
    virtual qint64 ProcessID() const = 0;
    // Ends the running tool at once; nothing further of this run starts. Finished follows.
    virtual void Stop() = 0;
    // esEncoding while a tool runs, esDone when the run ended on its own, esStopped otherwise.
    virtual TEncoderStatus EncoderStatus() const = 0;
    // Progress of the whole run, 0 to 100; it never goes down within a run.
    virtual int Progress() const = 0;
    // Work items (files, titles, links) of the run that failed so far.
    virtual int FailureCount() const = 0;

    // The items of this run that ended so far, in the order they ended (each once).
    const QList<TItemResult>& Results() const { return FResults; }

signals:
    // A line for the main log.
    void LogLine(const QString& line);
    // A work item's first tool starts (item as in TItemResult::Item).
    void ItemStarted(int item);
    // A work item ended; its result is in Results too. Done means its output passed its check and has
    // its final name.
    void ItemFinished(const durivo::TItemResult& result);
    // The run is over (done or stopped), with the number of failed work items.
    void Finished(int failures);

protected:
    void ClearResults() { FResults.clear(); }
    // Records an item's result and sends ItemFinished; an item already recorded keeps its first result.
    void ReportItem(const TItemResult& result);

private:
    QList<TItemResult> FResults;
};

} // namespace durivo
