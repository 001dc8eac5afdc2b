/*
 * Checks profiles from their INI text to the options they select. ReadProfile turns text into a
 * TProfile, ApplyProfile lays that over a TOptionsSnapshot by looking texts and numbers up in the
 * item lists, and CheckCompatibility judges the result. Other tests cover the way back to a file,
 * the mapping between profile names and paths, the listing of both profile folders and the search
 * box rules. The tests share no state: those that write files use a temporary folder of their own,
 * and those on the built-in profiles read the source tree.
 */
#include "core/app/helpers.h"
#include "core/options/optionrules.h"
#include "core/options/profiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

// QVERIFY2 returns from this helper only, so a failed open marks the test as failed while its
// caller runs on. The QFile destructor flushes and closes, which lets callers read the file as
// soon as this returns.
void WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(text.toUtf8());
}

// DURIVO_SOURCE_DIR has to be a string literal supplied by the build, because it is joined to the
// rest of the path at compile time.
QString BuiltInFolder()
{
    return QStringLiteral(DURIVO_SOURCE_DIR "/resources/Profiles");
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data runs before
// its namesake, which is then called once for each row added there, so the two names must stay in
// step.
class TestProfiles : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void writeReadRoundTrip();
    void apply_data();
    void apply();
    void customTextsFollowTheEncoder_data();
    void customTextsFollowTheEncoder();
    void restoredProfileOverridesRestoredCodecs();
    void profileOfOptionsAppliesBack();
    void resetValues();
    void fileOfProfile_data();
    void fileOfProfile();
    void listing();
    void listingWithoutBuiltInFolder();
    void isValidFileName_data();
    void isValidFileName();
    void search_data();
    void search();
    void builtInProfiles_data();
    void builtInProfiles();
    void builtInProfilesAreListed();
    void oldProfileKeepsItsChoices();
};

// Every row lists all seven expected fields, so a key that is absent from the text also checks its
// default. The defaults are independent of each other: the height falls back to 320 even when only
// the size and width are given.
void TestProfiles::read_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("vcodec");
    QTest::addColumn<QString>("videoSize");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<int>("encoder");
    QTest::addColumn<int>("container");

    QTest::newRow("empty file: defaults") << "" << 2 << "512x384" << "512" << "320" << "25" << 1 << 2;
    QTest::newRow("other section only") << "[Options]\nVCodec=4" << 2 << "512x384" << "512" << "320" << "25" << 1 << 2;
    // The mark is cut out wherever it stands, also in front: "(PAL)576" reads as "576".
    QTest::newRow("(PAL) removed")
        << "[Main]\nVideoSize=720x576(PAL)\nWidth=720(PAL)\nHeight=(PAL)576" << 2 << "720x576" << "720" << "576" << "25" << 1 << 2;
    QTest::newRow("(pal) in any case")
        << "[Main]\nVideoSize=720x576(pal)\nWidth=720(Pal)" << 2 << "720x576" << "720" << "320" << "25" << 1 << 2;
    // The value ends in ")" when the INI text is parsed, so no blank is trimmed there. Removing
    // the mark afterwards exposes the blank, and it stays.
    QTest::newRow("(PAL) after a blank leaves the blank")
        << "[Main]\nVideoSize=720x576 (PAL)" << 2 << "720x576 " << "512" << "320" << "25" << 1 << 2;
    // Quotes are the only way to carry the trailing blank through, and it matters: the size list
    // has an item spelled "854x480 ", which ApplyProfile finds only by its exact text.
    QTest::newRow("quoted size keeps its trailing blank")
        << "[Main]\nVideoSize=\"854x480 \"" << 2 << "854x480 " << "512" << "320" << "25" << 1 << 2;
    QTest::newRow("unquoted trailing blank is lost")
        << "[Main]\nVideoSize=854x480 " << 2 << "854x480" << "512" << "320" << "25" << 1 << 2;
    // A number must be a whole integer to count. "x265", an empty value and "2.5" give the
    // defaults 2, 1 and 2; 2.5 is not merely cut off at the point.
    QTest::newRow("junk integers take defaults")
        << "[Main]\nVCodec=x265\nEncoder=\nContainer=2.5" << 2 << "512x384" << "512" << "320" << "25" << 1 << 2;
    // Reading does no range check. Such values become -1 later, when ApplyProfile looks them up in
    // the lists.
    QTest::newRow("out-of-range integers kept as read")
        << "[Main]\nVCodec=99\nEncoder=-1" << 99 << "512x384" << "512" << "320" << "25" << -1 << 2;
    QTest::newRow("names ignore case")
        << "[MAIN]\nvcodec=12\nvideosize=1920x1080\nfps=29.97\nENCODER=0\ncontainer=4"
        << 12 << "1920x1080" << "512" << "320" << "29.97" << 0 << 4;
    // A text key that is present but empty overrides the default with "", unlike an empty number,
    // which falls back to its default.
    QTest::newRow("empty values are values") << "[Main]\nFPS=\nWidth=" << 2 << "512x384" << "" << "320" << "" << 1 << 2;
}

