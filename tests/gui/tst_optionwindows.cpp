// The option windows: Settings, Codec Options, Filters and the Profile Editor over info.dat and profiles.
#include "core/app/folders.h"
#include "core/app/inifile.h"
#include "core/options/optionitems.h"
#include "core/options/optionrules.h"
#include "core/options/optionsnapshot.h"
#include "core/options/profiles.h"
#include "gui/advancedoptionsform.h"
#include "gui/effectform.h"
#include "gui/fontlist.h"
#include "gui/messages.h"
#include "gui/profileform.h"
#include "gui/settingsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace durivo;

namespace {

enum TWindow { wSettings, wCodec, wFilters, wProfile };

const QList<TFontInfoPair> kFonts = {
    {QStringLiteral("Alpha Sans Regular"), QStringLiteral("/fonts/alpha.ttf")},
    {QStringLiteral("Beta Serif Bold"), QStringLiteral("/fonts/beta-bold.ttf")},
    {QStringLiteral("Gamma Mono Book"), QStringLiteral("/fonts/gamma.ttf")},
};

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(data);
}

// Every file below a folder, relative to it.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The files below a folder with a digest of their contents.
QStringList FilesAndContents(const QString& folder)
{
    QStringList out;
    for (const QString& name : FilesBelow(folder)) {
        QFile f(folder + u'/' + name);
        const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        out << name + u' ' + QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
    }
    return out;
}

QStringList FontTexts(const QList<TFontInfoPair>& fonts)
{
    QStringList out;
    for (const TFontInfoPair& f : fonts)
        out << f.FontName + u'|' + f.FontFilePath;
    return out;
}

QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// What a user's pick in a list does: the index, then the list's user signal.
void Pick(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void Type(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestOptionWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartShowsDefaults();
    void processCountFollowsMachine_data();
    void processCountFollowsMachine();
    void roundTrip_data();
    void roundTrip();
    void outOfRangeIndexLeavesNoSelection_data();
    void outOfRangeIndexLeavesNoSelection();
    void settingsReset();
    void settingsSignalsAndMessages();
    void sizeMatching_data();
    void sizeMatching();
    void enablingRules_data();
    void enablingRules();
    void customOptionsPage();
    void profileEditorGetsItemsFromCodecOptions();
    void profileNewRefusesBadNames_data();
    void profileNewRefusesBadNames();
    void profileSaveDeleteReset();
    void profileShowAndCloseQuestion();
    void profileFolderMissing();
    void filtersPreviewList();
    void readOnlyInfoFileShowsError_data();
    void readOnlyInfoFileShowsError();
    void fontListParsing_data();
    void fontListParsing();
    void installedFontsFromFontconfig();

private:
    std::unique_ptr<TSettingsForm> MakeSettings(int processors = 4);
    std::unique_ptr<TAdvancedOptionsForm> MakeCodec(TProfileForm* editor = nullptr,
                                                    const TMainOptions& main = {});
    std::unique_ptr<TEffectForm> MakeFilters();
    std::unique_ptr<TProfileForm> MakeEditor();
    QStringList Texts() const;

    std::unique_ptr<QTemporaryDir> FRoot;
    QString FInfoFile;
    QString FProgramFolder;
    TWorkingFolders FFolders;
    QList<TMessageRecord> FMessages;
    QMessageBox::StandardButton FAnswer = QMessageBox::Yes;
};

void TestOptionWindows::init()
{
    FRoot = std::make_unique<QTemporaryDir>();
    QVERIFY(FRoot->isValid());
    const QString root = FRoot->path() + u'/';
    FFolders = {};
    FFolders.AppDataFolder = root + QStringLiteral("data/Durivo/");
    FProgramFolder = root + QStringLiteral("prog");
    QVERIFY(QDir().mkpath(FFolders.AppDataFolder));
    QVERIFY(QDir().mkpath(FProgramFolder + QStringLiteral("/Profiles")));
    FInfoFile = FFolders.AppDataFolder + QStringLiteral("info.dat");

    TProfile a;
    a.VCodec = vcMpeg2;
    a.VideoSize = QStringLiteral("720x576(PAL)");
    a.Width = QStringLiteral("720 (pal)");
    a.Height = QStringLiteral("576");
    QVERIFY(WriteProfileFile(FProgramFolder + QStringLiteral("/Profiles/Built A.pdo"), a));
    TProfile b;
    b.VCodec = vcH264;
    b.ACodec = acAAC;
    b.Container = ctMKV;
    QVERIFY(WriteProfileFile(FProgramFolder + QStringLiteral("/Profiles/Built B.pdo"), b));

    FMessages.clear();
    FAnswer = QMessageBox::Yes;
    SetMessageHandler([this](const TMessageRecord& r) {
        FMessages << r;
        return FAnswer;
    });
}

void TestOptionWindows::cleanup()
{
    SetMessageHandler(nullptr);
    FRoot.reset();
}

std::unique_ptr<TSettingsForm> TestOptionWindows::MakeSettings(int processors)
{
    TSettingsFormEnvironment env;
    env.InfoFile = FInfoFile;
    env.AppDataFolder = FFolders.AppDataFolder;
    env.Title = QStringLiteral("Durivo");
    env.LogicalProcessors = processors;
    env.Fonts = [] { return kFonts; };
    return std::make_unique<TSettingsForm>(env);
}

std::unique_ptr<TAdvancedOptionsForm> TestOptionWindows::MakeCodec(TProfileForm* editor, const TMainOptions& main)
{
    return std::make_unique<TAdvancedOptionsForm>(FInfoFile, editor, main);
}

std::unique_ptr<TEffectForm> TestOptionWindows::MakeFilters()
{
    return std::make_unique<TEffectForm>(FInfoFile);
}

std::unique_ptr<TProfileForm> TestOptionWindows::MakeEditor()
{
    return std::make_unique<TProfileForm>(FFolders, FProgramFolder);
}

QStringList TestOptionWindows::Texts() const
{
    QStringList texts;
    for (const TMessageRecord& r : FMessages)
        texts << r.Caption + QStringLiteral(": ") + r.Text;
    return texts;
}

void TestOptionWindows::firstStartShowsDefaults()
{
    QVERIFY(!QFile::exists(FInfoFile));
    auto settings = MakeSettings(4);
    auto codec = MakeCodec();
    auto filters = MakeFilters();
    auto editor = MakeEditor();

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
    for (const char* name : {"x264ProfileList", "x264PresetList", "x264LevelList", "x264TuneList", "x265PresetsList"})
        QVERIFY2(!codec->findChild<QWidget*>(name)->isEnabled(), name);
    for (const char* name : {"DeintMethodList", "CropWidthEdit", "CropYEdit", "VolumeMencoderEdit", "VolumeFFMpegEdit"})
        QVERIFY2(!filters->findChild<QWidget*>(name)->isEnabled(), name);
    QCOMPARE(editor->ProfileNames(), (QStringList{"Built A", "Built B"}));
    QVERIFY(!editor->Modified());
    QVERIFY(FMessages.isEmpty());
}

void TestOptionWindows::processCountFollowsMachine_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one") << 1 << "1";
    QTest::newRow("twelve") << 12 << "12";
    QTest::newRow("thirty-two") << 32 << "16";
}

