/*
 * Turns a command's progress and results into one of three output forms, chosen once at
 * construction and kept in FMode. Text lines and JSON objects go through Line and Event, which
 * first wipe a drawn progress bar so that no output lands on the end of it. Progress draws the bar
 * without a line feed and sets FBarShown, the flag ClearBar relies on. FClock supplies the elapsed
 * time for the bar, the estimate and the summary.
 */
#include "clireporter.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace durivo::cli {

namespace {

// Processor time of this program alone (its threads, not the tools it ran), ms.
qint64 OwnProcessorMs()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    // Microseconds of both parts are added before dividing, so their fractions carry over: 1.7 s
    // user and 0.6 s system give 1000 + 1300 = 2300 ms.
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

} // namespace

// Negative input counts as zero. Two digits are a minimum, so 3725 gives "01:02:05" and 360000
// gives "100:00:00".
QString Clock(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TCliReporter::TCliReporter(bool json)
    : FMode(json ? TOutputMode::omJson : ::isatty(STDOUT_FILENO) ? TOutputMode::omTerminal : TOutputMode::omPlain)
{
    // Started here so that elapsed time is valid even before Begin, which restarts the count.
    FClock.start();
}

int TCliReporter::Width() const
{
    winsize size{};
    // A failed query or a width of 20 columns or less falls back to 80, which keeps the cut in
    // Progress at a sensible positive length.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;
    return 80;
}

void TCliReporter::Line(FILE* stream, const QString& text)
{
    ClearBar();
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Returns to the line start and erases to its end. Without a drawn bar nothing is written, so
// pipes and JSON readers get no escape codes from here.
void TCliReporter::ClearBar()
{
    if (!FBarShown)
        return;
    std::fputs("\r\033[K", stdout);
    std::fflush(stdout);
    FBarShown = false;
}

void TCliReporter::Event(QJsonObject object)
{
    ClearBar();
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void TCliReporter::Begin(const QString& command, int items)
{
    FClock.restart();
    if (FMode == TOutputMode::omJson)
        Event({{"event", "start"}, {"command", command}, {"items", items}});
    else if (FMode == TOutputMode::omPlain)
        Line(stdout, QStringLiteral("%1: %2 item(s)").arg(command).arg(items));
}

void TCliReporter::ItemStarted(const QString& item)
{
    if (FMode == TOutputMode::omJson)
        Event({{"event", "started"}, {"item", item}});
    else if (FMode == TOutputMode::omPlain)
        Line(stdout, QStringLiteral("started %1").arg(item));
}

// In JSON, detail is stored under "output" on success and under "reason" on failure. The terminal
// form prints the same lines as the plain one.
void TCliReporter::ItemDone(const QString& item, bool ok, const QString& detail)
{
    if (FMode == TOutputMode::omJson) {
        QJsonObject e{{"event", ok ? "done" : "failed"}, {"item", item}};
        e.insert(ok ? "output" : "reason", detail);
        Event(e);
        return;
    }
    if (ok)
        Line(stdout, detail.isEmpty() ? QStringLiteral("done %1").arg(item)
                                      : QStringLiteral("done %1 -> %2").arg(item, detail));
    else
        Line(stdout, QStringLiteral("failed %1: %2").arg(item, detail));
}

void TCliReporter::ItemSkipped(const QString& item, const QString& reason)
{
    if (FMode == TOutputMode::omJson)
        Event({{"event", "skipped"}, {"item", item}, {"reason", reason}});
    else
        Line(stdout, QStringLiteral("skipped %1: %2").arg(item, reason));
}

void TCliReporter::Progress(int percent, const QString& current)
{
    percent = qBound(0, percent, 100);
    if (FMode == TOutputMode::omPlain)
        return;
    const qint64 elapsed = FClock.elapsed() / 1000;
    // Assumes the rest runs at the average pace so far: 30 s at 25% gives 30 * 75 / 25 = 90,
    // "00:01:30". At 0% there is no pace to divide by, and at 100% nothing is left.
    const QString eta = percent > 0 && percent < 100 ? Clock(elapsed * (100 - percent) / percent) : QString();
    if (FMode == TOutputMode::omJson) {
        // FLastPercent starts at -1, outside the bounded range, so the first call is sent. Elapsed
        // time alone doesn't cause an event.
        if (percent == FLastPercent && current == FLastCurrent)
            return;
        FLastPercent = percent;
        FLastCurrent = current;
        QJsonObject e{{"event", "progress"}, {"percent", percent}, {"item", current}, {"elapsed", elapsed}};
        if (!eta.isEmpty())
            e.insert("eta", eta);
        Event(e);
        return;
    }
    const int width = Width();
    constexpr int barWidth = 24;
    // Integer division rounds down: 50% fills 12 of 24 cells, 99% fills 23, and only 100% fills
    // the bar.
    const int filled = barWidth * percent / 100;
    QString text = u'[' + QString(filled, u'#') + QString(barWidth - filled, u'-') + u']'
                   + QStringLiteral(" %1%  %2").arg(percent, 3).arg(Clock(elapsed));
    if (!eta.isEmpty())
        text += QStringLiteral("  ETA ") + eta;
    if (!current.isEmpty())
        text += QStringLiteral("  ") + QFileInfo(current).fileName();
    // The text has to stay on one row, because the carriage return of the next redraw can't go
    // back over a wrapped one. At 80 columns, longer text becomes 78 characters and an ellipsis,
    // leaving the last column free.
    if (text.size() > width - 1)
        text = text.left(width - 2) + QChar(0x2026);
    std::fputs(("\r\033[K" + text).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    FBarShown = true;
}

void TCliReporter::Note(const QString& text)
{
    if (FMode == TOutputMode::omJson)
        Event({{"event", "note"}, {"text", text}});
    // Runs in JSON mode too, so the note reaches both streams.
    Line(stderr, text);
}

void TCliReporter::Result(const QString& text)
{
    Line(stdout, text);
}

void TCliReporter::Summary(int succeeded, int failed, bool interrupted)
{
    if (FMode == TOutputMode::omJson) {
        Event({{"event", "summary"}, {"succeeded", succeeded}, {"failed", failed}, {"interrupted", interrupted},
               {"seconds", FClock.elapsed() / 1000}, {"cpuMs", OwnProcessorMs()}});
        return;
    }
    QString text = QStringLiteral("%1 succeeded, %2 failed").arg(succeeded).arg(failed);
    if (interrupted)
        text += QStringLiteral(", interrupted");
    Line(stdout, text + u'.');
}

} // namespace durivo::cli
