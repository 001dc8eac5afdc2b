#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace durivo {

// The extensions that Add Folder, Add Folder Tree and a drop accept: lower case, with the dot.
const QStringList& AcceptedMediaExtensions();
// Whether the last extension of a path, lower-cased, is one of them.
bool HasAcceptedMediaExtension(const QString& path);
// The filter text of the Add File dialog.
QString AddFileDialogFilter();

// The dropped paths to add, in the order given: accepted extension, and not a folder.
QStringList FilterDroppedPaths(const QStringList& paths);

// The files directly in a folder whose extension is accepted, by name.
QStringList ListFolderMediaFiles(const QString& folder);

// Every accepted file in a folder tree, depth-first: a folder's files by name, then its sub-folders
// by name. Links to folders are not followed (no loops). onFound returns false to abort the search;
// the result is false when it was aborted.
bool SearchMediaFiles(const QString& folder, const std::function<bool(const QString&)>& onFound);

// The same search run a folder at a time from the event loop, so a window stays responsive.
class TMediaFolderSearch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts a search (a running one is dropped first).
    void Start(const QString& folder);
    // Ends a running search; Finished(true) follows at once.
    void Abort();
    bool IsRunning() const { return FRunning; }

signals:
    void Found(const QString& path);
    void Finished(bool aborted);

private:
    void Step();

    bool FRunning = false;
    quint64 FSerial = 0;
    QStringList FPending; // folders still to read, next one last
};

// The paths listed in a text file, one a line, for the command-line argument: UTF-8 with or without
// a byte order mark (UTF-16 with one), LF or CRLF. Blank lines and entries that name no existing file are
// skipped; a relative entry is taken from the list file's folder; blanks around an entry are dropped
// when the entry as written names no file. error receives a message when the file cannot be read.
QStringList ReadListFile(const QString& listFile, QString* error = nullptr);

} // namespace durivo
