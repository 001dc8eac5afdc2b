#pragma once
// What a command tells while it runs: a progress bar with the current file and an estimate on a
// terminal, one plain line per file event when the output is a pipe or file, or one JSON object per
// line for programs. Messages and errors go to standard error in every form.
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>

#include <cstdio>

namespace durivo::cli {

enum class TOutputMode { omTerminal, omPlain, omJson };

class TCliReporter {
public:
    // json: --json was given; otherwise a terminal on stdout gets the bar, anything else plain lines.
    explicit TCliReporter(bool json);
    TOutputMode Mode() const { return FMode; }

    void Begin(const QString& command, int items);
    void ItemStarted(const QString& item);
    // reason: why it failed (ok false); detail: where the result went (ok true).
    void ItemDone(const QString& item, bool ok, const QString& detail = {});
    // An item that needed no work (a link downloaded before): neither a failure nor a new output.
    void ItemSkipped(const QString& item, const QString& reason);
    // The whole run's percentage and the item being worked on; drawn on a terminal, sent as a
    // "progress" event in JSON (only when it changed), nothing in plain lines.
    void Progress(int percent, const QString& current);
    // A warning or note (standard error; an event in JSON as well).
    void Note(const QString& text);
    // The last line: how many succeeded and failed (and that the run was interrupted).
    void Summary(int succeeded, int failed, bool interrupted = false);
    // A plain result line (probe's text form) or a JSON object, on standard output.
    void Result(const QString& text);
    void Event(QJsonObject object);

private:
    void ClearBar();
    void Line(FILE* stream, const QString& text);
    int Width() const;

    TOutputMode FMode;
    QElapsedTimer FClock;
    bool FBarShown = false;
    int FLastPercent = -1;
    QString FLastCurrent;
};

// "HH:MM:SS" of whole seconds.
QString Clock(qint64 seconds);

} // namespace durivo::cli