// The document is built straight from the row's text, so no file is involved. QTEST compares each
// field with the column of that name in the current row.
void TestProfiles::read()
{
    QFETCH(QString, ini);
    const TProfile p = ReadProfile(TIniDocument(ini));
    QTEST(p.VCodec, "vcodec");
    QTEST(p.VideoSize, "videoSize");
    QTEST(p.Width, "width");
    QTEST(p.Height, "height");
    QTEST(p.FPS, "fps");
    QTEST(p.Encoder, "encoder");
    QTEST(p.Container, "container");
}

// The texts are chosen to be hard to store: a trailing blank, a leading blank and a value that is
// itself in quotes. Plain INI output would lose these on reading, so the writer has to protect
// them.
void TestProfiles::writeReadRoundTrip()
{
    TProfile p;
    p.VCodec = vcH264;
    p.VBitrate = "2000";
    p.VideoSize = "854x480 ";
    p.Width = "854";
    p.Height = "480";
    p.FPS = "Same as source";
    p.VAR = 2;
    p.ACodec = acOpus;
    p.ABitrate = "96";
    p.ASR = sr48000;
    p.AChan = chMono;
    p.Encoder = enFFmpeg;
    p.Container = ctMKV;
    p.CustomAudio = " -vbr on";
    p.CustomVideo = "\"quoted\"";

    QTemporaryDir dir;
    const QString file = dir.filePath("[User] round trip.pdo");
    // The file exists beforehand with another codec and a foreign key. Writing must replace VCodec
    // and leave Extra alone, that is, merge into the file and not recreate it.
    WriteText(file, "[Main]\nVCodec=0\nExtra=kept\n");
    QString error;
    QVERIFY(WriteProfileFile(file, p, &error));
    TProfile back;
    QVERIFY(ReadProfileFile(file, &back));
    QCOMPARE(back, p);
    QCOMPARE(TIniFile(file).ReadString("Main", "Extra"), QStringLiteral("kept"));
    // The codec is stored as its list index, here 4 for vcH264, which is why the order of the item
    // lists is part of the file format.
    QCOMPARE(TIniFile(file).ReadString("Main", "VCodec"), QStringLiteral("4"));

    // A missing file is reported as a failure and not read as a profile of defaults. Writing into
    // a missing folder fails too, without creating it, and must fill in the error text.
    QVERIFY(!ReadProfileFile(dir.filePath("missing.pdo"), &back));
    QVERIFY(!WriteProfileFile(dir.filePath("no folder/x.pdo"), p, &error));
    QVERIFY(!error.isEmpty());
}

// The expected numbers are positions in the item lists, with -1 for "no item". An empty profile
// gives size 13 for "512x384" and frame rate 7 for "25".
void TestProfiles::apply_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("aspect");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("encoder");
    QTest::addColumn<int>("container");

    QTest::newRow("defaults") << "" << 2 << 13 << 7 << 1 << 1 << 5 << 1 << 1 << 2;
    QTest::newRow("PAL size selects 720x576") << "[Main]\nVideoSize=720x576(PAL)" << 2 << 16 << 7 << 1 << 1 << 5 << 1 << 1 << 2;
    // Texts are matched exactly, without trimming. This one misses item 17 by its missing blank
    // and leaves the size without a selection.
    QTest::newRow("854x480 without the blank: no item")
        << "[Main]\nVideoSize=854x480" << 2 << -1 << 7 << 1 << 1 << 5 << 1 << 1 << 2;
    QTest::newRow("854x480 with the blank") << "[Main]\nVideoSize=\"854x480 \"" << 2 << 17 << 7 << 1 << 1 << 5 << 1 << 1 << 2;
    QTest::newRow("Original") << "[Main]\nVideoSize=Original\nFPS=Same as source" << 2 << 0 << 0 << 1 << 1 << 5 << 1 << 1 << 2;
    QTest::newRow("frame rate not in the list") << "[Main]\nFPS=24" << 2 << 13 << -1 << 1 << 1 << 5 << 1 << 1 << 2;
    // VAR, ACodec, ASR, AChan and Container are each one past the highest index, which the next
    // row shows to be accepted: ACodec 12 gives -1 where 11 is kept. The size and rate come from
    // texts and keep their defaults.
    QTest::newRow("indices past their lists")
        << "[Main]\nVCodec=15\nVAR=7\nACodec=12\nASR=8\nAChan=4\nEncoder=2\nContainer=9"
        << -1 << 13 << 7 << -1 << -1 << -1 << -1 << -1 << -1;
    QTest::newRow("last items")
        << "[Main]\nVCodec=12\nVAR=6\nACodec=11\nASR=7\nAChan=3\nEncoder=0\nContainer=8\nVideoSize=1920x1080\nFPS=60"
        << 12 << 23 << 12 << 6 << 11 << 7 << 3 << 0 << 8;
}

