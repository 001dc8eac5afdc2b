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

// Milliseconds, so two minutes. It is an upper bound: a wait ends as soon as its signal arrives.
constexpr int Wait = 120000;

// What one probe leaves behind. When the extractor does not start, Finished stays false, Result
// keeps its defaults and Log holds the extractor's error; otherwise Log holds the command and
// output of both tools.
struct TProbeRun
{
    bool Finished = false;
    TProbeResult Result;
    QString Log;
};

// Probes one file from start to end, running the event loop inside the call. The extractor lives
// only in this function, so the result and logs are copied out before it goes. Callers check
// Finished before they trust Result.
TProbeRun Probe(const QString& path)
{
    const TToolPaths tools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
    TFileInfoExtractor extractor(tools.FFMpegPath, tools.MPlayerPath);
    // Attached before Start, so that the spy is already listening when the probe gets going.
    QSignalSpy finished(&extractor, &TFileInfoExtractor::Finished);
    TProbeRun run;
    if (!extractor.Start(path)) {
        run.Log = extractor.ErrorString();
        return run;
    }
    // A timeout leaves this false, yet the lines below still collect what the tools printed, which
    // is what the tests show on failure.
    run.Finished = finished.wait(Wait);
    run.Result = extractor.Result();
    run.Log = extractor.FFmpegCommandRun() + "\n" + extractor.FFmpegOutput().join('\n') + "\n"
        + extractor.MPlayerCommandRun() + "\n" + extractor.MPlayerOutput().join('\n');
    return run;
}

// Joins the numbers with commas, so { 1, 2 } becomes "1,2" and an empty list an empty string.
// Describe uses it to keep each list on one line.
QString Ints(const QList<int>& list)
{
    QStringList parts;
    for (int v : list)
        parts << QString::number(v);
    return parts.join(u',');
}

// Every fact of an add outcome, one a line.
QString Describe(const TAddOutcome& outcome)
{
    // The warnings always take the first line, even when there are none. A dropped file without
    // warnings and with an empty log line thus reads as a blank line followed by "dropped: ".
    QStringList lines { outcome.Warnings.join(u'|') };
    if (!outcome.Added)
        return (lines << QStringLiteral("dropped: ") + outcome.LogLine).join(u'\n');
    const TFileInfoItem& i = outcome.Item;
    // The order is fixed and empty lists still take up a line, so two descriptions are equal only
    // if each fact agrees in its own place. A field added to the item is compared only once it is
    // listed here.
    lines << i.FilePath << i.DurationText << QString::number(i.EndPosition) << QString::number(i.ConstDuration)
          << QStringLiteral("video %1 %2").arg(i.FFMmpegVideoID).arg(i.MEncoderVideoID) << i.AudioTracks.join(u'|')
          << Ints(i.AudioIDs) << Ints(i.AudioMencoderIDs) << i.AudioExtensions.join(u'|')
          << QString::number(i.AudioIndex) << i.SubtitleTracks.join(u'|') << Ints(i.SubtitleTrackIndexes)
          << QString::number(i.SubtitleTrackIndex) << i.SubtitleFiles.join(u'|') << QString::number(i.SubtitleIndex)
          << QString::number(static_cast<int>(i.SelectedSubtitleType))
          << i.FileDate.ModifiedDate.toString(Qt::ISODateWithMs);
    return lines.join(u'\n');
}

} // namespace

// The tests share the media that initTestCase writes into FDir and treat those files as read-only.
// Those that need other names copy tracks.mkv, so its content and its neighbour tracks.srt stay as
// the exact comparisons expect.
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
    void groupedMatchesSingle();

private:
    // Only builds the path and does not look for the file. Several tests rely on this with
    // missing.mkv, a name that nothing here creates.
    QString Media(const QString& name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
    // Filled in by initTestCase and used by the queue tests; Probe works out its own copy.
    TToolPaths FTools;
};

void TestProbeReal::initTestCase()
{
    QVERIFY(FDir.isValid());
    FTools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
    QString error;
    // The library is loaded here once, ahead of the tests that put questions to it.
    QVERIFY2(TMediaInfoLibrary::Load(FTools.MediaInfoPath, &error), qPrintable(error));

    QString log;
    QVERIFY2(mediagen::MakeTracksMkv(Media("tracks.mkv"), 2, &log), qPrintable(log));
    // Shares its base name with tracks.mkv, which is why the probe of that file lists it as a
    // subtitle file. There is no such neighbour for audio.mp3, and its list is expected to be
    // empty.
    QVERIFY(mediagen::MakeSrt(Media("tracks.srt")));
    QVERIFY2(mediagen::MakeMp3(Media("audio.mp3"), 2, &log), qPrintable(log));
    // This file and the next carry a media extension without media content, so a probe that went
    // by the name alone would be caught.
    QVERIFY(mediagen::MakeEmptyFile(Media("empty.mkv")));
    QVERIFY(mediagen::WriteFile(Media("notmedia.mkv"), "This is a text file, not a film.\n"));
}

