// The main window's option wiring: settings load and save, profiles and their search, the video codec
// rule, the option windows, the option summary and the start checks.
#include "privatehome.h"
#include "core/app/branding.h"
#include "core/app/inifile.h"
#include "core/options/optionitems.h"
#include "core/options/profiles.h"
#include "gui/advancedoptionsform.h"
#include "gui/effectform.h"
#include "gui/mainform.h"
#include "gui/optionscontroller.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/sourcelistcontroller.h"
#include "gui/pages/conversionview.h"
#include "gui/pages/downloadpage.h"
#include "gui/pages/dvdpage.h"
#include "gui/messages.h"
#include "gui/profileform.h"
#include "gui/settingsform.h"
#include "gui/shellservices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace durivo;

namespace {

// Open() makes a complete set of windows, the tests act on controls found by object name, and they
// compare control states, gathered options and the summary tree with what they expect. TWindows
// owns one such set, while TMainOptionsTest keeps the private home folder, the recorded message
// boxes and the answer given to them. A restart is played by closing the form, destroying the set
// and calling Open() again, so values that return must have been stored. init() deletes those
// stored files before a test row, and initTestCase() has to come first because it redirects the
// home folder and learns FAppData.
const QString kProgramDir = QStringLiteral(DURIVO_PROGRAM_DIR);
// Serves both as the base name of the profile file and as the text looked up in the profile lists,
// so writing, deleting and finding the profile depend on the same spelling.
const QString kUserProfile = QStringLiteral("[User] Round");

// The main window with its option windows, made as the program entry makes them.
struct TWindows {
    // The other three windows are constructed with a pointer to this form, so it has to be made
    // before them and destroyed after them.
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TProfileForm> Editor;
    std::unique_ptr<TSettingsForm> Settings;
    std::unique_ptr<TEffectForm> Filters;

    // Destroys the option windows before the form. A QObject deletes the children it still has, so
    // a window parented to the form would be deleted twice if the form went first. The explicit
    // resets keep this order even when the fields are rearranged.
    ~TWindows()
    {
        Filters.reset();
        Settings.reset();
        Editor.reset();
        Form.reset();
    }
    // Searches below the central widget rather than the form, which keeps out controls of separate
    // windows parented to the form. Controls of the downloader and DVD pages can be found here
    // once BuildHiddenPages() has run.
    template <typename T>
    T* Main(const char* name) const
    {
        T* c = Form->centralWidget()->findChild<T*>(QLatin1String(name));
        // qFatal() ends the test program, so callers can use the result without a null check and a
        // renamed control shows up by name.
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // The downloader and DVD pages are built when first shown; this builds them now.
    void BuildHiddenPages() const
    {
        Form->DownloadPage()->EnsureBuilt();
        Form->DVDPage()->EnsureBuilt();
    }
    // The Codec Options window, built from the main window's held values on first use as the program does.
    TAdvancedOptionsForm* Codec() const { return Form->Options()->CodecOptionsWindow(); }
    // Going through Codec() builds the window on the first call. A test that needs the state
    // before the window exists must therefore look at AdvancedOptionsForm() before it calls this.
    template <typename T>
    T* InCodec(const char* name) const
    {
        T* c = Codec()->findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no Codec Options control %s", name);
        return c;
    }
    // Unlike Main(), this searches the form itself and returns null for an unknown name, because
    // menu actions need not lie below the central widget.
    QAction* Action(const char* name) const { return Form->findChild<QAction*>(QLatin1String(name)); }
    // "Video/Codec: Xvid", ... in tree order.
    QStringList Summary() const
    {
        QStringList lines;
        const QTreeWidget* tree = Main<QTreeWidget>("MainSummaryList");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* top = tree->topLevelItem(i);
            // A collapsed group adds a line of its own, so comparing the exact list also proves
            // that the groups are expanded.
            if (!top->isExpanded())
                lines << top->text(0) + QStringLiteral(" (collapsed)");
            // Two levels are read, group and entry. An expanded group without entries leaves no
            // trace in the result.
            for (int j = 0; j < top->childCount(); ++j)
                lines << top->text(0) + u'/' + top->child(j)->text(0);
        }
        return lines;
    }
};

// Imitates a choice made by the user. QComboBox emits activated() for user choices and not for
// setCurrentIndex(), so handlers tied to it would stay idle without the explicit emit. They run
// even if the index is unchanged, and a text not found arrives here as -1.
void Pick(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Reads the names from the program folder, so adding or removing a shipped profile needs no change
// in the tests. completeBaseName() cuts at the last dot only, which keeps dots inside a profile
// name.
QStringList BuiltInProfiles()
{
    QStringList names;
    for (const QFileInfo& fi : QDir(kProgramDir + QStringLiteral("/Profiles")).entryInfoList({QStringLiteral("*.pdo")}, QDir::Files))
        names << fi.completeBaseName();
    return names;
}

} // namespace

// QtTest runs the slots and their data rows on one instance, so the fields below carry over from
// test to test unless init() resets them.
class TMainOptionsTest : public QObject {
    Q_OBJECT

private:
    // Has to outlive the windows, since their settings and profiles lie inside it; its destructor
    // removes the folder with its contents.
    QTemporaryDir FHome;
    QList<TMessageRecord> FBoxes;
    // The message handler reads this at the moment a message arrives, so a test must set it before
    // the call that asks the question.
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;
    // Joined directly with file names, so it has to end with a separator. It is empty until the
    // first Open().
    QString FAppData;

