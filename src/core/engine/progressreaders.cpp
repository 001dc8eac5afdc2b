/*
 * Cuts the percentage out of one console line of a tool by searching for fixed marks around it,
 * without keeping state between lines.
 */
#include "progressreaders.h"

#include "core/app/helpers.h"

namespace durivo {

QString GetFFmpegPosition(const QString& line, int durationSeconds)
{
    // The text after the "t" of "time=" up to "bitrate=", without "ime=".
    const qsizetype b = line.indexOf(QLatin1String("time=")) + 1; // 1-based, 0 when missing
    const qsizetype c = line.indexOf(QLatin1String("bitrate=")) + 1;
    // With b counted from 1, mid(b, count) starts at the "i" of "time=" and ends before
    // "bitrate=". "time=00:00:30.50 bitrate=" leaves "00:00:30", which for a duration of 120 gives
    // 3000 / 120 = 25.
    const qsizetype count = c - b - 1;
    QString field = count > 0 ? line.mid(b, count) : QString();
    field = field.mid(4).trimmed().left(8);
    if (durationSeconds <= 0)
        return QString();
    const qint64 seconds = TimeToInt(field);
    return QString::number(seconds * 100 / durationSeconds);
}

QString GetMencoderPosition(const QString& line)
{
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype percent = line.indexOf(QLatin1Char('%'));
    if (open < 0 || percent <= open)
        return QStringLiteral("0");
    const QString number = line.mid(open + 1, percent - open - 1).trimmed();
    return IsStringNumeric(number) && number != QLatin1String("0") ? number : QStringLiteral("0");
}

QString GetMp4Progress(const QString& line)
{
    if (!line.startsWith(QLatin1String("ISO File Writing")))
        return QStringLiteral("0");
    const qsizetype b = line.indexOf(QLatin1String("| ("));
    const qsizetype c = line.indexOf(QLatin1String("/100"));
    // The opening mark is three characters long, so a "/100" that begins before b + 3 would give a
    // negative length.
    if (b < 0 || c < b + 3)
        return QStringLiteral("0");
    const QString number = line.mid(b + 3, c - b - 3).trimmed();
    return IsStringNumeric(number) ? number : QStringLiteral("0");
}

} // namespace durivo
