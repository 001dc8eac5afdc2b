// The source list without widgets: list items from probe results, the default-language choice,
// the track pickers, accepted files, folder searches, list files, the list model's commands, and list
// entries as JSON.

#include "core/media/fileinfoitem.h"
#include "core/media/fileinfojson.h"
#include "core/media/mediainfoqueries.h"
#include "core/media/sourcefiles.h"
#include "core/media/sourcelistmodel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

// Replaces whatever the file held and reports failure if it can't be opened or takes fewer bytes
// than given. The folder must already exist. The default content keeps the file from being empty.
bool WriteFile(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Turns "2,3" into 2 and 3, and an empty string into an empty list. A part that is no number would
// become 0, so the data rows must hold digits only.
QList<int> ParseInts(const QString& text)
{
    QList<int> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        out << part.toInt();
    return out;
}

// An item for row tests: its file name is its label, with one audio track named after it.
TFileInfoItem LabelledItem(const QString& label)
{
    TFileInfoItem item;
    item.FilePath = "/media/" + label + ".mkv";
    item.DurationText = "00:00:05";
    // Track, ID, MEncoder ID and extension belong together by position, so each list gets exactly
    // one entry for AudioIndex 0 to point at.
    item.AudioTracks = { label.toUpper() + ", AC3" };
    item.AudioIDs = { 1 };
    item.AudioMencoderIDs = { 0 };
    item.AudioExtensions = { ".ac3" };
    item.AudioIndex = 0;
    return item;
}

// Reads the order from the model's own list and not through data(), so "/media/r1.mkv" followed by
// "/media/r3.mkv" gives "r1,r3". The move and remove tests compare whole orders this way.
QString Labels(const TSourceListModel& model)
{
    QStringList labels;
    for (const TFileInfoItem& item : model.FMasterFileInfoList())
        labels << QFileInfo(item.FilePath).completeBaseName();
    return labels.join(u',');
}

} // namespace

// The tests follow an entry's way through the list: probe results become items, items feed the
// track pickers and the model, and items are stored as JSON and read back. Tests of files and
// folders work in a temporary folder of their own, and those of items and the model mostly use
// made-up paths. Slots ending in _data supply the rows for the test of the same name, which runs
// once per row.
class TestSourceList : public QObject
{
    Q_OBJECT

private slots:
    void defaultLanguage_data();
    void defaultLanguage();
    void derivedValues();
    void itemFromProbe_data();
    void itemFromProbe();
    void itemChoicesAndDate();
    void pickers();
    void pickerChanges();

    void acceptedExtension_data();
    void acceptedExtension();
    void droppedPaths();
    void folderListing();
    void platformFormats();
    void folderSearchAsync();
    void listFile();

    void modelRemove();
    void modelMoves_data();
    void modelMoves();
    void modelSelectionCommands();
    void modelColumns();
    void propertiesRows();

    void itemJsonRoundTrip();
    void itemJsonKeys_data();
    void itemJsonKeys();
    void listFileStore();
};

void TestSourceList::defaultLanguage_data()
{
    QTest::addColumn<QString>("tracks");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("chosen");
    const QString engGer = "ENG, AC3, 48000 HZ|GER, MP3, 44100 HZ";
    // Keys are tried from left to right; "ger" is found in the track at index 1, so "eng" is never
    // needed.
    QTest::newRow("ger;eng picks German") << engGer << "ger;eng" << 1;
    // The order of the keys decides, not that of the tracks: "eng" comes first and matches index
    // 1, although the track at 0 would match "ger".
    QTest::newRow("keys before track order") << "GER, MP3|ENG, AC3" << "eng;ger" << 1;
    // With tracks present but no match the first track is taken; -1 is kept for an item without
    // tracks.
    QTest::newRow("no French stays at 0") << engGer << "fre" << 0;
    // A key matches anywhere in the track text, and "FRENCH" contains "EN", so a short key can hit
    // an unexpected language.
    QTest::newRow("en matches FRENCH first") << "FRENCH, AC3|ENG, AC3" << "en" << 0;
    // "english" occurs in neither track, so the search goes on to "eng", which matches index 1.
    QTest::newRow("three keys") << "GER, MP3|ENG, AC3" << "english;eng;en" << 1;
    QTest::newRow("lower-case setting") << "UND, AAC|JPN, OPUS" << "JPN" << 1;
    QTest::newRow("empty setting") << engGer << "" << 0;
    // An empty text is contained in every other text, so an empty key that was not skipped would
    // choose index 0 here.
    QTest::newRow("empty key skipped") << engGer << ";ger" << 1;
    QTest::newRow("no tracks") << "" << "eng" << -1;
}

void TestSourceList::defaultLanguage()
{
    QFETCH(QString, tracks);
    QFETCH(QString, setting);
    QFETCH(int, chosen);
    // Skipping empty parts turns the "no tracks" row into an empty list; a plain split would yield
    // one track with an empty name.
    QCOMPARE(ChooseDefaultTrack(tracks.split(u'|', Qt::SkipEmptyParts), setting), chosen);
}