void TestOptionWindows::processCountFollowsMachine()
{
    QFETCH(int, processors);
    QFETCH(QString, shown);
    auto settings = MakeSettings(processors);
    auto* list = settings->findChild<QComboBox*>("NumberOfThreadsList");
    QCOMPARE(list->currentText(), shown);
    list->setCurrentIndex(shown == u"1" ? 5 : 0);
    settings->findChild<QPushButton*>("ResetProcessBtn")->click();
    QCOMPARE(list->currentText(), shown);
}

void TestOptionWindows::roundTrip_data()
{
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
            auto first = MakeSettings();
            first->show();
            first->Apply(s);
            QCOMPARE(first->Gather(), s);
            QSignalSpy closed(first.get(), &TSettingsForm::Closed);
            first->close();
            QCOMPARE(closed.count(), 1);
        }
        auto second = MakeSettings();
        QCOMPARE(second->Gather(), s);
        QCOMPARE(second->findChild<QLineEdit*>("SubposEdit")->text(), QStringLiteral("35"));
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
        QVERIFY(second->findChild<QWidget*>("x264CRFEdit")->isEnabled());
        QVERIFY(!second->findChild<QWidget*>("x265PresetsList")->isEnabled());
        QVERIFY(second->findChild<QWidget*>("CustomFFMpegVideoEdit")->isEnabled());
        QVERIFY(!second->findChild<QWidget*>("CustomFFMpegAudioEdit")->isEnabled());
        QVERIFY(second->findChild<QWidget*>("CustomMEncoderAudioEdit")->isEnabled());
        // Showing re-applies the size item; a hand-typed size stays.
        second->show();
        QCOMPARE(second->findChild<QLineEdit*>("WidthEdit")->text(), QStringLiteral("854"));
        break;
    }
    case wFilters: {
        TFilterOptions f;
        f.DeintEnabled = false;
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
        QCOMPARE(ini.ReadString("effect", "cropw"), QStringLiteral("640"));
        QCOMPARE(ini.ReadString("Effects", "Deint2"), QStringLiteral("8"));
        QCOMPARE(ini.ReadString("EFFECT", "rotate"), QStringLiteral("3"));
        break;
    }
    }
    QVERIFY2(FMessages.isEmpty(), qPrintable(Texts().join('\n')));
}