// Starting from a default snapshot makes each result come from the profile alone. Bitrates, width
// and height are free texts, so they are compared with the profile itself and not with a list
// position.
void TestProfiles::apply()
{
    QFETCH(QString, ini);
    const TProfile p = ReadProfile(TIniDocument(ini));
    const TOptionsSnapshot s = ApplyProfile(TOptionsSnapshot{}, p);
    QTEST(s.Main.VideoCodec, "video");
    QTEST(s.Codec.VideoSize, "size");
    QTEST(s.Codec.FrameRate, "fps");
    QTEST(s.Codec.AspectRatio, "aspect");
    QTEST(s.Main.AudioCodec, "audio");
    QTEST(s.Codec.SampleRate, "sampleRate");
    QTEST(s.Codec.Channels, "channels");
    QTEST(s.Main.Encoder, "encoder");
    QTEST(s.Main.Container, "container");
    QCOMPARE(s.Codec.VideoBitrate, p.VBitrate);
    QCOMPARE(s.Codec.AudioBitrate, p.ABitrate);
    QCOMPARE(s.Codec.Width, p.Width);
    QCOMPARE(s.Codec.Height, p.Height);
}

// The third row fixes how the choice is made: only index 0 routes the texts to MEncoder, and any
// other number routes them to FFmpeg, even one that is not in the encoder list.
void TestProfiles::customTextsFollowTheEncoder_data()
{
    QTest::addColumn<int>("encoder");
    QTest::addColumn<bool>("ffmpeg");
    QTest::newRow("MEncoder") << 0 << false;
    QTest::newRow("FFmpeg") << 1 << true;
    QTest::newRow("encoder outside the list counts as not MEncoder") << 5 << true;
}

// All four texts are filled beforehand, so the test sees both that the chosen encoder's pair is
// replaced and that the other pair survives.
void TestProfiles::customTextsFollowTheEncoder()
{
    QFETCH(int, encoder);
    QFETCH(bool, ffmpeg);
    TOptionsSnapshot before;
    before.Codec.FFmpegCustomAudioText = "fa";
    before.Codec.FFmpegCustomVideoText = "fv";
    before.Codec.MEncoderCustomAudioText = "ma";
    before.Codec.MEncoderCustomVideoText = "mv";
    TProfile p;
    p.Encoder = encoder;
    p.CustomAudio = "A";
    p.CustomVideo = "V";
    const TOptionsSnapshot s = ApplyProfile(before, p);
    QCOMPARE(s.Codec.FFmpegCustomAudioText, QString(ffmpeg ? "A" : "fa"));
    QCOMPARE(s.Codec.FFmpegCustomVideoText, QString(ffmpeg ? "V" : "fv"));
    QCOMPARE(s.Codec.MEncoderCustomAudioText, QString(ffmpeg ? "ma" : "A"));
    QCOMPARE(s.Codec.MEncoderCustomVideoText, QString(ffmpeg ? "mv" : "V"));
    QVERIFY(!s.Codec.FFmpegCustomAudio && !s.Codec.MEncoderCustomAudio); // check boxes untouched
}