void TestSourceList::derivedValues()
{
    // An item without tracks still answers with usable audio values, while the subtitle values
    // stay empty.
    TFileInfoItem none;
    QCOMPARE(none.AudioIndex, -1);
    QCOMPARE(none.SelectedAudio(), QStringLiteral("1"));
    QCOMPARE(none.SelectedMEncoderAudio(), QStringLiteral("1"));
    QCOMPARE(none.SelectedAudioExt(), QStringLiteral(".wav"));
    QCOMPARE(none.SelectedSubtitleFile(), QString());
    QCOMPARE(none.SelectedSubtitleTrack(), QString());

    TFileInfoItem item;
    // The three audio lists are read at the same position: AudioIndex 1 gives ID 2, MEncoder ID 1
    // and ".mp3". A subtitle track likewise yields the stored number, 5 for index 1, and not its
    // position.
    item.AudioIDs = { 1, 2, 4 };
    item.AudioMencoderIDs = { 0, 1, 2 };
    item.AudioExtensions = { ".ac3", ".mp3", "" };
    item.SubtitleFiles = { "/m/a.srt", "/m/a.sub" };
    item.SubtitleTrackIndexes = { 3, 5 };
    item.AudioIndex = 1;
    item.SubtitleIndex = 1;
    item.SubtitleTrackIndex = 1;
    QCOMPARE(item.SelectedAudio(), QStringLiteral("2"));
    QCOMPARE(item.SelectedMEncoderAudio(), QStringLiteral("1"));
    QCOMPARE(item.SelectedAudioExt(), QStringLiteral(".mp3"));
    QCOMPARE(item.SelectedSubtitleFile(), QStringLiteral("/m/a.sub"));
    QCOMPARE(item.SelectedSubtitleTrack(), QStringLiteral("5"));
    item.AudioIndex = 2; // a codec with no extension of its own
    // An empty extension inside the list is a valid answer and is not replaced by ".wav"; that
    // fallback is only for an index outside the list.
    QCOMPARE(item.SelectedAudioExt(), QString());
    // Three tracks have indexes 0 to 2, so 3 is one past the end and must fall back just as -1
    // does. The subtitle file index 2 is past its two entries in the same way.
    item.AudioIndex = 3;
    item.SubtitleIndex = 2;
    item.SubtitleTrackIndex = -1;
    QCOMPARE(item.SelectedAudio(), QStringLiteral("1"));
    QCOMPARE(item.SelectedAudioExt(), QStringLiteral(".wav"));
    QCOMPARE(item.SelectedSubtitleFile(), QString());
    QCOMPARE(item.SelectedSubtitleTrack(), QString());
}

void TestSourceList::itemFromProbe_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<int>("mediaInfoMs");
    QTest::addColumn<int>("endPosition"); // -1: dropped
    QTest::addColumn<QString>("shown"); // duration column, or the log line when dropped
    QTest::addColumn<int>("mediaInfoAsked");

    // One minute and five seconds make 65, and MediaInfo is not asked, though it would answer with
    // 9999 ms.
    QTest::newRow("probe duration") << "00:01:05" << false << 9999 << 65 << "00:01:05" << 0;
    // An empty duration is what sends the question to MediaInfo. Its 2999 ms are cut to 2 whole
    // seconds, not rounded to 3, and the shown text is made from that.
    QTest::newRow("no time: MediaInfo") << "" << false << 2999 << 2 << "00:00:02" << 1;
    // A duration text that says zero counts as an answer, so the item is dropped without asking
    // MediaInfo.
    QTest::newRow("no duration line") << "00:00:00.00" << false << 9999 << -1 << "Duration is zero: /m/a.mkv" << 0;
    // 999 ms are cut to 0 seconds, which drops the item just like a zero from the probe.
    QTest::newRow("MediaInfo below a second") << "" << false << 999 << -1 << "Duration is zero: /m/a.mkv" << 1;
    // The timeout wins over a usable duration: the item is dropped although 65 seconds were read.
    QTest::newRow("timed out") << "00:01:05" << true << 9999 << -1 << "Probe timed out: /m/a.mkv" << 0;
}

void TestSourceList::itemFromProbe()
{
    QFETCH(QString, duration);
    QFETCH(bool, timedOut);
    QFETCH(int, mediaInfoMs);
    QFETCH(int, endPosition);
    QFETCH(QString, shown);
    QFETCH(int, mediaInfoAsked);

    TProbeResult r;
    r.FileName = "/m/a.mkv";
    r.DurationStr = duration;
    r.TimedOut = timedOut;
    int asked = 0;
    // The callback stands in for MediaInfo and counts its calls. For any path but the probed one
    // it returns 0, so asking about the wrong file would show up as a dropped item.
    const TAddOutcome outcome = MakeFileInfoItem(r, {}, [&](const QString& path) {
        ++asked;
        return path == r.FileName ? mediaInfoMs : 0;
    });
    QCOMPARE(asked, mediaInfoAsked);
    if (endPosition < 0) {
        QVERIFY(!outcome.Added);
        QCOMPARE(outcome.LogLine, shown);
        return;
    }
    QVERIFY(outcome.Added);
    QCOMPARE(outcome.Item.EndPosition, endPosition);
    // The full length and the end of the selected range start out equal, with the range beginning
    // at 0.
    QCOMPARE(outcome.Item.ConstDuration, endPosition);
    QCOMPARE(outcome.Item.StartPosition, 0);
    QCOMPARE(outcome.Item.DurationText, shown);
    QCOMPARE(outcome.Item.FilePath, r.FileName);
}

