// The probe with the real FFmpeg, MPlayer and media-information library of the program folder,
// on small media generated at test time.

#include "mediagen.h"

#include "core/media/fileinfoextractor.h"
#include "core/media/fileinfoitem.h"
#include "core/media/mediainfoqueries.h"
#include "core/media/probequeue.h"
#include "core/tools/mediainfo.h"
#include "core/tools/toolpaths.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

constexpr int Wait = 120000;

struct TProbeRun
{
    bool Finished = false;
    TProbeResult Result;
    QString Log;
};

TProbeRun Probe(const QString& path)
{
    const TToolPaths tools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
    TFileInfoExtractor extractor(tools.FFMpegPath, tools.MPlayerPath);
    QSignalSpy finished(&extractor, &TFileInfoExtractor::Finished);
    TProbeRun run;
    if (!extractor.Start(path)) {
        run.Log = extractor.ErrorString();
        return run;
    }
    run.Finished = finished.wait(Wait);
    run.Result = extractor.Result();
    run.Log = extractor.FFmpegCommandRun() + "\n" + extractor.FFmpegOutput().join('\n') + "\n"
        + extractor.MPlayerCommandRun() + "\n" + extractor.MPlayerOutput().join('\n');
    return run;
}

} // namespace

class TestProbeReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tracksMkv();
    void audioOnlyMp3();
    void mediaInfoQueries();
    void unreadableFiles_data();
    void unreadableFiles();
    void awkwardNames_data();
    void awkwardNames();
    void queueInOrder();

private:
    QString Media(const QString& name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
    TToolPaths FTools;
};

void TestProbeReal::initTestCase()
{
    QVERIFY(FDir.isValid());
    FTools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
    QString error;
    QVERIFY2(TMediaInfoLibrary::Load(FTools.MediaInfoPath, &error), qPrintable(error));

    QString log;
    QVERIFY2(mediagen::MakeTracksMkv(Media("tracks.mkv"), 2, &log), qPrintable(log));
    QVERIFY(mediagen::MakeSrt(Media("tracks.srt")));
    QVERIFY2(mediagen::MakeMp3(Media("audio.mp3"), 2, &log), qPrintable(log));
    QVERIFY(mediagen::MakeEmptyFile(Media("empty.mkv")));
    QVERIFY(mediagen::WriteFile(Media("notmedia.mkv"), "This is a text file, not a film.\n"));
}

void TestProbeReal::tracksMkv()
{
    const TProbeRun run = Probe(Media("tracks.mkv"));
    QVERIFY2(run.Finished, qPrintable(run.Log));
    const TProbeResult& r = run.Result;
    QVERIFY2(r.AudioStreams.size() == 2, qPrintable(run.Log));
    QVERIFY(r.AudioStreams[0].startsWith(QLatin1String("ENG, AC3, ")));
    QVERIFY(r.AudioStreams[1].startsWith(QLatin1String("GER, MP3, ")));
    QCOMPARE(r.AudioIndexes, (QList<int> { 1, 2 }));
    QCOMPARE(r.AudioExtensions, (QStringList { ".ac3", ".mp3" }));
    QCOMPARE(r.AudioMencoderIndexes, (QList<int> { 0, 1 }));
    QCOMPARE(r.SubtitleTrackIndexes, QList<int> { 0 });
    QCOMPARE(r.SubtitleTracks.size(), 1);
    QVERIFY2(r.SubtitleTracks[0].startsWith(QLatin1String("FRE, ")), qPrintable(r.SubtitleTracks[0]));
    QCOMPARE(r.FFmpegVideoID, 0);
    QCOMPARE(r.MEncoderVideoID, 0);
    QCOMPARE(r.DurationStr, QStringLiteral("00:00:02"));
    QCOMPARE(r.SubtitleFiles, QStringList { Media("tracks.srt") });
    QVERIFY(r.ParseErrors.isEmpty());
    QVERIFY(!r.TimedOut);

    const TAddOutcome outcome = MakeFileInfoItem(r, { "ger;eng", "fre" });
    QVERIFY(outcome.Added);
    QCOMPARE(outcome.Item.EndPosition, 2);
    QCOMPARE(outcome.Item.AudioIndex, 1);
    QCOMPARE(outcome.Item.SelectedAudio(), QStringLiteral("2"));
    QCOMPARE(outcome.Item.SelectedMEncoderAudio(), QStringLiteral("1"));
    QCOMPARE(outcome.Item.SelectedAudioExt(), QStringLiteral(".mp3"));
    QCOMPARE(outcome.Item.SelectedSubtitleType, TSubtitleType::subfile);
    QCOMPARE(outcome.Item.SelectedSubtitleFile(), Media("tracks.srt"));
    QCOMPARE(outcome.Item.SelectedSubtitleTrack(), QStringLiteral("0"));
}

void TestProbeReal::audioOnlyMp3()
{
    const TProbeRun run = Probe(Media("audio.mp3"));
    QVERIFY2(run.Finished, qPrintable(run.Log));
    const TProbeResult& r = run.Result;
    QCOMPARE(r.AudioStreams.size(), 1);
    QVERIFY2(r.AudioStreams[0].startsWith(QLatin1String("Und, MP3, ")), qPrintable(r.AudioStreams.value(0)));
    QCOMPARE(r.AudioIndexes, QList<int> { 0 });
    QCOMPARE(r.AudioExtensions, QStringList { ".mp3" });
    QCOMPARE(r.AudioMencoderIndexes, QList<int> { 0 });
    QCOMPARE(r.FFmpegVideoID, -1);
    QCOMPARE(r.MEncoderVideoID, -1);
    QVERIFY(r.SubtitleTracks.isEmpty());
    QVERIFY(r.SubtitleFiles.isEmpty());
    QCOMPARE(r.DurationStr, QStringLiteral("00:00:02"));
}