void TestOptionWindows::outOfRangeIndexLeavesNoSelection_data()
{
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
    WriteFile(FInfoFile, QStringLiteral("[%1]\r\n%2=%3\r\n").arg(section, key, value).toUtf8());
    std::unique_ptr<QWidget> form;
    if (window == wCodec)
        form = MakeCodec();
    else if (window == wSettings)
        form = MakeSettings();
    else
        form = MakeFilters();
    auto* combo = form->findChild<QComboBox*>(control);
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(combo->currentText().isEmpty());
    // The window stays usable and saves the empty selection.
    form->show();
    form->close();
    QCOMPARE(TIniFile(FInfoFile).ReadInteger(section, key, 0), -1);
    if (window == wSettings)
        QVERIFY(static_cast<TSettingsForm*>(form.get())->Gather().FontName.isEmpty() == (control == "FontList"));
}

void TestOptionWindows::settingsReset()
{
    TSettingsOptions stored = DefaultSettingsOptions(6);
    stored.ProcessNumber = 0;
    stored.UseThreads = true;
    stored.CheckUpdates = false;
    stored.LangID = 7;
    stored.FontIndex = 2;
    stored.DefaultScale = QStringLiteral("3");
    stored.SubPos = 10;
    stored.DeleteUnfinished = false;
    stored.NoFolderStructure = true;
    stored.DownloadCount = 5;
    stored.NoThumbnails = true;
    stored.DownloadFormat = QStringLiteral("flv");
    TIniFile file(FInfoFile);
    QVERIFY(SaveSettingsOptions(file, stored));

    auto settings = MakeSettings(6);
    settings->SetPostEncodeAction(paShutdown);
    QSignalSpy postEncode(settings.get(), &TSettingsForm::PostEncodeActionChanged);
    const TSettingsOptions before = settings->Gather();

    FAnswer = QMessageBox::No;
    settings->ResetBtnClick();
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Reset"));
    QCOMPARE(FMessages[0].Text, QStringLiteral("Reset all settings to their default values?"));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Question);
    QCOMPARE(settings->Gather(), before);
    QCOMPARE(settings->PostEncodeAction(), int(paShutdown));

    FAnswer = QMessageBox::Yes;
    settings->ResetBtnClick();
    TSettingsOptions expected = before;
    expected.ProcessNumber = 5;
    expected.UseThreads = false;
    expected.CheckUpdates = true;
    expected.LangID = 0;
    expected.FontIndex = 0;
    expected.FontName = kFonts[0].FontName;
    expected.FontFilePath = kFonts[0].FontFilePath;
    expected.DefaultScale = QStringLiteral("15");
    expected.SubPos = 100;
    QCOMPARE(settings->Gather(), expected);
    QCOMPARE(settings->findChild<QLineEdit*>("SubposEdit")->text(), QStringLiteral("100"));
    QCOMPARE(settings->PostEncodeAction(), int(paNothing));
    QCOMPARE(postEncode.count(), 0); // the conversion view keeps its choice
    // Saved at once.
    TSettingsOptions onDisk = LoadSettingsOptions(file.Load(), DefaultSettingsOptions(6));
    onDisk.FontName = expected.FontName;
    onDisk.FontFilePath = expected.FontFilePath;
    QCOMPARE(onDisk, expected);
}