void TestSourceList::itemChoicesAndDate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mkv");
    QVERIFY(WriteFile(path));

    TProbeResult r;
    r.FileName = path;
    r.DurationStr = "00:00:10";
    // The four audio lists describe the same two streams by position, so they have to be the same
    // length.
    r.AudioStreams = { "ENG, AC3, 48000 HZ", "GER, MP3, 44100 HZ" };
    r.AudioIndexes = { 1, 2 };
    r.AudioExtensions = { ".ac3", ".mp3" };
    r.AudioMencoderIndexes = { 0, 1 };
    r.SubtitleTracks = { "ENG, FORCED", "FRE, SUBTITLE (SRT)" };
    r.SubtitleTrackIndexes = { 0, 1 };
    r.FFmpegVideoID = 0;
    r.MEncoderVideoID = 0;

    // The first setting chooses the audio track and the second the subtitle track: "ger" matches
    // audio index 1 and "fre" subtitle index 1.
    TAddOutcome outcome = MakeFileInfoItem(r, { "ger;eng", "fre" });
    QVERIFY(outcome.Added);
    const TFileInfoItem& item = outcome.Item;
    QCOMPARE(item.AudioIndex, 1);
    QCOMPARE(item.SelectedAudio(), QStringLiteral("2"));
    QCOMPARE(item.SelectedMEncoderAudio(), QStringLiteral("1"));
    QCOMPARE(item.SelectedAudioExt(), QStringLiteral(".mp3"));
    QCOMPARE(item.SubtitleTrackIndex, 1);
    QCOMPARE(item.SelectedSubtitleTrack(), QStringLiteral("1"));
    // With no subtitle files beside the source, the embedded tracks become the choice and
    // SubtitleIndex stays at -1.
    QCOMPARE(item.SelectedSubtitleType, TSubtitleType::embedded);
    QCOMPARE(item.SubtitleIndex, -1);
    QCOMPARE(item.FFMmpegVideoID, 0);
    QCOMPARE(item.MEncoderVideoID, 0);
    QCOMPARE(item.AudioDelay, 0.0);
    QCOMPARE(item.SubtitleDelay, 0.0);
    QCOMPARE(item.FileDate.ModifiedDate, QFileInfo(path).lastModified());
    // The creation date is also expected to be the time of the last change, so both fields hold
    // the same value.
    QCOMPARE(item.FileDate.CreateDate, QFileInfo(path).lastModified());

    // Subtitle files beside the source make the files the choice.
    r.SubtitleFiles = { dir.filePath("a.srt") };
    // All lists that belong to the tracks are emptied together; clearing only some would leave
    // positions that no longer match.
    r.AudioStreams.clear();
    r.AudioIndexes.clear();
    r.AudioExtensions.clear();
    r.AudioMencoderIndexes.clear();
    r.SubtitleTracks.clear();
    r.SubtitleTrackIndexes.clear();
    outcome = MakeFileInfoItem(r, { "ger;eng", "fre" });
    QVERIFY(outcome.Added);
    QCOMPARE(outcome.Item.SelectedSubtitleType, TSubtitleType::subfile);
    // The language setting "fre" does not occur in the file name, and the first file is chosen all
    // the same.
    QCOMPARE(outcome.Item.SubtitleIndex, 0);
    QCOMPARE(outcome.Item.SubtitleTrackIndex, -1);
    QCOMPARE(outcome.Item.AudioIndex, -1);
    QCOMPARE(outcome.Item.SelectedAudio(), QStringLiteral("1"));
    QCOMPARE(outcome.Item.SelectedAudioExt(), QStringLiteral(".wav"));
}

void TestSourceList::pickers()
{
    // A null item is allowed, so the pickers can be filled even when no row is selected.
    const TTrackPickers empty = TrackPickersOf(nullptr);
    QVERIFY(empty.AudioEntries.isEmpty());
    QVERIFY(empty.SubtitleEntries.isEmpty());
    QCOMPARE(empty.AudioSelected, -1);

    TFileInfoItem item;
    item.AudioTracks = { "ENG, AC3, 48000 HZ", "GER, MP3, 44100 HZ" };
    item.AudioIDs = { 1, 2 };
    item.AudioIndex = 1;
    // The item holds both an embedded track and subtitle files, so the entries shown below depend
    // on SelectedSubtitleType alone.
    item.SubtitleTracks = { "FRE, FORCED" };
    item.SubtitleTrackIndex = 0;
    item.SubtitleFiles = { "/m/a.srt", "/m/a.sub" };
    item.SubtitleIndex = 1;
    item.SelectedSubtitleType = TSubtitleType::subfile;

    TTrackPickers p = TrackPickersOf(&item);
    // The numbers in front are positions counted from 1, not track IDs or list indexes: the entry
    // at index 1 reads "2.".
    QCOMPARE(p.AudioEntries, (QStringList { "1. ENG, AC3, 48000 HZ", "2. GER, MP3, 44100 HZ" }));
    QCOMPARE(p.AudioSelected, 1);
    QCOMPARE(p.SubtitleType, int(spSubtitleFiles));
    QCOMPARE(p.SubtitleEntries, item.SubtitleFiles);
    QCOMPARE(p.SubtitleSelected, 1);

    item.SelectedSubtitleType = TSubtitleType::embedded;
    item.AudioIndex = 5; // beyond the entries: nothing selected
    p = TrackPickersOf(&item);
    QCOMPARE(p.AudioSelected, -1);
    QCOMPARE(p.SubtitleType, int(spEmbedded));
    QCOMPARE(p.SubtitleEntries, item.SubtitleTracks);
    // Each subtitle type keeps its own index, so switching to embedded brings back the 0 set for
    // the tracks and not the 1 of the files.
    QCOMPARE(p.SubtitleSelected, 0);
}

