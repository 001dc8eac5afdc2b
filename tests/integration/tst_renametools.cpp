// The two renaming programs, run as the application runs them: one argument, the path of a
// list file. Files are compared by content before and after each run.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Test tables carry these values as int and success() casts them back. PlainLf is the one style
// without a byte order mark and without a line end after the last line.
enum ListStyle { BomCrlf, PlainLf, BomCrlfTrailingBlanks };

// Relative path -> content; folders show as "<folder>".
using Tree = QMap<QString, QByteArray>;

// Leading dash, space and umlaut in one name. The list lies in the folder under test, so
// snapshot() sees it, and tests that build their expected tree by hand must add it.
const QString ListName = QStringLiteral("-rename list ä.txt");

QString toolPath(const QString &tool)
{
    return QStringLiteral(DURIVO_PROGRAM_DIR "/") + tool;
}

// Lines "a" and "b" become "a\nb" in PlainLf and, after the mark, "a\r\nb\r\n" in BomCrlf. Line
// feeds inside a name are written as they are, without escaping.
QByteArray listText(const QStringList &lines, ListStyle style)
{
    QByteArray text;
    if (style != PlainLf)
        text += "\xEF\xBB\xBF";
    const QByteArray end = style == PlainLf ? "\n" : "\r\n";
    for (const QString &line : lines)
        text += line.toUtf8() + end;
    // The line end is a single byte here, so this removes just the last one and leaves a list
    // whose final line is unterminated.
    if (style == PlainLf)
        text.chop(1);
    // Two empty lines and one holding a space, so a reader that only drops empty lines still meets
    // an extra one.
    if (style == BomCrlfTrailingBlanks)
        text += "\r\n\r\n \r\n";
    return text;
}

// An existing file is truncated. Empty content counts as success, since 0 bytes written equals
// size 0; the rows with empty files rely on that. The file is closed on return, before a tool
// runs.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Lays out "name|content" files and "name/" folders below dir.
bool layOut(const QString &dir, const QStringList &entries)
{
    // Entries are made in order and writing a file creates no parent, so a folder must stand
    // before its contents: "out/" first, then "out/movie.avi|pcm audio".
    for (const QString &entry : entries) {
        // The slash is tested on the whole entry, so a file's content must not end in one or the
        // entry is taken for a folder.
        if (entry.endsWith(u'/')) {
            if (!QDir(dir).mkpath(entry))
                return false;
            continue;
        }
        // The first bar splits the entry, so a name cannot hold one but content can.
        // "movie_temp.avi|" gives an empty file.
        const qsizetype bar = entry.indexOf(u'|');
        if (!writeFile(dir + u'/' + entry.left(bar), entry.mid(bar + 1).toUtf8()))
            return false;
    }
    return true;
}

// The map is sorted by relative path, so two snapshots compare equal whatever order the folder is
// read in. Only names, folders and contents count; times and permissions do not.
Tree snapshot(const QString &dir)
{
    Tree tree;
    // Hidden and system entries are included so that a dot file or dangling link left behind by a
    // tool shows up as a difference.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(dir).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            tree.insert(name, "<folder>");
        } else {
            QFile file(path);
            // A file that cannot be opened stays in the map under a marker, which keeps it
            // distinct from an empty file and from a missing one.
            tree.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
        }
    }
    return tree;
}

// Takes the "name|content" form of layOut() but has no rule for a trailing slash. A folder has to
// be spelled as snapshot() reports it, "out dir|<folder>".
Tree expectedTree(const QStringList &entries)
{
    Tree tree;
    for (const QString &entry : entries) {
        const qsizetype bar = entry.indexOf(u'|');
        tree.insert(entry.left(bar), entry.mid(bar + 1).toUtf8());
    }
    return tree;
}

struct Result
{
    // Stays false when the program could not be started or crashed. The exit code says nothing in
    // those cases, so tests check this first.
    bool finished = false;
    int exitCode = -1;
    QByteArray stdErr;
};