void TestOptionWindows::settingsSignalsAndMessages()
{
    // Section names ignore case: "options" with trim=1 is "Do not use trimming" checked.
    WriteFile(FInfoFile, "[options]\ntrim=1\n");
    auto settings = MakeSettings();
    QSignalSpy trim(settings.get(), &TSettingsForm::DontTrimChanged);
    QSignalSpy postEncode(settings.get(), &TSettingsForm::PostEncodeActionChanged);
    auto* dontTrim = settings->findChild<QCheckBox*>("DontTrimBtn");
    QVERIFY(dontTrim->isChecked());

    QVERIFY(settings->SaveSettings());
    QCOMPARE(trim.count(), 1);
    QCOMPARE(trim.takeFirst().at(0).toBool(), true);
    dontTrim->click();
    QCOMPARE(trim.count(), 1);
    QCOMPARE(trim.takeFirst().at(0).toBool(), false);

    settings->SetPostEncodeAction(paOpenOutputFolder);
    QCOMPARE(settings->findChild<QComboBox*>("PostEncodeList")->currentText(), QStringLiteral("Open output folder"));
    QCOMPARE(postEncode.count(), 0);
    Pick(settings->findChild<QComboBox*>("PostEncodeList"), paRestart);
    QCOMPARE(postEncode.count(), 1);
    QCOMPARE(postEncode.takeFirst().at(0).toInt(), int(paRestart));
    // Not stored.
    QVERIFY(!TIniFile(FInfoFile).Load().Text().contains("PostEncode", Qt::CaseInsensitive));

    settings->HelpLabelClick();
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Info"));
    QCOMPARE(FMessages[0].Text, QStringLiteral("If you select this, Durivo will try to use your PC's all CPU power."));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Information);
}

void TestOptionWindows::sizeMatching_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("pick");      // -1: type the size instead
    QTest::addColumn<QString>("width"); // typed, or expected after the pick
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("editsEnabled");
    for (const int w : {int(wCodec), int(wProfile)}) {
        const QByteArray tag = w == wCodec ? "codec options: " : "profile editor: ";
        QTest::newRow(tag + "pick 854x480 item") << w << 17 << "854" << "480" << 17 << true;
        QTest::newRow(tag + "type 854 480") << w << -1 << "854" << "480" << -1 << true;
        QTest::newRow(tag + "type 640 480") << w << -1 << "640" << "480" << 14 << true;
        QTest::newRow(tag + "pick 1920x1080") << w << 23 << "1920" << "1080" << 23 << true;
        QTest::newRow(tag + "pick Original") << w << 0 << "352" << "288" << 0 << false;
    }
}

void TestOptionWindows::sizeMatching()
{
    QFETCH(int, window);
    QFETCH(int, pick);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, index);
    QFETCH(bool, editsEnabled);
    auto editor = MakeEditor();
    auto codec = MakeCodec(editor.get());
    QWidget* form = window == wCodec ? static_cast<QWidget*>(codec.get()) : editor.get();
    auto* list = form->findChild<QComboBox*>(window == wCodec ? "VideoSizeList" : "VSizeList");
    auto* widthEdit = form->findChild<QLineEdit*>("WidthEdit");
    auto* heightEdit = form->findChild<QLineEdit*>("HeightEdit");
    QCOMPARE(VideoSizeItems[17], QStringLiteral("854x480 "));
    QCOMPARE(list->itemText(17), QStringLiteral("854x480 "));
    if (window == wProfile) {
        Pick(list, 6); // the editor starts with empty edits
        QVERIFY(editor->Modified());
    }
    if (pick >= 0) {
        Pick(list, pick);
    } else {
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
        QCOMPARE(c.VideoSize, index);
        QCOMPARE(c.Width, width);
    } else {
        const TProfile p = editor->Gather();
        QCOMPARE(p.VideoSize, index < 0 ? QString() : VideoSizeItems[index]);
        QCOMPARE(p.Width, width);
    }
}

void TestOptionWindows::enablingRules_data()
{
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("audioCodec");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bitrate");
    QTest::addColumn<bool>("video");   // size, FPS, aspect, Force, CBR
    QTest::addColumn<bool>("widthHeight");
    QTest::addColumn<bool>("audio");
    QTest::newRow("H264, Mp3") << int(vcH264) << int(acMp3) << 6 << true << true << true << true;
    QTest::newRow("ProRes") << int(vcProRes) << int(acFlac) << 6 << false << true << true << true;
    QTest::newRow("Huffyuv, audio copy") << int(vcHuffyuv) << int(acDirectCopy) << 6 << false << true << true << false;
    QTest::newRow("video copy") << int(vcDirectCopy) << int(acAAC) << 6 << false << false << false << true;
    QTest::newRow("no video, no audio") << int(vcNone) << int(acNone) << 14 << false << false << false << false;
    QTest::newRow("Original size") << int(vcXvid) << int(acMp3) << 0 << true << true << false << true;
}

