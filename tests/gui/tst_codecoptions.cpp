// The Codec Options window: size matching, the enabling rules and the custom options page.
#include "optionwindows.h"

#include "core/tools/hardwareprobe.h"

#include <QLabel>
#include <QStandardItemModel>

// Lets a whole TCodecOptions travel through a data column in asAppliedMatchesControls. The macro
// has to stand outside any namespace and before the first use of the type in QFETCH or addColumn.
Q_DECLARE_METATYPE(durivo::TCodecOptions)

class TestCodecOptions : public QObject, public TOptionWindowsFixture {
    Q_OBJECT

private slots:
    // QtTest calls these two slots around each data row, not just around each function, so every
    // row starts with fresh folders and no messages. They only pass the call on, because the
    // fixture is not a QObject and has no slots of its own.
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void sizeMatching_data();
    void sizeMatching();
    void enablingRules_data();
    void enablingRules();
    void customOptionsPage();
    void qualityPages();
    void hardwarePageTellsWhy();
    void asAppliedMatchesControls_data();
    void asAppliedMatchesControls();
};

void TestCodecOptions::sizeMatching_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("pick");      // -1: type the size instead
    QTest::addColumn<QString>("width"); // typed, or expected after the pick
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("editsEnabled");
    // Both windows offer a size list with two edits and are held to the same five cases, which
    // gives ten rows.
    for (const int w : {int(wCodec), int(wProfile)}) {
        const QByteArray tag = w == wCodec ? "codec options: " : "profile editor: ";
        // This row and the next use the same size in two ways. Picking the item gives index 17,
        // while typing 854 and 480 must leave the list without a selection, at -1: the item's text
        // ends in a space, which the typed size lacks. For 640 and 480 typing does find an item,
        // 14.
        QTest::newRow(tag + "pick 854x480 item") << w << 17 << "854" << "480" << 17 << true;
        QTest::newRow(tag + "type 854 480") << w << -1 << "854" << "480" << -1 << true;
        QTest::newRow(tag + "type 640 480") << w << -1 << "640" << "480" << 14 << true;
        QTest::newRow(tag + "pick 1920x1080") << w << 23 << "1920" << "1080" << 23 << true;
        // With Original the edits show 352 and 288 but are locked.
        QTest::newRow(tag + "pick Original") << w << 0 << "352" << "288" << 0 << false;
    }
}

void TestCodecOptions::sizeMatching()
{
    QFETCH(int, window);
    QFETCH(int, pick);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, index);
    QFETCH(bool, editsEnabled);
    // The editor is declared first and so destroyed last, because the codec window was given a
    // pointer to it.
    auto editor = MakeEditor();
    auto codec = MakeCodec(editor.get());
    // Both windows exist in each row, but only this one is worked and read.
    QWidget* form = window == wCodec ? static_cast<QWidget*>(codec.get()) : editor.get();
    auto* list = form->findChild<QComboBox*>(window == wCodec ? "VideoSizeList" : "VSizeList");
    auto* widthEdit = form->findChild<QLineEdit*>("WidthEdit");
    auto* heightEdit = form->findChild<QLineEdit*>("HeightEdit");
    // The row numbers in the table rest on this item, trailing space included. If the list
    // changes, the test stops here with a clear message and not at some index further down.
    QCOMPARE(VideoSizeItems[17], QStringLiteral("854x480 "));
    QCOMPARE(list->itemText(17), QStringLiteral("854x480 "));
    if (window == wProfile) {
        Pick(list, 6); // the editor starts with empty edits
        // The editor must count a pick in the list as a change to the profile.
        QVERIFY(editor->Modified());
    }
    if (pick >= 0) {
        Pick(list, pick);
    } else {
        // The list may lose and find its match several times while the digits arrive; only the
        // state after the last one is compared.
        Type(widthEdit, width);
        Type(heightEdit, height);
    }
    QCOMPARE(list->currentIndex(), index);
    QCOMPARE(widthEdit->text(), width);
    QCOMPARE(heightEdit->text(), height);
    QCOMPARE(widthEdit->isEnabled(), editsEnabled);
    QCOMPARE(heightEdit->isEnabled(), editsEnabled);
    if (window == wCodec) {
        const TCodecOptions c = codec->Gather();
        // The codec options store the size as a list index, so an unmatched size is stored as -1.
        QCOMPARE(c.VideoSize, index);
        QCOMPARE(c.Width, width);
    } else {
        const TProfile p = editor->Gather();
        // A profile stores the item's text instead of its index: 23 becomes VideoSizeItems[23],
        // and -1 becomes an empty text. The typed width and height are kept either way.
        QCOMPARE(p.VideoSize, index < 0 ? QString() : VideoSizeItems[index]);
        QCOMPARE(p.Width, width);
    }
}