    // Builds the set in dependency order: environment, form, then the windows that need the form's
    // folders and title. With show false the form can be examined before its first show, which
    // roundTrip() uses to check the restored size.
    std::unique_ptr<TWindows> Open(bool show = true)
    {
        auto w = std::make_unique<TWindows>();
        TMainFormEnvironment env;
        env.ProgramFolder = kProgramDir;
        QString error;
        // The form takes the environment in its constructor, so the branding has to be loaded
        // beforehand. Without it there is nothing to test, hence the hard stop.
        if (!LoadBranding(BrandingFilePath(kProgramDir), &env.Branding, &error))
            qFatal("%s", qPrintable(error));
        // Just the program path, as in a start without files on the command line.
        env.Arguments = QStringList{kProgramDir + QStringLiteral("/durivo")};
        // An empty function, so a request to quit does not end the test process.
        env.Quit = [](int) {};
        w->Form = std::make_unique<TMainForm>(env);
        TMainForm* form = w->Form.get();
        w->Editor = std::make_unique<TProfileForm>(form->Folders(), kProgramDir, form);
        TSettingsFormEnvironment settingsEnv;
        settingsEnv.InfoFile = form->InfoFile();
        settingsEnv.AppDataFolder = form->Folders().AppDataFolder;
        settingsEnv.Title = form->Title();
        // A fixed number keeps the Settings window independent of the machine that runs the test.
        settingsEnv.LogicalProcessors = 4;
        // A fixed font list instead of the installed fonts. summaryFollowsChanges() relies on it
        // when it expects "Alpha Sans", the first entry, in the summary.
        settingsEnv.Fonts = [] {
            return QList<TFontInfoPair>{{QStringLiteral("Alpha Sans"), QStringLiteral("/fonts/alpha.ttf")},
                                        {QStringLiteral("Beta Serif"), QStringLiteral("/fonts/beta.ttf")}};
        };
        w->Settings = std::make_unique<TSettingsForm>(settingsEnv, form);
        w->Filters = std::make_unique<TEffectForm>(form->InfoFile(), form);
        TAdvancedOptionsForm::CopyItemsTo(w->Editor.get(), form->GatherMainOptions());
        // The controller gets plain pointers and TWindows keeps the ownership. The Codec Options
        // window is not among them, because the controller builds that one itself on first use.
        form->Options()->SetOptionWindows(w->Editor.get(), w->Settings.get(), w->Filters.get(), nullptr);
        FAppData = form->Folders().AppDataFolder;
        if (show)
            form->show();
        return w;
    }
    // Turns the records into "Caption: Text" lines in order of arrival. Comparing with an empty
    // list, as many tests do, then prints the text of an unexpected message on failure.
    QStringList Boxes() const
    {
        QStringList out;
        for (const TMessageRecord& r : FBoxes)
            out << r.Caption + QStringLiteral(": ") + r.Text;
        return out;
    }
    // A user profile with values no default has.
    void WriteUserProfile()
    {
        TProfile p;
        // VP8, Ogg Vorbis and WebM belong together: compatibilityChecks() shows VP8 being refused
        // with MP3 and AVI. The codecs and the bitrates 777 and 96 also differ from the values
        // roundTrip() sets by hand, so the two sources can be told apart.
        p.VCodec = vcVP8;
        p.VBitrate = QStringLiteral("777");
        p.VideoSize = QStringLiteral("640x480");
        p.Width = QStringLiteral("640");
        p.Height = QStringLiteral("480");
        p.ACodec = acOggVorbis;
        p.ABitrate = QStringLiteral("96");
        p.Encoder = enFFmpeg;
        p.Container = ctWEBM;
        // The folder need not exist yet, and mkpath() also succeeds when it does. A failing
        // QVERIFY in this helper marks the test as failed but returns from the helper alone, so
        // the caller runs on.
        QVERIFY(QDir().mkpath(FAppData));
        QVERIFY(WriteProfileFile(FAppData + kUserProfile + QStringLiteral(".pdo"), p));
    }
    // Sets text values of the Codec Options window as a user would leave them.
    static void SetCodec(TWindows& w, const std::function<void(TCodecOptions&)>& change)
    {
        // Gathers the present values first, so the fields that the callback leaves alone go back
        // unchanged. The first call for a set of windows also builds the Codec Options window.
        TCodecOptions c = w.Codec()->Gather();
        change(c);
        w.Codec()->Apply(c);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        // Must come before the first main window is made, or that window would take its folders
        // from the real home.
        QVERIFY(UsePrivateHome(FHome));
        // Records the message and answers at once, so no box waits for a click. The lambda holds
        // this object, which is why cleanupTestCase() removes it again.
        SetMessageHandler([this](const TMessageRecord& r) {
            FBoxes << r;
            return FAnswer;
        });
        // The returned set is dropped and destroyed in this same statement. What stays is
        // FAppData, which init() needs before the first test.
        Open(false);  // learns the application-data folder
    }
    void cleanupTestCase() { SetMessageHandler(nullptr); }
    void init()
    {
        FBoxes.clear();
        FAnswer = QMessageBox::Ok;
        // Runs before each data row too. Without it the settings or the profile left by one row
        // would replace the defaults the next row expects. Removing a missing file just returns
        // false, which does no harm here.
        for (const QString& f : {QStringLiteral("info.dat"), QStringLiteral("pos.dat"), kUserProfile + QStringLiteral(".pdo")})
            QFile::remove(FAppData + f);
    }

