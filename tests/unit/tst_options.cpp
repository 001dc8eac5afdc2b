/*
 * Checks that option values survive the trip between an ini document and the option structs, and
 * that the rules on codecs, containers and encoders accept, adjust or refuse a choice as expected.
 * The storage tests parse ini text or a file into one snapshot, look at its fields and write it
 * back through the save functions. The rule tests build options by hand, pass them to a rule
 * function and compare the returned options or verdict. Tests with several cases take their rows
 * from a data slot, whose columns must match what the test slot fetches. No test relies on one
 * that ran before it.
 */
#include "core/options/optionitems.h"
#include "core/options/optionrules.h"
#include "core/options/optionsnapshot.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace durivo;

namespace {

// Fills the four parts of a snapshot from one document. Main and settings options get their
// fallback values passed in, because those depend on folders and on the processor count; codec and
// filter options need only the document. The count is 4 unless given, so results do not vary with
// the machine that runs the tests.
TOptionsSnapshot LoadAll(const TIniDocument& ini, int processors = 4)
{
    TOptionsSnapshot s;
    s.Main = LoadMainOptions(ini, DefaultMainOptions(QStringLiteral("/docs/Durivo/"), QStringLiteral("/docs/")));
    s.Codec = LoadCodecOptions(ini);
    s.Filters = LoadFilterOptions(ini);
    s.Settings = LoadSettingsOptions(ini, DefaultSettingsOptions(processors));
    return s;
}

// A field of the snapshot by a short name, so one table can cover every kind of key.
int Field(const TOptionsSnapshot& s, const QString& name)
{
    // Built once, on the first call. Booleans are cast to int so that they share one return type
    // with the indexes. A name missing from this table makes value() return an empty
    // std::function, and calling that throws std::bad_function_call, so a keyReads row with a new
    // field name needs an entry here first.
    static const QHash<QString, std::function<int(const TOptionsSnapshot&)>> fields = {
        { "VideoCodec", [](const TOptionsSnapshot& o) { return o.Main.VideoCodec; } },
        { "Encoder", [](const TOptionsSnapshot& o) { return o.Main.Encoder; } },
        { "Profile", [](const TOptionsSnapshot& o) { return o.Main.Profile; } },
        { "DvdPostEncode", [](const TOptionsSnapshot& o) { return o.Main.DvdPostEncode; } },
        { "VideoSize", [](const TOptionsSnapshot& o) { return o.Codec.VideoSize; } },
        { "SampleRate", [](const TOptionsSnapshot& o) { return o.Codec.SampleRate; } },
        { "X264Level", [](const TOptionsSnapshot& o) { return o.Codec.X264Level; } },
        { "ProresQuality", [](const TOptionsSnapshot& o) { return o.Codec.ProresQuality; } },
        { "FlacCompression", [](const TOptionsSnapshot& o) { return o.Codec.FlacCompression; } },
        { "Av1Preset", [](const TOptionsSnapshot& o) { return o.Codec.Av1Preset; } },
        { "Vp9Quality", [](const TOptionsSnapshot& o) { return o.Codec.Vp9Quality; } },
        { "HardwareMethod", [](const TOptionsSnapshot& o) { return o.Codec.HardwareMethod; } },
        { "DeintMethod", [](const TOptionsSnapshot& o) { return o.Filters.DeintMethod; } },
        { "Rotate", [](const TOptionsSnapshot& o) { return o.Filters.Rotate; } },
        { "CropEnabled", [](const TOptionsSnapshot& o) { return int(o.Filters.CropEnabled); } },
        { "ProcessNumber", [](const TOptionsSnapshot& o) { return o.Settings.ProcessNumber; } },
        { "SubPos", [](const TOptionsSnapshot& o) { return o.Settings.SubPos; } },
        { "DownloadCount", [](const TOptionsSnapshot& o) { return o.Settings.DownloadCount; } },
        { "DontTrim", [](const TOptionsSnapshot& o) { return int(o.Settings.DontTrim); } },
        { "CheckUpdates", [](const TOptionsSnapshot& o) { return int(o.Settings.CheckUpdates); } },
    };
    return fields.value(name)(s);
}

// FFmpeg, H264 in MP4 with AAC: passes every check untouched.
TOptionsSnapshot Acceptable()
{
    // Fields not set here, such as the bitrates and the two pass flag, keep the defaults of the
    // structs. A test starts from this and changes just the fields it is about.
    TOptionsSnapshot s;
    s.Main.VideoCodec = vcH264;
    s.Main.AudioCodec = acAAC;
    s.Main.Container = ctMP4;
    s.Main.Encoder = enFFmpeg;
    return s;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test itself: it is called first to build the rows, and the slot of the same name
// without the ending then runs once for each row. A renamed test must therefore be renamed
// together with its data slot.
class TestOptions : public QObject
{
    Q_OBJECT
private slots:
    void itemListsMatchTheirIndexNames();
    void firstStartGivesEveryDefault();
    void processDefaultFollowsProcessorCount_data();
    void processDefaultFollowsProcessorCount();
    void keyReads_data();
    void keyReads();
    void olderInfoFileKeepsItsChoices();
    void sectionsIgnoreCase();
    void saveAndLoadRoundTrip();
    void saveKeepsOtherKeysAndWritesBooleansAsDigits();
    void saveToUnwritableFileFails();
    void sizeListMatching();
    void videoCodecRule_data();
    void videoCodecRule();
    void codecOptionsEnabling_data();
    void codecOptionsEnabling();
    void compatibility_data();
    void compatibility();
    void vp8QuestionAnswers();
    void refusalKeepsEarlierAdjustments();
};

// The ini file stores a choice as its position in one of these lists, so the lists and the index
// constants have to agree. The sizes catch an item added or dropped, and the named lookups catch a
// shift inside a list. With 15 video encoders the valid indexes are 0 to 14, which is the border
// that keyReads_data tests with 14 and 15.
void TestOptions::itemListsMatchTheirIndexNames()
{
    QCOMPARE(VideoEncoderItems.size(), 15);
    QCOMPARE(AudioEncoderItems.size(), 12);
    QCOMPARE(ContainerItems.size(), 9);
    QCOMPARE(EncoderItems.size(), 2);
    QCOMPARE(VideoSizeItems.size(), 24);
    QCOMPARE(LanguageItems.size(), 25);
    QCOMPARE(VideoEncoderItems[vcDirectCopy], QStringLiteral("Direct Copy"));
    QCOMPARE(VideoEncoderItems[vcNone], QStringLiteral("None"));
    QCOMPARE(VideoEncoderItems[vcX265], QStringLiteral("x265"));
    QCOMPARE(VideoEncoderItems[vcAV1], QStringLiteral("AV1"));
    QCOMPARE(VideoEncoderItems[vcVP9], QStringLiteral("VP9"));
    QCOMPARE(AudioEncoderItems[acNone], QStringLiteral("None"));
    QCOMPARE(AudioEncoderItems[acFlac], QStringLiteral("Flac"));
    QCOMPARE(ContainerItems[ct3GP], QStringLiteral("3GP"));
    QCOMPARE(SampleRateItems[srSameAsSource], QStringLiteral("Same as source"));
    QCOMPARE(ChannelItems[ch51], QStringLiteral("5.1"));
    QCOMPARE(LanguageItems[LangNone], QStringLiteral("None"));
    // Both preset lists must hold the same texts in the same order, so one index means the same
    // preset for either encoder.
    QCOMPARE(X265PresetItems, X264PresetItems);
    QCOMPARE(ProcessNumberItems().first(), QStringLiteral("1"));
    QCOMPARE(ProcessNumberItems().last(), QStringLiteral("16"));
}

void TestOptions::firstStartGivesEveryDefault()
{
    QTemporaryDir dir;
    // The temporary folder is new and empty, so this path names a file that does not exist. Load()
    // must still give a usable document, in which no key is found and the defaults decide the
    // values.
    const TIniFile missing(dir.filePath(QStringLiteral("info.dat")));
    const TOptionsSnapshot s = LoadAll(missing.Load());

    QCOMPARE(s.Main.VideoCodec, int(vcXvid));
    QCOMPARE(s.Main.AudioCodec, int(acMp3));
    QCOMPARE(s.Main.Container, int(ctAVI));
    QCOMPARE(s.Main.Encoder, int(enMEncoder));
    QCOMPARE(s.Main.Profile, 866);
    // Both folders come from the arguments that LoadAll gives to DefaultMainOptions, so these two
    // lines show that missing keys leave the passed defaults alone.
    QCOMPARE(s.Main.OutputFolder, QStringLiteral("/docs/Durivo/"));
    QCOMPARE(s.Main.LastDir, QStringLiteral("/docs/"));
    QVERIFY(s.Main.ConvertDownloaded);

    QCOMPARE(s.Codec.VideoBitrate, QStringLiteral("512"));
    QCOMPARE(s.Codec.VideoSizeText(), QStringLiteral("352x288"));
    // The size is held twice, as a list index and as width and height texts. The defaults must
    // agree, or the chosen item and the two typed fields would show different sizes.
    QCOMPARE(s.Codec.Width + "x" + s.Codec.Height, QStringLiteral("352x288"));
    QCOMPARE(s.Codec.FrameRateText(), QStringLiteral("Same as source"));
    QCOMPARE(s.Codec.AspectRatioText(), QStringLiteral("4/3"));
    QCOMPARE(s.Codec.AudioBitrate, QStringLiteral("128"));
    QCOMPARE(s.Codec.SampleRateText(), QStringLiteral("44100"));
    QCOMPARE(s.Codec.ChannelsText(), QStringLiteral("2"));
    QCOMPARE(s.Codec.FlacCompressionText(), QStringLiteral("12"));
    QCOMPARE(s.Codec.ProresQualityText(), QStringLiteral("13"));
    QVERIFY(!s.Codec.X264Enabled && !s.Codec.X265Enabled && !s.Codec.X264Crf);
    QCOMPARE(s.Codec.X264CrfValue, QStringLiteral("23"));
    QVERIFY(s.Codec.MpegNoAudioId);

    // Compares with a default constructed struct, so loading from a document without keys must not
    // change a single compared filter field.
    QCOMPARE(s.Filters, TFilterOptions{});
    QCOMPARE(s.Filters.VolumeFFmpeg, QStringLiteral("100"));

    QCOMPARE(s.Settings.AutoScaleText(), QStringLiteral("Proportinal to video diagonal"));
    QCOMPARE(s.Settings.DefaultScale, QStringLiteral("15"));
    QCOMPARE(s.Settings.SubPos, 100);
    QVERIFY(s.Settings.KeepSsaStyles && s.Settings.SingleProcessX264 && s.Settings.CheckUpdates);
    QVERIFY(s.Settings.DeleteUnfinished && s.Settings.PlaySound && s.Settings.DontDownloadAgain);
    QVERIFY(!s.Settings.DontTrim && !s.Settings.NoFolderStructure && !s.Settings.UseThreads);
    QCOMPARE(s.Settings.DownloadFormat, QStringLiteral("mp4, 1920x1080, DASH, video"));
    QCOMPARE(s.Settings.DefaultSubtitleLanguage, QStringLiteral("english;eng;en"));
}

void TestOptions::processDefaultFollowsProcessorCount_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("processes");
    // The default is the processor count kept within 1 to 16: 12 stays 12, 32 is cut to 16, and 0,
    // a count that could not be found, is raised to 1.
    QTest::newRow("processors") << 12 << 12;
    QTest::newRow("processors") << 32 << 16;
    QTest::newRow("unknown count") << 0 << 1;
}

void TestOptions::processDefaultFollowsProcessorCount()
{
    QFETCH(int, processors);
    QFETCH(int, processes);
    const TSettingsOptions s = LoadSettingsOptions(TIniDocument(), DefaultSettingsOptions(processors));
    // Processes() gives the number of processes, while ProcessNumber is an index into a list that
    // starts at "1". For 12 processors the two checks expect the number 12 and the item text "12",
    // so an index taken for a count would be caught as off by one.
    QCOMPARE(s.Processes(), processes);
    QCOMPARE(ProcessNumberItems().value(s.ProcessNumber), QString::number(processes));
}

void TestOptions::keyReads_data()
{
    // String literals in the rows are stored as QString by the test data stream, so the text
    // columns have to be declared as QString; another column type would fail at run time, not at
    // compile time.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");

    // Three rules for bad numbers are told apart in these rows. A list index outside its list
    // becomes -1, no selection, and does not fall back to the default. A value from a range is
    // moved to the nearest end: 99 becomes 63 for the VP9 quality and -3 becomes 0 for the Flac
    // level. Text that is no number gives the default, which is 2 for VEncoder.
    QTest::newRow("index in range") << "[Options]\nVEncoder=12" << "VideoCodec" << 12;
    QTest::newRow("AV1 and VP9 are appended") << "[Options]\nVEncoder=14" << "VideoCodec" << 14;
    QTest::newRow("index past the list: no selection") << "[Options]\nVEncoder=15" << "VideoCodec" << -1;
    QTest::newRow("AV1 preset 13 is the last item") << "[av1]\nPreset=13" << "Av1Preset" << 13;
    QTest::newRow("VP9 quality above the range") << "[vp9]\nQuality=99" << "Vp9Quality" << 63;
    QTest::newRow("hardware method 4 is none") << "[hardware]\nMethod=4" << "HardwareMethod" << -1;
    QTest::newRow("negative index: no selection") << "[Options]\nVEncoder=-5" << "VideoCodec" << -1;
    QTest::newRow("not a number: default") << "[Options]\nVEncoder=abc" << "VideoCodec" << 2;
    QTest::newRow("empty value: default") << "[Options]\nVEncoder=" << "VideoCodec" << 2;
    QTest::newRow("encoder 2 is no item") << "[Options]\nEncoder=2" << "Encoder" << -1;
    // This index has no upper limit at load time: 5000 comes back as it was written, unlike the
    // list indexes above, which turn into -1. Code that uses it has to check it against the
    // profile list itself.
    QTest::newRow("profile index kept for the list") << "[Options]\nProfile=5000" << "Profile" << 5000;
    QTest::newRow("dvd post-encode") << "[dvd]\npostencode=3" << "DvdPostEncode" << 3;
    QTest::newRow("size 23 is the last item") << "[Options]\nVSize=23" << "VideoSize" << 23;
    QTest::newRow("size 24 is none") << "[Options]\nVSize=24" << "VideoSize" << -1;
    QTest::newRow("sample rate 8 is none") << "[Options]\nASR=8" << "SampleRate" << -1;
    QTest::newRow("x264 level 16") << "[x264]\nLevel=16" << "X264Level" << 16;
    QTest::newRow("x264 level 17 is none") << "[X264]\nlevel=17" << "X264Level" << -1;
    QTest::newRow("prores quality above the bar") << "[prores]\nQuality=40" << "ProresQuality" << 32;
    QTest::newRow("flac level below the bar") << "[Options]\nFlacComp=-3" << "FlacCompression" << 0;
    QTest::newRow("deinterlace method 9 is none") << "[Effects]\nDeint2=9" << "DeintMethod" << -1;
    QTest::newRow("rotate in lower-case section") << "[effect]\nrotate=8" << "Rotate" << 8;
    QTest::newRow("crop in upper-case section") << "[EFFECT]\nCrop=1" << "CropEnabled" << 1;
    QTest::newRow("process number 16 is none") << "[Options]\nProcessNumber=16" << "ProcessNumber" << -1;
    QTest::newRow("subtitle position above the bar") << "[Options]\nSubPos=150" << "SubPos" << 100;
    // The lower end of this range is 1, not 0, so a stored 0 is raised and at least one download
    // remains possible.
    QTest::newRow("download count below 1") << "[options]\ndownloadcount=0" << "DownloadCount" << 1;
    QTest::newRow("trim in section 'options'") << "[options]\ntrim=1" << "DontTrim" << 1;
    // Booleans are read as numbers: 0 is false and 7 is true. A word such as "no" is not a number,
    // so the default applies, and for this key the default is true. Writing "no" by hand therefore
    // does not switch the option off.
    QTest::newRow("boolean 0") << "[Options]\nUpdate=0" << "CheckUpdates" << 0;
    QTest::newRow("any non-zero is true") << "[Options]\nUpdate=7" << "CheckUpdates" << 1;
    QTest::newRow("boolean word reads as default") << "[Options]\nUpdate=no" << "CheckUpdates" << 1;
    QTest::newRow("key names ignore case") << "[OPTIONS]\nvencoder=4" << "VideoCodec" << 4;
}

void TestOptions::keyReads()
{
    QFETCH(QString, ini);
    QFETCH(QString, field);
    QFETCH(int, expected);
    // The row's text goes through the complete load and not only the part that owns the key, so
    // one table can cover keys from different option groups.
    QCOMPARE(Field(LoadAll(TIniDocument(ini)), field), expected);
}

// An info.dat written before AV1, VP9 and the hardware page: the same choices, the new ones at their
// defaults; saved again, it keeps its old keys as they were.
void TestOptions::olderInfoFileKeepsItsChoices()
{
    // Lines end in CR LF here, while other tests use a bare LF; the parser has to cope with both,
    // without leaving a CR at the end of a value, which would turn "12" into something that is no
    // number.
    const QString old = QStringLiteral("[Options]\r\nVEncoder=12\r\nContainer=4\r\nAEncoder=9\r\nEncoder=1\r\n"
                                       "[x265]\r\nEnabled=1\r\nPreset=3\r\n");
    TIniDocument ini(old);
    const TOptionsSnapshot s = LoadAll(ini);
    // Compares item texts and not just numbers. Index 12 must still mean x265 after newer codecs
    // joined the list, which holds only as long as new items are appended. An item put in before
    // it would silently change what a stored 12 selects.
    QCOMPARE(ItemText(VideoEncoderItems, s.Main.VideoCodec), QStringLiteral("x265"));
    QCOMPARE(ItemText(ContainerItems, s.Main.Container), QStringLiteral("MKV"));
    QCOMPARE(ItemText(AudioEncoderItems, s.Main.AudioCodec), QStringLiteral("Opus"));
    QCOMPARE(s.Codec.X265Preset, 3);
    const TCodecOptions defaults;
    QCOMPARE(s.Codec.Av1Preset, defaults.Av1Preset);
    QCOMPARE(s.Codec.Vp9RateControl, int(rcBitrate));
    QCOMPARE(s.Codec.HardwareMethod, int(hwSoftware));
    // The save goes into the document that was loaded, which is why it is not const. Filter and
    // settings options are not saved, yet the last comparison still covers them: their keys are
    // missing before and after, so both loads give the same defaults.
    SaveMainOptions(ini, s.Main);
    SaveCodecOptions(ini, s.Codec);
    QCOMPARE(ini.ReadString("Options", "VEncoder"), QStringLiteral("12"));
    QCOMPARE(ini.ReadString("x265", "Preset"), QStringLiteral("3"));
    QCOMPARE(LoadAll(ini), s);
}

void TestOptions::sectionsIgnoreCase()
{
    // Keys of one struct live in "Effect", "effect" and "Effects": a save goes into the sections
    // already there, whatever their case, and adds no second one.
    TIniDocument ini(QStringLiteral("[effect]\nDeint=1\n[EFFECTS]\nVol=1\n"));
    TFilterOptions f;
    f.Rotate = 4;
    f.CropEnabled = true;
    SaveFilterOptions(ini, f);
    // The list also fixes order and spelling: the names stay as they were written in the text, and
    // the save neither renames them nor appends "Effect" or "Effects" in its own spelling.
    QCOMPARE(ini.Sections(), (QStringList{ "effect", "EFFECTS" }));
    // Deint and Vol were 1 in the text, but the save writes the values of f over them, so the load
    // must give back exactly f and no remains of the old text.
    QCOMPARE(LoadFilterOptions(ini), f);

    // With the same section written twice in different case, the first one is read.
    const TIniDocument twice(QStringLiteral("[Effect]\nrotate=2\n[effect]\nrotate=5\n"));
    QCOMPARE(LoadFilterOptions(twice).Rotate, 2);
}

void TestOptions::saveAndLoadRoundTrip()
{
    TOptionsSnapshot s;
    // The values follow the order in which the struct declares its fields, where the container
    // comes before the audio codec. These fields are plain integers, so two swapped values would
    // still compile and just select something else. The test rows further down use another order:
    // video, audio, container.
    s.Main = { vcX265, ctMKV, acOpus, true, true, true, "/out dir/", "/last/", enFFmpeg, 7, true, false, paRestart };
    // A key that is not written or not read comes back as its default and would go unnoticed if
    // the saved value were the same. The values here therefore differ from known defaults, such as
    // 1500 against a video bitrate of 512.
    s.Codec.VideoBitrate = "1500";
    // No selection must survive as well: -1 stands for a typed size, so width and height carry 854
    // and 480 on their own and may not be replaced by a list item.
    s.Codec.VideoSize = -1;
    s.Codec.Width = "854";
    s.Codec.Height = "480";
    s.Codec.FrameRate = 8;
    s.Codec.AspectRatio = 0;
    s.Codec.ForceAspect = s.Codec.VideoCBR = true;
    s.Codec.AudioBitrate = "96";
    s.Codec.SampleRate = sr48000;
    s.Codec.Channels = ch51;
    s.Codec.X264Enabled = s.Codec.X264Crf = true;
    s.Codec.X264Profile = 3;
    s.Codec.X264Preset = 10;
    s.Codec.X264Level = 16;
    s.Codec.X264Tune = 8;
    // The value is kept as the text that was typed. A decimal comma has to come back as a comma,
    // so the text must not pass through a number on its way to the file and back.
    s.Codec.X264CrfValue = "18,5";
    s.Codec.X265Enabled = true;
    s.Codec.X265Preset = 4;
    s.Codec.ProresProfile = 3;
    s.Codec.ProresQuality = 0;
    s.Codec.MpegNoAudioId = false;
    s.Codec.FFmpegCustomVideo = s.Codec.FFmpegCustomAudio = s.Codec.MEncoderCustomVideo = s.Codec.MEncoderCustomAudio = true;
    s.Codec.FFmpegCustomVideoText = "-g 250";
    s.Codec.FFmpegCustomAudioText = "-cutoff 18000";
    s.Codec.MEncoderCustomVideoText = "keyint=250";
    s.Codec.MEncoderCustomAudioText = "vol=2";
    s.Codec.MEncoderGlobal = "-noskip";
    s.Codec.FFmpegGlobal = "-hide_banner";
    s.Codec.FlacCompression = 5;
    s.Filters = { true, 8, true, "640", "360", "0", "60", 5, true, "-12", "50" };
    // Made for 8 processors, while LoadAll falls back to the default for 4. The snapshots can only
    // be equal at the end if the process number is really read from the file.
    s.Settings = DefaultSettingsOptions(8);
    s.Settings.LangID = LangNone;
    s.Settings.FontIndex = 3;
    s.Settings.AutoScale = 0;
    s.Settings.DefaultScale = "4.5";
    s.Settings.SubPos = 0;
    s.Settings.KeepSsaStyles = s.Settings.SingleProcessX264 = s.Settings.CheckUpdates = false;
    s.Settings.DeleteUnfinished = s.Settings.PlaySound = s.Settings.DontDownloadAgain = false;
    s.Settings.UseThreads = s.Settings.NoFolderStructure = s.Settings.CopyDate = s.Settings.DontTrim = true;
    s.Settings.NoThumbnails = true;
    s.Settings.DownloadFormat = "webm, 1280x720, DASH, video";
    s.Settings.DownloadCount = 8;
    s.Settings.DefaultAudioLanguage = "german;ger;de";
    s.Settings.DefaultSubtitleLanguage = "";

    QTemporaryDir dir;
    TIniFile file(dir.filePath(QStringLiteral("info.dat")));
    // Four separate saves go to the same file, one after another. Each must keep what the ones
    // before it wrote; a save that started from an empty document would erase the earlier groups,
    // and the comparison after the load would fail.
    QVERIFY(SaveMainOptions(file, s.Main));
    QVERIFY(SaveCodecOptions(file, s.Codec));
    QVERIFY(SaveFilterOptions(file, s.Filters));
    QVERIFY(SaveSettingsOptions(file, s.Settings));
    QCOMPARE(LoadAll(file.Load()), s);
}

void TestOptions::saveKeepsOtherKeysAndWritesBooleansAsDigits()
{
    // The section [gif] and the key Player do not belong to the settings options. The save has to
    // change only its own keys in the document and leave such neighbours in place.
    TIniDocument ini(QStringLiteral("[gif]\nwidth=320\n[Options]\nPlayer=35\n"));
    TSettingsOptions s = DefaultSettingsOptions(2);
    s.DontTrim = true;
    SaveSettingsOptions(ini, s);
    QCOMPARE(ini.ReadString("gif", "width"), QStringLiteral("320"));
    QCOMPARE(ini.ReadString("Options", "Player"), QStringLiteral("35"));
    // The field is called DontTrim, but its key is "trim" and holds 1 when DontTrim is true. The
    // key is not the inverse of the field, although the two names suggest it.
    QCOMPARE(ini.ReadString("Options", "trim"), QStringLiteral("1"));
    QCOMPARE(ini.ReadString("Options", "UseThreads"), QStringLiteral("0"));
    // The file holds the index, not the count: two processors give the item "2", which stands at
    // index 1.
    QCOMPARE(ini.ReadString("Options", "ProcessNumber"), QStringLiteral("1"));
    // All keys of the settings options found their place in the existing [Options] section, so no
    // third section appears beside [gif].
    QCOMPARE(ini.Sections().size(), 2);
}

void TestOptions::saveToUnwritableFileFails()
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the file cannot be created whatever rights the user
    // has. Taking away write permission instead would not stop a test that runs as an
    // administrator.
    TIniFile file(dir.filePath(QStringLiteral("no such folder/info.dat")));
    // A failed write has to show twice: the save returns false, and the file object keeps a text
    // that the caller can display.
    QVERIFY(!SaveMainOptions(file, TMainOptions{}));
    QVERIFY(!file.LastError().isEmpty());
}