void TestOptionWindows::enablingRules()
{
    QFETCH(int, videoCodec);
    QFETCH(int, audioCodec);
    QFETCH(int, size);
    QFETCH(bool, bitrate);
    QFETCH(bool, video);
    QFETCH(bool, widthHeight);
    QFETCH(bool, audio);
    auto codec = MakeCodec();
    Pick(codec->findChild<QComboBox*>("VideoSizeList"), size);
    TOptionsSnapshot snapshot;
    snapshot.Main.VideoCodec = videoCodec;
    snapshot.Main.AudioCodec = audioCodec;
    snapshot.Codec = codec->Gather();
    codec->ApplyEnabling(CodecOptionsEnabling(snapshot));
    // Showing re-applies the size item; it must not wake edits the codec switched off.
    codec->show();
    const auto enabled = [&](const char* name) { return codec->findChild<QWidget*>(name)->isEnabled(); };
    QCOMPARE(enabled("VideobitrateList"), bitrate);
    for (const char* name : {"VideoSizeList", "VideoFPSList", "VideoAspectRatioList", "ForceASRBtn", "VideoCBrBtn"})
        QVERIFY2(enabled(name) == video, name);
    QCOMPARE(enabled("WidthEdit"), widthHeight);
    QCOMPARE(enabled("HeightEdit"), widthHeight);
    for (const char* name : {"AudioBitrateList", "AudioSampleRateList", "AudioChannelsList"})
        QVERIFY2(enabled(name) == audio, name);
}

void TestOptionWindows::customOptionsPage()
{
    auto codec = MakeCodec();
    codec->ShowPage(TAdvancedOptionsForm::opCustom);
    QVERIFY(codec->isVisible());
    QCOMPARE(codec->OptionPages()->tabText(codec->OptionPages()->currentIndex()), QStringLiteral("Custom Options"));
    auto* box = codec->findChild<QCheckBox*>("CustomMEncoderVideoBtn");
    auto* edit = codec->findChild<QLineEdit*>("CustomMEncoderVideoEdit");
    QVERIFY(box->isVisibleTo(codec.get()));
    QVERIFY(!edit->isEnabled());
    box->click();
    QVERIFY(edit->isEnabled());
    Type(edit, QStringLiteral("trell:mbd=2"));
    Type(codec->findChild<QLineEdit*>("CustomFFmpegEdit"), QStringLiteral("-map_metadata -1"));
    const TCodecOptions c = codec->Gather();
    QVERIFY(c.MEncoderCustomVideo);
    QCOMPARE(c.MEncoderCustomVideoText, QStringLiteral("trell:mbd=2"));
    QCOMPARE(c.FFmpegGlobal, QStringLiteral("-map_metadata -1"));
    box->click();
    QVERIFY(!edit->isEnabled());
}

void TestOptionWindows::profileEditorGetsItemsFromCodecOptions()
{
    auto editor = MakeEditor();
    for (const char* name : {"VCodecList", "VSizeList", "EncoderList"})
        QCOMPARE(editor->findChild<QComboBox*>(name)->count(), 0);
    TMainOptions main;
    main.VideoCodec = vcH264;
    main.AudioCodec = acOpus;
    main.Encoder = enFFmpeg;
    main.Container = ctMKV;
    auto codec = MakeCodec(editor.get(), main);
    const struct {
        QComboBox* List;
        QStringList Items;
        int Index;
    } expected[] = {
        {editor->VCodecList(), VideoEncoderItems, vcH264},
        {editor->ACodecList(), AudioEncoderItems, acOpus},
        {editor->EncoderList(), EncoderItems, enFFmpeg},
        {editor->LContainerList(), ContainerItems, ctMKV},
        {editor->VBitrateList(), VideoBitrateItems, VideoBitrateDesignIndex},
        {editor->VSizeList(), VideoSizeItems, VideoSizeDesignIndex},
        {editor->VFPSList(), FrameRateItems, FrameRateDesignIndex},
        {editor->VASRList(), AspectRatioItems, AspectRatioDesignIndex},
        {editor->ABitrateList(), AudioBitrateItems, AudioBitrateDesignIndex},
        {editor->ASampleRateList(), SampleRateItems, SampleRateDesignIndex},
        {editor->AChanList(), ChannelItems, ChannelsDesignIndex},
    };
    for (const auto& e : expected) {
        QCOMPARE(ComboItems(e.List), e.Items);
        QCOMPARE(e.List->currentIndex(), e.Index);
    }
    QVERIFY(!editor->Modified());
}

