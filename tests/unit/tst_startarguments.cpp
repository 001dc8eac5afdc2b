// The command line of the window (a list file and "runasap", or files and folders from a file manager)
// and what a drop or an "Open with" adds to the list.
#include "core/app/startarguments.h"
#include "core/media/openedpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace durivo;

// Qt Test runs the private slots in order, and a slot named like another plus "_data" supplies its
// rows. All tests share the one tree made in initTestCase and only read it, so a file added there
// for one test also turns up in folder listings of the others.
class TStartArgumentsTest : public QObject {
    Q_OBJECT

private:
    // Made with the test object under a new name on each run and removed with its contents at the
    // end, which is why rows hold relative names.
    QTemporaryDir FDir;

    // Names relative to the test folder, written "a/b" for folder a, file b.
    QString P(const QString& name) const { return name.isEmpty() ? name : FDir.filePath(name); }
    // Keeps order and count, so a comparison against the result also checks the order of the
    // paths.
    QStringList Ps(const QStringList& names) const
    {
        QStringList out;
        for (const QString& n : names)
            out << P(n);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Also creates "folder" on the way. This has to come before the files, because opening a
        // QFile does not create missing folders.
        QVERIFY(QDir().mkpath(P("folder/inner")));
        QVERIFY(QDir().mkpath(P("empty")));
        // The files stay empty, so only names and extensions can matter. "list.TXT" and "a.AVI"
        // need matching that ignores case, and "deep.mp4" is there to be left out when "folder" is
        // expanded.
        for (const char* name : {"list.TXT", "clip.mkv", "b.avs", "folder/a.AVI", "folder/b.mp3", "folder/notes.txt",
                 "folder/inner/deep.mp4", "with space.mp4"}) {
            QFile f(P(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program; "@x" is the test folder's x
        QTest::addColumn<QString>("listFile");
        QTest::addColumn<bool>("runAsap");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("handsOver");
        QTest::newRow("none") << QStringList{} << "" << false << QStringList{} << false;
        QTest::newRow("list file, capital extension")
            << QStringList{"@list.TXT"} << "list.TXT" << false << QStringList{} << false;
        QTest::newRow("list file and runasap")
            << QStringList{"@list.TXT", "RunAsap"} << "list.TXT" << true << QStringList{} << false;
        // clip.mkv exists, so it is left out because of the list file before it and not because it
        // is missing.
        QTest::newRow("list file, other files after it stay out")
            << QStringList{"@list.TXT", "@clip.mkv"} << "list.TXT" << false << QStringList{} << false;
        // The folder stays one entry at this stage, and the order is that of the arguments:
        // sorting would put clip.mkv first.
        QTest::newRow("media files and a folder, in order")
            << QStringList{"@folder", "@clip.mkv", "@with space.mp4"} << "" << false
            << QStringList{"folder", "clip.mkv", "with space.mp4"} << true;
        QTest::newRow("missing paths and words are ignored")
            << QStringList{"@missing.mkv", "--flag", "@clip.mkv"} << "" << false << QStringList{"clip.mkv"} << true;
        // The blank reaches the parser as %20, so the URL must be decoded to match the file's
        // name.
        QTest::newRow("file URL") << QStringList{"url:with space.mp4"} << "" << false << QStringList{"with space.mp4"}
                                  << true;
        // Here a path is opened and still nothing is handed over: runasap alone turns handsOver
        // from true to false.
        QTest::newRow("a media file with runasap starts its own batch")
            << QStringList{"@clip.mkv", "runasap"} << "" << true << QStringList{"clip.mkv"} << false;
        QTest::newRow("only missing paths") << QStringList{"@missing.mkv"} << "" << false << QStringList{} << false;
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, listFile);
        QFETCH(bool, runAsap);
        QFETCH(QStringList, opened);
        QFETCH(bool, handsOver);
        // The first element stands for the program, as in a real argv, so the row's own arguments
        // start at index 1.
        QStringList argv{QStringLiteral("/opt/durivo/durivo")};
        for (const QString& a : arguments) {
            if (a.startsWith(u'@'))
                argv << P(a.mid(1));
            else if (a.startsWith(QLatin1String("url:")))
                argv << QUrl::fromLocalFile(P(a.mid(4))).toString(QUrl::FullyEncoded);
            else
                argv << a;
        }
        const TStartArguments parsed = ParseStartArguments(argv);
        // P leaves an empty name empty, so rows without a list file expect an empty string and not
        // the path of the test folder.
        QCOMPARE(parsed.ListFile, P(listFile));
        QCOMPARE(parsed.RunAsap, runAsap);
        QCOMPARE(parsed.OpenedPaths, Ps(opened));
        QCOMPARE(HandsOverToRunningInstance(parsed), handsOver);
    }

    // A relative path is taken from the folder the program was started in.
    void relativePathsMadeAbsolute()
    {
        // The current folder belongs to the whole process. It is put back before the comparison,
        // since a failing QCOMPARE returns at once and would leave later tests in "folder".
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(P("folder")));
        const TStartArguments parsed = ParseStartArguments({QStringLiteral("durivo"), QStringLiteral("a.AVI")});
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(parsed.OpenedPaths, QStringList{P("folder/a.AVI")});
    }

    // A folder adds what Add Folder finds in it (its own media files, not its sub-folders); a dropped
    // file needs an accepted extension, an opened one is taken as Add File takes it.
    void pathsToAdd_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("opened");
        // The folder's files take its place between the two others. notes.txt and inner/deep.mp4
        // do not appear.
        QTest::newRow("folder between files")
            << QStringList{"clip.mkv", "folder", "with space.mp4"}
            << QStringList{"clip.mkv", "folder/a.AVI", "folder/b.mp3", "with space.mp4"}
            << QStringList{"clip.mkv", "folder/a.AVI", "folder/b.mp3", "with space.mp4"};
        // The same three files give one path when dropped and three when opened, as only dropping
        // filters by extension.
        QTest::newRow("extensions") << QStringList{"b.avs", "folder/notes.txt", "clip.mkv"} << QStringList{"clip.mkv"}
                                    << QStringList{"b.avs", "folder/notes.txt", "clip.mkv"};
        // An empty folder adds nothing, not even itself.
        QTest::newRow("a folder with no media file")
            << QStringList{"empty", "clip.mkv"} << QStringList{"clip.mkv"} << QStringList{"clip.mkv"};
    }
    void pathsToAdd()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, opened);
        QCOMPARE(DroppedPathsToAdd(Ps(given)), Ps(dropped));
        QCOMPARE(OpenedPathsToAdd(Ps(given)), Ps(opened));
    }
};

QTEST_GUILESS_MAIN(TStartArgumentsTest)
#include "tst_startarguments.moc"
