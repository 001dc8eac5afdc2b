/*
 * Stamps log messages and passes them to whoever listens, or queues them while nobody does. Each
 * accepted line goes one way, signal or backlog, so a listener that connects and then takes the
 * backlog gets the earlier lines without repeats.
 */
#include "log.h"

#include <QLocale>
#include <QMetaMethod>

namespace durivo {

QString FormatLogLine(const QString& msg, const QDateTime& when)
{
    if (msg.isEmpty())
        return {};
    const QLocale locale;
    return u'[' + locale.toString(when.date(), QLocale::ShortFormat) + u' '
        + locale.toString(when.time(), QLocale::LongFormat) + QStringLiteral("] ") + msg;
}

void TLogSink::AddToLog(int logId, const QString& msg)
{
    AddRawLine(logId, FormatLogLine(msg));
}

void TLogSink::AddRawLine(int logId, const QString& line)
{
    if (logId != liMain && logId != liDVDCommandLines)
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&TLogSink::LineAdded)))
        emit LineAdded(logId, line);
    else
        FBacklog[logId == liMain ? 0 : 1] << line;
}

} // namespace durivo

namespace durivo {

QStringList TLogSink::TakeBacklog(int logId)
{
    if (logId != liMain && logId != liDVDCommandLines)
        return {};
    // The exchange empties the slot, so a second call returns nothing.
    return std::exchange(FBacklog[logId == liMain ? 0 : 1], {});
}

} // namespace durivo
