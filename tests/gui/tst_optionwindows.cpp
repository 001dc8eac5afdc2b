// The option windows together: first start, a round trip through info.dat, stored indices out of range and an unwritable info.dat.
#include "optionwindows.h"

// Drives the option windows through info.dat, the file they share, instead of testing each form
// alone. A window loads its controls from that file when it is built and writes them back when it
// is closed, so the tests build, show, close and then build again or read the file directly.
// FInfoFile names the file and FMessages collects the message boxes, which makes an empty
// FMessages the proof that nothing was reported. The table-driven tests carry the window kind as a
// number and use it to pick which form to make.
class TestOptionWindows : public QObject, public TOptionWindowsFixture {
    Q_OBJECT

private slots:
    // QtTest finds init and cleanup by these exact names and runs them around each data row, not
    // just once per test function, so every row gets its own Init and Cleanup.
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void firstStartShowsDefaults();
    // QtTest pairs a slot with its table through the _data suffix; renaming one without the other
    // leaves QFETCH with no columns to read.
    void roundTrip_data();
    void roundTrip();
    void outOfRangeIndexLeavesNoSelection_data();
    void outOfRangeIndexLeavesNoSelection();
    void readOnlyInfoFileShowsError_data();
    void readOnlyInfoFileShowsError();
};

