/*
 * Converts between "hh:mm:ss" texts and seconds, and tests whether a text is made of digits. Bad
 * input gives a fallback value, not an error, so a caller cannot tell a malformed time from a real
 * zero.
 */
#include "helpers.h"

#include <QStringList>

#include <limits>

namespace durivo {

int TimeToInt(const QString& text)
{
    // The length test also turns away what IntegerToTime writes from 100 hours on: 360000 gives
    // "100:00:00", nine characters, which reads back as 0.
    if (text.length() != 8)
        return 0;
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return 0;
    const auto part = [](const QString& p) {
        bool ok = false;
        // A part that is no number counts as 0 by itself: "xx:02:03" still gives 123.
        const int v = p.toInt(&ok);
        return ok ? v : 0;
    };
    // "999999::" is eight characters too: more hours than an int holds in seconds.
    const qint64 seconds = qint64(part(parts[0])) * 3600 + part(parts[1]) * 60 + part(parts[2]);
    return int(qBound(qint64(std::numeric_limits<int>::min()), seconds, qint64(std::numeric_limits<int>::max())));
}

QString IntegerToTime(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("00:00:00");
    const int h = seconds / 3600;
    const int m = (seconds % 3600) / 60;
    const int s = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

bool IsStringNumeric(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace durivo