Result runTool(const QString &tool, const QString &listPath)
{
    QProcess process;
    // The path is handed over as one argument with no shell between, so the spaces and the umlaut
    // in the list name need no quoting.
    process.start(toolPath(tool), {listPath});
    Result result;
    // -1 waits without a limit; a tool that hangs is stopped only by the test framework's own
    // timeout.
    result.finished = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.stdErr = process.readAllStandardError();
    return result;
}

// Makes a folder refuse new and removed entries: mode 0555, or for root (who ignores modes)
// the immutable attribute. Undone on destruction so the temporary folder can be removed.
class FolderLock
{
public:
    explicit FolderLock(const QString &dir) : m_path(QFile::encodeName(dir))
    {
        // For a normal user, dropping the write bits is enough: files in the folder stay readable
        // and writable, but none can be added, renamed or removed.
        if (::geteuid() != 0) {
            m_locked = ::chmod(m_path.constData(), 0555) == 0;
            m_byMode = true;
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        // The present flags are read first and the new bit is added to them, because the set
        // request replaces the whole set and would otherwise clear the others.
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // Fails where the file system does not support the attribute or the process lacks the
            // right to set it. m_locked then stays false and the caller has to skip.
            m_locked = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    ~FolderLock()
    {
        if (!m_locked)
            return;
        // The way of unlocking follows the way that was used to lock. The mode becomes a fixed
        // 0755, not the one the folder had before.
        if (m_byMode) {
            ::chmod(m_path.constData(), 0755);
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Clears only the immutable bit. While it is set not even root can remove the entries,
            // and the temporary folder would stay on disk.
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    // Must be asked before the lock is relied on; construction reports no failure in any other
    // way.
    bool locked() const { return m_locked; }

private:
    QByteArray m_path;
    bool m_locked = false;
    bool m_byMode = false;
};

} // namespace

// Qt Test calls each test once per row of the function with the same name plus "_data", and each
// row works in fresh temporary folders.
class TstRenameTools : public QObject
{
    Q_OBJECT

private slots:
    void success_data();
    void success();
    void refusal_data();
    void refusal();
    void lockedFolder_data();
    void lockedFolder();
    void acrossFileSystems_data();
    void acrossFileSystems();
};

// Names in "files", "lines" and "expected" are relative to the temporary folder; success() makes
// the lines absolute. An entry missing from "expected" must be gone after the run.
void TstRenameTools::success_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected"); // every file afterwards, the list file aside

    // The first line is the name to keep, the second the file that takes its place. Afterwards
    // movie.avi holds "vorbis audio" and movie_temp.avi no longer exists.
    const QStringList dvdFiles{"movie.avi|pcm audio", "movie_temp.avi|vorbis audio"};
    const QStringList dvdLines{"movie.avi", "movie_temp.avi"};
    const QStringList dvdResult{"movie.avi|vorbis audio"};
    QTest::newRow("dvd, BOM and CRLF") << "dvdrenametool" << int(BomCrlf) << dvdFiles << dvdLines << dvdResult;
    QTest::newRow("dvd, plain LF") << "dvdrenametool" << int(PlainLf) << dvdFiles << dvdLines << dvdResult;
    QTest::newRow("dvd, trailing blank lines")
        << "dvdrenametool" << int(BomCrlfTrailingBlanks) << dvdFiles << dvdLines << dvdResult;
    QTest::newRow("dvd, odd names")
        << "dvdrenametool" << int(BomCrlf)
        << QStringList{"-Fïlm \"zwei\" 名前.avi|pcm audio", "-Fïlm \"zwei\" 名前_temp.avi|vorbis audio"}
        << QStringList{"-Fïlm \"zwei\" 名前.avi", "-Fïlm \"zwei\" 名前_temp.avi"}
        << QStringList{"-Fïlm \"zwei\" 名前.avi|vorbis audio"};
    // Needs the CRLF style: there a lone line feed belongs to the name. With PlainLf the same two
    // names would read as four lines.
    QTest::newRow("dvd, names with a line feed")
        << "dvdrenametool" << int(BomCrlf) << QStringList{"two\nlines.avi|pcm audio", "two\nlines_temp.avi|vorbis audio"}
        << QStringList{"two\nlines.avi", "two\nlines_temp.avi"} << QStringList{"two\nlines.avi|vorbis audio"};
    // A missing target is no error, while a missing replacement is one in refusal_data().
    QTest::newRow("dvd, nothing to replace yet")
        << "dvdrenametool" << int(BomCrlf) << QStringList{"movie_temp.avi|vorbis audio"} << dvdLines
        << dvdResult;
    // The folder is part of the expected result because snapshot() lists folders as entries of
    // their own.
    QTest::newRow("dvd, in a sub-folder")
        << "dvdrenametool" << int(PlainLf)
        << QStringList{"out dir/", "out dir/a b.mkv|old", "out dir/a b_temp.mkv|new"}
        << QStringList{"out dir/a b.mkv", "out dir/a b_temp.mkv"}
        << QStringList{"out dir|<folder>", "out dir/a b.mkv|new"};

    // Three lines: audio, final name, muxed file. The audio goes, and the muxed content ends up
    // under the final name, replacing the video-only file.
    const QStringList muxFiles{"Up - Clip.m4a|audio", "Up - Clip.mp4|video only",
                               "Up - Clip_muxed.mp4|video and audio"};
    const QStringList muxLines{"Up - Clip.m4a", "Up - Clip.mp4", "Up - Clip_muxed.mp4"};
    const QStringList muxResult{"Up - Clip.mp4|video and audio"};
    QTest::newRow("mux, BOM and CRLF") << "renametool" << int(BomCrlf) << muxFiles << muxLines << muxResult;
    QTest::newRow("mux, plain LF") << "renametool" << int(PlainLf) << muxFiles << muxLines << muxResult;
    QTest::newRow("mux, trailing blank lines")
        << "renametool" << int(BomCrlfTrailingBlanks) << muxFiles << muxLines << muxResult;
    QTest::newRow("mux, odd names")
        << "renametool" << int(BomCrlf)
        << QStringList{"-Größe \"x\" ё.ogg|audio", "-Größe \"x\" ё.webm|video only",
                       "-Größe \"x\" ё_muxed.webm|video and audio"}
        << QStringList{"-Größe \"x\" ё.ogg", "-Größe \"x\" ё.webm", "-Größe \"x\" ё_muxed.webm"}
        << QStringList{"-Größe \"x\" ё.webm|video and audio"};
    // The list still names Up - Clip.mp4 although it does not exist, so the final name may be free
    // when the muxed file arrives.
    QTest::newRow("mux, no video-only file left")
        << "renametool" << int(BomCrlf)
        << QStringList{"Up - Clip.m4a|audio", "Up - Clip_muxed.mp4|video and audio"} << muxLines
        << muxResult;
    // Deleting audio that is already absent has to count as done, with exit code 0 and nothing on
    // standard error.
    QTest::newRow("mux, audio already gone")
        << "renametool" << int(BomCrlf)
        << QStringList{"Up - Clip.mp4|video only", "Up - Clip_muxed.mp4|video and audio"} << muxLines
        << muxResult;
    // Names that coincide must never cost the muxed data.
    QTest::newRow("mux, final name is the audio name")
        << "renametool" << int(BomCrlf)
        << QStringList{"Clip.m4a|audio", "Clip_muxed.m4a|video and audio"}
        << QStringList{"Clip.m4a", "Clip.m4a", "Clip_muxed.m4a"}
        << QStringList{"Clip.m4a|video and audio"};
    QTest::newRow("mux, final name is the muxed name")
        << "renametool" << int(BomCrlf)
        << QStringList{"Clip.m4a|audio", "Clip.mp4|video and audio"}
        << QStringList{"Clip.m4a", "Clip.mp4", "Clip.mp4"} << QStringList{"Clip.mp4|video and audio"};
    QTest::newRow("mux, audio name is the muxed name")
        << "renametool" << int(BomCrlf)
        << QStringList{"Clip.mp4|video only", "Clip_muxed.mp4|video and audio"}
        << QStringList{"Clip_muxed.mp4", "Clip.mp4", "Clip_muxed.mp4"}
        << QStringList{"Clip.mp4|video and audio"};
}

void TstRenameTools::success()
{
    QFETCH(QString, tool);
    QFETCH(int, style);
    QFETCH(QStringList, files);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir.path(), files));
    QStringList absolute;
    for (const QString &line : lines)
        absolute << dir.filePath(line);
    const QString list = dir.filePath(ListName);
    // Kept for the comparison at the end: the list must survive the run byte for byte, including
    // its mark and line ends.
    const QByteArray text = listText(absolute, ListStyle(style));
    QVERIFY(writeFile(list, text));