void TestOptions::sizeListMatching()
{
    // Every item but "Original" sets a width and height whose text names that item again,
    // except "854x480 " whose trailing blank no typed size carries.
    for (int i = 0; i < VideoSizeItems.size(); ++i) {
        TVideoSize size{};
        QCOMPARE(VideoSizeOfItem(i, &size), i != vsOriginal);
        if (i == vsOriginal)
            continue;
        const int back = VideoSizeItemOf(QString::number(size.Width), QString::number(size.Height));
        // Going from item to size and back must end at the same item, which also rules out two
        // items with the same size text. For item 17 the numbers give "854x480" without the blank,
        // which matches no item, so the expected result is -1.
        QCOMPARE(back, i == 17 ? -1 : i);
    }
    TVideoSize size{};
    QVERIFY(VideoSizeOfItem(17, &size));
    QCOMPARE(size.Width, 854);
    QCOMPARE(size.Height, 480);
    // The last index is 23, so 24 must be refused by the return value and not read past the end of
    // the list.
    QVERIFY(!VideoSizeOfItem(24, &size));
    QCOMPARE(VideoSizeItemOf("720", "576"), 16);
    // The typed text is compared as it stands, without trimming: the same 720 by 576 that finds
    // item 16 finds nothing once a blank follows the width.
    QCOMPARE(VideoSizeItemOf("720 ", "576"), -1);
}

