// The output check's quick length and cut-off readers against the media-information library, on whole
// files and on copies cut short the way a full disk leaves them.
#include "core/engine/outputcheck.h"
#include "core/tools/mediainfo.h"

#include "mediagen.h"

#include <QtTest>

using namespace durivo;

namespace {

// Copies the first keep bytes of one file into another and answers true only when that many were
// both read and written, so a source shorter than keep gives false. Both files close on return,
// which flushes the copy before the caller reads it.
bool CutCopy(const QString& from, const QString& to, qint64 keep)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    return out.write(in.read(keep)) == keep;
}

// Gives the library's duration in seconds, or -1 when the file does not open or the field holds no
// number. The field is in milliseconds, so "3000" becomes 3.0.
double LibraryDuration(const QString& path)
{
    TMediaInfo info;
    if (!info.Open(path))
        return -1;
    const QString ms = info.Get(TMediaInfoLibrary::skGeneral, 0, QStringLiteral("Duration"));
    info.Close();
    bool ok = false;
    const double v = ms.toDouble(&ok);
    return ok ? v / 1000.0 : -1;
}

} // namespace

class TOutputLengthTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QString error;
        // Has to come before any LibraryDuration call; if it fails, Qt Test runs none of the test
        // functions.
        QVERIFY2(TMediaInfoLibrary::Load(QStringLiteral(DURIVO_PROGRAM_DIR "/libmediainfo.so.0"), &error),
                 qPrintable(error));
    }

    void wholeAndCut_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("videoCodec");
        QTest::addColumn<QString>("audioCodec");
        QTest::newRow("avi") << "avi" << "mpeg4" << "libmp3lame";
        QTest::newRow("mp4") << "mp4" << "libx264" << "aac";
        QTest::newRow("mov") << "mov" << "mpeg4" << "aac";
        QTest::newRow("mkv") << "mkv" << "libx264" << "libvorbis";
        QTest::newRow("webm") << "webm" << "libvpx" << "libopus";
        QTest::newRow("flv (library path)") << "flv" << "flv" << "libmp3lame";
    }
    void wholeAndCut()
    {
        QFETCH(QString, extension);
        QFETCH(QString, videoCodec);
        QFETCH(QString, audioCodec);
        const QString whole = FDir.filePath(QStringLiteral("whole.") + extension);
        QString errors;
        QVERIFY2(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi",
                                       "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", videoCodec,
                                       "-c:a", audioCodec, "-ac", "1", whole },
                                     &errors),
                 qPrintable(errors));
        const double quick = ReadMediaDuration(whole);
        // A loose bound around the requested 3 seconds, since encoders pad streams to whole
        // frames; the match with the library below is held to 0.1.
        QVERIFY2(qAbs(quick - 3.0) < 0.3, qPrintable(QString::number(quick)));
        QVERIFY(qAbs(quick - LibraryDuration(whole)) < 0.1);
        QVERIFY(!IsCutShort(whole));

        // Cut in the middle, and by its last bytes (an index or trailer written at the end goes missing).
        const qint64 size = QFileInfo(whole).size();
        // For a file of 100000 bytes the copies keep 50000 and then 99900 bytes.
        for (qint64 keep : { size / 2, size - 100 }) {
            const QString cut = FDir.filePath(QStringLiteral("cut%1.").arg(keep) + extension);
            QVERIFY(CutCopy(whole, cut, keep));
            // Read before the cut-off check, but judged only when that check finds nothing wrong.
            // LibraryDuration may answer -1 for a copy, and the quick reader then has to be just
            // as close to -1.
            const double length = ReadMediaDuration(cut);
            // Either the reader sees the damage, or what it says matches the library.
            if (!IsCutShort(cut))
                QVERIFY2(qAbs(length - LibraryDuration(cut)) < 0.1,
                         qPrintable(QStringLiteral("%1 bytes of %2: %3").arg(keep).arg(size).arg(length)));
            // Half a file has to be reported as cut, whatever its length says. The flv row is
            // exempt and may pass by agreeing with the library instead, as may the copy short of
            // 100 bytes in every row.
            if (keep == size / 2 && extension != QLatin1String("flv"))
                QVERIFY2(IsCutShort(cut), qPrintable(QStringLiteral("half of %1 not seen as cut").arg(extension)));
        }
    }
};

QTEST_GUILESS_MAIN(TOutputLengthTest)
#include "tst_outputlength.moc"