void TestOptionWindows::profileNewRefusesBadNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused"); // false: nothing happens at all
    QTest::newRow("slash") << "a/b" << true;
    QTest::newRow("climbing") << "../../evil" << true;
    QTest::newRow("backslash") << "a\\b" << true;
    QTest::newRow("star") << "*" << true;
    QTest::newRow("question mark") << "x?y" << true;
    QTest::newRow("colon") << "c:d" << true;
    QTest::newRow("quote") << "say \"hi\"" << true;
    QTest::newRow("angle") << "<x>" << true;
    QTest::newRow("pipe") << "a|b" << true;
    QTest::newRow("dot dot") << ".." << true;
    QTest::newRow("line break") << "two\nlines" << true;
    QTest::newRow("too long") << QString(300, u'n') << true;
    QTest::newRow("cancelled") << "" << false;
}

void TestOptionWindows::profileNewRefusesBadNames()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    auto editor = MakeEditor();
    auto codec = MakeCodec(editor.get());
    editor->SetNameAsker([name] { return name; });
    const QStringList before = FilesAndContents(FRoot->path());
    const QStringList names = editor->ProfileNames();
    editor->NewProfileBtnClick();
    QCOMPARE(Texts(), refused ? QStringList{"Error: Given profile name is not valid!"} : QStringList{});
    QCOMPARE(editor->ProfileNames(), names);
    QVERIFY(!editor->Modified());
    // Save has nothing to write to; nothing appears anywhere.
    editor->SaveProfileBtnClick();
    QCOMPARE(FilesAndContents(FRoot->path()), before);
}