void TestSourceList::pickerChanges()
{
    TFileInfoItem item;
    item.SubtitleTracks = { "ENG, A", "GER, B" };
    item.SubtitleFiles = { "/m/a.srt" };
    item.SubtitleTrackIndex = 0;
    item.SubtitleIndex = 0;

    // The picked position comes first, then the number of entries and the text of the pick.
    // Position 1 of 2 is stored as it is.
    ApplyAudioPick(item, 1, 2, "2. GER, MP3");
    QCOMPARE(item.AudioIndex, 1);
    // "No audio" is an entry of the picker but no track, so position 0 must be stored as -1 and
    // not as the first track.
    ApplyAudioPick(item, 0, 1, "1. No audio");
    QCOMPARE(item.AudioIndex, -1);
    // With no entries position 0 points at nothing, so the result is -1 again.
    ApplyAudioPick(item, 0, 0, "");
    QCOMPARE(item.AudioIndex, -1);

    ApplySubtitleTypePick(item, spEmbedded);
    QCOMPARE(item.SelectedSubtitleType, TSubtitleType::embedded);
    // A pick changes only the index of the type it is made for; the file index keeps its 0.
    ApplySubtitlePick(item, spEmbedded, 1, 2);
    QCOMPARE(item.SubtitleTrackIndex, 1);
    QCOMPARE(item.SubtitleIndex, 0);

    ApplySubtitleTypePick(item, spSubtitleFiles);
    QCOMPARE(item.SelectedSubtitleType, TSubtitleType::subfile);
    QCOMPARE(SubtitlePickerEntries(item, spSubtitleFiles), item.SubtitleFiles);
    QCOMPARE(SubtitlePickerSelection(item, spSubtitleFiles), 0);
    ApplySubtitlePick(item, spSubtitleFiles, 0, 0); // an empty picker
    QCOMPARE(item.SubtitleIndex, -1);
    // Clearing the file choice leaves the embedded choice at 1, ready for when the type is
    // switched back.
    QCOMPARE(item.SubtitleTrackIndex, 1);
}

void TestSourceList::acceptedExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("upper case") << "/m/a.AVI" << true;
    QTest::newRow("avs only by dialog") << "/m/a.avs" << false;
    QTest::newRow("opus") << "/m/b.Opus" << true;
    QTest::newRow("ts") << "clip.ts" << true;
    // Only the text after the last dot counts, which is "part" here, so an unfinished file is not
    // taken for a video.
    QTest::newRow("double extension") << "/m/a.mkv.part" << false;
    QTest::newRow("no extension") << "/m/mkv" << false;
    // The dot must stand in the file name itself; "readme" has none, whatever its folder is
    // called.
    QTest::newRow("dot in folder") << "/m/x.mkv/readme" << false;
    // A name that is nothing but a dot and an extension still counts as having that extension.
    QTest::newRow("hidden") << "/m/.mkv" << true;
}

void TestSourceList::acceptedExtension()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QCOMPARE(HasAcceptedMediaExtension(path), accepted);
    QCOMPARE(AcceptedMediaExtensions().size(), 35);
    // A set drops duplicates, so reaching 35 again proves that no extension is listed twice.
    QCOMPARE(QSet<QString>(AcceptedMediaExtensions().begin(), AcceptedMediaExtensions().end()).size(), 35);
}

void TestSourceList::droppedPaths()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("clips"));
    // This folder bears an accepted extension, so the test can tell whether the filter also checks
    // that a path is a file.
    QVERIFY(QDir(dir.path()).mkpath("folder.mkv"));
    QVERIFY(WriteFile(dir.filePath("a.mkv")));
    QVERIFY(WriteFile(dir.filePath("b.avs")));
    QCOMPARE(FilterDroppedPaths({ dir.filePath("clips"), dir.filePath("folder.mkv"), dir.filePath("b.avs"),
                                  dir.filePath("a.mkv") }),
             QStringList { dir.filePath("a.mkv") });
}

void TestSourceList::folderListing()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath("b/deep"));
    QVERIFY(root.mkpath("a"));
    // The files are made out of order, so the sorted results can't come from the order of
    // creation.
    for (const char* name : { "z.mkv", "a.AVI", "c.avs", "notes.txt", "a/1.mp3", "b/2.ts", "b/deep/3.flac", "b/0.wav" })
        QVERIFY(WriteFile(dir.filePath(name)));
    // A link back up must not send the search round in circles.
    QVERIFY(QFile::link(dir.path(), dir.filePath("b/loop")));

    // The plain listing stays in the one folder and leaves out both the text file and the .avs
    // file.
    QCOMPARE(ListFolderMediaFiles(dir.path()), (QStringList { dir.filePath("a.AVI"), dir.filePath("z.mkv") }));

    QStringList found;
    QVERIFY(SearchMediaFiles(dir.path(), [&](const QString& path) {
        found << QDir(dir.path()).relativeFilePath(path);
        return true;
    }));
    // A folder's own files come before its subfolders, each sorted by name: "b/0.wav" and "b/2.ts"
    // are reported before the search goes down to "b/deep/3.flac".
    QCOMPARE(found, (QStringList { "a.AVI", "z.mkv", "a/1.mp3", "b/0.wav", "b/2.ts", "b/deep/3.flac" }));

    found.clear();
    // A callback that returns false ends the search at once. Here that is at the second file, and
    // the search returns false to tell this from a complete run.
    QVERIFY(!SearchMediaFiles(dir.path(), [&](const QString& path) {
        found << path;
        return found.size() < 2;
    }));
    QCOMPARE(found.size(), 2);
}