// Checks the raw probe result first, then the choices MakeFileInfoItem makes from it, using a file
// with two audio tracks, one subtitle track and a subtitle file beside it.
void TestProbeReal::tracksMkv()
{
    const TProbeRun run = Probe(Media("tracks.mkv"));
    QVERIFY2(run.Finished, qPrintable(run.Log));
    const TProbeResult& r = run.Result;
    // The count comes first because the next lines index both entries; a failed check returns from
    // the test before they are reached.
    QVERIFY2(r.AudioStreams.size() == 2, qPrintable(run.Log));
    QVERIFY(r.AudioStreams[0].startsWith(QLatin1String("ENG, AC3, ")));
    QVERIFY(r.AudioStreams[1].startsWith(QLatin1String("GER, MP3, ")));
    // These indexes run over the streams of the whole file: video holds 0, so audio gets 1 and 2.
    // The MEncoder indexes below count audio alone and give 0 and 1 for the same tracks. The audio
    // lists run in parallel, one position per track.
    QCOMPARE(r.AudioIndexes, (QList<int> { 1, 2 }));
    QCOMPARE(r.AudioExtensions, (QStringList { ".ac3", ".mp3" }));
    QCOMPARE(r.AudioMencoderIndexes, (QList<int> { 0, 1 }));
    // Counted among the subtitle tracks alone, so the only one is 0 although video and audio
    // streams are in the file too.
    QCOMPARE(r.SubtitleTrackIndexes, QList<int> { 0 });
    QCOMPARE(r.SubtitleTracks.size(), 1);
    QVERIFY2(r.SubtitleTracks[0].startsWith(QLatin1String("FRE, ")), qPrintable(r.SubtitleTracks[0]));
    QCOMPARE(r.FFmpegVideoID, 0);
    QCOMPARE(r.MEncoderVideoID, 0);
    QCOMPARE(r.DurationStr, QStringLiteral("00:00:02"));
    QCOMPARE(r.SubtitleFiles, QStringList { Media("tracks.srt") });
    QVERIFY(r.ParseErrors.isEmpty());
    QVERIFY(!r.TimedOut);

    // The order of the languages decides, not that of the tracks. With "ger;eng" the German track
    // at position 1 beats the English one at 0, so AudioIndex is 1. Each Selected call then reads
    // its own list at that position: "2" for FFmpeg, "1" for MEncoder and ".mp3" as the extension.
    const TAddOutcome outcome = MakeFileInfoItem(r, { "ger;eng", "fre" });
    QVERIFY(outcome.Added);
    QCOMPARE(outcome.Item.EndPosition, 2);
    QCOMPARE(outcome.Item.AudioIndex, 1);
    QCOMPARE(outcome.Item.SelectedAudio(), QStringLiteral("2"));
    QCOMPARE(outcome.Item.SelectedMEncoderAudio(), QStringLiteral("1"));
    QCOMPARE(outcome.Item.SelectedAudioExt(), QStringLiteral(".mp3"));
    // The subtitle file wins over the embedded French track, even though "fre" matches that track.
    // The track stays chosen in its own right, as the last check shows.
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
    // An audio stream without a language is labelled "Und".
    QVERIFY2(r.AudioStreams[0].startsWith(QLatin1String("Und, MP3, ")), qPrintable(r.AudioStreams.value(0)));
    // No video stream comes first here, so the FFmpeg and MEncoder indexes are both 0, unlike in
    // tracks.mkv.
    QCOMPARE(r.AudioIndexes, QList<int> { 0 });
    QCOMPARE(r.AudioExtensions, QStringList { ".mp3" });
    QCOMPARE(r.AudioMencoderIndexes, QList<int> { 0 });
    // -1 means that there is no video stream, since 0 is a valid index.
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
    // In milliseconds. The range leaves room for the last audio or video frame to end a little off
    // the requested 2 seconds.
    QVERIFY2(ms >= 1900 && ms <= 2200, qPrintable(QString::number(ms)));
    const QString report = MediaInfoReport(Media("tracks.mkv"));
    QVERIFY(report.contains(QLatin1String("Matroska")));
    // The word Matroska anywhere in the report would satisfy the check above, so this looks for a
    // row whose field is Format and whose value is exactly that. Both sides are trimmed because
    // the report may pad its columns.
    bool formatRow = false;
    for (const auto& [field, value] : MediaInfoReportRows(report))
        formatRow = formatRow || (field.trimmed() == QLatin1String("Format") && value.trimmed() == QLatin1String("Matroska"));
    QVERIFY(formatRow);

    QCOMPARE(MediaInfoVideoWidth(Media("audio.mp3")), QStringLiteral("600"));
    QCOMPARE(MediaInfoVideoHeight(Media("audio.mp3")), QStringLiteral("292"));
    QCOMPARE(MediaInfoHasNoVideo(Media("audio.mp3")), true);
    QVERIFY(MediaInfoDuration(Media("audio.mp3")) >= 1900);

    // For a file that is not there the answers are 0, an empty string and false. A false from
    // MediaInfoHasNoVideo therefore does not prove that there is video.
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

// The probe itself finishes normally on such files and reports no streams. The refusal comes one
// step later, when MakeFileInfoItem drops the file and names it in the log line.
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
    // Two blanks in a row, because splitting a command line and joining it again would leave just
    // one.
    QTest::newRow("blanks") << "with  two blanks .mkv";
    QTest::newRow("quotes") << "say \"hi\" it's.mkv";
    QTest::newRow("leading dash") << "-i.mkv";
    QTest::newRow("non-ASCII") << "Ünïcödé 日本語 ☃.mkv";
    QTest::newRow("shell characters") << "$(x) `y` ;&|*?[a].mkv";
    QTest::newRow("backslashes") << "back\\slash\\\".mkv";
    QTest::newRow("comma and colon") << "a,b:c=d.mkv";
    // Each folder name has 200 characters, below the usual limit of 255 bytes for one name, while
    // the whole relative path reaches 5 × 201 + 13 = 1018.
    const QString part(200, u'd');
    QTest::newRow("long path") << QStringList { part, part, part, part, part, "long name.mkv" }.join(u'/');
}