    void firstStartShowsDefaults()
    {
        auto w = Open();
        QCOMPARE(Boxes(), QStringList{});
        QCOMPARE(w->Main<QComboBox>("VideoEncoderList")->currentText(), QStringLiteral("Xvid"));
        QCOMPARE(w->Main<QComboBox>("AudioEncoderList")->currentText(), QStringLiteral("Mp3"));
        QCOMPARE(w->Main<QComboBox>("ContainerList")->currentText(), QStringLiteral("AVI"));
        QCOMPARE(w->Main<QComboBox>("EncoderList")->currentIndex(), int(enMEncoder));
        for (const char* name : {"DoTwoPassBtn", "EnableSubBtn", "ExportScriptBtn", "UseSourceChkBtn"})
            QVERIFY2(!w->Main<QCheckBox>(name)->isChecked(), name);
        // Has to be checked before BuildHiddenPages(), which ends the state it looks for.
        QVERIFY(!w->Form->DownloadPage()->IsBuilt() && !w->Form->DVDPage()->IsBuilt());
        w->BuildHiddenPages();
        QVERIFY(w->Main<QCheckBox>("ConvertDownloadedBtn")->isChecked());
        QCOMPARE(w->Main<QComboBox>("PostEncodeList3")->currentIndex(), 0);
        QCOMPARE(w->Main<QLineEdit>("DirectoryEdit")->text(), w->Form->Folders().MyDocFolder);
        QVERIFY(w->Main<QLineEdit>("DirectoryEdit")->isEnabled());
        QCOMPARE(w->Form->ConverterPage()->Sources()->LastOpenedDir(), FHome.filePath(QStringLiteral("Documents")));
        QVERIFY(w->Form->Options()->TrimAllowed());

        // All profiles listed, none chosen: the stored index 866 names no profile.
        auto* profiles = w->Main<QComboBox>("ProfileList");
        QStringList names;
        for (int i = 0; i < profiles->count(); ++i)
            names << profiles->itemText(i);
        // The expected names come from the folder and are sorted without regard to case, the order
        // the list must show. Since init() deleted the user profile, an extra entry would be
        // noticed as well.
        QStringList builtIn = BuiltInProfiles();
        builtIn.sort(Qt::CaseInsensitive);
        QCOMPARE(names, builtIn);
        QCOMPARE(profiles->currentIndex(), -1);

        // The Codec Options window follows Xvid/Mp3 and the size item.
        QVERIFY(w->InCodec<QComboBox>("VideobitrateList")->isEnabled());
        QVERIFY(w->InCodec<QComboBox>("AudioBitrateList")->isEnabled());
        // Compares the whole list, so a missing, added, moved or collapsed entry fails, and not
        // just a wrong value.
        QCOMPARE(w->Summary(),
                 (QStringList{QStringLiteral("Video/Codec: Xvid"), QStringLiteral("Video/Bitrate: 512 kbps"),
                              QStringLiteral("Video/Size: 352x288"), QStringLiteral("Video/Aspect ratio: 4/3"),
                              QStringLiteral("Video/Force aspect ratio: False"),
                              QStringLiteral("Video/FPS: Same as source"), QStringLiteral("Video/Container: AVI"),
                              QStringLiteral("Video/HDR sources: tone-mapped to 8-bit SDR"),
                              QStringLiteral("Audio/Codec: Mp3"), QStringLiteral("Audio/Bitrate: 128 kbps"),
                              QStringLiteral("Audio/Sample rate: 44100"), QStringLiteral("Audio/Channels: 2"),
                              QStringLiteral("Subtitle/Disabled")}));

        // The commands wired here are no longer marked as missing.
        for (const char* name : {"ApplyProfileBtn", "NewProfileBtn", "VideoSettingsBtn", "SubOptionsBtn", "EffectsBtn",
                                 "SettingsBtn", "ButtonTrim", "PreviewBtn", "DelaysBtn", "PlayBtn", "FullscreenBtn"})
            QVERIFY2(w->Main<QWidget>(name)->isEnabled(), name);
        for (const char* name : {"SettingsMenu", "CustomOptionsMenu", "EffectsMenu", "TrimMenu", "DelaysMenu"})
            QVERIFY2(w->Action(name)->isEnabled(), name);
    }