    const Result result = runTool(tool, list);
    QVERIFY(result.finished);
    // Compared before the exit code, so a failing run shows the tool's own message in the test
    // report instead of a bare number.
    QCOMPARE(result.stdErr, QByteArray());
    QCOMPARE(result.exitCode, 0);

    Tree want = expectedTree(expected);
    want.insert(ListName, text);
    QCOMPARE(snapshot(dir.path()), want);
}

// Each row must leave the folder untouched and give a message containing "problem". The words are
// matched case-sensitively, so rewording a tool's message can break a row.
void TstRenameTools::refusal_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("lines"); // empty: no list file at all
    QTest::addColumn<QString>("problem");   // a word the message must hold

    const QStringList dvdLines{"movie.avi", "movie_temp.avi"};
    QTest::newRow("dvd, replacement missing")
        << "dvdrenametool" << QStringList{"movie.avi|pcm audio"} << dvdLines << "missing";
    QTest::newRow("dvd, replacement empty")
        << "dvdrenametool" << QStringList{"movie.avi|pcm audio", "movie_temp.avi|"} << dvdLines << "empty";
    QTest::newRow("dvd, replacement is a folder")
        << "dvdrenametool" << QStringList{"movie.avi|pcm audio", "movie_temp.avi/"} << dvdLines
        << "regular";
    // The empty list of lines makes refusal() write no list file, yet the tool is still given its
    // path.
    QTest::newRow("dvd, no list file")
        << "dvdrenametool" << QStringList{"movie.avi|pcm audio", "movie_temp.avi|vorbis audio"}
        << QStringList{} << "list";
    QTest::newRow("dvd, one line")
        << "dvdrenametool" << QStringList{"movie.avi|pcm audio", "movie_temp.avi|vorbis audio"}
        << QStringList{"movie.avi"} << "lines";
    // The blank line is the last one, so it reads like a trailing blank and leaves one usable
    // line, hence the same "lines" message as the row above.
    QTest::newRow("dvd, second line blank")
        << "dvdrenametool" << QStringList{"movie.avi|pcm audio", "movie_temp.avi|vorbis audio"}
        << QStringList{"movie.avi", ""} << "lines";
    // A three-line list handed to the wrong tool would put the video over the audio.
    QTest::newRow("dvd, three lines")
        << "dvdrenametool" << QStringList{"a.m4a|audio", "a.mp4|video", "a_muxed.mp4|muxed"}
        << QStringList{"a.m4a", "a.mp4", "a_muxed.mp4"} << "lines";
    // Nothing creates "gone", so the tool has to refuse instead of making the folder itself.
    QTest::newRow("dvd, target folder missing")
        << "dvdrenametool" << QStringList{"movie_temp.avi|vorbis audio"}
        << QStringList{"gone/movie.avi", "movie_temp.avi"} << "folder";
    // The file inside shows that the folder is neither replaced nor emptied.
    QTest::newRow("dvd, target is a folder")
        << "dvdrenametool" << QStringList{"movie.avi/", "movie.avi/keep|kept", "movie_temp.avi|vorbis audio"}
        << dvdLines << "folder";

    const QStringList muxFiles{"c.m4a|audio", "c.mp4|video only"};
    const QStringList muxLines{"c.m4a", "c.mp4", "c_muxed.mp4"};
    QTest::newRow("mux, muxed file missing") << "renametool" << muxFiles << muxLines << "missing";
    QTest::newRow("mux, muxed file empty")
        << "renametool" << (QStringList(muxFiles) << "c_muxed.mp4|") << muxLines << "empty";
    QTest::newRow("mux, no list file")
        << "renametool" << (QStringList(muxFiles) << "c_muxed.mp4|both") << QStringList{} << "list";
    QTest::newRow("mux, two lines")
        << "renametool" << (QStringList(muxFiles) << "c_muxed.mp4|both")
        << QStringList{"c.m4a", "c.mp4"} << "lines";
    QTest::newRow("mux, middle line blank")
        << "renametool" << (QStringList(muxFiles) << "c_muxed.mp4|both")
        << QStringList{"c.m4a", " ", "c_muxed.mp4"} << "line 2";
    // The audio and the video both exist here, so the unchanged tree also proves that nothing was
    // deleted before the final folder was checked.
    QTest::newRow("mux, final folder missing")
        << "renametool" << (QStringList(muxFiles) << "c_muxed.mp4|both")
        << QStringList{"c.m4a", "gone/c.mp4", "c_muxed.mp4"} << "folder";
    QTest::newRow("mux, final name is a folder")
        << "renametool" << QStringList{"c.m4a|audio", "c.mp4/", "c_muxed.mp4|both"} << muxLines
        << "folder";
}

