// Start-up and shut-down of the main window against real program folders: the tool checks,
// the working folders, the player volume in info.dat, and the program entry's refusals.
#include "instancesocket.h"
#include "privatehome.h"
#include "../integration/mediagen.h"
#include "core/app/branding.h"
#include "core/app/instancechannel.h"
#include "core/app/folders.h"
#include "core/app/inifile.h"
#include "core/engine/conversionbatch.h"
#include "core/options/optionitems.h"
#include "gui/effectform.h"
#include "gui/latewindows.h"
#include "gui/logform.h"
#include "gui/mainform.h"
#include "gui/optionscontroller.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/downloadpage.h"
#include "gui/pages/dvdpage.h"
#include "gui/pages/sourcelistcontroller.h"
#include "gui/messages.h"
#include "gui/settingsform.h"

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

// Built from the DURIVO_PROGRAM_DIR macro, which must expand to a string literal for
// QStringLiteral to accept it. Tests that need an altered folder work on a copy made by
// LayOutProgramFolder; the others use this folder directly, so nothing here may write into it.
const QString kProgramDir = QStringLiteral(DURIVO_PROGRAM_DIR);

// A program folder laid out like the built one, entry by entry (folders one level deep), with links
// to the real files; `removed` are relative paths left out. The executable itself is copied when
// asked, because it finds its folder through its own resolved path.
bool LayOutProgramFolder(const QString& target, const QStringList& removed, bool withExecutable)
{
    const QDir source(kProgramDir);
    for (const QFileInfo& fi : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString name = fi.fileName();
        // The executable is left out of the links in every case, and the step after the loop
        // copies it when asked.
        if (name == u"durivo")
            continue;
        // A real folder is made anew in the target and only its entries are linked. That is what
        // lets a single inner file such as youtube-dl/youtube-dl be taken out later: the removal
        // hits the link in the copy, not the file in the real folder. A symlink to a folder is
        // linked as a whole instead.
        if (fi.isDir() && !fi.isSymLink()) {
            if (!QDir().mkpath(target + u'/' + name))
                return false;
            for (const QFileInfo& inner : QDir(fi.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
                if (!QFile::link(inner.absoluteFilePath(), target + u'/' + name + u'/' + inner.fileName()))
                    return false;
        } else if (!QFile::link(fi.absoluteFilePath(), target + u'/' + name)) {
            return false;
        }
    }
    if (withExecutable && !QFile::copy(kProgramDir + QStringLiteral("/durivo"), target + QStringLiteral("/durivo")))
        return false;
    // Removal runs after the whole layout, so a relative path can name a top-level entry or one
    // inside a folder. A name that matches nothing makes the function return false, so a mistyped
    // entry fails the test instead of quietly removing nothing.
    for (const QString& r : removed) {
        const QString path = target + u'/' + r;
        // isDir() follows links, so a link to a folder has to be told apart first: only a folder
        // made above is emptied recursively, while a link is removed by itself. With "MEncoder"
        // the recursive branch runs; with "convert", when that is a linked file, only the link
        // goes.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? !QDir(path).removeRecursively()
                                                                     : !QFile::remove(path))
            return false;
    }
    return true;
}

// Holds back a widget's paint events: a window whose first paint has not come yet.
class TNoPaint : public QObject {
public:
    // Returning true ends the event's delivery, so the watched widget never handles the paint; all
    // other event types pass through.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, calls init() before each data
// row, and feeds a test from the slot of the same name ending in _data. Most tests build a
// TMainForm in this process from Environment(); programEntryRefuses and
// staleSocketDoesNotStopStartUp start the real program, and secondStartHandsFilesOver does both.
// Message boxes and quit requests do not reach the user or end the run: they are collected in
// FBoxes and FQuitCodes, which init() empties, so a test may compare the complete lists.
class TStartupTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, and its files persist from one test to the next. A test
    // that leaves something behind other than info.dat has to remove it itself or be sure that
    // later tests don't mind.
    QTemporaryDir FHome;
    QList<TMessageRecord> FBoxes;
    // Codes passed to the form's Quit callback, in order. Comparing the whole list also shows that
    // quitting was asked for once and not twice.
    QList<int> FQuitCodes;
    // What the message handler returns for every box. Set it before the action that raises the
    // box; init() puts it back to Ok.
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;

    // Branding is read from the real program folder even when programFolder is a stripped copy, so
    // a tool test can't fail over branding. The Quit callback only records the code, which means
    // the form lives on after asking to quit and can still be examined. It captures this test
    // object, so the form must not outlive it.
    TMainFormEnvironment Environment(const QString& programFolder)
    {
        TMainFormEnvironment env;
        env.ProgramFolder = programFolder;
        QString error;
        if (!LoadBranding(BrandingFilePath(kProgramDir), &env.Branding, &error))
            qFatal("%s", qPrintable(error));
        // The program path comes first, as in argv, so a test that passes files appends them after
        // it.
        env.Arguments = QStringList{programFolder + QStringLiteral("/durivo")};
        env.Quit = [this](int code) { FQuitCodes << code; };
        return env;
    }
    QStringList BoxTexts() const
    {
        QStringList out;
        for (const TMessageRecord& r : FBoxes)
            out << r.Caption + QStringLiteral(": ") + r.Text;
        return out;
    }
    // Ends with a path separator, as the callers append file names directly. It is worked out on
    // each call and not stored.
    QString AppDataFolder() const { return TWorkingFolders::ForTitle(QStringLiteral("Durivo")).AppDataFolder; }
    QString InfoFile() const { return AppDataFolder() + QStringLiteral("info.dat"); }
    // The late windows as the program makes them, with a fixed font list.
    static TLateWindowsSetup LateSetup()
    {
        TLateWindowsSetup setup;
        setup.Fonts = [] {
            return QList<TFontInfoPair>{{QStringLiteral("Alpha Sans"), QStringLiteral("/fonts/alpha.ttf")},
                                        {QStringLiteral("Beta Serif"), QStringLiteral("/fonts/beta.ttf")}};
        };
        return setup;
    }
    // A runtime folder of this test's own (so the programs it starts meet only each other) and the
    // environment that starts the program in it.
    static bool UsePrivateRuntime(const QTemporaryDir& runtime)
    {
        // Access for the owner alone is what the XDG base directory rules ask of a runtime folder.
        if (!runtime.isValid() || !QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner
                                                                              | QFile::ExeOwner))
            return false;
        // This changes the test process itself, so a channel opened here and programs started
        // later share the folder. The call must come before ProgramEnvironment(), which copies the
        // environment as it stands at that moment.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        return true;
    }
    static QProcessEnvironment ProgramEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DURIVO_NONINTERACTIVE"), QStringLiteral("1"));
        return env;
    }
    // A file that can't be opened gives the same empty result as an empty one, so a caller that
    // compares two results must also check that they are not empty.
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // Every folder the window touches lives under this test's own home.
        QVERIFY(UsePrivateHome(FHome));
        // Each box is answered at once with FAnswer, so no modal dialog can stall the run. The
        // lambda holds this test object, which is why cleanupTestCase() takes the handler away
        // again.
        SetMessageHandler([this](const TMessageRecord& r) {
            FBoxes << r;
            return FAnswer;
        });
    }
    void cleanupTestCase() { SetMessageHandler(nullptr); }

    void init()
    {
        FBoxes.clear();
        FQuitCodes.clear();
        FAnswer = QMessageBox::Ok;
        // Without info.dat a new form starts from its defaults, for example volume 20. The result
        // is not checked, since the file often doesn't exist.
        QFile::remove(InfoFile());
        QVERIFY(ForgetKeptFileList());
    }

    // The expected lists fix both the wording and the order of the checks. The row with several
    // tools removes convert first, yet expects its message last. The number of messages follows
    // the tools and not the folders: removing MEncoder gives two, for mencoder and mplayer, while
    // removing FFmpeg gives one.
    void missingTools_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all present") << QStringList{} << QStringList{};
        QTest::newRow("only convert missing")
            << QStringList{QStringLiteral("convert")} << QStringList{QStringLiteral("Cannot find convert!")};
        QTest::newRow("several missing, reported in check order")
            << QStringList{QStringLiteral("convert"), QStringLiteral("youtube-dl/youtube-dl"),
                           QStringLiteral("MEncoder/mplayer"), QStringLiteral("dvdrenametool")}
            << QStringList{QStringLiteral("Cannot find MEncoder/mplayer!"), QStringLiteral("Cannot find youtube-dl/youtube-dl!"),
                           QStringLiteral("Cannot find dvdrenametool!"), QStringLiteral("Cannot find convert!")};
        QTest::newRow("whole FFmpeg folder missing")
            << QStringList{QStringLiteral("FFmpeg")} << QStringList{QStringLiteral("Cannot find FFmpeg/ffmpeg!")};
        QTest::newRow("everything missing")
            << QStringList{QStringLiteral("MEncoder"), QStringLiteral("FFmpeg"), QStringLiteral("MP4Box"),
                           QStringLiteral("youtube-dl"), QStringLiteral("renametool"),
                           QStringLiteral("dvdrenametool"), QStringLiteral("convert")}
            << QStringList{QStringLiteral("Cannot find MEncoder/mencoder!"), QStringLiteral("Cannot find MEncoder/mplayer!"),
                           QStringLiteral("Cannot find FFmpeg/ffmpeg!"), QStringLiteral("Cannot find MP4Box!"),
                           QStringLiteral("Cannot find youtube-dl/youtube-dl!"), QStringLiteral("Cannot find renametool!"),
                           QStringLiteral("Cannot find dvdrenametool!"), QStringLiteral("Cannot find convert!")};
    }
    void missingTools()
    {
        QFETCH(QStringList, removed);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        // No executable is needed here, as the form runs inside the test process and takes the
        // folder from its environment.
        QVERIFY(LayOutProgramFolder(folder.path(), removed, false));

        TMainForm form(Environment(folder.path()));

        QStringList wanted;
        // Matches the "caption: text" form that BoxTexts() builds.
        for (const QString& e : expected)
            wanted << QStringLiteral("Fatal Error: ") + e;
        QCOMPARE(BoxTexts(), wanted);
        for (const TMessageRecord& r : FBoxes)
            QCOMPARE(r.Icon, QMessageBox::Critical);
        QCOMPARE(form.TerminationRequested(), !expected.isEmpty());
        // Termination is asked for once, and only then; the rest of start-up still ran.
        QCOMPARE(FQuitCodes, expected.isEmpty() ? QList<int>{} : QList<int>{1});
        // These checks hold for every row, also when all the tools are gone: a failed tool check
        // must not leave the pages or the working folders half made.
        QCOMPARE(form.ConverterPage()->Encoders().size(), 16);
        QCOMPARE(form.DownloadPage()->Processes().size(), 8);
        QVERIFY(form.DVDPage()->RipProcess());
        QVERIFY(QDir(form.Folders().LogFolder).exists());
        QVERIFY(QDir(form.Folders().MyDocFolder).exists());
        QVERIFY(QDir(form.Folders().TempFolder).exists());
        QVERIFY(QDir(form.Folders().AppDataFolder + QStringLiteral("Script")).exists());
    }

    void uncreatableAppDataFolder()
    {
        // A regular file where a parent folder should be: no one, root included, can create below it.
        const QString blocker = FHome.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/share")).toUtf8());
        // A failed QVERIFY or QCOMPARE returns from the function at once, so the variable is put
        // back by a guard and not by a last statement. Otherwise the later tests would look for
        // their data folder below the blocker file.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", saved); });

        TMainForm form(Environment(kProgramDir));

        // One cause gives two boxes: the data folder fails as a fatal error, then the Script
        // folder inside it as a plain error. Start-up therefore goes on after the first failure,
        // and the volume still gets its default.
        QCOMPARE(BoxTexts(), (QStringList{QStringLiteral("Fatal Error: Creating application data folder failed!"),
                                          QStringLiteral("Error: Creating script folder failed!")}));
        QVERIFY(form.TerminationRequested());
        QCOMPARE(form.VolumeBar()->value(), 20);
    }

    void volumeFromInfoFile_data()
    {
        // The column tells a null string from an empty one: QString() makes no file at all,
        // whereas any other value is written as the file's contents.
        QTest::addColumn<QString>("info");  // null: no file
        QTest::addColumn<int>("volume");
        QTest::newRow("saved 35") << QStringLiteral("[Options]\nPlayer=35\n") << 35;
        QTest::newRow("no settings file") << QString() << 20;
        QTest::newRow("key missing") << QStringLiteral("[Options]\nVEncoder=4\n") << 20;
        QTest::newRow("not a number") << QStringLiteral("[Options]\nPlayer=loud\n") << 20;
    }
    void volumeFromInfoFile()
    {
        QFETCH(QString, info);
        QFETCH(int, volume);
        if (!info.isNull()) {
            QVERIFY(QDir().mkpath(AppDataFolder()));
            // The file object belongs to this block, so it is flushed and closed before the form
            // below reads info.dat.
            QFile f(InfoFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(info.toUtf8());
        }
        TMainForm form(Environment(kProgramDir));
        QCOMPARE(form.VolumeBar()->value(), volume);
        // A missing key or an unreadable number falls back to 20 silently; no box may appear.
        QVERIFY(FBoxes.isEmpty());
    }

    // File > Exit leaves info.dat alone; closing the window (also through the tray's "Exit") writes it.
    void exitVersusClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("written");
        QTest::newRow("File > Exit") << QStringLiteral("exit") << false;
        QTest::newRow("close the window") << QStringLiteral("close") << true;
        QTest::newRow("tray Exit, answered Yes") << QStringLiteral("tray-yes") << true;
        QTest::newRow("tray Exit, answered No") << QStringLiteral("tray-no") << false;
    }
    // No TLateWindows is attached to this form. closeBeforeLateWindowsSavesTheSame attaches one,
    // and there the file ends up changed in the File > Exit row too, so the two tests don't
    // contradict each other.
    void exitVersusClose()
    {
        QFETCH(QString, how);
        QFETCH(bool, written);
        {
            // The inner block destroys the form before info.dat is looked at, so a write made
            // during destruction would be seen as well.
            TMainForm form(Environment(kProgramDir));
            form.show();
            // Differs from the default of 20, so reading 42 back proves that this value was saved.
            form.VolumeBar()->setValue(42);
            if (how == u"exit") {
                form.ExitAction()->trigger();
                QCOMPARE(FQuitCodes, QList<int>{0});
                form.close();  // the quit is already under way; nothing may run the close handlers now
            } else if (how == u"close") {
                QVERIFY(form.close());
            } else {
                FAnswer = how == u"tray-yes" ? QMessageBox::Yes : QMessageBox::No;
                form.TrayExitClick();
                QCOMPARE(BoxTexts(), QStringList{QStringLiteral("Warning: Are you sure you want to exit Durivo")});
                QCOMPARE(FBoxes.first().Icon, QMessageBox::Warning);
                // The "written" column serves here as the answer too: Yes closes the window and
                // saves, No leaves it visible and writes nothing.
                QCOMPARE(form.isVisible(), !written);
            }
        }
        QCOMPARE(QFileInfo::exists(InfoFile()), written);
        if (written) {
            // The fallback of -1 makes a missing key fail the comparison.
            QCOMPARE(TIniFile(InfoFile()).ReadInteger(QStringLiteral("Options"), QStringLiteral("Player"), -1), 42);
            QCOMPARE(FQuitCodes, QList<int>{0});
        }
    }

    void closeReportsUnwritableSettings()
    {
        QVERIFY(QDir().mkpath(InfoFile()));  // a folder where the settings file belongs
        // Needed for the tests that follow, because the QFile::remove in init() can't delete a
        // folder. The guard is declared before the form and so runs after the form is gone.
        const auto cleanup = qScopeGuard([&] { QDir(InfoFile()).removeRecursively(); });
        TMainForm form(Environment(kProgramDir));
        form.show();
        // The close must be accepted even though both saves fail; unwritable settings may not trap
        // the user in the window.
        QVERIFY(form.close());
        // The Codec Options values are saved first (also while that window was never built), then the volume.
        QCOMPARE(FBoxes.size(), 2);
        QCOMPARE(FBoxes.first().Caption, QStringLiteral("Error"));
        QVERIFY2(!FBoxes.first().Text.isEmpty(), "the codec options save names its error");
        QCOMPARE(FBoxes.last().Caption, QStringLiteral("Error"));
        QVERIFY2(FBoxes.last().Text.startsWith(QStringLiteral("Saving the player volume failed")),
                 qPrintable(FBoxes.last().Text));
    }

    void closeRemovesWorkingFiles()
    {
        TMainForm form(Environment(kProgramDir));
        form.show();
        // The files are made after the form, because its constructor creates the two folders they
        // go into.
        const QString pic = form.Folders().TempFolder + QStringLiteral("thumb.jpg");
        const QString passLog = form.Folders().AppDataFolder + QStringLiteral("pass-0.log");
        const QString keep = form.Folders().AppDataFolder + QStringLiteral("keep.pdo");
        for (const QString& p : {pic, passLog, keep}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(form.close());
        QVERIFY(!QFileInfo::exists(pic));
        QVERIFY(!QFileInfo::exists(passLog));
        // Closing clears chosen files out of the data folder, not the folder as a whole:
        // pass-0.log goes and keep.pdo stays.
        QVERIFY(QFileInfo::exists(keep));
        QVERIFY2(!QFileInfo::exists(form.Folders().TempFolder), "the emptied temp folder is removed");
        QFile::remove(keep);
    }

    // The late windows come after the first paint; whatever needs one of them before makes them all
    // first. The window is kept off the screen and its paint events held back, so that no paint makes them.
    void lateWindowsOnDemand_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Edit > Settings") << QStringLiteral("settings");
        QTest::newRow("Tools > Video-Audio Effects") << QStringLiteral("filters");
        QTest::newRow("Help > Logs") << QStringLiteral("logs");
        QTest::newRow("Tools menu opened") << QStringLiteral("tools");
        QTest::newRow("list file with runasap") << QStringLiteral("runasap");
        QTest::newRow("close the window") << QStringLiteral("close");
    }
    void lateWindowsOnDemand()
    {
        QFETCH(QString, path);
        TMainFormEnvironment env = Environment(kProgramDir);
        QString out;
        if (path == u"runasap") {
            const QString clip = FHome.filePath(QStringLiteral("clip.mkv"));
            QString error;
            QVERIFY2(mediagen::MakeVideo(clip, 1, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error),
                     qPrintable(error));
            const QString list = FHome.filePath(QStringLiteral("list.txt"));
            QVERIFY(mediagen::WriteFile(list, clip.toUtf8() + '\n'));
            out = FHome.filePath(QStringLiteral("out"));
            QVERIFY(QDir().mkpath(out));
            {
                // A first form stores the conversion choices in info.dat and is destroyed before
                // the form under test reads them. Starting from GatherMainOptions() keeps every
                // option that is not set here at its current value.
                TMainForm setup(Environment(kProgramDir));
                TMainOptions o = setup.GatherMainOptions();
                o.VideoCodec = vcMpeg4;
                o.AudioCodec = acMp3;
                o.Container = ctAVI;
                o.Encoder = enFFmpeg;
                o.SameAsSource = false;
                o.OutputFolder = out;
                setup.ApplyMainOptions(o);
                setup.SaveSettings();
            }
            // Done after the set-up form has saved and gone, so that its save can't overwrite the
            // value.
            QVERIFY(TIniFile(InfoFile()).WriteBool(QStringLiteral("options"), QStringLiteral("playsound"), false));
            // The arguments become the program path, the list file and then the keyword.
            env.Arguments << list << QStringLiteral("runasap");
        }
        TMainForm form(std::move(env));
        TLateWindows late(form, LateSetup());
        // The spy and the JobDone connection are in place before the window is shown and events
        // run, so a batch that starts early can't slip past them.
        QSignalSpy finished(form.ConverterPage()->Conversion(), &TConversionController::ConversionFinished);
        // Stays empty until the first JobDone, and later jobs don't change it. The comparison with
        // true further down thus fails in two cases: when no job was reported, and when the
        // windows were not there by the first one.
        std::optional<bool> madeWhenRunning; // at the batch's first settled job
        QObject::connect(form.ConverterPage()->Conversion()->Batch(), &TConversionBatch::JobDone, &form, [&] {
            if (!madeWhenRunning)
                madeWhenRunning = late.Made();
        });
        TNoPaint noPaint;
        // The filter and the attribute both have to be set before show(), or a paint could make
        // the late windows and the test would prove nothing.
        form.installEventFilter(&noPaint);
        form.setAttribute(Qt::WA_DontShowOnScreen);
        form.show();
        QCoreApplication::processEvents();
        // The starting point for every row: showing the window and one round of events have not
        // made the late windows, so whatever makes them from here on is the action under test.
        QVERIFY(!late.Made());
        const TMainMenuActions& m = form.MenuActions();
        if (path == u"settings") {
            m.Settings->trigger();
            QVERIFY(late.Made());
            QVERIFY(form.SettingsForm()->isVisible());
            form.SettingsForm()->close();
        } else if (path == u"filters") {
            m.Effects->trigger();
            QVERIFY(late.Made());
            QVERIFY(form.Options()->EffectForm()->isVisible());
            form.Options()->EffectForm()->close();
        } else if (path == u"logs") {
            form.findChild<QAction*>(QStringLiteral("LogsMenu"))->trigger();
            QVERIFY(late.Made());
            QVERIFY(form.LogForm()->isVisible());
            form.LogForm()->close();
        } else if (path == u"tools") {
            // popup() returns at once, unlike exec(), so the checks run while the menu is open.
            m.Tools->popup(QPoint(0, 0));
            QVERIFY(late.Made());
            QVERIFY(m.Tools->findChild<QAction*>(QStringLiteral("VideoToGIFMenu")));
            m.Tools->close();
        } else if (path == u"runasap") {
            // Up to five minutes (300000 ms), as a real encoder runs here.
            QVERIFY(finished.wait(300000));
            QCOMPARE(madeWhenRunning, std::optional<bool>(true));
            QCOMPARE(finished.first().at(0).toInt(), 0);
            QCOMPARE(form.ConverterPage()->Conversion()->OutputsToCheck().size(), 1);
            QVERIFY(QFileInfo(form.ConverterPage()->Conversion()->OutputsToCheck().first().Path).size() > 0);
            QVERIFY(form.ConverterPage()->Conversion()->OutputsToCheck().first().Path.startsWith(out));
            // The batch's lines went to the log window.
            QVERIFY(!form.LogForm()->MainLog()->Lines().isEmpty());
        }
        // The "close" row matches no branch above, so for it this call is the action under test:
        // closing has to make the windows first. The other rows close too, and each must end with
        // exactly one quit, code 0.
        QVERIFY(form.close());
        QVERIFY(late.Made());
        QCOMPARE(FQuitCodes, QList<int>{0});
    }

    // Closing (or File > Exit) before the late windows exist saves the settings file byte for byte as
    // closing after they were made at the first paint.
    void closeBeforeLateWindowsSavesTheSame_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close the window") << QStringLiteral("close");
        QTest::newRow("File > Exit") << QStringLiteral("exit");
    }
    void closeBeforeLateWindowsSavesTheSame()
    {
        QFETCH(QString, how);
        // Values off their defaults in each window's keys.
        const QByteArray before = "[Options]\nPlayer=35\nProcessNumber=2\nFontIndex=1\nSubPos=77\n"
                                  "[options]\ntrim=true\ndefaud=fin\n";
        QByteArray saved[2];
        // The painted run comes first and fills saved[0] as the reference; the unpainted one fills
        // saved[1].
        for (const bool painted : {true, false}) {
            QVERIFY(QDir().mkpath(AppDataFolder()));
            // Written anew for each run, since the first run's save changes the file and the
            // second must start from the same bytes.
            QVERIFY(mediagen::WriteFile(InfoFile(), before));
            {
                TMainForm form(Environment(kProgramDir));
                TLateWindows late(form, LateSetup());
                form.show();
                // QTRY_VERIFY runs the event loop until the first paint has made the windows. The
                // other run must not process events at this point, or the paint would arrive and
                // both runs would be alike.
                if (painted)
                    QTRY_VERIFY(late.Made());
                else
                    QVERIFY(!late.Made());
                if (how == u"exit")
                    form.ExitAction()->trigger();
                else
                    QVERIFY(form.close());
                QVERIFY(late.Made());
            }
            saved[painted ? 0 : 1] = ReadAll(InfoFile());
        }
        // These two checks keep the last comparison from passing for nothing: two unreadable files
        // would be equal, and so would two files that no save had touched.
        QVERIFY(!saved[0].isEmpty());
        QVERIFY(saved[0] != before);
        QCOMPARE(saved[1], saved[0]);
    }

    // The program itself, started from a copied program folder: each refusal ends it with exit code 1
    // before any window, naming the cause on standard error.
    void programEntryRefuses_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QByteArray>("branding");  // null: keep the real one
        QTest::addColumn<QString>("written");      // the file that gets the "branding" bytes
        QTest::addColumn<QString>("expected");     // %1: the program folder
        // Rows that write a damaged file also list it as removed. The copied folder holds links to
        // the real files, so without the removal the bytes would go through the link into the real
        // program folder. When "branding" is null, "written" is not used.
        const QString dll = QStringLiteral("durivo.dll");
        QTest::newRow("branding file missing")
            << QStringList{dll} << QByteArray() << dll << QStringLiteral("%1/durivo.dll");
        QTest::newRow("branding file not hexadecimal")
            << QStringList{dll} << QByteArray("5B53Z9\nnot a branding file\n") << dll
            << QStringLiteral("%1/durivo.dll");
        QTest::newRow("branding without a name")
            << QStringList{dll} << ScrambleLine(QStringLiteral("[SYSTEM]")).toLatin1() << dll
            << QStringLiteral("%1/durivo.dll");
        // The library is loaded once per process, so its absence is seen in a process of its own.
        const QString lib = QStringLiteral("libmediainfo.so.0");
        QTest::newRow("media information library missing")
            << QStringList{lib} << QByteArray() << lib << QStringLiteral("Fatal Error: Cannot load libmediainfo.so.0!");
        // Present but no library: found out once the event loop runs, still before anything else.
        QTest::newRow("media information library damaged")
            << QStringList{lib} << QByteArray("not a library\n") << lib
            << QStringLiteral("Fatal Error: Cannot load libmediainfo.so.0!");
        QTest::newRow("a tool missing")
            << QStringList{QStringLiteral("convert")} << QByteArray() << dll
            << QStringLiteral("Fatal Error: Cannot find convert!");
    }
    void programEntryRefuses()
    {
        QFETCH(QStringList, removed);
        QFETCH(QByteArray, branding);
        QFETCH(QString, written);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        // The copied executable takes this folder for its own, so it meets the entries that were
        // removed or replaced here.
        QVERIFY(LayOutProgramFolder(folder.path(), removed, true));
        if (!branding.isNull()) {
            QFile f(folder.filePath(written));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(branding);
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DURIVO_NONINTERACTIVE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(folder.filePath(QStringLiteral("durivo")), {});
        QVERIFY2(p.waitForFinished(120000), "the program must end by itself");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Checked before the exit code, which means something only if the process did not crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        // The temporary path may lead through a symlink, while the program names its folder by the
        // resolved path.
        const QString folderPath = QFileInfo(folder.path()).canonicalFilePath();
        // arg() is called only where there is a %1 to fill, since Qt prints a warning for a string
        // without one.
        const QString want = expected.contains(QStringLiteral("%1")) ? expected.arg(folderPath) : expected;
        // Looks for the text anywhere in the output, as other lines may stand on standard error
        // beside it.
        QVERIFY2(err.contains(want), qPrintable(err));
    }

    // "Open with" while a window runs: the program started with files (a relative path and a folder
    // among them) hands them to the running window, which adds them and comes back from the tray, and
    // ends with 0. A socket left by a crashed instance does not stand in the way.
    void secondStartHandsFilesOver_data()
    {
        QTest::addColumn<bool>("staleSocket");
        QTest::newRow("clean runtime folder") << false;
        QTest::newRow("socket of a crashed instance") << true;
    }
    void secondStartHandsFilesOver()
    {
        QFETCH(bool, staleSocket);
        QTemporaryDir runtime;
        // Must come before both the channel and the second program, so that they look for each
        // other in the same folder.
        QVERIFY(UsePrivateRuntime(runtime));
        if (staleSocket)
            QVERIFY(LeaveDeadSocket(runtime.filePath(QStringLiteral("Durivo.socket"))));
        QTemporaryDir media;
        QString error;
        QVERIFY2(mediagen::MakeVideo(media.filePath(QStringLiteral("clip.mkv")), 1, QStringLiteral("mpeg4"),
                                     QStringLiteral("aac"), &error),
                 qPrintable(error));
        QVERIFY(QDir().mkpath(media.filePath(QStringLiteral("folder"))));
        QVERIFY2(mediagen::MakeMp3(media.filePath(QStringLiteral("folder/song.mp3")), 1, &error), qPrintable(error));

        TMainForm form(Environment(kProgramDir));
        QVERIFY(!form.TerminationRequested());
        // Wired as the program entry wires it.
        TInstanceChannel channel(form.Title());
        QCOMPARE(channel.Start({}, &error), TInstanceChannel::ioListening);
        connect(&channel, &TInstanceChannel::PathsReceived, &form, [&form](const QStringList& paths) {
            form.RestoreFromTray();
            form.AddOpenedPaths(paths);
        });
        // Shown once and then hidden, so the final visibility check can only pass if receiving the
        // paths brought the window back.
        form.show();
        form.hide(); // sent to the tray
        QSignalSpy added(form.ConverterPage()->Sources(), &TSourceListController::AddingFinished);

        QProcess second;
        second.setProcessEnvironment(ProgramEnvironment());
        // The relative clip.mkv means something only from this folder. The running window belongs
        // to another process with its own working directory, so the absolute path expected below
        // shows that the name was resolved against the sender's folder.
        second.setWorkingDirectory(media.path());
        second.start(kProgramDir + QStringLiteral("/durivo"),
                     {QStringLiteral("clip.mkv"), media.filePath(QStringLiteral("folder"))});
        // The running window answers from this event loop.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 120000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
        // The signal may already have arrived while the loop above ran, and wait() counts only new
        // ones, so the size is looked at first.
        QVERIFY(added.size() == 1 || added.wait(120000));
        QStringList paths;
        for (const TFileInfoItem& item : form.ConverterPage()->Sources()->FMasterFileInfoList())
            paths << item.FilePath;
        // The folder itself is not listed; it is replaced by the file in it, and the order of the
        // arguments is kept.
        QCOMPARE(paths, (QStringList{media.filePath(QStringLiteral("clip.mkv")),
                                     media.filePath(QStringLiteral("folder/song.mp3"))}));
        QVERIFY(form.isVisible());
    }

    // The program itself, where a crashed instance left its socket and lock files: it starts, listens
    // in their place, and takes the files of the next start.
    void staleSocketDoesNotStopStartUp()
    {
        QTemporaryDir runtime;
        QVERIFY(UsePrivateRuntime(runtime));
        const QString socket = runtime.filePath(QStringLiteral("Durivo.socket"));
        QVERIFY(LeaveDeadSocket(socket));
        for (const char* name : {"Durivo.lock", "Durivo.alive"}) {
            QFile f(runtime.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QTemporaryDir media;
        QString error;
        QVERIFY2(mediagen::MakeMp3(media.filePath(QStringLiteral("song.mp3")), 1, &error), qPrintable(error));

        // Declared after the two temporary folders and so destroyed before them: if a check fails
        // early, the QProcess destructor kills the program while its folders still exist.
        QProcess first;
        first.setProcessEnvironment(ProgramEnvironment());
        first.start(kProgramDir + QStringLiteral("/durivo"), {});
        QVERIFY(first.waitForStarted());
        // Also stops when the program has ended, so a failed start is reported at once with its
        // error output and not after two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(Listens(socket) || first.state() == QProcess::NotRunning, 120000);
        QVERIFY2(first.state() == QProcess::Running, first.readAllStandardError().constData());

        QProcess second;
        second.setProcessEnvironment(ProgramEnvironment());
        second.start(kProgramDir + QStringLiteral("/durivo"), {media.filePath(QStringLiteral("song.mp3"))});
        // A blocking wait is fine here, because the listener is a process of its own and doesn't
        // depend on this event loop.
        QVERIFY(second.waitForFinished(120000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
        // The first program must outlast the hand-over; only the second one ends.
        QCOMPARE(first.state(), QProcess::Running);

        // On Unix terminate() sends SIGTERM, which a program may be slow to act on. After 30
        // seconds it is killed, so no program is left running in a runtime folder that is about to
        // be deleted.
        first.terminate();
        if (!first.waitForFinished(30000)) {
            first.kill();
            first.waitForFinished(30000);
        }
    }
};

// Makes the application object and runs the class's slots. The moc file has to be included below
// because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TStartupTest)
#include "tst_startup.moc"