void TestProbeReal::mediaInfoQueries()
{
    QCOMPARE(MediaInfoVideoWidth(Media("tracks.mkv")), QStringLiteral("160"));
    QCOMPARE(MediaInfoVideoHeight(Media("tracks.mkv")), QStringLiteral("120"));
    QCOMPARE(MediaInfoHasNoVideo(Media("tracks.mkv")), false);
    const int ms = MediaInfoDuration(Media("tracks.mkv"));
    QVERIFY2(ms >= 1900 && ms <= 2200, qPrintable(QString::number(ms)));
    const QString report = MediaInfoReport(Media("tracks.mkv"));
    QVERIFY(report.contains(QLatin1String("Matroska")));
    bool formatRow = false;
    for (const auto& [field, value] : MediaInfoReportRows(report))
        formatRow = formatRow || (field.trimmed() == QLatin1String("Format") && value.trimmed() == QLatin1String("Matroska"));
    QVERIFY(formatRow);

    QCOMPARE(MediaInfoVideoWidth(Media("audio.mp3")), QStringLiteral("600"));
    QCOMPARE(MediaInfoVideoHeight(Media("audio.mp3")), QStringLiteral("292"));
    QCOMPARE(MediaInfoHasNoVideo(Media("audio.mp3")), true);
    QVERIFY(MediaInfoDuration(Media("audio.mp3")) >= 1900);

    QCOMPARE(MediaInfoDuration(Media("missing.mkv")), 0);
    QCOMPARE(MediaInfoVideoWidth(Media("missing.mkv")), QString());
    QCOMPARE(MediaInfoHasNoVideo(Media("missing.mkv")), false);
    QCOMPARE(MediaInfoReport(Media("missing.mkv")), QString());
    QCOMPARE(MediaInfoDuration(FDir.path()), 0); // a folder is no file
}

void TestProbeReal::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("0 bytes") << "empty.mkv";
    QTest::newRow("text") << "notmedia.mkv";
}

void TestProbeReal::unreadableFiles()
{
    QFETCH(QString, name);
    const TProbeRun run = Probe(Media(name));
    QVERIFY2(run.Finished, qPrintable(run.Log));
    QVERIFY(run.Result.AudioStreams.isEmpty());
    QCOMPARE(run.Result.FFmpegVideoID, -1);
    const TAddOutcome outcome = MakeFileInfoItem(run.Result, {});
    QVERIFY(!outcome.Added);
    QCOMPARE(outcome.LogLine, "Duration is zero: " + Media(name));
}

void TestProbeReal::awkwardNames_data()
{
    QTest::addColumn<QString>("relative"); // below the media folder
    QTest::newRow("blanks") << "with  two blanks .mkv";
    QTest::newRow("quotes") << "say \"hi\" it's.mkv";
    QTest::newRow("leading dash") << "-i.mkv";
    QTest::newRow("non-ASCII") << "Ünïcödé 日本語 ☃.mkv";
    QTest::newRow("shell characters") << "$(x) `y` ;&|*?[a].mkv";
    QTest::newRow("backslashes") << "back\\slash\\\".mkv";
    QTest::newRow("comma and colon") << "a,b:c=d.mkv";
    const QString part(200, u'd');
    QTest::newRow("long path") << QStringList { part, part, part, part, part, "long name.mkv" }.join(u'/');
}

void TestProbeReal::awkwardNames()
{
    QFETCH(QString, relative);
    const QString path = Media(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    QVERIFY(QFile::copy(Media("tracks.mkv"), path));

    const TProbeRun run = Probe(path);
    QVERIFY2(run.Finished, qPrintable(run.Log));
    // Both tools read the file: the name reached each as one intact argument.
    QVERIFY2(run.Result.AudioIndexes == (QList<int> { 1, 2 }), qPrintable(run.Log));
    QCOMPARE(run.Result.AudioMencoderIndexes, (QList<int> { 0, 1 }));
    QCOMPARE(run.Result.DurationStr, QStringLiteral("00:00:02"));
    QCOMPARE(run.Result.FileName, path);
}

void TestProbeReal::queueInOrder()
{
    const QStringList paths { Media("tracks.mkv"), Media("empty.mkv"), Media("missing.mkv"), Media("audio.mp3"),
                              Media("notmedia.mkv"), Media("tracks.mkv") };
    TProbeQueue queue(FTools.FFMpegPath, FTools.MPlayerPath, 2);
    queue.SetLanguages({ "ger", "" });
    QStringList events;
    connect(&queue, &TProbeQueue::ItemReady, this, [&](int index, const TFileInfoItem& item) {
        events << QStringLiteral("%1 item %2 audio %3").arg(index).arg(QFileInfo(item.FilePath).fileName()).arg(item.AudioIndex);
    });
    connect(&queue, &TProbeQueue::FileDropped, this, [&](int index, const QString& path, const QString& log) {
        events << QStringLiteral("%1 drop %2 [%3]").arg(index).arg(QFileInfo(path).fileName(), log);
    });
    QSignalSpy finished(&queue, &TProbeQueue::Finished);
    queue.Add(paths);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(events, (QStringList { "0 item tracks.mkv audio 1", "1 drop empty.mkv [Duration is zero: " + paths[1] + "]",
                                    "2 drop missing.mkv []", "3 item audio.mp3 audio 0",
                                    "4 drop notmedia.mkv [Duration is zero: " + paths[4] + "]",
                                    "5 item tracks.mkv audio 1" }));
}

QTEST_GUILESS_MAIN(TestProbeReal)
#include "tst_probe_real.moc"