void TstRenameTools::refusal()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, files);
    QFETCH(QStringList, lines);
    QFETCH(QString, problem);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir.path(), files));
    const QString list = dir.filePath(ListName);
    if (!lines.isEmpty()) {
        QStringList absolute;
        // Blank lines are passed on as they are. Joined to the folder path they would no longer be
        // blank, and the row would test something else.
        for (const QString &line : lines)
            absolute << (line.trimmed().isEmpty() ? line : dir.filePath(line));
        QVERIFY(writeFile(list, listText(absolute, BomCrlf)));
    }
    // Taken after the list is written, so a tool that changes or removes its list on refusal fails
    // as well.
    const Tree before = snapshot(dir.path());

    const Result result = runTool(tool, list);
    QVERIFY(result.finished);
    QVERIFY(result.exitCode != 0);
    QCOMPARE(snapshot(dir.path()), before);

    const QString message = QString::fromUtf8(result.stdErr);
    // Exactly one line: a single line feed, and that at the very end. Empty output fails too.
    QVERIFY2(message.endsWith(u'\n') && message.count(u'\n') == 1, qPrintable(message));
    QVERIFY2(message.startsWith(tool + u':'), qPrintable(message));
    QVERIFY2(message.contains(problem), qPrintable(message));
}

void TstRenameTools::lockedFolder_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("dvd") << "dvdrenametool"
                         << QStringList{"out/", "out/movie.avi|pcm audio", "out/movie_temp.avi|vorbis audio"}
                         << QStringList{"out/movie.avi", "out/movie_temp.avi"};
    QTest::newRow("dvd, replacement elsewhere")
        << "dvdrenametool" << QStringList{"out/", "out/movie.avi|pcm audio", "movie_temp.avi|vorbis audio"}
        << QStringList{"out/movie.avi", "movie_temp.avi"};
    QTest::newRow("mux") << "renametool"
                         << QStringList{"out/", "out/c.m4a|audio", "out/c.mp4|video only",
                                        "out/c_muxed.mp4|both"}
                         << QStringList{"out/c.m4a", "out/c.mp4", "out/c_muxed.mp4"};
    // The audio lies outside the locked folder and could be deleted even though the move into
    // "out" must fail. A tool that removes the audio first is caught by this row.
    QTest::newRow("mux, muxed file elsewhere")
        << "renametool" << QStringList{"out/", "c.m4a|audio", "out/c.mp4|video only", "c_muxed.mp4|both"}
        << QStringList{"c.m4a", "out/c.mp4", "c_muxed.mp4"};
}