    // Everything the user left is back after a restart; a restored profile wins over restored codecs.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("withProfile");
        QTest::newRow("no profile") << false;
        QTest::newRow("profile over codecs") << true;
    }
    // The inner block is the first session and its end destroys the windows; the rest is the
    // second session. The two rows differ in one point, whether a profile was chosen before the
    // codecs were changed by hand.
    void roundTrip()
    {
        QFETCH(bool, withProfile);
        WriteUserProfile();
        {
            auto w = Open();
            if (withProfile) {
                auto* profiles = w->Main<QComboBox>("ProfileList");
                // The profile is picked before the codecs, so the later picks override it on
                // screen while the list still names it. After the restart its values are expected
                // back: 777 and not 1234.
                Pick(profiles, profiles->findText(kUserProfile));
                QCOMPARE(w->Main<QComboBox>("VideoEncoderList")->currentIndex(), int(vcVP8));
            }
            // No container or encoder is picked here. The MOV and FFmpeg expected after the
            // restart come from choosing ProRes.
            Pick(w->Main<QComboBox>("VideoEncoderList"), vcProRes);
            Pick(w->Main<QComboBox>("AudioEncoderList"), acAAC);
            SetCodec(*w, [](TCodecOptions& c) {
                c.VideoBitrate = QStringLiteral("1234");
                c.AudioBitrate = QStringLiteral("160");
            });
            w->Main<QCheckBox>("DoTwoPassBtn")->click();
            w->Main<QCheckBox>("EnableSubBtn")->click();
            w->Main<QLineEdit>("DirectoryEdit")->setText(FHome.filePath(QStringLiteral("out")));
            w->Main<QCheckBox>("UseSourceChkBtn")->click();
            w->BuildHiddenPages();
            // This box starts checked, so the click turns it off, unlike the clicks above that
            // turn their boxes on. Each box thus ends opposite to its default, and a setting that
            // was not stored would show.
            w->Main<QCheckBox>("ConvertDownloadedBtn")->click();
            Pick(w->Main<QComboBox>("PostEncodeList3"), paOpenOutputFolder);
            w->Form->resize(1111, 777);
            // close() returns true when the window accepts it, and closing is what saves.
            // Destroying the windows without it would leave the second session nothing to restore.
            QVERIFY(w->Form->close());
        }
        QCOMPARE(Boxes(), QStringList{});

        auto w = Open(false);
        QCOMPARE(w->Form->size(), QSize(1111, 777));  // placement restored before the first show
        w->Form->show();
        QCOMPARE(Boxes(), QStringList{});
        QVERIFY(w->Main<QCheckBox>("DoTwoPassBtn")->isChecked());
        QVERIFY(w->Main<QCheckBox>("EnableSubBtn")->isChecked());
        QVERIFY(w->Main<QCheckBox>("UseSourceChkBtn")->isChecked());
        QVERIFY(!w->Main<QLineEdit>("DirectoryEdit")->isEnabled());
        QCOMPARE(w->Main<QLineEdit>("DirectoryEdit")->text(), FHome.filePath(QStringLiteral("out")));
        // The Codec Options window is built on first use, with the values the main window held.
        QVERIFY(!w->Form->Options()->AdvancedOptionsForm());
        // Taken before Codec() builds the window. The next two comparisons then show that building
        // it takes over the held values and that gathering afterwards still gives the same ones.
        const TCodecOptions held = w->Form->GatherOptions().Codec;
        QCOMPARE(w->Codec()->Gather(), held);
        QCOMPARE(w->Form->GatherOptions().Codec, held);
        // Pages not shown yet keep what was restored for them.
        QVERIFY(!w->Form->GatherMainOptions().ConvertDownloaded);
        QCOMPARE(w->Form->GatherMainOptions().DvdPostEncode, int(paOpenOutputFolder));
        w->BuildHiddenPages();
        QVERIFY(!w->Main<QCheckBox>("ConvertDownloadedBtn")->isChecked());
        QCOMPARE(w->Main<QComboBox>("PostEncodeList3")->currentIndex(), int(paOpenOutputFolder));
        auto* video = w->Main<QComboBox>("VideoEncoderList");
        auto* videoBitrate = w->InCodec<QComboBox>("VideobitrateList");
        if (withProfile) {
            QCOMPARE(w->Main<QComboBox>("ProfileList")->currentText(), kUserProfile);
            QCOMPARE(video->currentIndex(), int(vcVP8));
            QCOMPARE(w->Main<QComboBox>("AudioEncoderList")->currentIndex(), int(acOggVorbis));
            QCOMPARE(w->Main<QComboBox>("ContainerList")->currentIndex(), int(ctWEBM));
            QCOMPARE(w->Main<QComboBox>("EncoderList")->currentIndex(), int(enFFmpeg));
            // The first session left 1234 in this field, so 777 shows that the profile was applied
            // after the stored codec values.
            QCOMPARE(videoBitrate->currentText(), QStringLiteral("777"));
            QCOMPARE(w->InCodec<QComboBox>("AudioBitrateList")->currentText(), QStringLiteral("96"));
            QCOMPARE(w->InCodec<QComboBox>("VideoSizeList")->currentText(), QStringLiteral("640x480"));
            QVERIFY(videoBitrate->isEnabled());
        } else {
            QCOMPARE(w->Main<QComboBox>("ProfileList")->currentIndex(), -1);
            QCOMPARE(video->currentIndex(), int(vcProRes));
            QCOMPARE(w->Main<QComboBox>("AudioEncoderList")->currentIndex(), int(acAAC));
            QCOMPARE(w->Main<QComboBox>("ContainerList")->currentIndex(), int(ctMOV));
            QCOMPARE(w->Main<QComboBox>("EncoderList")->currentIndex(), int(enFFmpeg));
            QCOMPARE(videoBitrate->currentText(), QStringLiteral("1234"));
            QCOMPARE(w->InCodec<QComboBox>("AudioBitrateList")->currentText(), QStringLiteral("160"));
            QVERIFY2(!videoBitrate->isEnabled(), "ProRes has no bitrate, also right after start-up");
        }
    }