void TestOptionWindows::firstStartShowsDefaults()
{
    // Without this precondition the comparisons below could pass or fail on stored values instead
    // of the built-in defaults.
    QVERIFY(!QFile::exists(FInfoFile));
    auto settings = MakeSettings(4);
    auto codec = MakeCodec();
    auto filters = MakeFilters();
    auto editor = MakeEditor();

    // The 4 given to MakeSettings must match the 4 here, and it comes back as the text of
    // NumberOfThreadsList. The font fields are filled in separately because the window takes them
    // from the first entry of its font list.
    TSettingsOptions settingsDefaults = DefaultSettingsOptions(4);
    settingsDefaults.FontName = kFonts[0].FontName;
    settingsDefaults.FontFilePath = kFonts[0].FontFilePath;
    QCOMPARE(settings->Gather(), settingsDefaults);
    QCOMPARE(codec->Gather(), TCodecOptions{});
    QCOMPARE(filters->Gather(), TFilterOptions{});

    QCOMPARE(settings->windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(codec->windowTitle(), QStringLiteral("Codec Options"));
    QCOMPARE(filters->windowTitle(), QStringLiteral("Filters"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Profile Editor"));

    // What the user sees.
    QCOMPARE(settings->findChild<QComboBox*>("NumberOfThreadsList")->currentText(), QStringLiteral("4"));
    QCOMPARE(settings->findChild<QLineEdit*>("SubposEdit")->text(), QStringLiteral("100"));
    QCOMPARE(settings->findChild<QLineEdit*>("ProcessCountEdit")->text(), QStringLiteral("1"));
    QCOMPARE(settings->findChild<QComboBox*>("FontList")->currentText(), kFonts[0].FontName);
    QVERIFY(settings->DashPairing());
    QCOMPARE(settings->findChild<QTabWidget*>("SettingsPages")->currentIndex(), int(TSettingsForm::spGeneral));
    QCOMPARE(codec->findChild<QComboBox*>("VideobitrateList")->currentText(), QStringLiteral("512"));
    QCOMPARE(codec->findChild<QComboBox*>("VideoSizeList")->currentText(), QStringLiteral("352x288"));
    QCOMPARE(codec->findChild<QLineEdit*>("WidthEdit")->text(), QStringLiteral("352"));
    QCOMPARE(codec->findChild<QLineEdit*>("HeightEdit")->text(), QStringLiteral("288"));
    QCOMPARE(codec->findChild<QComboBox*>("VideoAspectRatioList")->currentText(), QStringLiteral("4/3"));
    QCOMPARE(codec->findChild<QComboBox*>("AudioSampleRateList")->currentText(), QStringLiteral("44100"));
    QCOMPARE(codec->findChild<QComboBox*>("AudioChannelsList")->currentText(), QStringLiteral("2"));
    QCOMPARE(codec->findChild<QLineEdit*>("FlacCompEdit")->text(), QStringLiteral("12"));
    QCOMPARE(codec->findChild<QLineEdit*>("ProresQualityEdit")->text(), QStringLiteral("13"));
    QCOMPARE(codec->findChild<QSpinBox*>("x264CRFEdit")->value(), 23);
    // With their check boxes off by default, the dependent controls must start disabled. Passing
    // the name to QVERIFY2 tells which control of the loop failed.
    for (const char* name : {"x264ProfileList", "x264PresetList", "x264LevelList", "x264TuneList", "x265PresetsList"})
        QVERIFY2(!codec->findChild<QWidget*>(name)->isEnabled(), name);
    for (const char* name : {"DeintMethodList", "CropWidthEdit", "CropYEdit", "VolumeMencoderEdit", "VolumeFFMpegEdit"})
        QVERIFY2(!filters->findChild<QWidget*>(name)->isEnabled(), name);
    QCOMPARE(editor->ProfileNames(), (QStringList{"Built A", "Built B"}));
    QVERIFY(!editor->Modified());
    // A missing info.dat is a normal start, so building all four windows must not raise a message.
    QVERIFY(FMessages.isEmpty());
}

void TestOptionWindows::roundTrip_data()
{
    // The enum value travels as int, a type QFETCH can read back without a metatype registration.
    QTest::addColumn<int>("window");
    QTest::newRow("settings") << int(wSettings);
    QTest::newRow("codec options") << int(wCodec);
    QTest::newRow("filters") << int(wFilters);
}

void TestOptionWindows::roundTrip()
{
    QFETCH(int, window);
    // Closing is the save moment; a new window loads what the controls held.
    switch (window) {
    case wSettings: {
        // The values are chosen to differ from what a fresh window shows, for example SubPos 35
        // against 100 and DownloadCount 6 against 1, so a setting that is not stored falls back
        // and breaks the comparison.
        TSettingsOptions s;
        s.ProcessNumber = 2;
        s.LangID = LangNone;
        s.FontIndex = 2;
        s.FontName = kFonts[2].FontName;
        s.FontFilePath = kFonts[2].FontFilePath;
        s.AutoScale = 0;
        s.DefaultScale = QStringLiteral("7.5");
        s.SubPos = 35;
        s.KeepSsaStyles = false;
        s.SingleProcessX264 = false;
        s.CheckUpdates = false;
        s.UseThreads = true;
        s.DeleteUnfinished = false;
        s.NoFolderStructure = true;
        s.CopyDate = true;
        s.DontTrim = true;
        s.PlaySound = false;
        s.DownloadFormat = QStringLiteral("webm, 640x360");
        s.DownloadCount = 6;
        s.DontDownloadAgain = false;
        s.NoThumbnails = true;
        s.DefaultAudioLanguage = QStringLiteral("german;ger;de");
        s.DefaultSubtitleLanguage = QStringLiteral("french;fre;fr");
        {
            // The inner scope destroys the first window before the second is built, so the file is
            // what carries the values from one to the other.
            auto first = MakeSettings();
            first->show();
            first->Apply(s);
            // Comparing before the close separates the two halves: a failure here lies between
            // Apply and Gather, while a failure on the second window lies in saving or loading.
            QCOMPARE(first->Gather(), s);
            // The spy has to be connected before close(), and the count of exactly 1 also catches
            // a Closed signal sent twice.
            QSignalSpy closed(first.get(), &TSettingsForm::Closed);
            first->close();
            QCOMPARE(closed.count(), 1);
        }
        auto second = MakeSettings();
        QCOMPARE(second->Gather(), s);
        QCOMPARE(second->findChild<QLineEdit*>("SubposEdit")->text(), QStringLiteral("35"));
        // ProcessCountEdit holds DownloadCount, here 6, and not ProcessNumber, which is 2 in this
        // case.
        QCOMPARE(second->findChild<QLineEdit*>("ProcessCountEdit")->text(), QStringLiteral("6"));
        break;
    }
    case wCodec: {
        TCodecOptions c;
        c.VideoBitrate = QStringLiteral("1500");
        c.VideoSize = -1; // typed by hand
        c.Width = QStringLiteral("854");
        c.Height = QStringLiteral("480");
        c.FrameRate = 8;
        c.AspectRatio = 2;
        c.ForceAspect = true;
        c.VideoCBR = true;
        c.AudioBitrate = QStringLiteral("192");
        c.SampleRate = sr48000;
        c.Channels = ch51;
        c.X264Enabled = true;
        c.X264Profile = 3;
        c.X264Preset = 7;
        c.X264Level = 13;
        c.X264Tune = 2;
        c.X264Crf = true;
        c.X264CrfValue = QStringLiteral("19");
        // X265Preset is set although X265Enabled is false: a switched-off option must still keep
        // its value through the file. The custom FFmpeg audio text below is another such case, its
        // edit being checked as disabled after the load.
        c.X265Enabled = false;
        c.X265Preset = 4;
        c.ProresProfile = 3;
        c.ProresQuality = 5;
        c.MpegNoAudioId = false;
        c.FFmpegCustomVideo = true;
        c.FFmpegCustomVideoText = QStringLiteral("-g 50");
        c.FFmpegCustomAudioText = QStringLiteral("-cutoff 18000");
        c.MEncoderCustomAudio = true;
        c.MEncoderCustomAudioText = QStringLiteral("mode=2");
        c.MEncoderCustomVideoText = QStringLiteral("vhq");
        c.MEncoderGlobal = QStringLiteral("-noskip");
        c.FFmpegGlobal = QStringLiteral("-threads 2");
        c.FlacCompression = 3;
        {
            auto first = MakeCodec();
            first->show();
            first->Apply(c);
            QCOMPARE(first->Gather(), c);
            QSignalSpy closed(first.get(), &TAdvancedOptionsForm::Closed);
            first->close();
            QCOMPARE(closed.count(), 1);
        }
        auto second = MakeCodec();
        QCOMPARE(second->Gather(), c);
        QCOMPARE(second->findChild<QComboBox*>("VideoSizeList")->currentIndex(), -1);
        QCOMPARE(second->findChild<QLineEdit*>("ProresQualityEdit")->text(), QStringLiteral("5"));
        QCOMPARE(second->findChild<QLineEdit*>("FlacCompEdit")->text(), QStringLiteral("3"));
        // Edits follow their check boxes after a load.
        QVERIFY(second->findChild<QWidget*>("x264LevelList")->isEnabled());
        // x264CRFEdit is enabled here with both X264Enabled and X264Crf set to true.
        QVERIFY(second->findChild<QWidget*>("x264CRFEdit")->isEnabled());
        QVERIFY(!second->findChild<QWidget*>("x265PresetsList")->isEnabled());
        QVERIFY(second->findChild<QWidget*>("CustomFFMpegVideoEdit")->isEnabled());
        QVERIFY(!second->findChild<QWidget*>("CustomFFMpegAudioEdit")->isEnabled());
        QVERIFY(second->findChild<QWidget*>("CustomMEncoderAudioEdit")->isEnabled());
        // Showing re-applies the size item; a hand-typed size stays.
        second->show();
        // VideoSize is -1, so there is no list item whose size could replace the width; 854 must
        // survive the show.
        QCOMPARE(second->findChild<QLineEdit*>("WidthEdit")->text(), QStringLiteral("854"));
        break;
    }
    case wFilters: {
        TFilterOptions f;
        f.DeintEnabled = false;
        // Deinterlacing and volume are off but have values, while cropping is on, so the row
        // covers both states of the dependent edits as well as values kept behind a cleared check
        // box.
        f.DeintMethod = 8;
        f.CropEnabled = true;
        f.CropWidth = QStringLiteral("640");
        f.CropHeight = QStringLiteral("352");
        f.CropX = QStringLiteral("4");
        f.CropY = QStringLiteral("64");
        f.Rotate = 3;
        f.VolumeEnabled = false;
        f.VolumeMEncoder = QStringLiteral("-12");
        f.VolumeFFmpeg = QStringLiteral("80");
        {
            auto first = MakeFilters();
            first->show();
            first->Apply(f);
            QCOMPARE(first->Gather(), f);
            QSignalSpy closed(first.get(), &TEffectForm::Closed);
            first->close();
            QCOMPARE(closed.count(), 1);
        }
        auto second = MakeFilters();
        QCOMPARE(second->Gather(), f);
        QVERIFY(!second->findChild<QWidget*>("DeintMethodList")->isEnabled());
        for (const char* name : {"CropWidthEdit", "CropHeightEdit", "CropXEdit", "CropYEdit"})
            QVERIFY2(second->findChild<QWidget*>(name)->isEnabled(), name);
        QVERIFY(!second->findChild<QWidget*>("VolumeMencoderEdit")->isEnabled());
        // The three section spellings all land in the file.
        const TIniDocument ini = TIniFile(FInfoFile).Load();
        // Reading the file without the form pins the stored section and key names. The round trip
        // alone would still pass if saving and loading agreed on a wrong name.
        QCOMPARE(ini.ReadString("effect", "cropw"), QStringLiteral("640"));
        QCOMPARE(ini.ReadString("Effects", "Deint2"), QStringLiteral("8"));
        QCOMPARE(ini.ReadString("EFFECT", "rotate"), QStringLiteral("3"));
        break;
    }
    }
    // Joining the collected texts puts the content of any unexpected message box into the failure
    // output.
    QVERIFY2(FMessages.isEmpty(), qPrintable(Texts().join('\n')));
}

void TestOptionWindows::outOfRangeIndexLeavesNoSelection_data()
{
    // Each row stores one bad index and names the combo box that must end up empty. The values lie
    // on both sides of the valid range: -3 is below it, 100000 far above it, and -1 is already the
    // number Qt uses for no selection.
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("control");
    QTest::newRow("size") << int(wCodec) << "Options" << "VSize" << "24" << "VideoSizeList";
    QTest::newRow("fps negative") << int(wCodec) << "Options" << "VFPS" << "-3" << "VideoFPSList";
    QTest::newRow("sample rate") << int(wCodec) << "options" << "ASR" << "8" << "AudioSampleRateList";
    QTest::newRow("x264 level") << int(wCodec) << "x264" << "Level" << "77" << "x264LevelList";
    QTest::newRow("x265 preset") << int(wCodec) << "X265" << "Preset" << "11" << "x265PresetsList";
    QTest::newRow("language") << int(wSettings) << "Options" << "LangID" << "25" << "LangIdList";
    QTest::newRow("font") << int(wSettings) << "Options" << "FontIndex" << "3" << "FontList";
    QTest::newRow("auto-scale") << int(wSettings) << "Options" << "Autoscale" << "-1" << "AutoScaleList";
    QTest::newRow("processes") << int(wSettings) << "Options" << "ProcessNumber" << "16" << "NumberOfThreadsList";
    QTest::newRow("deinterlace") << int(wFilters) << "Effects" << "Deint2" << "9" << "DeintMethodList";
    QTest::newRow("rotate") << int(wFilters) << "Effect" << "rotate" << "100000" << "RotateList";
}

void TestOptionWindows::outOfRangeIndexLeavesNoSelection()
{
    QFETCH(int, window);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, control);
    // The file holds a single entry, for the "size" row "[Options]", then "VSize=24", so
    // everything else in the window comes from defaults.
    WriteFile(FInfoFile, QStringLiteral("[%1]\r\n%2=%3\r\n").arg(section, key, value).toUtf8());
    // The three Make functions return different form types; a pointer to the common QWidget base
    // can own any of them, since its destructor is virtual.
    std::unique_ptr<QWidget> form;
    if (window == wCodec)
        form = MakeCodec();
    else if (window == wSettings)
        form = MakeSettings();
    else
        form = MakeFilters();
    auto* combo = form->findChild<QComboBox*>(control);
    // The control name comes from the table, and findChild returns null for a name that does not
    // match, so this stops the row before the pointer is used.
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(combo->currentText().isEmpty());
    // The window stays usable and saves the empty selection.
    form->show();
    form->close();
    // The fallback is 0 and not -1, so a key missing from the saved file fails the check instead
    // of looking like an empty selection.
    QCOMPARE(TIniFile(FInfoFile).ReadInteger(section, key, 0), -1);
    if (window == wSettings)
        QVERIFY(static_cast<TSettingsForm*>(form.get())->Gather().FontName.isEmpty() == (control == "FontList"));
}

void TestOptionWindows::readOnlyInfoFileShowsError_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("settings") << int(wSettings);
    QTest::newRow("codec options") << int(wCodec);
    QTest::newRow("filters") << int(wFilters);
}

void TestOptionWindows::readOnlyInfoFileShowsError()
{
    QFETCH(int, window);
    // Player is a marker entry: it is read back at the end to show that the failed save left the
    // old content in place.
    WriteFile(FInfoFile, "[Options]\nPlayer=20\n");
    // The immutable flag blocks writing even for root, who would pass over ordinary permission
    // bits. Where it cannot be set, the row is skipped, because the save would simply succeed.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), FInfoFile}) != 0)
        QSKIP("cannot make the file immutable here (chattr +i needs root on a supporting file system)");
    // A failing check returns from the function early, and an immutable file cannot be deleted or
    // rewritten, so the flag has to be cleared on that path too.
    auto unlock = qScopeGuard([this] { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FInfoFile}); });

    std::unique_ptr<QWidget> form;
    if (window == wSettings)
        form = MakeSettings();
    else if (window == wCodec)
        form = MakeCodec();
    else
        form = MakeFilters();
    QVERIFY(FMessages.isEmpty()); // loading reads only
    form->show();
    form->close();
    // The save happens in close(), so the message is expected only now. This check also protects
    // the FMessages[0] accesses that follow.
    QVERIFY(!FMessages.isEmpty());
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Error"));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Critical);
    QVERIFY2(FMessages[0].Text.contains(FInfoFile), qPrintable(FMessages[0].Text));
    // On the normal path the guard is replaced by an explicit call whose exit code is checked,
    // which the guard would ignore.
    unlock.dismiss();
    QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FInfoFile}), 0);
    // Destroying the form before the file is read makes the last check cover its destructor as
    // well, now that the file is writable again.
    form.reset();
    QCOMPARE(TIniFile(FInfoFile).ReadInteger("Options", "Player", 0), 20);
}

QTEST_MAIN(TestOptionWindows)
#include "tst_optionwindows.moc"