// The order matters: the saved options are loaded first and the profile is applied over them.
// Width therefore goes from 100 to 1920, while a setting that profiles lack keeps its saved value.
void TestProfiles::restoredProfileOverridesRestoredCodecs()
{
    const TIniDocument info(QStringLiteral("[Options]\nVEncoder=2\nContainer=0\nAEncoder=1\nEncoder=0\n"
                                           "VBitrateStr=900\nWidth=100\nFlacComp=3\n"));
    TOptionsSnapshot s;
    s.Main = LoadMainOptions(info, TMainOptions{});
    s.Codec = LoadCodecOptions(info);
    const TProfile x265 = ReadProfile(TIniDocument(QStringLiteral(
        "[Main]\nVCodec=12\nVBitrate=3000\nVideoSize=1920x1080\nWidth=1920\nHeight=1080\nACodec=2\nEncoder=0\nContainer=2")));
    s = ApplyProfile(s, x265);
    QCOMPARE(s.Main.VideoCodec, int(vcX265));
    QCOMPARE(s.Main.Encoder, int(enMEncoder)); // no codec rule runs when a profile is applied
    QCOMPARE(s.Main.Container, int(ctMP4));
    QCOMPARE(s.Codec.VideoBitrate, QStringLiteral("3000"));
    QCOMPARE(s.Codec.Width, QStringLiteral("1920"));
    QCOMPARE(s.Codec.FlacCompression, 3); // not carried by profiles
    // Applying a profile can leave a combination that cannot be encoded, here x265 with MEncoder.
    // It is the later compatibility check that refuses it, so that check has to follow
    // ApplyProfile.
    const TCompatibilityResult r = CheckCompatibility(s);
    QVERIFY(r.Refused());
    QCOMPARE(r.Refusal.Text, QStringLiteral("Mencoder does not support encoding video with x265 codec!"));
}

// Goes the full circle: options to profile, to INI, back to a profile and onto default options.
// The whole snapshot is compared at the end, so a setting changed here must be one that profiles
// carry, or the test fails.
void TestProfiles::profileOfOptionsAppliesBack()
{
    TOptionsSnapshot s;
    s.Main = ChooseVideoCodec(s.Main, vcVP8);
    s.Main.AudioCodec = acOggVorbis;
    s.Codec.VideoSize = 17;
    s.Codec.Width = "854";
    s.Codec.Height = "480";
    s.Codec.FrameRate = 11;
    s.Codec.FFmpegCustomVideoText = "-deadline good";
    const TProfile p = ProfileFromOptions(s);
    // List positions are turned back into item texts: 17 becomes "854x480 " with its blank, and 11
    // becomes "59.94".
    QCOMPARE(p.VideoSize, QStringLiteral("854x480 "));
    QCOMPARE(p.FPS, QStringLiteral("59.94"));
    QCOMPARE(p.CustomVideo, QStringLiteral("-deadline good"));
    TIniDocument ini;
    WriteProfile(ini, p);
    QCOMPARE(ApplyProfile(TOptionsSnapshot{}, ReadProfile(ini)), s);
}

// Reset values are not the defaults of an empty profile: the encoder becomes 0 where reading gives
// 1, and the frame rate becomes the first item, "Same as source", where reading gives 25.
// Container, width and custom text keep what the profile had.
void TestProfiles::resetValues()
{
    TProfile p;
    p.Container = ctWEBM;
    p.Width = "1";
    p.CustomVideo = "cv";
    const TProfile r = ResetProfileValues(p);
    QCOMPARE(r.VCodec, 2);
    QCOMPARE(r.VBitrate, VideoBitrateItems[6]);
    QCOMPARE(r.VideoSize, VideoSizeItems[6]);
    QCOMPARE(r.FPS, FrameRateItems[0]);
    QCOMPARE(r.VAR, 1);
    QCOMPARE(r.ACodec, 2);
    QCOMPARE(r.ABitrate, AudioBitrateItems[7]);
    QCOMPARE(r.ASR, 5);
    QCOMPARE(r.AChan, 1);
    QCOMPARE(r.Encoder, 0);
    QCOMPARE(r.Container, int(ctWEBM));
    QCOMPARE(r.Width, QStringLiteral("1"));
    QCOMPARE(r.CustomVideo, QStringLiteral("cv"));
}

