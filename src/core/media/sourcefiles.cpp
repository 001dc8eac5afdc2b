/*
 * Decides by extension what counts as media and gathers paths from drops, folders, folder trees
 * and list files. The tree walk is written twice over the same two one-folder helpers:
 * SearchMediaFiles runs it in one call, while TMediaFolderSearch reads one folder per event-loop
 * turn. Both keep the folders still to read on a stack. In the class, FSerial marks the current
 * search, so a step queued for a dropped one does nothing. Entries of a list file are not held to
 * the extension test.
 */
#include "sourcefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimer>

namespace durivo {

namespace {

QStringList MediaFilesIn(const QDir& dir)
{
    QStringList found;
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files)
        if (HasAcceptedMediaExtension(file.fileName()))
            found.append(file.absoluteFilePath());
    return found;
}

QStringList SubFolders(const QDir& dir)
{
    QStringList folders;
    // Without NoDotAndDotDot the walk would come back to the folder itself and its parent without
    // end; NoSymLinks keeps out links that lead back up the tree.
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        folders.append(entry.absoluteFilePath());
    return folders;
}

} // namespace

const QStringList& AcceptedMediaExtensions()
{
    // Entries must stay lower case with the dot, because HasAcceptedMediaExtension compares them
    // with a lower-cased extension.
    static const QStringList extensions = {
        QStringLiteral(".avi"), QStringLiteral(".wmv"),  QStringLiteral(".vob"),  QStringLiteral(".dat"),
        QStringLiteral(".mp4"), QStringLiteral(".mpeg"), QStringLiteral(".mpg"),  QStringLiteral(".mov"),
        QStringLiteral(".mkv"), QStringLiteral(".flv"),  QStringLiteral(".m4v"),  QStringLiteral(".m2v"),
        QStringLiteral(".mp3"), QStringLiteral(".wav"),  QStringLiteral(".aac"),  QStringLiteral(".m4a"),
        QStringLiteral(".m4b"), QStringLiteral(".ac3"),  QStringLiteral(".ogg"),  QStringLiteral(".flac"),
        QStringLiteral(".mp2"), QStringLiteral(".webm"), QStringLiteral(".m2ts"), QStringLiteral(".mts"),
        QStringLiteral(".rmvb"), QStringLiteral(".opus"), QStringLiteral(".spx"), QStringLiteral(".mxf"),
        QStringLiteral(".ts"),  QStringLiteral(".ogv"),  QStringLiteral(".oga"), QStringLiteral(".3gp"),
        QStringLiteral(".asf"), QStringLiteral(".wma"),  QStringLiteral(".mka"),
    };
    return extensions;
}

bool HasAcceptedMediaExtension(const QString& path)
{
    // Only the file name is searched, so a dot in a folder name does not count: "a.mkv/readme" has
    // no extension, "Part.1.MKV" gives ".mkv".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    return AcceptedMediaExtensions().contains(name.mid(dot).toLower());
}

QString AddFileDialogFilter()
{
    // Labels and patterns alternate between the bars. The text is not built from
    // AcceptedMediaExtensions, so a new extension has to be entered in both places.
    return QStringLiteral(
        "All Supported|*.flv;*.m2v;*.avi;*.mkv;*.mpeg;*.mpg;*.mov;*.wmv;*.mp4;*.m4v;*.dat;*.vob;*.mp3;*.wav;*.aac;"
        "*.m4a;*.m4b;*.ac3;*.ogg;*.flac;*.mp2;*.webm;*.m2ts;*.avs;*.rmvb;*.spx;*.mts;*.mxf;*.ts;*.ogv;*.oga;*.opus;"
        "*.3gp;*.asf;*.wma;*.mka;|Video Files|*.flv;*.m2v;*.avi;*.mkv;*.mpeg;*.mpg;*.mov;*.wmv;*.mp4;*.m4v;*.dat;"
        "*.vob;*.rmvb;*.mts;*.mxf;*.ogv;*.3gp;*.asf|Audio Files|*.mp3;*.wav;*.aac;*.m4a;*.m4b;*.ac3;*.ogg;*.flac;"
        "*.mp2;*.opus;*.spx;*.oga;*.wma;*.mka|All Files|*.*");
}

QStringList FilterDroppedPaths(const QStringList& paths)
{
    QStringList accepted;
    for (const QString& path : paths)
        if (HasAcceptedMediaExtension(path) && !QFileInfo(path).isDir())
            accepted.append(path);
    return accepted;
}

QStringList ListFolderMediaFiles(const QString& folder)
{
    // QDir takes an empty path as the current folder, which would then be listed by mistake.
    if (folder.isEmpty())
        return {};
    return MediaFilesIn(QDir(folder));
}

bool SearchMediaFiles(const QString& folder, const std::function<bool(const QString&)>& onFound)
{
    if (folder.isEmpty())
        return true;
    QStringList pending { QFileInfo(folder).absoluteFilePath() };
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeLast());
        for (const QString& file : MediaFilesIn(dir))
            if (!onFound(file))
                return false;
        const QStringList folders = SubFolders(dir);
        // Pushed in reverse so that takeLast gives the first name: a, b, c go on as c, b, a, and
        // the sub-folders of a land above b, which makes the walk depth-first.
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            pending.append(*it);
    }
    return true;
}

void TMediaFolderSearch::Start(const QString& folder)
{
    // Voids a step still queued by an earlier search; that search ends without a Finished signal.
    ++FSerial;
    FPending.clear();
    if (!folder.isEmpty())
        FPending.append(QFileInfo(folder).absoluteFilePath());
    FRunning = true;
    const quint64 serial = FSerial;
    // The first step waits for the event loop, so no signal is sent from inside Start. An empty
    // folder leaves the stack empty and ends there with Finished(false).
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == FSerial)
            Step();
    });
}

void TMediaFolderSearch::Abort()
{
    if (!FRunning)
        return;
    ++FSerial;
    FPending.clear();
    // The state is settled before the signal, so a listener may call Start from Finished.
    FRunning = false;
    emit Finished(true);
}

void TMediaFolderSearch::Step()
{
    if (!FRunning)
        return;
    if (FPending.isEmpty()) {
        FRunning = false;
        emit Finished(false);
        return;
    }
    const quint64 serial = FSerial;
    const QDir dir(FPending.takeLast());
    // The stack is complete before the first Found, since a listener may replace it by calling
    // Start or Abort.
    const QStringList folders = SubFolders(dir);
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        FPending.append(*it);
    for (const QString& file : MediaFilesIn(dir)) {
        emit Found(file);
        // A listener may have aborted or restarted the search.
        if (serial != FSerial)
            return;
    }
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == FSerial)
            Step();
    });
}

QStringList ReadListFile(const QString& listFile, QString* error)
{
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    const QByteArray data = file.readAll();
    // Only a byte order mark or similar evidence at the start of the data gives an encoding here;
    // otherwise UTF-8 is assumed.
    const auto encoding = QStringConverter::encodingForData(data);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(data);
    // A mark left in the text would become part of the first path.
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);

    const QDir base = QFileInfo(listFile).absoluteDir();
    QStringList paths;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // The line as written goes first, because a file name may really begin or end with a
        // blank. The break keeps a line from being added twice when both forms name a file.
        for (const QString& entry : { line, line.trimmed() }) {
            // An absolute entry passes through absoluteFilePath unchanged; cleanPath then resolves
            // ".." and doubled slashes.
            const QString path = QDir::cleanPath(base.absoluteFilePath(entry));
            if (QFileInfo(path).isFile()) {
                paths.append(path);
                break;
            }
        }
    }
    return paths;
}

} // namespace durivo