    // The expected state after one codec pick: container, encoder, whether the bitrate and the
    // size controls are enabled, and one summary line that must be present.
    void videoCodecRule_data()
    {
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("container");
        QTest::addColumn<int>("encoder");
        QTest::addColumn<bool>("bitrate");
        QTest::addColumn<bool>("size");
        QTest::addColumn<QString>("summaryLine");
        // Before each pick: container WMV, encoder MEncoder, so "unchanged" shows.
        QTest::newRow("Mpeg 2") << int(vcMpeg2) << int(ctMPEG) << int(enMEncoder) << true << true
                                << QStringLiteral("Video/Container: MPEG");
        QTest::newRow("x265") << int(vcX265) << int(ctMP4) << int(enFFmpeg) << true << true
                              << QStringLiteral("Video/Codec: x265");
        QTest::newRow("VP8") << int(vcVP8) << int(ctWEBM) << int(enFFmpeg) << true << true
                             << QStringLiteral("Video/Container: WEBM");
        // The summary line is the contrast to the first start, where Xvid lists HDR sources as
        // tone-mapped to 8-bit SDR.
        QTest::newRow("AV1") << int(vcAV1) << int(ctMKV) << int(enFFmpeg) << true << true
                             << QStringLiteral("Video/HDR sources: kept as 10-bit HDR");
        // The one row where the two enabling flags differ: the bitrate is switched off while size,
        // frame rate and aspect ratio remain open.
        QTest::newRow("Huffyuv") << int(vcHuffyuv) << int(ctAVI) << int(enFFmpeg) << false << true
                                 << QStringLiteral("Video/Container: AVI");
        // Copying leaves WMV and MEncoder as they were and disables both groups of controls.
        QTest::newRow("Direct Copy") << int(vcDirectCopy) << int(ctWMV) << int(enMEncoder) << false << false
                                     << QStringLiteral("Video/Codec: Direct Copy");
        QTest::newRow("None") << int(vcNone) << int(ctWMV) << int(enMEncoder) << false << false
                              << QStringLiteral("Video/Method: Audio-only encoding");
    }
    void videoCodecRule()
    {
        QFETCH(int, codec);
        QFETCH(int, container);
        QFETCH(int, encoder);
        QFETCH(bool, bitrate);
        QFETCH(bool, size);
        QFETCH(QString, summaryLine);
        auto w = Open();
        // WMV is not the default, so the move to AVI in the Huffyuv row is a real change. Had the
        // container stayed at its initial AVI, that row would pass without the rule.
        Pick(w->Main<QComboBox>("ContainerList"), ctWMV);
        QVERIFY(w->Summary().contains(QStringLiteral("Video/Container: WMV")));
        Pick(w->Main<QComboBox>("VideoEncoderList"), codec);
        QCOMPARE(w->Main<QComboBox>("ContainerList")->currentIndex(), container);
        QCOMPARE(w->Main<QComboBox>("EncoderList")->currentIndex(), encoder);
        // The first InCodec() call builds the window here, after the codec was picked, so this
        // checks the state it starts with. The audio pick further down acts on a window that
        // already exists.
        QCOMPARE(w->InCodec<QComboBox>("VideobitrateList")->isEnabled(), bitrate);
        for (const char* name : {"VideoSizeList", "VideoFPSList", "VideoAspectRatioList", "WidthEdit", "ForceASRBtn"})
            QVERIFY2(w->InCodec<QWidget>(name)->isEnabled() == size, name);
        QVERIFY2(w->Summary().contains(summaryLine), qPrintable(w->Summary().join(u'\n')));

        // The audio codec rule: only the enabling.
        Pick(w->Main<QComboBox>("AudioEncoderList"), acDirectCopy);
        // The container must still be the one the video codec led to, because the audio pick may
        // not move it.
        QCOMPARE(w->Main<QComboBox>("ContainerList")->currentIndex(), container);
        for (const char* name : {"AudioBitrateList", "AudioSampleRateList", "AudioChannelsList"})
            QVERIFY2(!w->InCodec<QWidget>(name)->isEnabled(), name);
        QVERIFY(w->Summary().contains(QStringLiteral("Audio/Codec: Direct Stream Copy")));
    }

