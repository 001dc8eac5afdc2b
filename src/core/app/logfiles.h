#pragma once
// Log files on disk. A crash at any moment keeps every line written before it: appends put each line
// whole with one write on a file opened for appending, replacements write a temporary file in the same
// folder and rename it over the old one only once it is complete.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace durivo {

// Appends each line and a line break, one write per line. A file whose last line was cut by a crash
// gets a line break first, so the cut line stays alone. False with the reason when it cannot be written.
bool AppendLogLines(const QString& path, const QStringList& lines, QString* error = nullptr);

// Replaces the file with the lines (UTF-8, a line break after each); the old file stays until the new
// one is complete.
bool WriteLogFile(const QString& path, const QStringList& lines, QString* error = nullptr);

// The lines of a text file (UTF-8, an optional byte-order mark, LF or CR LF); a final line break adds
// no line. Empty when the file cannot be read.
QStringList ReadLogFile(const QString& path);

// Keeps one log file equal to a list that grows at its end (a process's console output): lines added
// since the last call are appended; the last line, which the process may still rewrite, is cut off and
// written again when it changed. Any other change (the list was cleared or restarted) replaces the file.
class TLogFileMirror
{
public:
    explicit TLogFileMirror(QString path = {}) : FPath(std::move(path)) {}
    const QString& Path() const { return FPath; }
    bool Sync(const QStringList& lines, QString* error = nullptr);

private:
    bool Replace(const QStringList& lines, QString* error);

    QString FPath;
    QStringList FWritten;   // the lines on disk, the last one included
    qint64 FSettled = -1;   // file size before the last line; -1: nothing known, replace
};

// The diagnostics bundle: the log pages as text files, the settings file and a picture of the window.
struct TDiagnosticsBundle
{
    QList<QPair<QString, QStringList>> Logs; // entry name, lines
    QString SettingsFile;                    // packed as "info.dat" when it exists
    QByteArray Picture;                      // packed as "ss.jpg" when not empty
};

// Writes the bundle to zipPath through a scratch folder made inside scratchParent (removed afterwards).
// The old bundle is replaced only by a complete new one; on failure it stays as it was.
bool WriteDiagnosticsBundle(const QString& zipPath, const TDiagnosticsBundle& bundle, const QString& scratchParent,
                            QString* error = nullptr);

} // namespace durivo