void TestOptionWindows::profileSaveDeleteReset()
{
    auto editor = MakeEditor();
    auto codec = MakeCodec(editor.get());
    QSignalSpy changed(editor.get(), &TProfileForm::ProfilesChanged);
    const QString userFile = FFolders.AppDataFolder + QStringLiteral("[User] Phone.pdo");

    // Save without a profile.
    editor->SaveProfileBtnClick();
    QCOMPARE(Texts(), QStringList{
        "Error: Please select an existing profile or create a new one using \"New\" button."});
    FMessages.clear();

    // New: listed and selected, nothing written yet.
    editor->SetNameAsker([] { return QStringLiteral("Phone"); });
    editor->NewProfileBtnClick();
    QCOMPARE(editor->ProfileList()->currentText(), QStringLiteral("[User] Phone"));
    QVERIFY(editor->Modified());
    QVERIFY(!QFile::exists(userFile));

    TProfile p;
    p.VCodec = vcX265;
    p.VBitrate = QStringLiteral("900");
    p.VideoSize = QStringLiteral("854x480 ");
    p.Width = QStringLiteral("854");
    p.Height = QStringLiteral("480");
    p.FPS = QStringLiteral("29.97");
    p.VAR = 2;
    p.ACodec = acOpus;
    p.ABitrate = QStringLiteral("96");
    p.ASR = sr48000;
    p.AChan = chMono;
    p.Encoder = enFFmpeg;
    p.Container = ctMKV;
    p.CustomAudio = QStringLiteral("-vbr on");
    p.CustomVideo = QStringLiteral("-x265-params log-level=none");
    editor->Apply(p);
    QCOMPARE(editor->Gather(), p);

    editor->SaveProfileBtnClick();
    QVERIFY2(FMessages.isEmpty(), qPrintable(Texts().join('\n')));
    QVERIFY(!editor->Modified());
    TProfile onDisk;
    QVERIFY(ReadProfileFile(userFile, &onDisk));
    QCOMPARE(onDisk, p);
    QCOMPARE(FilesBelow(FProgramFolder), (QStringList{"Profiles/Built A.pdo", "Profiles/Built B.pdo"}));
    QCOMPARE(editor->ProfileNames(), (QStringList{"Built A", "Built B", "[User] Phone"}));
    QCOMPARE(editor->ProfileList()->currentText(), QStringLiteral("[User] Phone"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toString(), QStringLiteral("[User] Phone"));

    // A second editor shows the saved profile unchanged, size item with its blank.
    {
        auto other = MakeEditor();
        auto otherCodec = MakeCodec(other.get());
        other->ShowEditor(2);
        QCOMPARE(other->Gather(), p);
        QCOMPARE(other->VSizeList()->currentIndex(), 17);
        QVERIFY(!other->Modified());
        Pick(other->ProfileList(), 0);
        QVERIFY(!other->Modified());
    }

    // Reset Values: fixed choices; container, size edits and custom texts stay.
    editor->ResetBtnClick();
    TProfile reset = p;
    reset.VCodec = vcXvid;
    reset.VBitrate = QStringLiteral("512");
    reset.VideoSize = QStringLiteral("352x288");
    reset.FPS = QStringLiteral("Same as source");
    reset.VAR = 1;
    reset.ACodec = acAAC;
    reset.ABitrate = QStringLiteral("128");
    reset.ASR = sr44100;
    reset.AChan = chStereo;
    reset.Encoder = enMEncoder;
    QCOMPARE(editor->Gather(), reset);
    QVERIFY(editor->Modified());

    // Delete asks first.
    FAnswer = QMessageBox::No;
    editor->DeleteBtnClick();
    QCOMPARE(Texts(), QStringList{"Confirm: Delete the profile \"[User] Phone\"?"});
    QVERIFY(QFile::exists(userFile));
    FMessages.clear();
    FAnswer = QMessageBox::Yes;
    editor->DeleteBtnClick();
    QVERIFY(!QFile::exists(userFile));
    QCOMPARE(editor->ProfileNames(), (QStringList{"Built A", "Built B"}));
    // The last one went: the one before it is selected, in both lists.
    QCOMPARE(editor->ProfileList()->currentText(), QStringLiteral("Built B"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toString(), QStringLiteral("Built B"));
    QVERIFY(!editor->Modified());
    FMessages.clear();

    // A new profile never saved has no file to delete, and a refresh drops it.
    editor->SetNameAsker([] { return QStringLiteral("Draft"); });
    editor->NewProfileBtnClick();
    editor->DeleteBtnClick();
    QCOMPARE(Texts(), QStringList{"Error: Selected profile somehow does not exist!"});
    editor->RefreshBtnClick();
    QCOMPARE(editor->ProfileNames(), (QStringList{"Built A", "Built B"}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toString(), QString());
}

void TestOptionWindows::profileShowAndCloseQuestion()
{
    auto editor = MakeEditor();
    auto codec = MakeCodec(editor.get());
    QSignalSpy closed(editor.get(), &TProfileForm::Closed);

    // "(PAL)" is dropped from the size texts.
    editor->ShowEditor(0);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->ProfileList()->currentText(), QStringLiteral("Built A"));
    QCOMPARE(editor->VSizeList()->currentText(), QStringLiteral("720x576"));
    QCOMPARE(editor->findChild<QLineEdit*>("WidthEdit")->text(), QStringLiteral("720 "));
    QCOMPARE(editor->VCodecList()->currentIndex(), int(vcMpeg2));
    QVERIFY(!editor->Modified());

    // Unchanged: closes without a question.
    editor->close();
    QVERIFY(!editor->isVisible());
    QCOMPARE(closed.count(), 1);
    QVERIFY(FMessages.isEmpty());

    editor->ShowEditor(1);
    QCOMPARE(editor->LContainerList()->currentIndex(), int(ctMKV));
    Pick(editor->LContainerList(), ctMP4);
    QVERIFY(editor->Modified());
    FAnswer = QMessageBox::No;
    editor->close();
    QCOMPARE(Texts(), QStringList{"Confirm: You changed some values. Close anyway?"});
    QVERIFY(editor->isVisible());
    QCOMPARE(closed.count(), 1);
    FAnswer = QMessageBox::Yes;
    editor->close();
    QVERIFY(!editor->isVisible());
    QCOMPARE(closed.count(), 2);
    QVERIFY(!editor->Modified());
    // Nothing was written.
    TProfile b;
    QVERIFY(ReadProfileFile(FProgramFolder + QStringLiteral("/Profiles/Built B.pdo"), &b));
    QCOMPARE(b.Container, int(ctMKV));
}

void TestOptionWindows::profileFolderMissing()
{
    TProfile p;
    QVERIFY(WriteProfileFile(FFolders.AppDataFolder + QStringLiteral("[User] Mine.pdo"), p));
    QVERIFY(QDir(FProgramFolder + QStringLiteral("/Profiles")).removeRecursively());
    auto editor = MakeEditor();
    QCOMPARE(Texts(), QStringList{"Error: Cannot load profiles!"});
    QVERIFY(editor->ProfileNames().isEmpty());
}

void TestOptionWindows::filtersPreviewList()
{
    auto filters = MakeFilters();
    auto* preview = filters->findChild<QPushButton*>("PreviewBtn");
    QVERIFY(!preview->isEnabled());
    QCOMPARE(preview->toolTip(), QStringLiteral("Not available yet"));
    filters->ShowFilters({QStringLiteral("clip one.mkv"), QStringLiteral("b.avi")});
    QVERIFY(filters->isVisible());
    auto* list = filters->findChild<QComboBox*>("PreviewList");
    QCOMPARE(ComboItems(list), (QStringList{"clip one.mkv", "b.avi"}));
    QCOMPARE(list->currentIndex(), 0);
    filters->findChild<QCheckBox*>("VolumeEnableBtn")->click();
    QVERIFY(filters->findChild<QWidget*>("VolumeFFMpegEdit")->isEnabled());
    filters->findChild<QPushButton*>("CloseBtn")->click();
    QVERIFY(!filters->isVisible());
    QCOMPARE(list->count(), 0);
    QVERIFY(TIniFile(FInfoFile).ReadBool("effects", "vol", false));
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
    WriteFile(FInfoFile, "[Options]\nPlayer=20\n");
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), FInfoFile}) != 0)
        QSKIP("cannot make the file immutable here (chattr +i needs root on a supporting file system)");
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
    QVERIFY(!FMessages.isEmpty());
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Error"));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Critical);
    QVERIFY2(FMessages[0].Text.contains(FInfoFile), qPrintable(FMessages[0].Text));
    unlock.dismiss();
    QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FInfoFile}), 0);
    form.reset();
    QCOMPARE(TIniFile(FInfoFile).ReadInteger("Options", "Player", 0), 20);
}