void TstRenameTools::lockedFolder()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, files);
    QFETCH(QStringList, lines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir.path(), files));
    QStringList absolute;
    for (const QString &line : lines)
        absolute << dir.filePath(line);
    const QString list = dir.filePath(ListName);
    QVERIFY(writeFile(list, listText(absolute, BomCrlf)));
    const Tree before = snapshot(dir.path());

    // Declared outside the block so that the checks run after the lock is gone. The lock is also
    // released when QSKIP returns early, and in both cases before the temporary folder is removed.
    Result result;
    {
        FolderLock lock(dir.filePath("out"));
        if (!lock.locked())
            QSKIP("this file system cannot lock a folder against changes");
        result = runTool(tool, list);
    }
    QVERIFY(result.finished);
    QVERIFY(result.exitCode != 0);
    QCOMPARE(snapshot(dir.path()), before);
    QVERIFY2(result.stdErr.count('\n') == 1, result.stdErr.constData());
}

// A plain rename cannot cross file systems, so the tools need another way to bring the content
// over. An empty "expectedSource" means the source file must be gone afterwards.
void TstRenameTools::acrossFileSystems_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("files");  // in the source folder
    QTest::addColumn<QStringList>("targets"); // in the target folder
    QTest::addColumn<QStringList>("lines");   // "@" stands for the target folder
    QTest::addColumn<QStringList>("expectedSource");
    QTest::addColumn<QStringList>("expectedTarget");

    QTest::newRow("dvd") << "dvdrenametool" << QStringList{"movie_temp.avi|vorbis audio"}
                         << QStringList{"movie.avi|pcm audio"}
                         << QStringList{"@/movie.avi", "movie_temp.avi"} << QStringList{}
                         << QStringList{"movie.avi|vorbis audio"};
    QTest::newRow("mux") << "renametool" << QStringList{"c_muxed.mp4|video and audio"}
                         << QStringList{"c.m4a|audio", "c.mp4|video only"}
                         << QStringList{"@/c.m4a", "@/c.mp4", "c_muxed.mp4"} << QStringList{}
                         << QStringList{"c.mp4|video and audio"};
}

