#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace durivo {

enum TLogId { liMain = 0, liDVDCommandLines = 6 };

// A log line: "[" short date + long time "] " + message; an empty message stays an empty line.
QString FormatLogLine(const QString& msg, const QDateTime& when = QDateTime::currentDateTime());

// Where every part of the program writes log 0 (main) and log 6 (DVD command lines).
// The log window listens; other ids are dropped.
class TLogSink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void AddToLog(int logId, const QString& msg);
    // A line without time stamp (used for clean-up errors).
    void AddRawLine(int logId, const QString& line);
    // Lines written before anyone listened (start-up runs before the log window exists);
    // the first listener takes them once.
    QStringList TakeBacklog(int logId);

signals:
    void LineAdded(int logId, const QString& line);

private:
    QStringList FBacklog[2];
};

} // namespace durivo
