#pragma once
#include "core/engine/encodejob.h"

#include <QObject>
#include <QStringList>

namespace durivo {

// One download queue. This shell carries what start-up, shut-down and the log window use;
// running downloads arrives with the downloader.
class TDownloadProcess : public QObject {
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