void TstRenameTools::acrossFileSystems()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, files);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expectedSource);
    QFETCH(QStringList, expectedTarget);

    QTemporaryDir source;
    QTemporaryDir target(QStringLiteral("/dev/shm/durivo-rename-XXXXXX"));
    QVERIFY(source.isValid());
    if (!target.isValid())
        QSKIP("no second file system at /dev/shm");
    struct stat a {}, b {};
    QVERIFY(::stat(QFile::encodeName(source.path()).constData(), &a) == 0);
    QVERIFY(::stat(QFile::encodeName(target.path()).constData(), &b) == 0);
    // On one and the same device a plain rename would succeed, and the test would pass without
    // having tried the crossing.
    if (a.st_dev == b.st_dev)
        QSKIP("/dev/shm is on the same file system as the temporary folder");

    QVERIFY(layOut(source.path(), files));
    QVERIFY(layOut(target.path(), targets));
    QStringList absolute;
    // "@/movie.avi" becomes the target path plus "/movie.avi"; a line without the sign lands in
    // the source folder.
    for (const QString &line : lines)
        absolute << (line.startsWith(u'@') ? target.path() + line.mid(1) : source.filePath(line));
    const QString list = source.filePath(ListName);
    const QByteArray text = listText(absolute, BomCrlf);
    QVERIFY(writeFile(list, text));

    const Result result = runTool(tool, list);
    QVERIFY(result.finished);
    QCOMPARE(result.stdErr, QByteArray());
    QCOMPARE(result.exitCode, 0);

    // The list file lies in the source folder only. The target is compared without it, so a
    // partial copy left there under any name fails the test.
    Tree wantSource = expectedTree(expectedSource);
    wantSource.insert(ListName, text);
    QCOMPARE(snapshot(source.path()), wantSource);
    QCOMPARE(snapshot(target.path()), expectedTree(expectedTarget));
}

QTEST_GUILESS_MAIN(TstRenameTools)
#include "tst_renametools.moc"