// The exact prefix "[User]" selects the data folder, and every other name leads to the built-in
// folder. Names that could leave their folder give an empty path, which callers have to treat as a
// refusal.
void TestProfiles::fileOfProfile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file"); // "" for refused names

    QTest::newRow("built-in") << "Android Phone 720p" << "/prog/Profiles/Android Phone 720p.pdo";
    QTest::newRow("user") << "[User] Mine" << "/data/Durivo/[User] Mine.pdo";
    QTest::newRow("user without the blank") << "[User]Mine" << "/data/Durivo/[User]Mine.pdo";
    QTest::newRow("prefix case matters") << "[user] Mine" << "/prog/Profiles/[user] Mine.pdo";
    // This mapping is looser than IsValidFileName, which refuses "*" for a profile name.
    QTest::newRow("wildcards are plain characters here") << "a*b" << "/prog/Profiles/a*b.pdo";
    QTest::newRow("slash") << "../../etc/passwd" << "";
    QTest::newRow("user with slash") << "[User] ../../x" << "";
    QTest::newRow("backslash") << "..\\x" << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("line break") << "a\nb" << "";
}

// "/Profiles/" is added to the program folder, but the data folder is used as it stands, so it is
// passed with its closing slash.
void TestProfiles::fileOfProfile()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(ProfileFileName(name, TProfileFolders{ "/prog", "/data/Durivo/" }), file);
}

void TestProfiles::listing()
{
    QTemporaryDir dir;
    const QString prog = dir.filePath("prog"), data = dir.filePath("data");
    // A folder whose name ends in .pdo must not be listed as a profile.
    QVERIFY(QDir().mkpath(prog + "/Profiles/folder.pdo"));
    QVERIFY(QDir().mkpath(data));
    // Of these, notes.txt has the wrong extension, C.PDO has it in the wrong case, and ".pdo"
    // would leave an empty name. The hidden file does have a name and is listed.
    for (const char* f : { "b.pdo", "A.pdo", "notes.txt", "C.PDO", ".pdo", ".hidden.pdo" })
        WriteText(prog + "/Profiles/" + f, "[Main]\n");
    // info.dat lies in the same folder as the user profiles and must be passed over. The name with
    // a backslash is left out as well, as ProfileFileName would refuse to lead back to it.
    for (const char* f : { "[User] z.pdo", "info.dat", "plain.pdo", "[User] a.pdo", "odd\\name.pdo" })
        WriteText(data + "/" + f, "[Main]\n");

    const TProfileListing l = LoadProfiles(TProfileFolders{ prog, data + "/" });
    QVERIFY(l.FolderFound);
    // Built-in names come first and the user folder's follow, each group sorted by itself.
    QCOMPARE(l.Names, (QStringList{ ".hidden", "A", "b", "[User] a", "[User] z", "plain" }));
    // Listed names lead back to their files, except a user-folder file without the "[User]" prefix,
    // which is looked for among the built-in profiles.
    const TProfileFolders folders{ prog, data + "/" };
    for (const QString& n : l.Names)
        QCOMPARE(QFile::exists(ProfileFileName(n, folders)), n != "plain");
    QCOMPARE(ProfileFileName("plain", folders), prog + "/Profiles/plain.pdo");
}

// Without the built-in folder the listing ends up wholly empty: the user profile is left out
// although its own folder exists. FolderFound lets the caller tell this from an empty folder.
void TestProfiles::listingWithoutBuiltInFolder()
{
    QTemporaryDir dir;
    WriteText(dir.filePath("[User] x.pdo"), "[Main]\n");
    const TProfileListing l = LoadProfiles(TProfileFolders{ dir.filePath("no program"), dir.path() });
    QVERIFY(!l.FolderFound);
    QVERIFY(l.Names.isEmpty());
}

void TestProfiles::isValidFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "My profile 2" << true;
    QTest::newRow("brackets, dots, dashes") << "[HD] v1.2 - test" << true;
    QTest::newRow("above code 255") << QString::fromUtf8("Résumé ÿ ĀŁ 日本") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("three dots are a name") << "..." << true;
    // Makes one row for each of the nine refused characters, placed in the middle of a name, so a
    // failure names the character.
    for (const char c : QByteArray("\"*/:<>?\\|"))
        QTest::newRow(qPrintable(QStringLiteral("character %1").arg(QLatin1Char(c))))
            << QStringLiteral("a%1b").arg(QLatin1Char(c)) << false;
    QTest::newRow("path escape") << "../../x" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("line break") << "a\nb" << false;
    // A file name may have 255 characters here. "[User] " takes 7 and ".pdo" takes 4, which leaves
    // 244 for the name; 245 is one too many.
    QTest::newRow("longest that fits") << QString(255 - 11, 'x') << true;
    QTest::newRow("too long for a file name") << QString(255 - 10, 'x') << false;
}