// The formats common on this platform: found by the folder scans and offered by the Add File dialog.
void TestSourceList::platformFormats()
{
    // The names begin with a to g in order, so the list of expected paths built below is already
    // sorted. Some suffixes are in capitals, which must not keep a file out.
    const QStringList names { "a.ogv", "b.OGA", "c.opus", "d.3gp", "e.asf", "f.WMA", "g.mka" };
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    QStringList expected;
    for (const QString& name : names) {
        QVERIFY(WriteFile(dir.filePath(name)));
        QVERIFY(WriteFile(dir.filePath("sub/" + name)));
        expected << dir.filePath(name);
    }
    QCOMPARE(ListFolderMediaFiles(dir.path()), expected);
    QStringList found;
    QVERIFY(SearchMediaFiles(dir.path(), [&](const QString& path) {
        found << path;
        return true;
    }));
    // Each of the seven names exists in the top folder and in "sub", which makes 14.
    QCOMPARE(found.size(), 2 * names.size());

    // "Name|patterns|Name|patterns|...": every format in "All Supported" and in its own group.
    const QStringList filter = AddFileDialogFilter().split('|');
    // Eight parts make four pairs, with names at the even positions and patterns at the odd ones.
    // That is why the patterns are read from 1, 3 and 5 below.
    QCOMPARE(filter.size(), 8);
    QCOMPARE(filter.at(0), QStringLiteral("All Supported"));
    QCOMPARE(filter.at(6), QStringLiteral("All Files"));
    const QStringList all = filter.at(1).split(';', Qt::SkipEmptyParts);
    const QStringList video = filter.at(3).split(';');
    const QStringList audio = filter.at(5).split(';');
    for (const QString& name : names) {
        const QString pattern = "*." + QFileInfo(name).suffix().toLower();
        QVERIFY2(all.contains(pattern), qPrintable(pattern));
        // Comparing two bools with != holds when exactly one of them is true, so a pattern that is
        // in both groups, or in neither, fails.
        QVERIFY2(video.contains(pattern) != audio.contains(pattern), qPrintable(pattern));
    }
    QVERIFY(video.contains("*.ogv") && video.contains("*.3gp") && video.contains("*.asf"));
    // What was there stays, in its place.
    QVERIFY(filter.at(1).startsWith("*.flv;*.m2v;*.avi;"));
    QVERIFY(filter.at(3).startsWith("*.flv;*.m2v;*.avi;*.mkv;*.mpeg;*.mpg;*.mov;*.wmv;*.mp4;*.m4v;*.dat;*.vob;*.rmvb;*.mts;*.mxf;"));
    QVERIFY(filter.at(5).startsWith("*.mp3;*.wav;*.aac;*.m4a;*.m4b;*.ac3;*.ogg;*.flac;*.mp2;*.opus;*.spx;"));
}

void TestSourceList::folderSearchAsync()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    for (const char* name : { "a.mkv", "sub/b.mp3", "sub/c.mp4" })
        QVERIFY(WriteFile(dir.filePath(name)));

    TMediaFolderSearch search;
    // The spies have to be connected before Start, or signals sent early would be missed.
    QSignalSpy found(&search, &TMediaFolderSearch::Found);
    QSignalSpy finished(&search, &TMediaFolderSearch::Finished);
    search.Start(dir.path());
    QVERIFY(search.IsRunning());
    QCOMPARE(found.size(), 0); // the work happens in the event loop
    // This wait runs the event loop the search depends on. Finished can't have been sent before
    // it, as no event has been handled since Start.
    QVERIFY(finished.wait());
    // The argument of Finished tells whether the search was aborted: false after a full run, true
    // after Abort.
    QCOMPARE(finished.first().first().toBool(), false);
    QStringList paths;
    for (const auto& args : found)
        paths << args.first().toString();
    QCOMPARE(paths, (QStringList { dir.filePath("a.mkv"), dir.filePath("sub/b.mp3"), dir.filePath("sub/c.mp4") }));

    // Aborted from the first find.
    found.clear();
    finished.clear();
    // Slots run in the order they were connected, so the spy records the first path before Abort
    // is called. The connection stays on this object, and any further Start would be aborted as
    // well.
    connect(&search, &TMediaFolderSearch::Found, &search, &TMediaFolderSearch::Abort);
    search.Start(dir.path());
    QVERIFY(finished.wait());
    // Abort takes effect inside the signal: the second and third files are never reported.
    QCOMPARE(found.size(), 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!search.IsRunning());
}

