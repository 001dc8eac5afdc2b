#pragma once
#include "core/engine/encodejob.h"

#include <QObject>
#include <QStringList>

namespace durivo {

// The DVD job runner. This shell carries what start-up, shut-down and the log window use;
// ripping arrives with the DVD ripper.
class TDVDRipProcess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QStringList GetConsoleOutput() const { return FConsoleLines; }
    qint64 ProcessID() const { return 0; }
    void Stop() {}

private:
    QStringList FConsoleLines;
};

} // namespace durivo
