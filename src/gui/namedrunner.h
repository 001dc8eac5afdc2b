#pragma once
#include <QList>
#include <QString>

namespace durivo {

class TTaskRunner;

// A page's long job as the log window lists it: the log it writes to and its name there.
struct TNamedRunner {
    enum TLog { rlConverter, rlDownloader, rlDVD };
    TLog Log = rlConverter;
    QString Name; // "Encoder 3", "Download Process 2", "DVD Ripper"
    TTaskRunner* Runner = nullptr;
};

using TNamedRunners = QList<TNamedRunner>;

} // namespace durivo