void TestSourceList::listFile()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    for (const char* name : { "a.mkv", "b c.mp4", "sub/d.avi", "é.mp3", " lead.mkv" })
        QVERIFY(WriteFile(dir.filePath(name)));

    // The text mixes both kinds of line end and leaves the last line open, so each must end a name
    // without becoming part of it.
    const QString text = dir.filePath("a.mkv") + "\r\n"
        + "\r\n"
        + "   \r\n"
        + dir.filePath("missing.mkv") + "\r\n"
        + dir.filePath("b c.mp4") + "  \r\n" // blanks after the name
        + "sub/d.avi\r\n" // relative to the list
        + dir.filePath("sub") + "\r\n" // a folder is no file
        + dir.filePath("é.mp3") + "\n"
        + " lead.mkv"; // a name that begins with a blank, no line end
    // Blank lines, the missing file and the folder drop out, and the rest keep their order as full
    // paths. Blanks after a name are dropped, but the one before "lead.mkv" belongs to it.
    const QStringList expected { dir.filePath("a.mkv"), dir.filePath("b c.mp4"), dir.filePath("sub/d.avi"),
                                 dir.filePath("é.mp3"), dir.filePath(" lead.mkv") };

    // These three bytes are the UTF-8 byte order mark. If it were left in the text, the first path
    // would begin with an extra character and its file would not be found.
    QVERIFY(WriteFile(dir.filePath("utf8.txt"), "\xEF\xBB\xBF" + text.toUtf8()));
    QCOMPARE(ReadListFile(dir.filePath("utf8.txt")), expected);
    // Without a mark the text must be read as UTF-8, or the accented name would not match its
    // file.
    QVERIFY(WriteFile(dir.filePath("plain.txt"), text.toUtf8()));
    QCOMPARE(ReadListFile(dir.filePath("plain.txt")), expected);
    // The encoder puts its own mark in front of the text, and that mark is what tells the reader
    // that this is UTF-16.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QVERIFY(WriteFile(dir.filePath("utf16.txt"), utf16.encode(text)));
    QCOMPARE(ReadListFile(dir.filePath("utf16.txt")), expected);

    QString error;
    // An empty result alone could also mean a list without usable names, so the error text is what
    // tells the two apart.
    QVERIFY(ReadListFile(dir.filePath("none.txt"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestSourceList::modelRemove()
{
    TSourceListModel model;
    // The tester listens to the model's signals through all changes below and fails the test when
    // they don't fit the rows, for example when a removal is not announced.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QItemSelectionModel selection(&model);
    for (const char* label : { "r1", "r2", "r3", "r4" })
        model.Append(LabelledItem(label));

    // Remove row 2 of 4: row 2 then shows the former row 3, selected, and the pickers show its tracks.
    model.SelectRows(&selection, { 1 });
    model.RemoveSelected(&selection);
    QCOMPARE(Labels(model), QStringLiteral("r1,r3,r4"));
    QCOMPARE(model.data(model.index(1, TSourceListModel::clFileName)).toString(), QStringLiteral("r3.mkv"));
    // The view's selection has to be set anew after a removal, so that the pickers don't go on
    // showing the tracks of a file that is gone.
    const int row = TSourceListModel::SelectedRow(&selection);
    QCOMPARE(row, 1);
    QCOMPARE(TrackPickersOf(model.Item(row)).AudioEntries, QStringList { "1. R3, AC3" });
    QCOMPARE(selection.currentIndex().row(), 1);

    // Several rows: the row now at the first removed place is selected.
    model.SelectRows(&selection, { 2, 0 });
    model.RemoveSelected(&selection);
    QCOMPARE(Labels(model), QStringLiteral("r3"));
    QCOMPARE(TSourceListModel::SelectedRows(&selection), QList<int> { 0 });

    model.RemoveSelected(&selection);
    QCOMPARE(model.Count(), 0);
    QCOMPARE(TSourceListModel::SelectedRow(&selection), -1);
    // With nothing left the selected row is -1. It goes through Item into TrackPickersOf and has
    // to come out as empty pickers.
    QVERIFY(TrackPickersOf(model.Item(TSourceListModel::SelectedRow(&selection))).AudioEntries.isEmpty());

    model.Append(LabelledItem("r5"));
    model.Append(LabelledItem("r6"));
    model.Clear();
    QCOMPARE(model.Count(), 0);
    QCOMPARE(model.FMasterFileInfoList().size(), 0);
}

void TestSourceList::modelMoves_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("selectedAfter");

    // The index column is counted from 0, so "3" is the last of the four rows and has nowhere to
    // go.
    QTest::newRow("last row down stays") << true << "3" << "r0,r1,r2,r3" << "3";
    QTest::newRow("first row up stays") << false << "0" << "r0,r1,r2,r3" << "0";
    QTest::newRow("one down") << true << "1" << "r0,r2,r1,r3" << "2";
    QTest::newRow("one up") << false << "2" << "r0,r2,r1,r3" << "1";
    // Both rows move by one and r3 passes above them. Moving row 1 first would only swap it with
    // row 2, so the lower row has to go first.
    QTest::newRow("two adjacent down") << true << "1,2" << "r0,r3,r1,r2" << "2,3";
    QTest::newRow("two adjacent up") << false << "2,3" << "r0,r2,r3,r1" << "1,2";
    // A block against the edge keeps its order.
    QTest::newRow("block at bottom down") << true << "2,3" << "r0,r1,r2,r3" << "2,3";
    QTest::newRow("block at top up") << false << "0,1" << "r0,r1,r2,r3" << "0,1";
    // Row 0 is at the edge and stays, but that does not stop row 2, which swaps with r1 and ends
    // up at 1.
    QTest::newRow("first stays, third moves") << false << "0,2" << "r0,r2,r1,r3" << "0,1";
    QTest::newRow("last stays, second moves") << true << "1,3" << "r0,r2,r1,r3" << "2,3";
    // Each row moves on its own: r2 swaps with r3 and r0 with r1, so the gap between them keeps
    // its size.
    QTest::newRow("gap") << true << "0,2" << "r1,r0,r3,r2" << "1,3";
}

void TestSourceList::modelMoves()
{
    QFETCH(bool, down);
    QFETCH(QString, selected);
    QFETCH(QString, order);
    QFETCH(QString, selectedAfter);

    TSourceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QItemSelectionModel selection(&model);
    for (const char* label : { "r0", "r1", "r2", "r3" })
        model.Append(LabelledItem(label));
    const QList<int> rows = ParseInts(selected);
    model.SelectRows(&selection, rows);
    // The name is read before the move because the row number will belong to another file
    // afterwards.
    const QString focused = QFileInfo(model.Item(selection.currentIndex().row())->FilePath).completeBaseName();

    if (down)
        model.MoveSelectedDown(&selection);
    else
        model.MoveSelectedUp(&selection);
    QCOMPARE(Labels(model), order);
    QCOMPARE(TSourceListModel::SelectedRows(&selection), ParseInts(selectedAfter));
    // The focus stays with its file.
    QCOMPARE(QFileInfo(model.Item(selection.currentIndex().row())->FilePath).completeBaseName(), focused);
}

void TestSourceList::modelSelectionCommands()
{
    TSourceListModel model;
    QItemSelectionModel selection(&model);
    for (const char* label : { "r0", "r1", "r2", "r3" })
        model.Append(LabelledItem(label));

    model.SelectAll(&selection);
    QCOMPARE(TSourceListModel::SelectedRows(&selection), (QList<int> { 0, 1, 2, 3 }));
    TSourceListModel::SelectNone(&selection);
    QCOMPARE(TSourceListModel::SelectedRows(&selection), QList<int> {});
    model.SelectRows(&selection, { 1 });
    // Reversing turns row 1 into rows 0, 2 and 3, and a second reversal brings back the start.
    model.ReverseSelection(&selection);
    QCOMPARE(TSourceListModel::SelectedRows(&selection), (QList<int> { 0, 2, 3 }));
    // When several rows are selected, the topmost one counts as the selected row.
    QCOMPARE(TSourceListModel::SelectedRow(&selection), 0);
    model.ReverseSelection(&selection);
    QCOMPARE(TSourceListModel::SelectedRows(&selection), QList<int> { 1 });
}

void TestSourceList::modelColumns()
{
    TSourceListModel model;
    QCOMPARE(model.columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList { "File Name", "Duration", "Audio Delay", "Subtitle Delay" }));

    model.Append(LabelledItem("clip"));
    QStringList row;
    for (int c = 0; c < model.columnCount(); ++c)
        row << model.data(model.index(0, c)).toString();
    QCOMPARE(row, (QStringList { "clip.mkv", "00:00:05", "0", "0" }));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // In binary fractions this sum is slightly more than 0.3, and printed with all its digits it
    // would read 0.30000000000000004. The column has to show the short form.
    model.Item(0)->AudioDelay = 0.1 + 0.1 + 0.1;
    model.Item(0)->SubtitleDelay = -1.5;
    // Changes made through Item go past the model, so views learn of them only by this call. One
    // signal covers both changed delays.
    model.ItemChanged(0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.data(model.index(0, TSourceListModel::clAudioDelay)).toString(), QStringLiteral("0.3"));
    QCOMPARE(model.data(model.index(0, TSourceListModel::clSubtitleDelay)).toString(), QStringLiteral("-1.5"));
}

void TestSourceList::propertiesRows()
{
    using TRows = QList<QPair<QString, QString>>;
    // The report mixes line ends and has none after its last line, and some values contain colons
    // themselves.
    const QString report = "General\r\n"
                           "Complete name                            : /m/a b.mkv\r\n"
                           "Duration                                 : 00:00:02.000\r\n"
                           "\r\n"
                           "Video\n"
                           "Format:AVC";
    // A line is cut at its first colon only, so "00:00:02.000" stays whole, and the blanks on both
    // sides are kept. A line without a colon is a heading with an empty value, and the empty line
    // yields no row.
    QCOMPARE(MediaInfoReportRows(report),
             (TRows { { "General", "" },
                      { "Complete name                            ", " /m/a b.mkv" },
                      { "Duration                                 ", " 00:00:02.000" },
                      { "Video", "" },
                      { "Format", "AVC" } }));
    QVERIFY(MediaInfoReportRows(QString()).isEmpty());
}

// Every field set away from its default, with text that JSON must escape and fractions that must
// survive the text form.
TFileInfoItem RichItem()
{
    // The numbers need not fit together as in a real item: the end is 95, the length 3725 and the
    // duration text stands for 83 seconds. Two fields mixed up in the JSON therefore show as a
    // difference.
    TFileInfoItem item;
    item.FFMmpegVideoID = 2;
    item.MEncoderVideoID = 1;
    item.SubtitleFiles = {"/media/a \"b\".srt", "/media/a.ass"};
    item.SubtitleIndex = 1;
    item.SubtitleDelay = -0.1;
    item.SubtitleTracks = {"FRE, SUBTITLE (SRT)", "ENG, FORCED"};
    item.SubtitleTrackIndex = 1;
    item.SubtitleTrackIndexes = {3, 7};
    item.SelectedSubtitleType = TSubtitleType::subfile;
    item.AudioTracks = {"ENG, AC3, 48000 HZ", "GER, MP3, 44100 HZ"};
    item.AudioIndex = 1;
    item.AudioIDs = {1, 4};
    item.AudioMencoderIDs = {0, 2};
    // The empty second extension has to come back as an entry of its own; if it were dropped, the
    // list would no longer line up with the two audio tracks.
    item.AudioExtensions = {".ac3", ""};
    item.AudioDelay = 0.3;
    item.StartPosition = 12;
    item.EndPosition = 95;
    item.ConstDuration = 3725;
    item.FilePath = QStringLiteral("/media/Film \u00e9t\u00e9 \\ 1.mkv");
    item.FileDate.CreateDate = QDateTime(QDate(2024, 3, 31), QTime(1, 59, 58, 123));
    // The milliseconds are set as well, so a date format that stops at seconds would fail the
    // comparison.
    item.FileDate.ModifiedDate = QDateTime(QDate(2025, 10, 26), QTime(23, 0, 1, 999));
    item.DurationText = QStringLiteral("00:01:23");
    return item;
}

void TestSourceList::itemJsonRoundTrip()
{
    const TFileInfoItem item = RichItem();
    // Through the text form, as the list file holds it.
    const QByteArray text = QJsonDocument(FileInfoItemToJson(item)).toJson();
    TFileInfoItem back;
    QVERIFY(FileInfoItemFromJson(QJsonDocument::fromJson(text).object(), &back));
    QVERIFY2(back == item, text.constData());
    // Two dates are equal when they mean the same moment, even if one is held in UTC, so the
    // comparison above would not notice a change of time zone kind.
    QCOMPARE(back.FileDate.CreateDate.timeSpec(), Qt::LocalTime);

    // A default item (no tracks, no dates) comes back as it went.
    TFileInfoItem plain;
    plain.FilePath = QStringLiteral("/a.mp3");
    // The target still holds the rich item from above, so reading must reset fields and not just
    // add to what is there.
    QVERIFY(FileInfoItemFromJson(FileInfoItemToJson(plain), &back));
    QVERIFY(back == plain);
}

void TestSourceList::itemJsonKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<int>("audioIndex");
    QTest::addColumn<int>("end");
    // Without a path there is no entry. The last two columns are not used for refused rows.
    QTest::newRow("empty object") << QByteArray("{}") << false << -1 << 0;
    QTest::newRow("empty path") << QByteArray(R"({"path": "", "end": 5})") << false << -1 << 0;
    QTest::newRow("path only: defaults") << QByteArray(R"({"path": "/a.mkv"})") << true << -1 << 0;
    QTest::newRow("unknown keys ignored")
        << QByteArray(R"({"path": "/a.mkv", "audioIndex": 2, "end": 9, "chapters": [1, 2], "x": {}})") << true << 2
        << 9;
    // Values of the wrong type are not converted: the text "2" does not become the number 2, and a
    // number does not become a list with one element. The entry itself is still accepted.
    QTest::newRow("wrong types keep defaults")
        << QByteArray(R"({"path": "/a.mkv", "audioIndex": "2", "end": null, "audioIds": 3})") << true << -1 << 0;
}