void TestProfiles::isValidFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(durivo::IsValidFileName(name), valid);
}

// The rows that restore expect 3 because search() passes 3 as the current selection. Where nothing
// is to be selected, the -1 is only a filler and is not compared.
void TestProfiles::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("index");

    // names: see search()
    QTest::newRow("empty text restores") << "" << true << 3;
    QTest::newRow("blank text restores") << "   " << true << 3;
    QTest::newRow("part of a name") << "phone" << true << 1;
    QTest::newRow("case ignored") << "YOUTUBE" << true << 2;
    // The blank acts as a wildcard: "Android Tablet 1080p" matches across "Tablet". The parts must
    // still follow in this order, as the next row shows.
    QTest::newRow("blanks match any run") << "android 1080" << true << 4;
    QTest::newRow("words in name order only") << "1080 android" << false << -1;
    QTest::newRow("question mark is one character") << "72?p" << true << 1;
    QTest::newRow("star inside the text") << "dvd*ntsc" << true << 5;
    // The brackets must be escaped in the pattern. Read as a set of characters, "[User]" would
    // match the first name already, through the "r" in "Matroska".
    QTest::newRow("brackets stand for themselves") << "[User]" << true << 6;
    QTest::newRow("unclosed bracket") << "[" << true << 6;
    QTest::newRow("dot is no wildcard") << "h.264" << true << 0;
    QTest::newRow("no match leaves the selection") << "xyz" << false << -1;
}

void TestProfiles::search()
{
    QFETCH(QString, text);
    QFETCH(bool, select);
    QFETCH(int, index);
    const QStringList names = { "Matroska H.264 1080p", "Android Phone 720p", "YouTube 1080p Upload",
                                "Audio MP3 128 kbps", "Android Tablet 1080p", "DVD MPEG-2 NTSC Standard",
                                "[User] Mine" };
    const TProfileSearch r = SearchProfiles(names, text, 3);
    QCOMPARE(r.Select, select);
    if (select)
        QCOMPARE(r.Index, index);
    // With no names there is nothing to restore, so even an empty text must not select the old
    // position 3.
    QVERIFY(!SearchProfiles({}, text, 3).Select);
}

// The rows come from the folder at run time, so a new profile is tested without a change here.
void TestProfiles::builtInProfiles_data()
{
    QTest::addColumn<QString>("file");
    const QStringList files = QDir(BuiltInFolder()).entryList({ "*.pdo" }, QDir::Files, QDir::Name);
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << f;
}

void TestProfiles::builtInProfiles()
{
    QFETCH(QString, file);
    const QString name = file.chopped(ProfileExtension.size());
    QVERIFY(durivo::IsValidFileName(name));
    QVERIFY(!IsUserProfile(name));

    TProfile p;
    QVERIFY(ReadProfileFile(BuiltInFolder() + "/" + file, &p));
    // The file is loaded a second time as raw INI because ReadProfile fills absent keys with
    // defaults, which would hide a key missing from the profile.
    const TIniDocument raw = TIniFile(BuiltInFolder() + "/" + file).Load();
    for (const char* key : { "VCodec", "VBitrate", "VideoSize", "Width", "Height", "FPS", "VAR", "ACodec",
                             "ABitrate", "ASR", "AChan", "Encoder", "Container", "CustomAudio", "CustomVideo" })
        QVERIFY2(raw.HasKey("Main", key), key);

    // An index outside its list would come out as -1 and differ from the profile's number, so
    // these comparisons also prove that each index is in range.
    const TOptionsSnapshot s = ApplyProfile(TOptionsSnapshot{}, p);
    QCOMPARE(s.Main.VideoCodec, p.VCodec);
    QCOMPARE(s.Main.AudioCodec, p.ACodec);
    QCOMPARE(s.Main.Container, p.Container);
    QCOMPARE(s.Main.Encoder, int(enFFmpeg));
    QCOMPARE(s.Codec.AspectRatio, p.VAR);
    QCOMPARE(s.Codec.SampleRate, p.ASR);
    QCOMPARE(s.Codec.Channels, p.AChan);
    QVERIFY2(s.Codec.VideoSize >= 0, qPrintable(p.VideoSize));
    QVERIFY2(s.Codec.FrameRate >= 0, qPrintable(p.FPS));
    TVideoSize size{};
    // Applies only where the item yields a size. The separate Width and Height texts must then
    // agree with it: "1920" and "1080" for 1920x1080.
    if (VideoSizeOfItem(s.Codec.VideoSize, &size)) {
        QCOMPARE(p.Width, QString::number(size.Width));
        QCOMPARE(p.Height, QString::number(size.Height));
    }
    QVERIFY(IsStringNumeric(p.VBitrate));
    QVERIFY(IsStringNumeric(p.ABitrate));

    // Built-in profiles are held to more than being accepted: they must not raise a warning
    // either.
    const TCompatibilityResult r = CheckCompatibility(s);
    QVERIFY2(!r.Refused(), qPrintable(r.Refusal.Text));
    QVERIFY(r.Warnings.isEmpty());

    // What this platform's FFmpeg refuses or cannot mux.
    if (p.ACodec == acOpus)
        QCOMPARE(p.ASR, int(sr48000));
    if (p.ACodec == acSpeex)
        QVERIFY(p.ASR == sr8000 || p.ASR == sr16000 || p.ASR == sr32000);
    if (p.Container == ct3GP)
        QVERIFY(p.ACodec == acAAC);
    if (p.VCodec == vcProRes)
        QVERIFY(p.ACodec != acFlac);
}