void TestCodecOptions::enablingRules_data()
{
    // The first three columns are the input, the other four say which groups of controls must be
    // enabled afterwards.
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("audioCodec");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bitrate");
    QTest::addColumn<bool>("video");   // size, FPS, aspect, Force, CBR
    QTest::addColumn<bool>("widthHeight");
    QTest::addColumn<bool>("audio");
    QTest::newRow("H264, Mp3") << int(vcH264) << int(acMp3) << 6 << true << true << true << true;
    // ProRes and Huffyuv switch off just the bitrate and leave the other video controls alone,
    // which is why the bitrate has a column of its own.
    QTest::newRow("ProRes") << int(vcProRes) << int(acFlac) << 6 << false << true << true << true;
    QTest::newRow("Huffyuv, audio copy") << int(vcHuffyuv) << int(acDirectCopy) << 6 << false << true << true << false;
    QTest::newRow("video copy") << int(vcDirectCopy) << int(acAAC) << 6 << false << false << false << true;
    // Here size 14 alone would allow width and height, so their being disabled comes from the
    // missing video codec. The row after this shows the opposite case: a codec that allows them
    // and the Original size that does not.
    QTest::newRow("no video, no audio") << int(vcNone) << int(acNone) << 14 << false << false << false << false;
    QTest::newRow("Original size") << int(vcXvid) << int(acMp3) << 0 << true << true << false << true;
}

void TestCodecOptions::enablingRules()
{
    QFETCH(int, videoCodec);
    QFETCH(int, audioCodec);
    QFETCH(int, size);
    QFETCH(bool, bitrate);
    QFETCH(bool, video);
    QFETCH(bool, widthHeight);
    QFETCH(bool, audio);
    auto codec = MakeCodec();
    // The size has to be picked before Gather, because the rules read it from the snapshot and not
    // from the window.
    Pick(codec->findChild<QComboBox*>("VideoSizeList"), size);
    TOptionsSnapshot snapshot;
    // The codecs belong to the main options and the size to the codec options; the rules need both
    // halves.
    snapshot.Main.VideoCodec = videoCodec;
    snapshot.Main.AudioCodec = audioCodec;
    snapshot.Codec = codec->Gather();
    codec->ApplyEnabling(CodecOptionsEnabling(snapshot));
    // Showing re-applies the size item; it must not wake edits the codec switched off.
    codec->show();
    const auto enabled = [&](const char* name) { return codec->findChild<QWidget*>(name)->isEnabled(); };
    QCOMPARE(enabled("VideobitrateList"), bitrate);
    // The control's name is the failure message, since one line checks the whole group.
    for (const char* name : {"VideoSizeList", "VideoFPSList", "VideoAspectRatioList", "ForceASRBtn", "VideoCBrBtn"})
        QVERIFY2(enabled(name) == video, name);
    QCOMPARE(enabled("WidthEdit"), widthHeight);
    QCOMPARE(enabled("HeightEdit"), widthHeight);
    for (const char* name : {"AudioBitrateList", "AudioSampleRateList", "AudioChannelsList"})
        QVERIFY2(enabled(name) == audio, name);
}