void TestProbeReal::awkwardNames()
{
    QFETCH(QString, relative);
    const QString path = Media(relative);
    // Only the long path needs new folders; for the other rows the folder exists already and
    // mkpath still answers true.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // QFile::copy refuses to replace an existing file. The result is ignored because normally
    // there is nothing to remove.
    QFile::remove(path);
    QVERIFY(QFile::copy(Media("tracks.mkv"), path));

    const TProbeRun run = Probe(path);
    QVERIFY2(run.Finished, qPrintable(run.Log));
    // Both tools read the file: the name reached each as one intact argument.
    QVERIFY2(run.Result.AudioIndexes == (QList<int> { 1, 2 }), qPrintable(run.Log));
    QCOMPARE(run.Result.AudioMencoderIndexes, (QList<int> { 0, 1 }));
    QCOMPARE(run.Result.DurationStr, QStringLiteral("00:00:02"));
    // The path has to come back exactly as given, not in a quoted or escaped form.
    QCOMPARE(run.Result.FileName, path);
}

// Runs readable, unreadable and missing files through one queue and checks that the events arrive
// in the order of the list, each with the index of its own file.
void TestProbeReal::queueInOrder()
{
    // tracks.mkv is in the list twice on purpose: a repeated path is a separate entry and gets its
    // own event, here 0 and 5.
    const QStringList paths { Media("tracks.mkv"), Media("empty.mkv"), Media("missing.mkv"), Media("audio.mp3"),
                              Media("notmedia.mkv"), Media("tracks.mkv") };
    TProbeQueue queue(FTools.FFMpegPath, FTools.MPlayerPath, 2);
    queue.SetLanguages({ "ger", "" });
    QStringList events;
    // Both handlers append to one list, so the comparison at the end covers the order between
    // items and drops as well as their content.
    connect(&queue, &TProbeQueue::ItemReady, this, [&](int index, const TFileInfoItem& item) {
        events << QStringLiteral("%1 item %2 audio %3").arg(index).arg(QFileInfo(item.FilePath).fileName()).arg(item.AudioIndex);
    });
    connect(&queue, &TProbeQueue::FileDropped, this, [&](int index, const QString& path, const QString& log) {
        events << QStringLiteral("%1 drop %2 [%3]").arg(index).arg(QFileInfo(path).fileName(), log);
    });
    QSignalSpy finished(&queue, &TProbeQueue::Finished);
    queue.Add(paths);
    QVERIFY(finished.wait(Wait));
    // Empty and text files are dropped with a reason, the missing one with an empty log. The
    // German preference explains audio 1 for tracks.mkv.
    QCOMPARE(events, (QStringList { "0 item tracks.mkv audio 1", "1 drop empty.mkv [Duration is zero: " + paths[1] + "]",
                                    "2 drop missing.mkv []", "3 item audio.mp3 audio 0",
                                    "4 drop notmedia.mkv [Duration is zero: " + paths[4] + "]",
                                    "5 item tracks.mkv audio 1" }));
}

