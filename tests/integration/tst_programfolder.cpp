// The built program folder: branding, tool links, the media-information library.
#include "core/app/branding.h"
#include "core/tools/mediainfo.h"
#include "core/tools/toolpaths.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

class TestProgramFolder : public QObject {
    Q_OBJECT
private slots:
    void brandingDecodes()
    {
        TBranding b;
        QString error;
        QVERIFY2(LoadBranding(BrandingFilePath(QStringLiteral(DURIVO_PROGRAM_DIR)), &b, &error), qPrintable(error));
        QCOMPARE(b.Name, QStringLiteral("Durivo"));
        QVERIFY(!b.Version.isEmpty());
        QCOMPARE(b.PageCaption[0], QStringLiteral("Video/Audio Converter"));
        QCOMPARE(b.PageCaption[2], QStringLiteral("DVD Ripper"));
        QVERIFY(b.PageVisible[1]);
    }

    void everyToolIsThere()
    {
        const TToolPaths p = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
        QCOMPARE(MissingToolMessages(p), QStringList());
        QVERIFY(QFileInfo(p.MediaInfoPath).isFile());
        QVERIFY(QFileInfo(p.IconPath).isFile());
        QVERIFY(QFileInfo(p.ProfilesFolder).isDir());
    }

    void mediaInfoAnswers()
    {
        const TToolPaths p = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
        QString error;
        QVERIFY2(TMediaInfoLibrary::Load(p.MediaInfoPath, &error), qPrintable(error));
        QCOMPARE(TMediaInfoLibrary::BoundCount(), 20);

        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("clip ä.mp4"));
        QProcess ff;
        ff.start(p.FFMpegPath, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=320x240:rate=25:duration=2"), QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"), clip});
        QVERIFY(ff.waitForFinished(60000));
        QCOMPARE(ff.exitCode(), 0);

        TMediaInfo mi;
        QVERIFY(mi.Open(clip));
        mi.Option(QStringLiteral("Complete"), QStringLiteral("1"));
        QCOMPARE(mi.Get(TMediaInfoLibrary::skVideo, 0, QStringLiteral("Width")), QStringLiteral("320"));
        QCOMPARE(mi.Get(TMediaInfoLibrary::skVideo, 0, QStringLiteral("Height")), QStringLiteral("240"));
        QCOMPARE(mi.Get(TMediaInfoLibrary::skGeneral, 0, QStringLiteral("Duration")).left(1), QStringLiteral("2"));
        QCOMPARE(mi.Count(TMediaInfoLibrary::skAudio), 0);
        QVERIFY(mi.Inform().contains(QStringLiteral("320")));
        mi.Close();

        TMediaInfo none;
        QVERIFY(!none.Open(dir.filePath(QStringLiteral("missing.mp4"))));
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