void TestCodecOptions::customOptionsPage()
{
    auto codec = MakeCodec();
    // Has to open the window as well as select the page, as the next two checks show.
    codec->ShowPage(TAdvancedOptionsForm::opCustom);
    QVERIFY(codec->isVisible());
    QCOMPARE(codec->OptionPages()->tabText(codec->OptionPages()->currentIndex()), QStringLiteral("Custom Options"));
    auto* box = codec->findChild<QCheckBox*>("CustomMEncoderVideoBtn");
    auto* edit = codec->findChild<QLineEdit*>("CustomMEncoderVideoEdit");
    // Asks whether the box would be visible inside the window, which fails if it sits on a tab
    // that is not in front.
    QVERIFY(box->isVisibleTo(codec.get()));
    QVERIFY(!edit->isEnabled());
    // A real click, so the box's own signals run and unlock the edit. Typing comes after this,
    // since the edit starts out disabled.
    box->click();
    QVERIFY(edit->isEnabled());
    Type(edit, QStringLiteral("trell:mbd=2"));
    Type(codec->findChild<QLineEdit*>("CustomFFmpegEdit"), QStringLiteral("-map_metadata -1"));
    const TCodecOptions c = codec->Gather();
    QVERIFY(c.MEncoderCustomVideo);
    QCOMPARE(c.MEncoderCustomVideoText, QStringLiteral("trell:mbd=2"));
    QCOMPARE(c.FFmpegGlobal, QStringLiteral("-map_metadata -1"));
    box->click();
    // Locking the edit again must work in the same way as unlocking it.
    QVERIFY(!edit->isEnabled());
}

// AV1 and VP9: the quality box follows its rate control list; the values reach the options.
void TestCodecOptions::qualityPages()
{
    auto codec = MakeCodec();
    codec->ShowPage(TAdvancedOptionsForm::opAv1);
    QCOMPARE(codec->OptionPages()->tabText(codec->OptionPages()->currentIndex()), QStringLiteral("AV1"));
    auto* quality = codec->findChild<QSpinBox*>("av1QualityEdit");
    // Disabled at first, because the default rate control is not the quality mode; the pick below
    // has to wake it.
    QVERIFY(!quality->isEnabled());
    Pick(codec->findChild<QComboBox*>("av1RateControlList"), rcQuality);
    QVERIFY(quality->isEnabled());
    quality->setValue(41);
    // For both speed lists the index is itself the stored value: item 12 is read back as 12, item
    // 7 as 7.
    Pick(codec->findChild<QComboBox*>("av1SpeedList"), 12);
    Pick(codec->findChild<QComboBox*>("vp9SpeedList"), 7);
    const TCodecOptions c = codec->Gather();
    QCOMPARE(c.Av1RateControl, int(rcQuality));
    QCOMPARE(c.Av1Quality, 41);
    QCOMPARE(c.Av1Preset, 12);
    QCOMPARE(c.Vp9Speed, 7);
    // Only the AV1 list was switched to quality, so VP9 must still be on bitrate: the two pages
    // must not share their state.
    QCOMPARE(c.Vp9RateControl, int(rcBitrate));
}

// Showing the window checks the hardware encoders in the background: here no render device, so no
// method is offered and each encoder says why.
void TestCodecOptions::hardwarePageTellsWhy()
{
    THardwareProbeSetup setup;
    setup.FFmpegPath = QStringLiteral(DURIVO_PROGRAM_DIR "/FFmpeg/ffmpeg");
    setup.CacheFile = QDir::temp().filePath("hwencoders-test.ini");
    // This folder and the file below must not exist. Pointing the probe at them gives the same
    // result on a computer that does have a graphics card.
    setup.DeviceFolder = QDir::temp().filePath("no-dri");
    setup.NvidiaVersionFile = QDir::temp().filePath("no-nvidia");
    // Must come before the window is shown, because showing it starts the check with the
    // registered setup.
    RegisterHardwareProbe(setup);
    auto codec = MakeCodec();
    codec->ShowPage(TAdvancedOptionsForm::opHardware);
    // The check runs in the background, so this line keeps handling events until the text arrives
    // or the wait runs out. The checks after it need no waiting.
    QTRY_VERIFY(codec->HardwareStatusLabel()->text().contains(QStringLiteral("h264_vaapi: no render device")));
    QVERIFY(codec->HardwareStatusLabel()->text().contains(QStringLiteral("hevc_nvenc: no render device")));
    auto* model = qobject_cast<QStandardItemModel*>(codec->HardwareMethodList()->model());
    // Encoding in software needs no device and must stay selectable, while the three hardware
    // methods are greyed out, marked in their text and explained in their tip.
    QVERIFY(model->item(hwSoftware)->isEnabled());
    for (int method : {int(hwVaapi), int(hwQsv), int(hwNvenc)}) {
        QVERIFY(!model->item(method)->isEnabled());
        QVERIFY(model->item(method)->text().endsWith(QStringLiteral(" (not offered)")));
        QVERIFY(model->item(method)->toolTip().contains(QStringLiteral("no render device")));
    }
    // Removes the stored result, so that a later run does not begin with it.
    QFile::remove(setup.CacheFile);
}