void TestProbeReal::groupedMatchesSingle()
{
    // A file of every kind the converter accepts, the unreadable ones and odd names, through the
    // queue's grouped runs against a probe of each file on its own.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One file to generate. Subtitles has a default, so the rows without subtitle tracks can leave
    // it out.
    struct TKind
    {
        const char* Name;
        QString VideoCodec; // empty: no video
        QStringList Audio; // encoders
        QStringList Extra; // output arguments
        int Subtitles = 0;
    };
    const QString mp2 = QStringLiteral("mp2");
    // FFmpeg picks the container from the file extension unless -f names one, so rows with -f
    // choose it themselves.
    const QList<TKind> kinds {
        { "va.avi", "mpeg4", { "libmp3lame" }, {} },
        { "va.wmv", "wmv2", { "wmav2" }, {} },
        { "va.vob", "mpeg2video", { mp2 }, { "-f", "vob" } },
        { "va.dat", "mpeg1video", { mp2 }, { "-r", "25", "-f", "mpeg" } },
        { "va.mp4", "mpeg4", { "aac" }, {} },
        { "va.mpeg", "mpeg1video", { mp2 }, { "-r", "25" } },
        { "va.mpg", "mpeg2video", { "ac3" }, { "-f", "vob" } },
        { "va.mov", "mpeg4", { "pcm_s16le" }, {} },
        { "va.flv", "flv", { "libmp3lame" }, { "-ar", "44100" } },
        { "va.m4v", "mpeg4", { "aac" }, { "-f", "mp4" } },
        { "v.m2v", "mpeg2video", {}, {} },
        { "va.webm", "libvpx", { "libopus" }, {} },
        { "va.m2ts", "mpeg2video", { "ac3" }, { "-f", "mpegts" } },
        { "va.mts", "mpeg2video", { mp2 }, { "-f", "mpegts" } },
        { "va.ts", "mpeg2video", { "ac3", mp2 }, {} },
        { "va.rmvb", "rv20", { "ac3" }, { "-f", "rm" } },
        { "va.mxf", "mpeg2video", { "pcm_s16le" }, { "-r", "25" } },
        { "v.avi", "mpeg4", {}, {} },
        { "subs.mp4", "mpeg4", { "aac" }, {}, 1 },
        { "multi.mkv", "mpeg4", { "aac", "libopus", "flac" }, {}, 2 },
        { "a.mp3", {}, { "libmp3lame" }, {} },
        { "a.wav", {}, { "pcm_s16le" }, {} },
        { "a.aac", {}, { "aac" }, {} },
        { "a.m4a", {}, { "aac" }, {} },
        { "a.m4b", {}, { "aac" }, { "-f", "ipod" } },
        { "a.ac3", {}, { "ac3" }, {} },
        { "a.ogg", {}, { "libvorbis" }, {} },
        { "a.flac", {}, { "flac" }, {} },
        { "a.mp2", {}, { mp2 }, {} },
        { "a.opus", {}, { "libopus" }, {} },
        { "a.spx", {}, { "libspeex" }, { "-ar", "16000" } },
    };
    QStringList paths;
    QStringList notMade;
    // Handed out by position and reused from the start when they run out. The three audio tracks
    // of multi.mkv get eng, jpn and no language, with the values 300, 400 and 500; its two
    // subtitle tracks get eng without a title and jpn with "Commentary".
    const QStringList languages { "eng", "jpn", "" };
    for (const TKind& kind : kinds) {
        mediagen::TMediaRecipe recipe;
        recipe.Video = !kind.VideoCodec.isEmpty();
        recipe.VideoCodec = kind.VideoCodec;
        for (qsizetype i = 0; i < kind.Audio.size(); ++i)
            recipe.Audio.append({ kind.Audio[i], languages[i % languages.size()], 300 + 100 * static_cast<int>(i) });
        for (int i = 0; i < kind.Subtitles; ++i)
            recipe.Subtitles.append({ languages[i % languages.size()], i ? QStringLiteral("Commentary") : QString() });
        recipe.ExtraOutputArguments = kind.Extra;
        QString log;
        const QString path = dir.filePath(QLatin1String(kind.Name));
        // Failures are collected instead of ending the loop, so one run names every kind that
        // could not be made. The check after the loop then stops the test, as the counts further
        // down need the full list.
        if (mediagen::Make(path, recipe, &log))
            paths << path;
        else
            notMade << QStringLiteral("%1: %2").arg(QLatin1String(kind.Name), log);
    }
    QVERIFY2(notMade.isEmpty(), qPrintable(notMade.join(u'\n')));
    // Lies beside all the va files and shares their base name, which brings the search for
    // subtitle files into the comparison too.
    QVERIFY(mediagen::MakeSrt(dir.filePath("va.srt")));

    // Unreadable files between readable ones, and names the tools could take for options or protocols.
    paths.insert(3, Media("notmedia.mkv"));
    // Each insertion moves the later entries up by one, so the positions hold for the list as it
    // stands at that moment.
    paths.insert(7, Media("empty.mkv"));
    paths.insert(9, dir.filePath("missing.mkv"));
    const QString part(245, u'p');
    QStringList longPath { dir.path() };
    // Every round adds 246 characters, slash included. From a folder path of 30 characters, 16
    // rounds reach 3966 and end the loop, and the file name brings the total to 3980, close to
    // Linux's path limit of 4096 bytes.
    while (longPath.join(u'/').size() < 3950)
        longPath << part;
    longPath << QStringLiteral("long name.mkv");
    // The long path was built from the folder itself, so the folder and its slash are taken off
    // again; dir.filePath puts them back in the loop below.
    const QStringList oddNames { "-i.mkv", "-y -i x.mkv", "a:b.mkv", "file:c.mkv", "http:x.mkv", "line\nbreak.mkv",
                                 "Ünïcödé 日本語 ☃.mkv", "it's \"q\".mkv", longPath.join(u'/').mid(dir.path().size() + 1) };
    for (const QString& name : oddNames) {
        const QString path = dir.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY2(QFile::copy(Media("tracks.mkv"), path), qPrintable(path));
        paths << path;
    }
    // Goes in before the last three entries, so the long path stays last, which the final check
    // depends on. The list now has 31 generated files, 9 odd names and 4 entries that cannot be
    // read, 44 in all.
    paths.insert(paths.size() - 3, Media("notmedia.mkv"));

    TProbeQueue queue(FTools.FFMpegPath, FTools.MPlayerPath, 2);
    // The same setting goes to the queue and to the single probes; otherwise the chosen tracks
    // could differ for that reason alone.
    const TDefaultLanguages languagesSetting { "jpn", "eng" };
    queue.SetLanguages(languagesSetting);
    // Sized in advance because the handlers write by index, so the list of paths must not change
    // any more. An entry that never reports stays empty and cannot match, as Describe always
    // returns some text.
    QStringList grouped(paths.size());
    // The signal carries only the item, so an outcome is rebuilt around it without warnings. Those
    // arrive through ProbeWarning, and the test expects none.
    connect(&queue, &TProbeQueue::ItemReady, this, [&](int index, const TFileInfoItem& item) {
        TAddOutcome outcome;
        outcome.Added = true;
        outcome.Item = item;
        grouped[index] = Describe(outcome);
    });
    connect(&queue, &TProbeQueue::FileDropped, this, [&](int index, const QString&, const QString& log) {
        TAddOutcome outcome;
        outcome.LogLine = log;
        grouped[index] = Describe(outcome);
    });
    QStringList warnings;
    connect(&queue, &TProbeQueue::ProbeWarning, this,
            [&](int, const QString& path, const QString& message) { warnings << path + ": " + message; });
    QSignalSpy finished(&queue, &TProbeQueue::Finished);
    queue.Add(paths);
    // Eight minutes for the whole list, where a single probe gets two.
    QVERIFY(finished.wait(Wait * 4));
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));

    int added = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        TAddOutcome single;
        // The missing file is not probed. Its untouched outcome describes itself as dropped with
        // an empty log line, just what the queue reports for such a file.
        if (QFileInfo(paths[i]).isFile()) {
            const TProbeRun run = Probe(paths[i]);
            QVERIFY2(run.Finished, qPrintable(run.Log));
            single = MakeFileInfoItem(run.Result, languagesSetting);
        }
        QCOMPARE(grouped[i], Describe(single));
        added += single.Added ? 1 : 0;
    }
    // Everything but the unreadable files has its facts, the odd names included.
    QCOMPARE(added, paths.size() - 4);
    // Equal descriptions could also be equally poor, so this confirms that the longest path really
    // yielded its audio track.
    QVERIFY2(grouped.last().contains(QLatin1String("ENG, AC3, ")), qPrintable(grouped.last()));
}

QTEST_GUILESS_MAIN(TestProbeReal)
#include "tst_probe_real.moc"