void TestOptions::videoCodecRule_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("container");
    QTest::addColumn<int>("encoder");

    // -1: unchanged (the options start at container WMV, encoder MEncoder)
    QTest::newRow("Mpeg 1") << int(vcMpeg1) << int(ctMPEG) << int(enMEncoder);
    QTest::newRow("Mpeg 2") << int(vcMpeg2) << int(ctMPEG) << int(enMEncoder);
    QTest::newRow("Xvid") << int(vcXvid) << int(ctAVI) << int(enMEncoder);
    QTest::newRow("Mpeg 4") << int(vcMpeg4) << int(ctMP4) << int(enFFmpeg);
    QTest::newRow("H264") << int(vcH264) << int(ctMP4) << int(enFFmpeg);
    QTest::newRow("FLV") << int(vcFLV) << int(ctFLV) << int(enFFmpeg);
    QTest::newRow("WMV") << int(vcWMV) << int(ctWMV) << int(enFFmpeg);
    QTest::newRow("VP8") << int(vcVP8) << int(ctWEBM) << int(enFFmpeg);
    QTest::newRow("Huffyuv") << int(vcHuffyuv) << int(ctAVI) << int(enFFmpeg);
    QTest::newRow("ProRes") << int(vcProRes) << int(ctMOV) << int(enFFmpeg);
    QTest::newRow("Direct Copy") << int(vcDirectCopy) << -1 << -1;
    QTest::newRow("None") << int(vcNone) << -1 << -1;
    QTest::newRow("x265") << int(vcX265) << int(ctMP4) << int(enFFmpeg);
    QTest::newRow("AV1") << int(vcAV1) << int(ctMKV) << int(enFFmpeg);
    QTest::newRow("VP9") << int(vcVP9) << int(ctMKV) << int(enFFmpeg);
    QTest::newRow("outside the list") << 15 << -1 << -1;
}