void TestSourceList::itemJsonKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, entry);
    QFETCH(int, audioIndex);
    QFETCH(int, end);
    TFileInfoItem item;
    // The 5 also serves the accepted rows: "path only" expects -1, so an index that is absent from
    // the JSON has to be set back to its default.
    item.AudioIndex = 5; // untouched when refused
    QCOMPARE(FileInfoItemFromJson(QJsonDocument::fromJson(json).object(), &item), entry);
    if (!entry) {
        QCOMPARE(item.AudioIndex, 5);
        return;
    }
    TFileInfoItem expected;
    expected.FilePath = QStringLiteral("/a.mkv");
    expected.AudioIndex = audioIndex;
    expected.EndPosition = end;
    // Comparing whole items also shows that no other field was touched, by the unknown keys for
    // example.
    QVERIFY(item == expected);
}

void TestSourceList::listFileStore()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lists/converter.json"); // the folder is made on the first write
    TFileInfoItem second;
    second.FilePath = QStringLiteral("/b.mp3");
    const TFileInfoList items{RichItem(), second};
    QString error;
    QVERIFY2(WriteFileInfoListFile(path, items, &error), qPrintable(error));
    // The target starts with an entry, so a read that appended would return three items instead of
    // two.
    TFileInfoList back{second};
    QVERIFY2(ReadFileInfoListFile(path, &back, &error), qPrintable(error));
    QVERIFY(back == items);

    // Elements that are no entry are left out; the rest keep their order.
    QVERIFY(WriteFile(path, R"([{"path": "/1"}, 7, {}, {"path": "/2"}])"));
    QVERIFY(ReadFileInfoListFile(path, &back));
    // The number 7 is no object and {} has no path, which leaves two of the four elements.
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[1].FilePath, QStringLiteral("/2"));

    // No file: an empty list. Broken text or no array: refused with a reason, nothing read.
    QVERIFY(ReadFileInfoListFile(dir.filePath("none.json"), &back));
    // The list still held two entries before this read, so a missing file must empty it while the
    // call succeeds.
    QVERIFY(back.isEmpty());
    // The first text lacks its closing bracket. The second is valid JSON but has an object where
    // the list should be.
    for (const QByteArray& broken : {QByteArray(R"([{"path": "/1"})"), QByteArray(R"({"path": "/1"})")}) {
        // Filling the list again on each pass makes the check for emptiness below mean that the
        // failed read cleared it.
        back = items;
        error.clear();
        QVERIFY(WriteFile(path, broken));
        QVERIFY(!ReadFileInfoListFile(path, &back, &error));
        QVERIFY(back.isEmpty());
        QVERIFY(!error.isEmpty());
    }

    // A folder that cannot be made: refused, and the file it would hold is not there.
    QVERIFY(WriteFile(dir.filePath("plain")));
    error.clear();
    // "plain" exists as a file, so no folder of that name can be made and the write must fail with
    // a reason.
    QVERIFY(!WriteFileInfoListFile(dir.filePath("plain/converter.json"), items, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestSourceList)
#include "tst_sourcelist.moc"