void TestOptionWindows::fontListParsing_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("fonts");
    QTest::newRow("sorted by path, extension in any case")
        << QByteArray("/f/b.ttf\tBeta\tBold\t0\n/f/a.TTF\tAlpha\tRegular\t0\n")
        << QStringList{"Alpha Regular|/f/a.TTF", "Beta Bold|/f/b.ttf"};
    QTest::newRow("only TrueType files, first face")
        << QByteArray("/f/c.otf\tC\tRegular\t0\n/f/d.ttc\tD\tRegular\t0\n/f/v.ttf\tV\tRegular\t0\n"
                      "/f/v.ttf\tV\tBold\t65536\n/f/v.ttf\tV\tRegular\t0\n")
        << QStringList{"V Regular|/f/v.ttf"};
    QTest::newRow("no family: the file name")
        << QByteArray("/f/x y.ttf\t\t\t0\n") << QStringList{"x y.ttf|/f/x y.ttf"};
    QTest::newRow("malformed lines") << QByteArray("garbage\n\n/f/a.ttf\tA\n") << QStringList{};
}

void TestOptionWindows::fontListParsing()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, fonts);
    QCOMPARE(FontTexts(ParseFontList(listing)), fonts);
}

void TestOptionWindows::installedFontsFromFontconfig()
{
    if (QStandardPaths::findExecutable(QStringLiteral("fc-list")).isEmpty())
        QSKIP("fontconfig is not installed");
    QString source;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (it.hasNext())
        source = it.next();
    if (source.isEmpty())
        QSKIP("no TrueType font to copy");
    // A private fontconfig setup that knows one folder.
    const QString fonts = FRoot->path() + QStringLiteral("/fonts");
    QVERIFY(QDir().mkpath(fonts));
    QVERIFY(QFile::copy(source, fonts + QStringLiteral("/Sample Face.ttf")));
    QVERIFY(QFile::copy(source, fonts + QStringLiteral("/not-a-font.txt")));
    const QString conf = FRoot->path() + QStringLiteral("/fonts.conf");
    WriteFile(conf, QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir><cachedir>%2/cache</cachedir>"
                                   "</fontconfig>")
                        .arg(fonts, FRoot->path())
                        .toUtf8());
    const QByteArray old = qgetenv("FONTCONFIG_FILE");
    qputenv("FONTCONFIG_FILE", conf.toUtf8());
    auto restore = qScopeGuard([old] {
        if (old.isEmpty())
            qunsetenv("FONTCONFIG_FILE");
        else
            qputenv("FONTCONFIG_FILE", old);
    });
    const QList<TFontInfoPair> installed = InstalledFonts();
    QCOMPARE(installed.size(), 1);
    QCOMPARE(installed[0].FontFilePath, fonts + QStringLiteral("/Sample Face.ttf"));
    QVERIFY(installed[0].FontName.contains(u' '));
    QVERIFY(!installed[0].FontName.contains(QStringLiteral(".ttf")));
}

QTEST_MAIN(TestOptionWindows)
#include "tst_optionwindows.moc"