void TestOptions::videoCodecRule()
{
    QFETCH(int, codec);
    QFETCH(int, container);
    QFETCH(int, encoder);
    TMainOptions before;
    before.Container = ctWMV;
    before.Encoder = enMEncoder;
    const TMainOptions after = ChooseVideoCodec(before, codec);
    // IndexOrNone turns an index outside the list into -1. For the row with 15 the list size is
    // also 15, the valid indexes end at 14, and so the stored codec must be -1, not 15.
    QCOMPARE(after.VideoCodec, IndexOrNone(codec, VideoEncoderItems.size()));
    QCOMPARE(after.Container, container < 0 ? int(ctWMV) : container);
    QCOMPARE(after.Encoder, encoder < 0 ? int(enMEncoder) : encoder);
    // Choosing a video codec may move the container and the encoder, but must not touch the audio
    // choice, even where the new container is used with other audio codecs.
    QCOMPARE(after.AudioCodec, before.AudioCodec);
}

void TestOptions::codecOptionsEnabling_data()
{
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bitrate");
    QTest::addColumn<bool>("picture"); // size, frame rate, aspect, Force, CBR
    QTest::addColumn<bool>("widthHeight");
    QTest::addColumn<bool>("audioControls");

    // Size 6 is an ordinary list item, 0 is "Original" and -1 is a typed size. Width and height
    // are open only if the picture controls are open and the size is not "Original". Huffyuv and
    // ProRes lock the bitrate but leave the picture controls open, so the two flags need separate
    // columns.
    QTest::newRow("H264, Mp3") << int(vcH264) << int(acMp3) << 6 << true << true << true << true;
    QTest::newRow("Direct Copy") << int(vcDirectCopy) << int(acMp3) << 6 << false << false << false << true;
    QTest::newRow("None") << int(vcNone) << int(acAAC) << 6 << false << false << false << true;
    QTest::newRow("Huffyuv") << int(vcHuffyuv) << int(acFlac) << 6 << false << true << true << true;
    QTest::newRow("ProRes") << int(vcProRes) << int(acWAV) << 6 << false << true << true << true;
    QTest::newRow("audio Direct Copy") << int(vcXvid) << int(acDirectCopy) << 6 << true << true << true << false;
    QTest::newRow("audio None") << int(vcXvid) << int(acNone) << 6 << true << true << true << false;
    QTest::newRow("size Original") << int(vcXvid) << int(acMp3) << 0 << true << true << false << true;
    QTest::newRow("typed size") << int(vcXvid) << int(acMp3) << -1 << true << true << true << true;
    // An index of -1 is not the same as the item "None": without a selection nothing is locked,
    // while "None" closes the video controls.
    QTest::newRow("no video codec") << -1 << -1 << 6 << true << true << true << true;
}