// The main window holds AsApplied values until the window is built: they must be what the controls
// give back after Apply, also for values the controls cannot show.
void TestCodecOptions::asAppliedMatchesControls_data()
{
    // The table needs no column for the expected result, because AsApplied computes it in the test
    // itself.
    QTest::addColumn<TCodecOptions>("values");
    QTest::newRow("defaults") << TCodecOptions{};
    TCodecOptions c;
    c.VideoSize = 99;
    c.FrameRate = -3;
    // One past the last index, the closest value that is too large. The X264Tune line does the
    // same, while others lie far outside or below zero.
    c.AspectRatio = int(AspectRatioItems.size());
    c.SampleRate = 1000;
    c.Channels = -1;
    c.X264Profile = 50;
    c.X264Preset = -2;
    c.X264Level = 77;
    c.X264Tune = int(X264TuneItems.size());
    c.X265Preset = 40;
    c.ProresProfile = 9;
    c.Av1RateControl = 2;
    c.Av1Preset = 14;
    c.Vp9Speed = -1;
    c.HardwareMethod = 4;
    QTest::newRow("indices outside their lists") << c;
    // Starts again from the defaults, so a row tests only the fields set in its own lines.
    c = {};
    c.ProresQuality = 40;
    c.FlacCompression = -4;
    // The CRF is a text, unlike the other qualities, so besides being out of range it can hold
    // spaces or no number at all, which the rows further down cover.
    c.X264CrfValue = QStringLiteral("99");
    c.Av1Quality = 64;
    c.Vp9Quality = -1;
    QTest::newRow("above and below the ranges") << c;
    c = {};
    c.ProresQuality = -1;
    c.FlacCompression = 13;
    c.X264CrfValue = QStringLiteral(" 30 ");
    QTest::newRow("CRF with spaces") << c;
    c = {};
    c.X264CrfValue = QStringLiteral("fast");
    QTest::newRow("CRF no number") << c;
    c = {};
    c.VideoBitrate = QStringLiteral("1234");
    c.AudioBitrate = QString();
    c.VideoSize = vsOriginal;
    // Neither a number nor, in the next line, any text at all: the sizes are free text and need
    // not be valid to be compared.
    c.Width = QStringLiteral("abc");
    c.Height = QString();
    c.X264Enabled = c.X264Crf = c.X265Enabled = c.ForceAspect = c.VideoCBR = true;
    c.MpegNoAudioId = false;
    c.FFmpegCustomVideo = c.MEncoderCustomAudio = true;
    c.FFmpegCustomVideoText = QStringLiteral("-tune film");
    c.MEncoderCustomAudioText = QStringLiteral("br=96");
    c.MEncoderGlobal = QStringLiteral("-quiet");
    c.FFmpegGlobal = QStringLiteral("-map_metadata -1");
    QTest::newRow("texts not in the lists, sizes as typed, boxes on") << c;
}

void TestCodecOptions::asAppliedMatchesControls()
{
    QFETCH(TCodecOptions, values);
    auto codec = MakeCodec();
    codec->Apply(values);
    // A static function that needs no window, which is what lets its result stand in before one
    // exists. Comparing it with Gather keeps the two from drifting apart: a control with a new
    // range or list needs the same limits in AsApplied.
    const TCodecOptions held = TAdvancedOptionsForm::AsApplied(values);
    QCOMPARE(codec->Gather(), held);
    // A window built later gets the held values: they come back unchanged.
    auto later = MakeCodec();
    // Uses a second, fresh window, so that nothing left over from the first Apply can hide a value
    // that was not set.
    later->Apply(held);
    QCOMPARE(later->Gather(), held);
}

QTEST_MAIN(TestCodecOptions)
#include "tst_codecoptions.moc"
