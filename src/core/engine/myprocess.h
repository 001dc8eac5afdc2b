#pragma once
#include "encodejob.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace durivo {

// Sequential runner of a conversion's jobs. This is the shell the window and the log window
// already rely on: the job list, the captured console lines, whether a process runs, Stop.
// Running the jobs arrives with the conversion engine.
class TMyProcess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QList<TEncodeJob>& EncodeJobs() { return FEncodeJobs; }
    const QList<TEncodeJob>& EncodeJobs() const { return FEncodeJobs; }
    QStringList GetConsoleOutput() const { return FConsoleLines; }
    qint64 ProcessID() const { return 0; }
    TEncoderStatus EncoderStatus() const { return FEncoderStatus; }
    void Stop() {}

private:
    QList<TEncodeJob> FEncodeJobs;
    QStringList FConsoleLines;
    TEncoderStatus FEncoderStatus = TEncoderStatus::esStopped;
};

} // namespace durivo