void TestOptions::codecOptionsEnabling()
{
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(int, size);
    QFETCH(bool, bitrate);
    QFETCH(bool, picture);
    QFETCH(bool, widthHeight);
    QFETCH(bool, audioControls);
    TOptionsSnapshot s;
    s.Main.VideoCodec = video;
    s.Main.AudioCodec = audio;
    s.Codec.VideoSize = size;
    const TCodecOptionsEnabling e = CodecOptionsEnabling(s);
    QCOMPARE(e.VideoBitrate, bitrate);
    // These five controls follow one rule and must switch together. A failing QCOMPARE leaves the
    // test at once, so the flags after the first wrong one are not reported.
    for (bool flag : { e.VideoSize, e.FrameRate, e.AspectRatio, e.ForceAspect, e.VideoCBR })
        QCOMPARE(flag, picture);
    QCOMPARE(e.Width, widthHeight);
    QCOMPARE(e.Height, widthHeight);
    for (bool flag : { e.AudioBitrate, e.SampleRate, e.Channels })
        QCOMPARE(flag, audioControls);
}

void TestOptions::compatibility_data()
{
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("container");
    QTest::addColumn<int>("encoder");
    QTest::addColumn<bool>("twoPass");
    QTest::addColumn<bool>("subtitles");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<QString>("videoBitrate");
    QTest::addColumn<QString>("audioBitrate");
    QTest::addColumn<bool>("crf"); // advanced x264 options with CRF
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("check");      // refusing check, or the first warning / adjustment
    QTest::addColumn<QString>("message"); // refusal text or the warnings joined by "|"
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("encoderAfter");
    QTest::addColumn<bool>("twoPassAfter");

    // Columns are checked against the exact type at run time. An enum value put straight into a
    // row would not count as an int, hence these int constants and the int() casts in the rows.
    const int MEnc = enMEncoder, FF = enFFmpeg;
    const QString num = "512", num2 = "128";
    QTest::newRow("accepted")
        << int(vcH264) << int(acAAC) << int(ctMP4) << FF << false << false << 5 << num << num2 << false
        << int(coAccepted) << int(ckNone) << "" << "" << FF << false;
    // Only both codecs set to None are refused. With one of them left, as in the audio-only rows
    // below, there is still something to convert.
    QTest::newRow("no codec at all")
        << int(vcNone) << int(acNone) << int(ctMP4) << FF << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckNoCodec) << "Please select at a video or audio codec!" << "Error" << FF << false;
    QTest::newRow("MEncoder Speex")
        << int(vcXvid) << int(acSpeex) << int(ctAVI) << MEnc << false << false << 0 << num << num2 << false
        << int(coRefused) << int(ckMEncoderSpeex) << "Mencoder does not support encoding audio with Speex codec!" << "Error" << MEnc << false;
    QTest::newRow("MEncoder Opus")
        << int(vcXvid) << int(acOpus) << int(ctAVI) << MEnc << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckMEncoderOpus) << "Mencoder does not support encoding audio with Opus codec!" << "Error" << MEnc << false;
    QTest::newRow("MEncoder ProRes")
        << int(vcProRes) << int(acMp3) << int(ctMOV) << MEnc << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckMEncoderProRes) << "Mencoder does not support encoding video with ProRes codec!" << "Error" << MEnc << false;
    QTest::newRow("MEncoder x265")
        << int(vcX265) << int(acMp3) << int(ctMP4) << MEnc << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckMEncoderX265) << "Mencoder does not support encoding video with x265 codec!" << "Error" << MEnc << false;
    QTest::newRow("MEncoder AV1")
        << int(vcAV1) << int(acMp3) << int(ctMKV) << MEnc << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckMEncoderAv1Vp9) << "Mencoder does not support encoding video with AV1 codec!" << "Error" << MEnc << false;
    QTest::newRow("MEncoder VP9")
        << int(vcVP9) << int(acOggVorbis) << int(ctMKV) << MEnc << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckMEncoderAv1Vp9) << "Mencoder does not support encoding video with VP9 codec!" << "Error" << MEnc << false;
    // AV1 with two pass is not refused: the flag is cleared and the outcome is an adjustment. The
    // next row shows that the rule does not extend to VP9, which keeps its two passes.
    QTest::newRow("AV1 runs one pass")
        << int(vcAV1) << int(acOpus) << int(ctWEBM) << FF << true << false << 6 << num << num2 << false
        << int(coAdjusted) << int(ckSinglePassEncoder) << "" << "" << FF << false;
    QTest::newRow("VP9 keeps two pass")
        << int(vcVP9) << int(acOpus) << int(ctWEBM) << FF << true << false << 6 << num << num2 << false
        << int(coAccepted) << int(ckNone) << "" << "" << FF << true;
    // The encoder is FFmpeg, which can write AV1, but subtitles call for MEncoder, which cannot.
    // The refusal reuses the text about MEncoder while the check is ckSubtitles, and the encoder
    // stays FFmpeg because the switch is not made.
    QTest::newRow("subtitles with AV1 refused")
        << int(vcAV1) << int(acAAC) << int(ctMP4) << FF << false << true << 5 << num << num2 << false
        << int(coRefused) << int(ckSubtitles) << "Mencoder does not support encoding video with AV1 codec!" << "Error" << FF << false;
    QTest::newRow("Speex at 44100")
        << int(vcH264) << int(acSpeex) << int(ctMKV) << FF << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckSpeexSampleRate)
        << "Selected sample rate is not supported by Speex! Speex supports 8000Hz, 16000Hz and 32000Hz sampling rates."
        << "Error" << FF << false;
    QTest::newRow("Speex without sample rate")
        << int(vcH264) << int(acSpeex) << int(ctMKV) << FF << false << false << -1 << num << num2 << false
        << int(coRefused) << int(ckSpeexSampleRate)
        << "Selected sample rate is not supported by Speex! Speex supports 8000Hz, 16000Hz and 32000Hz sampling rates."
        << "Error" << FF << false;
    // The sample rate column is an index, not a rate: 2 selects 16000, 5 selects 44100 and 7 means
    // same as source. Speex takes the last one without complaint, while a missing selection, -1,
    // is refused like an unsupported rate.
    QTest::newRow("Speex at 16000")
        << int(vcH264) << int(acSpeex) << int(ctMKV) << FF << false << false << 2 << num << num2 << false
        << int(coAccepted) << int(ckNone) << "" << "" << FF << false;
    QTest::newRow("Speex same as source")
        << int(vcH264) << int(acSpeex) << int(ctMKV) << FF << false << false << 7 << num << num2 << false
        << int(coAccepted) << int(ckNone) << "" << "" << FF << false;
    // A bad bitrate only warns and does not refuse. The text must be a whole number, so "1.5"
    // fails here as "128k" does for audio below.
    QTest::newRow("video bitrate not a number")
        << int(vcH264) << int(acAAC) << int(ctMP4) << FF << false << false << 5 << "1.5" << num2 << false
        << int(coWarned) << int(ckVideoBitrate) << "Please enter a valid video bitrate value!" << "Error" << FF << false;
    QTest::newRow("ProRes ignores the bitrate")
        << int(vcProRes) << int(acAAC) << int(ctMOV) << FF << false << false << 5 << "" << num2 << false
        << int(coAccepted) << int(ckNone) << "" << "" << FF << false;
    QTest::newRow("audio bitrate not a number")
        << int(vcH264) << int(acAAC) << int(ctMP4) << FF << false << false << 5 << num << "128k" << false
        << int(coWarned) << int(ckAudioBitrate) << "Please enter a valid audio bitrate value!" << "Error" << FF << false;
    QTest::newRow("Opus ignores the bitrate")
        << int(vcH264) << int(acOpus) << int(ctMKV) << FF << false << false << 6 << num << "x" << false
        << int(coAccepted) << int(ckNone) << "" << "" << FF << false;
    // The checks do not stop at the first warning: both messages are collected, video first, and
    // the expected text joins them with a bar.
    QTest::newRow("video and audio bitrate both shown")
        << int(vcH264) << int(acAAC) << int(ctMP4) << FF << false << false << 5 << "-1" << "" << false
        << int(coWarned) << int(ckVideoBitrate) << "Please enter a valid video bitrate value!|Please enter a valid audio bitrate value!"
        << "Error" << FF << false;
    // The caption is "Warning", yet the outcome is a refusal. Callers have to decide by the
    // outcome and not by the caption. Two pass stays on in the returned options, since a refusal
    // does not settle the conflict for the user.
    QTest::newRow("CRF with two pass")
        << int(vcH264) << int(acAAC) << int(ctMP4) << FF << true << false << 5 << num << num2 << true
        << int(coRefused) << int(ckCrfTwoPass) << "CRF is incompatible with two pass!" << "Warning" << FF << true;
    QTest::newRow("CRF single pass")
        << int(vcH264) << int(acAAC) << int(ctMP4) << FF << false << false << 5 << num << num2 << true
        << int(coAccepted) << int(ckNone) << "" << "" << FF << false;
    // One check makes two changes here: MEncoder becomes FFmpeg and two pass is cleared, as there
    // is no video to encode twice. In the audio copy row below only the encoder changes, and two
    // pass stays.
    QTest::newRow("Direct Copy takes FFmpeg, single pass")
        << int(vcDirectCopy) << int(acMp3) << int(ctMKV) << MEnc << true << false << 5 << num << num2 << false
        << int(coAdjusted) << int(ckNoVideoEncoding) << "" << "" << FF << false;
    QTest::newRow("None takes FFmpeg")
        << int(vcNone) << int(acMp3) << int(ctAVI) << MEnc << false << false << 5 << num << num2 << false
        << int(coAdjusted) << int(ckNoVideoEncoding) << "" << "" << FF << false;
    QTest::newRow("audio copy with MEncoder")
        << int(vcXvid) << int(acDirectCopy) << int(ctAVI) << MEnc << true << false << 5 << num << num2 << false
        << int(coAdjusted) << int(ckAudioCopy) << "" << "" << FF << true;
    QTest::newRow("VP8 with AAC")
        << int(vcVP8) << int(acAAC) << int(ctWEBM) << FF << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckVp8Container) << "VP8 video codec works with only OggVorbis as audio codec and Webm as container."
        << "Error" << FF << false;
    QTest::newRow("VP8 in MKV")
        << int(vcVP8) << int(acOggVorbis) << int(ctMKV) << FF << false << false << 5 << num << num2 << false
        << int(coRefused) << int(ckVp8Container) << "VP8 video codec works with only OggVorbis as audio codec and Webm as container."
        << "Error" << FF << false;
    QTest::newRow("VP8 with Vorbis in WEBM")
        << int(vcVP8) << int(acOggVorbis) << int(ctWEBM) << FF << false << false << 5 << num << num2 << false
        << int(coAccepted) << int(ckNone) << "" << "" << FF << false;
    QTest::newRow("subtitles take MEncoder")
        << int(vcH264) << int(acMp3) << int(ctMP4) << FF << false << true << 5 << num << num2 << false
        << int(coAdjusted) << int(ckSubtitles) << "" << "" << MEnc << false;
    QTest::newRow("subtitles with x265 refused")
        << int(vcX265) << int(acAAC) << int(ctMP4) << FF << false << true << 5 << num << num2 << false
        << int(coRefused) << int(ckSubtitles) << "Mencoder does not support encoding video with x265 codec!" << "Error" << FF << false;
    QTest::newRow("subtitles with Opus refused")
        << int(vcH264) << int(acOpus) << int(ctMKV) << FF << false << true << 6 << num << num2 << false
        << int(coRefused) << int(ckSubtitles) << "Mencoder does not support encoding audio with Opus codec!" << "Error" << FF << false;
    // Subtitles are switched on, but without video there is nothing to draw them into, so the move
    // to MEncoder does not take place and the options pass unchanged.
    QTest::newRow("audio-only keeps FFmpeg")
        << int(vcNone) << int(acMp3) << int(ctMP4) << FF << false << true << 5 << num << num2 << false
        << int(coAccepted) << int(ckNone) << "" << "" << FF << false;
    // Shows the order of two checks. Copying audio first moves MEncoder to FFmpeg, then subtitles
    // move it back. The encoder ends as it began, yet the outcome is an adjustment and the first
    // entry is ckAudioCopy. With the checks in the other order the result would be FFmpeg.
    QTest::newRow("copy audio, then subtitles: ends with MEncoder")
        << int(vcXvid) << int(acDirectCopy) << int(ctAVI) << MEnc << false << true << 5 << num << num2 << false
        << int(coAdjusted) << int(ckAudioCopy) << "" << "" << MEnc << false;
}