void TestProfiles::builtInProfilesAreListed()
{
    // The folder given is the parent of Profiles, since LoadProfiles adds that part. The empty
    // data folder keeps user profiles out, so the count below can match the built-in files
    // exactly.
    const TProfileListing l = LoadProfiles(TProfileFolders{ QStringLiteral(DURIVO_SOURCE_DIR "/resources"), QString() });
    QVERIFY(l.FolderFound);
    QVERIFY2(l.Names.size() >= 40, qPrintable(QString::number(l.Names.size())));
    QCOMPARE(l.Names.size(), QDir(BuiltInFolder()).entryList({ "*.pdo" }, QDir::Files).size());
    QVERIFY(l.Names.contains("YouTube 1080p Upload"));
    // The AV1 and VP9 profiles are found by the search as typed.
    for (const QString& name : { QStringLiteral("AV1 + Opus WEBM"), QStringLiteral("VP9 + Opus WEBM"),
                                 QStringLiteral("AV1 + Opus MKV") }) {
        // The "+" and the blanks of the full name must still lead to that very profile, not to an
        // earlier one that also matches. value() returns an empty string for a position outside
        // the list, so a failed search fails the test without a crash.
        const TProfileSearch r = SearchProfiles(l.Names, name, -1);
        QVERIFY2(r.Select && l.Names.value(r.Index) == name, qPrintable(name));
    }
    QCOMPARE(l.Names.value(SearchProfiles(l.Names, "vp9 webm", -1).Index), QStringLiteral("VP9 + Opus WEBM"));
}

// A profile written before AV1 and VP9 existed reads with the same choices: the old indices kept their items.
void TestProfiles::oldProfileKeepsItsChoices()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("old.pdo");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The numbers are written out on purpose. Using the enum constants would let a reordered list
    // pass, while the item texts below show that 12, 9 and 4 still mean x265, Opus and MKV.
    f.write("[Main]\nVCodec=12\nVBitrate=900\nACodec=9\nASR=6\nEncoder=1\nContainer=4\n");
    // Needed before reading: QFile buffers its output, and the profile might otherwise be read
    // from a still empty file.
    f.close();
    TProfile p;
    QVERIFY(ReadProfileFile(file, &p));
    const TOptionsSnapshot s = ApplyProfile(TOptionsSnapshot{}, p);
    QCOMPARE(ItemText(VideoEncoderItems, s.Main.VideoCodec), QStringLiteral("x265"));
    QCOMPARE(ItemText(AudioEncoderItems, s.Main.AudioCodec), QStringLiteral("Opus"));
    QCOMPARE(ItemText(ContainerItems, s.Main.Container), QStringLiteral("MKV"));
    // The old file has no key for either setting, so both must keep the values that give plain
    // software encoding by bitrate.
    QCOMPARE(s.Codec.HardwareMethod, int(hwSoftware));
    QCOMPARE(s.Codec.Av1RateControl, int(rcBitrate));
}

// No application object is created, so code under test here must not depend on one or on an event
// loop.
QTEST_APPLESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