    void profileSearch_data()
    {
        QTest::addColumn<QStringList>("typed");  // texts in turn
        QTest::addColumn<QString>("selected");   // empty: the profile selected before the search
        // The words match with other text between them: "webm 720" finds "WebM VP8 720p".
        QTest::newRow("words in order") << QStringList{QStringLiteral("webm 720")} << QStringLiteral("WebM VP8 720p");
        // The question mark stands for one character: "?28" matches the "128" in the name, and
        // "MP3" matches regardless of case.
        QTest::newRow("any case, ? wildcard") << QStringList{QStringLiteral("MP3 ?28")} << QStringLiteral("Audio MP3 128 kbps");
        QTest::newRow("first match in list order") << QStringList{QStringLiteral("hevc")} << QStringLiteral("HEVC 1080p Matroska Opus");
        // The first text selects the phone profile. The second adds a word that fits no profile,
        // and the selection has to stay where it was.
        QTest::newRow("no match keeps the last one")
            << QStringList{QStringLiteral("phone 3gp"), QStringLiteral("phone 3gp zzz")} << QStringLiteral("Phone 3GP 176x144");
        // The first text moves the selection away. The second consists of two blanks, which count
        // as an empty search and bring back the profile chosen before the edit was entered.
        QTest::newRow("cleared: back to the remembered profile")
            << QStringList{QStringLiteral("flash"), QStringLiteral("  ")} << QString();
    }
    void profileSearch()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, selected);
        auto w = Open();
        auto* profiles = w->Main<QComboBox>("ProfileList");
        const QString before = QStringLiteral("Archive ProRes MOV");
        Pick(profiles, profiles->findText(before));
        auto* search = w->Main<QLineEdit>("EditSearch");
        QFocusEvent focusIn(QEvent::FocusIn);
        // The focus event is sent directly, as real focus depends on the window being active on
        // the platform. sendEvent() returns after delivery, so the remembered index can be read in
        // the next line. The pick above has to come first, since entering the edit is what stores
        // it.
        QCoreApplication::sendEvent(search, &focusIn);
        QCOMPARE(w->Form->Options()->ProfileIndexBeforeSearch(), profiles->findText(before));
        Pick(profiles, 0);  // a change after entering the edit is not remembered
        for (const QString& text : typed)
            search->setText(text);

        const QString expected = selected.isEmpty() ? before : selected;
        QCOMPARE(profiles->currentText(), expected);
        // The selected profile is applied.
        TProfile p;
        // The expected values are read from the profile file itself, so the test holds when a
        // shipped profile is edited. The profiles named in the rows must lie in the program folder
        // for this path to fit.
        QVERIFY(ReadProfileFile(kProgramDir + QStringLiteral("/Profiles/") + expected + QStringLiteral(".pdo"), &p));
        QCOMPARE(w->Main<QComboBox>("VideoEncoderList")->currentIndex(), p.VCodec);
        QCOMPARE(w->Main<QComboBox>("ContainerList")->currentIndex(), p.Container);
        QCOMPARE(w->InCodec<QComboBox>("VideobitrateList")->currentText(), p.VBitrate);
        QCOMPARE(Boxes(), QStringList{});
    }

    void summaryFollowsChanges()
    {
        auto w = Open();
        Pick(w->Main<QComboBox>("AudioEncoderList"), acFlac);
        // For Flac the codec is the one audio line left; the bitrate, sample rate and channel
        // lines of the default MP3 are gone.
        QCOMPARE(w->Summary().filter(QStringLiteral("Audio/")), QStringList{QStringLiteral("Audio/Codec: Flac")});

        // Subtitles with MEncoder list the Settings values; the Settings window's close refreshes them.
        w->Main<QCheckBox>("EnableSubBtn")->click();
        QVERIFY(w->Summary().contains(QStringLiteral("Subtitle/Default scale: 15")));
        QVERIFY(w->Summary().contains(QStringLiteral("Subtitle/Font: Alpha Sans")));
        // The checks after this click can run because the window opens without a blocking loop of
        // its own.
        w->Main<QPushButton>("SettingsBtn")->click();
        QVERIFY(w->Settings->isVisible());
        // The new scale is looked for after close(), as closing is the step that refreshes the
        // summary.
        w->Settings->findChild<QLineEdit*>(QStringLiteral("DefScaleEdit"))->setText(QStringLiteral("22"));
        w->Settings->close();
        QVERIFY(w->Summary().contains(QStringLiteral("Subtitle/Default scale: 22")));

        // The Codec Options window's close refreshes them too.
        w->Main<QPushButton>("VideoSettingsBtn")->click();
        QVERIFY(w->Codec()->isVisible());
        SetCodec(*w, [](TCodecOptions& c) { c.VideoBitrate = QStringLiteral("3000"); });
        w->Codec()->close();
        QVERIFY(w->Summary().contains(QStringLiteral("Video/Bitrate: 3000 kbps")));

        // A profile applied by "Apply".
        auto* profiles = w->Main<QComboBox>("ProfileList");
        // Set without Pick(), so activated() is not emitted and the click on "Apply" is what
        // brings the profile into effect.
        profiles->setCurrentIndex(profiles->findText(QStringLiteral("Audio Opus 96 kbps")));
        w->Main<QPushButton>("ApplyProfileBtn")->click();
        QVERIFY2(w->Summary().contains(QStringLiteral("Audio/Codec: Opus")), qPrintable(w->Summary().join(u'\n')));
        QCOMPARE(Boxes(), QStringList{});
    }

    // Codec Options values a profile set are saved at exit also when the window was never built.
    void heldCodecValuesSaved()
    {
        WriteUserProfile();
        {
            auto w = Open();
            auto* profiles = w->Main<QComboBox>("ProfileList");
            Pick(profiles, profiles->findText(kUserProfile));
            // Cleared without activated(), so the values of the profile stay in place. At the next
            // start no profile can supply them, and 777 has to come from the stored codec values.
            profiles->setCurrentIndex(-1); // restarts without a profile to apply
            // Confirms the case under test: the values were held by the main window, not read from
            // controls.
            QVERIFY(!w->Form->Options()->AdvancedOptionsForm());
            QVERIFY(w->Form->close());
        }
        auto w = Open();
        // Read before InCodec() builds the window, so the restored held value is checked first and
        // the controls filled from it after that.
        QCOMPARE(w->Form->GatherOptions().Codec.VideoBitrate, QStringLiteral("777"));
        QCOMPARE(w->InCodec<QComboBox>("AudioBitrateList")->currentText(), QStringLiteral("96"));
        QCOMPARE(w->InCodec<QLineEdit>("WidthEdit")->text(), QStringLiteral("640"));
        QCOMPARE(Boxes(), QStringList{});
    }

    void optionWindows()
    {
        auto w = Open();
        auto* profiles = w->Main<QComboBox>("ProfileList");
        QVERIFY(!w->Form->Options()->AdvancedOptionsForm());

        // Codec Options: "Video and Audio Options" on the general page, Tools > "Custom Options" on its own.
        w->Action("CustomOptionsMenu")->trigger();
        QCOMPARE(w->Codec()->OptionPages()->currentIndex(), int(TAdvancedOptionsForm::opCustom));
        // Closed in between, so the visibility check below proves that the button opens the window
        // itself.
        w->Codec()->close();
        w->Main<QPushButton>("VideoSettingsBtn")->click();
        QVERIFY(w->Codec()->isVisible());
        QCOMPARE(w->Codec()->OptionPages()->currentIndex(), int(TAdvancedOptionsForm::opGeneral));
        w->Codec()->close();

        // Settings: shows the conversion view's post-encode choice, hands a new one back; the trim rule.
        Pick(w->Form->ConverterPage()->Conversion()->ConversionView()->PostEncodeList(), paShutdown);
        w->Action("SettingsMenu")->trigger();
        // Looked up inside the Settings window because the conversion view has a list for the same
        // choice. The two are compared in both directions.
        auto* settingsAction = w->Settings->findChild<QComboBox*>(QStringLiteral("PostEncodeList"));
        QCOMPARE(settingsAction->currentIndex(), int(paShutdown));
        Pick(settingsAction, paLogOff);
        // The new choice must arrive while Settings is still open, without waiting for its close.
        QCOMPARE(w->Form->ConverterPage()->Conversion()->ConversionView()->PostEncodeList()->currentIndex(), int(paLogOff));
        w->Settings->findChild<QCheckBox*>(QStringLiteral("DontTrimBtn"))->click();
        // Trimming is off as soon as the box is clicked, and the second check shows that closing
        // the window does not undo it.
        QVERIFY(!w->Form->Options()->TrimAllowed());
        w->Settings->close();
        QVERIFY(!w->Form->Options()->TrimAllowed());

        // Filters: the file names of the list.
        w->Action("EffectsMenu")->trigger();
        QVERIFY(w->Filters->isVisible());
        // No source was added in this test, so the window has no file to offer.
        QCOMPARE(w->Filters->PreviewFiles(), QStringList{});
        w->Filters->close();

        // Profile Editor: opens on the main profile; a new file appears in the main list, the selection
        // stays; closing applies the main profile again.
        Pick(profiles, profiles->findText(QStringLiteral("WMV 640x480")));
        // Set without Pick(), so the codec now disagrees with the selected WMV profile. That makes
        // the re-applying visible: after the editor closes, the codec must be back to WMV.
        w->Main<QComboBox>("VideoEncoderList")->setCurrentIndex(vcMpeg1);
        w->Main<QPushButton>("NewProfileBtn")->click();
        QVERIFY(w->Editor->isVisible());
        QCOMPARE(w->Editor->ProfileList()->currentText(), QStringLiteral("WMV 640x480"));
        WriteUserProfile();
        // The profile file was written behind the open editor, so its list, and through it the
        // main one, has to be read again before the new name can be found.
        w->Editor->RefreshBtnClick();
        QVERIFY(profiles->findText(kUserProfile) >= 0);
        QCOMPARE(profiles->currentText(), QStringLiteral("WMV 640x480"));
        QVERIFY(w->Editor->close());
        QCOMPARE(w->Main<QComboBox>("VideoEncoderList")->currentIndex(), int(vcWMV));
        QCOMPARE(Boxes(), QStringList{});
    }

    // A stored "trim" in a lower-case section disables trimming from the start.
    void trimFromInfoFile()
    {
        // The file has to be in place before Open(), and the folder may not exist yet. Closing the
        // file writes out its buffer, so the window reads the whole content.
        QVERIFY(QDir().mkpath(FAppData));
        QFile f(FAppData + QStringLiteral("info.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[options]\ntrim=1\n");
        f.close();
        auto w = Open();
        QVERIFY(!w->Form->Options()->TrimAllowed());
    }

    // Columns up to "answer" are the input; the others are the result, with the boxes in order of
    // appearance and the encoder and two-pass state after the checks.
    void compatibilityChecks_data()
    {
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("audio");
        QTest::addColumn<int>("container");
        QTest::addColumn<int>("encoder");
        QTest::addColumn<bool>("twoPass");
        QTest::addColumn<QString>("videoBitrate");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("mayStart");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("encoderAfter");
        QTest::addColumn<bool>("twoPassAfter");

        const QString vp8Question = QStringLiteral("Warning: ") + Vp8TwoPassQuestion;
        // "fast" is no number, so the bitrate error comes first and the checks go on. Yes to the
        // question turns two passes off, and that stays so although MP3 in AVI then causes the
        // refusal.
        QTest::newRow("VP8: warning, question, refusal; the answer stays")
            << int(vcVP8) << int(acMp3) << int(ctAVI) << int(enMEncoder) << true << QStringLiteral("fast")
            << int(QMessageBox::Yes) << false
            << QStringList{QStringLiteral("Error: Please enter a valid video bitrate value!"), vp8Question,
                           QStringLiteral("Error: VP8 video codec works with only OggVorbis as audio codec and Webm as container.")}
            << int(enMEncoder) << false;
        // The encoder changes although the start is refused: the audio copy has already moved it
        // to FFmpeg when the VP8 rule stops the run.
        QTest::newRow("audio copy moves to FFmpeg before the VP8 refusal")
            << int(vcVP8) << int(acDirectCopy) << int(ctWEBM) << int(enMEncoder) << false << QStringLiteral("512")
            << int(QMessageBox::No) << false
            << QStringList{QStringLiteral("Error: VP8 video codec works with only OggVorbis as audio codec and Webm as container.")}
            << int(enFFmpeg) << false;
        QTest::newRow("x265 with MEncoder refused")
            << int(vcX265) << int(acAAC) << int(ctMP4) << int(enMEncoder) << false << QStringLiteral("512")
            << int(QMessageBox::No) << false
            << QStringList{QStringLiteral("Error: Mencoder does not support encoding video with x265 codec!")}
            << int(enMEncoder) << false;
        // Two passes are switched off and MEncoder gives way to FFmpeg without a box, and the run
        // may start.
        QTest::newRow("video None adjusted silently")
            << int(vcNone) << int(acMp3) << int(ctAVI) << int(enMEncoder) << true << QStringLiteral("512")
            << int(QMessageBox::No) << true << QStringList{} << int(enFFmpeg) << false;
        // No is not a refusal: the run may start, and two passes stay on with MEncoder.
        QTest::newRow("VP8 answered No keeps two passes")
            << int(vcVP8) << int(acOggVorbis) << int(ctWEBM) << int(enMEncoder) << true << QStringLiteral("512")
            << int(QMessageBox::No) << true << QStringList{vp8Question} << int(enMEncoder) << true;
    }
    void compatibilityChecks()
    {
        QFETCH(int, video);
        QFETCH(int, audio);
        QFETCH(int, container);
        QFETCH(int, encoder);
        QFETCH(bool, twoPass);
        QFETCH(QString, videoBitrate);
        QFETCH(int, answer);
        QFETCH(bool, mayStart);
        QFETCH(QStringList, boxes);
        QFETCH(int, encoderAfter);
        QFETCH(bool, twoPassAfter);
        auto w = Open();
        TMainOptions m = w->Form->GatherMainOptions();
        m.VideoCodec = video;
        m.AudioCodec = audio;
        m.Container = container;
        m.Encoder = encoder;
        m.TwoPass = twoPass;
        // Applied as a whole instead of through Pick(), whose codec rule would change the encoder:
        // picking x265 selects FFmpeg, so x265 with MEncoder could not be set up that way.
        w->Form->ApplyMainOptions(m);
        SetCodec(*w, [&](TCodecOptions& c) { c.VideoBitrate = videoBitrate; });
        FAnswer = QMessageBox::StandardButton(answer);
        // Cleared right before the checks, so the comparison covers their messages and none from
        // the preparation.
        FBoxes.clear();

        QCOMPARE(w->Form->RunCompatibilityChecks(), mayStart);
        QCOMPARE(Boxes(), boxes);
        // Boxes() leaves out the icon, so it is checked here: critical for the caption "Error",
        // warning for the rest. A row without boxes skips the loop.
        for (const TMessageRecord& r : std::as_const(FBoxes))
            QCOMPARE(r.Icon, r.Caption == u"Error" ? QMessageBox::Critical : QMessageBox::Warning);
        QCOMPARE(w->Main<QComboBox>("EncoderList")->currentIndex(), encoderAfter);
        QCOMPARE(w->Main<QCheckBox>("DoTwoPassBtn")->isChecked(), twoPassAfter);
    }
};

// The test class is declared in a source file with Q_OBJECT, so the moc file has to be included
// below it for the slots to be found.
QTEST_MAIN(TMainOptionsTest)
#include "tst_mainoptions.moc"