void TestOptions::compatibility()
{
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(int, container);
    QFETCH(int, encoder);
    QFETCH(bool, twoPass);
    QFETCH(bool, subtitles);
    QFETCH(int, sampleRate);
    QFETCH(QString, videoBitrate);
    QFETCH(QString, audioBitrate);
    QFETCH(bool, crf);
    QFETCH(int, outcome);
    QFETCH(int, check);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(int, encoderAfter);
    QFETCH(bool, twoPassAfter);

    TOptionsSnapshot s;
    s.Main.VideoCodec = video;
    s.Main.AudioCodec = audio;
    s.Main.Container = container;
    s.Main.Encoder = encoder;
    s.Main.TwoPass = twoPass;
    s.Main.EnableSubtitles = subtitles;
    s.Codec.SampleRate = sampleRate;
    s.Codec.VideoBitrate = videoBitrate;
    s.Codec.AudioBitrate = audioBitrate;
    s.Codec.X264Enabled = s.Codec.X264Crf = crf;

    bool asked = false;
    // The assignment inside the return both notes that the question was asked and answers it with
    // yes. No row has VP8, MEncoder and two pass together, so a call here means the question is
    // raised too widely.
    const TCompatibilityResult r = CheckCompatibility(s, [&asked](const QString&) { return asked = true; });
    QVERIFY(!asked);
    QCOMPARE(int(r.Outcome), outcome);
    if (outcome == coRefused) {
        QCOMPARE(int(r.Refusal.Check), check);
        QCOMPARE(r.Refusal.Text, message);
        QCOMPARE(r.Refusal.Caption(), caption);
    } else if (outcome == coWarned) {
        QStringList texts;
        for (const TCheckMessage& w : r.Warnings) {
            texts << w.Text;
            QCOMPARE(w.Caption(), caption);
        }
        // The message column is compared as one joined text, so the number of warnings and their
        // order are checked along with their words.
        QCOMPARE(texts.join('|'), message);
        QCOMPARE(int(r.Warnings.first().Check), check);
    } else if (outcome == coAdjusted) {
        QCOMPARE(int(r.Adjustments.first()), check);
    } else {
        // An accepted result must be a plain copy of the input, with no notes attached. Comparing
        // the whole snapshot also catches a change to a field that has no column of its own.
        QVERIFY(r.Warnings.isEmpty() && r.Adjustments.isEmpty());
        QCOMPARE(r.Options, s);
    }
    // Checked for each outcome, refusals included, because the returned options carry the changes
    // made up to the point where the checks stopped.
    QCOMPARE(r.Options.Main.Encoder, encoderAfter);
    QCOMPARE(r.Options.Main.TwoPass, twoPassAfter);
}

