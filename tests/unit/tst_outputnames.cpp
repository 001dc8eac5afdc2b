/*
 * Checks the names an output file has on its way to its final place, and the move that gives it
 * that place. names() compares strings from a table: a final name, the hidden working name and the
 * visible kept name expected for it. moveNeverReplaces() works on real files in a temporary
 * folder, and each of its moves starts from what the one before left, so its steps must stay in
 * this order.
 */
#include "core/engine/outputnames.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

bool Write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A file that cannot be opened reads as "(missing)", so a comparison can tell it from an empty
// file.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class TOutputNamesTest : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void moveNeverReplaces();
};

void TOutputNamesTest::names_data()
{
    QTest::addColumn<QString>("final");
    QTest::addColumn<QString>("unfinished");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "/out/clip.avi" << "/out/.clip.unfinished.avi" << "/out/clip.unfinished.avi";
    QTest::newRow("dots in the name") << "/out/a.b.mkv" << "/out/.a.b.unfinished.mkv" << "/out/a.b.unfinished.mkv";
    QTest::newRow("no extension") << "/out/clip" << "/out/.clip.unfinished" << "/out/clip.unfinished";
    // The dot goes in front of the whole name even when one is there already: ".clip.mp4" becomes
    // "..clip.unfinished.mp4".
    QTest::newRow("hidden source name") << "/out/.clip.mp4" << "/out/..clip.unfinished.mp4"
                                        << "/out/.clip.unfinished.mp4";
    QTest::newRow("dot in a folder only") << "/out.d/clip" << "/out.d/.clip.unfinished" << "/out.d/clip.unfinished";
    QTest::newRow("quote, comma, line break, leading dash")
        << "/o/-a \"b\",\nc.webm" << "/o/.-a \"b\",\nc.unfinished.webm" << "/o/-a \"b\",\nc.unfinished.webm";
    QTest::newRow("no folder") << "clip.gif" << ".clip.unfinished.gif" << "clip.unfinished.gif";
}

void TOutputNamesTest::names()
{
    QFETCH(QString, final);
    QFETCH(QString, unfinished);
    QFETCH(QString, kept);
    QCOMPARE(UnfinishedName(final), unfinished);
    QCOMPARE(KeptUnfinishedName(final), kept);
    QVERIFY(IsUnfinishedName(unfinished));
    QVERIFY(!IsUnfinishedName(final));
    if (!QFileInfo(final).fileName().startsWith(u'.')) // a hidden name kept unfinished looks like one
        QVERIFY(!IsUnfinishedName(kept));
}

// A checked output takes its final name; a file that took the name meanwhile is kept, the output goes
// to the next free name.
void TOutputNamesTest::moveNeverReplaces()
{
    QTemporaryDir dir;
    const QString final = dir.filePath(QStringLiteral("clip.avi"));
    const QString made = UnfinishedName(final);
    QVERIFY(Write(made, "first"));
    QCOMPARE(MoveToFreeName(made, final), final);
    QCOMPARE(Read(final), QByteArray("first"));
    QVERIFY(!QFile::exists(made));

    // The first move freed the working name, so it can be written again while clip.avi still holds
    // "first". With clip.avi and clip_1.avi both taken, the next free name is clip_2.avi.
    QVERIFY(Write(made, "second"));
    QVERIFY(Write(dir.filePath(QStringLiteral("clip_1.avi")), "user's"));
    QCOMPARE(MoveToFreeName(made, final), dir.filePath(QStringLiteral("clip_2.avi")));
    QCOMPARE(Read(final), QByteArray("first"));
    QCOMPARE(Read(dir.filePath(QStringLiteral("clip_1.avi"))), QByteArray("user's"));
    QCOMPARE(Read(dir.filePath(QStringLiteral("clip_2.avi"))), QByteArray("second"));

    QString error;
    // The second move took the source away, so this call has nothing to move: it returns an empty
    // name and fills in the error text.
    QCOMPARE(MoveToFreeName(made, final, &error), QString());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TOutputNamesTest)
#include "tst_outputnames.moc"
