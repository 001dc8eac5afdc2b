#pragma once
#include "encodejob.h"

#include <QObject>
#include <QStringList>

namespace durivo {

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

signals:
    // A line for the main log.
    void LogLine(const QString& line);
    // The run is over (done or stopped), with the number of failed work items.
    void Finished(int failures);
};

} // namespace durivo