void TestOptions::vp8QuestionAnswers()
{
    TOptionsSnapshot s;
    s.Main.VideoCodec = vcVP8;
    s.Main.AudioCodec = acOggVorbis;
    s.Main.Container = ctWEBM;
    s.Main.Encoder = enMEncoder;
    s.Main.TwoPass = true;

    QString question;
    // The callback stands in for the question dialog: its text is kept for the comparison below,
    // and the returned value is the user's answer. Yes clears two pass in the result only; s
    // itself keeps the flag, and the next calls depend on that.
    const TCompatibilityResult yes = CheckCompatibility(s, [&question](const QString& q) {
        question = q;
        return true;
    });
    QCOMPARE(question, QStringLiteral("Two pass VP8 encoding with Mencoder is problematic at the moment. "
                                      "Would you like to do a single pass?"));
    QCOMPARE(int(yes.Outcome), int(coAdjusted));
    QCOMPARE(yes.Adjustments, QList<TCompatibilityCheck>{ ckVp8TwoPass });
    QVERIFY(!yes.Options.Main.TwoPass);

    const TCompatibilityResult no = CheckCompatibility(s, [](const QString&) { return false; });
    // Answering no is not a refusal. The options are accepted with two pass still on, and a call
    // without a callback must end with the same outcome, so code that cannot ask a user is not
    // blocked.
    QCOMPARE(int(no.Outcome), int(coAccepted));
    QVERIFY(no.Options.Main.TwoPass);
    QCOMPARE(int(CheckCompatibility(s).Outcome), int(coAccepted));

    // Asked before the VP8 container check refuses: the answer sticks.
    s.Main.Container = ctAVI;
    const TCompatibilityResult refused = CheckCompatibility(s, [](const QString&) { return true; });
    QVERIFY(refused.Refused());
    // The AVI container brings the refusal, but two pass was already cleared by the answer yes. If
    // the container check ran first, the user would not be asked and the flag would still be set.
    QCOMPARE(refused.Refusal.Check, ckVp8Container);
    QVERIFY(!refused.Options.Main.TwoPass);
}

void TestOptions::refusalKeepsEarlierAdjustments()
{
    // The container stays MP4 from Acceptable(). Copying audio first turns MEncoder into FFmpeg,
    // then the VP8 check refuses, as the audio is not Ogg Vorbis and the container is not WEBM.
    // The result must report both: the refusal, and the adjustment with the encoder it changed.
    TOptionsSnapshot s = Acceptable();
    s.Main.VideoCodec = vcVP8;
    s.Main.AudioCodec = acDirectCopy;
    s.Main.Encoder = enMEncoder;
    const TCompatibilityResult r = CheckCompatibility(s);
    QVERIFY(r.Refused());
    QCOMPARE(r.Refusal.Check, ckVp8Container);
    QCOMPARE(r.Adjustments, QList<TCompatibilityCheck>{ ckAudioCopy });
    QCOMPARE(r.Options.Main.Encoder, int(enFFmpeg));
}

// Runs the tests without creating an application object, which is enough because nothing here
// needs an event loop or a window. The class with Q_OBJECT lives in a .cpp file, so the moc output
// has to be included below; without it the build fails at link time.
QTEST_APPLESS_MAIN(TestOptions)
#include "tst_options.moc"
