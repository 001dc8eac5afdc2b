// The media tool windows: reachable from both Tools menus, their control rules, their checks before
// a run, and a real run through a window ending in the right message.

#include "../integration/mediagen.h"
#include "conversionwindow.h"

#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolrun.h"
#include "core/tools/mediainfo.h"
#include "gui/tools/mediatoolforms.h"
#include "gui/pages/converterpage.h"
#include "gui/tools/mediatools.h"
#include "gui/tools/videotogifform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

using namespace durivo;
using namespace durivo::testing;

// Runs the dub, GIF, watermark and image-with-audio windows on small media files made once at the
// start, from their first refusals to a finished output file. Context() hands a window its tool
// paths, options and callbacks, and through those callbacks the windows report into FMainEnabled
// and FOthers. StartAndWait() starts a run and returns its closing message, which the message
// handler has collected in FMessages. The folder, the log and info.dat are shared and not reset
// between tests, so the tests use different output names.
class TMediaToolsGuiTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QList<TMessageRecord> FMessages;
    // Grows over the whole run, so the tests look for a heading in it and do not compare the full
    // log.
    QStringList FOthers;
    bool FMainEnabled = true;
    QString FVideo, FSong, FStill, FNotPicture;

    // The lambdas hold this object and are called later by the windows, so a window must not
    // outlive the test object. Repeated calls name the same folders and info.dat, which lets a
    // test read back what a window has stored.
    TToolContext Context()
    {
        TToolContext c;
        c.FFmpegPath = [] { return QStringLiteral(DURIVO_PROGRAM_DIR "/FFmpeg/ffmpeg"); };
        c.ImageMagickPath = [] { return QStringLiteral(DURIVO_PROGRAM_DIR "/convert"); };
        c.TempFolder = [this] { return FDir.filePath(QStringLiteral("Temp")); };
        c.Options = [this] {
            TOptionsSnapshot o;
            o.Main.VideoCodec = vcH264;
            o.Main.AudioCodec = acAAC;
            // Decides the extension of the watermark and image-with-audio results, both looked up
            // as .mp4. The dub window has its own container list and writes .mkv by default.
            o.Main.Container = ctMP4;
            o.Main.OutputFolder = FDir.filePath(QStringLiteral("Out"));
            o.Codec.VideoSize = vsOriginal;
            return o;
        };
        c.AddOthersLog = [this](const QStringList& lines) { FOthers += lines; };
        c.SetMainEnabled = [this](bool on) { FMainEnabled = on; };
        c.InfoFile = FDir.filePath(QStringLiteral("info.dat"));
        return c;
    }

    // Clicks Start and waits for the run's ending message (or a refusal, which comes at once).
    QString StartAndWait(TToolWindow& w)
    {
        // Cleared before the click, because a refusal arrives while click() is still running and
        // must not be mixed with the message of an earlier run.
        FMessages.clear();
        w.StartBtn()->click();
        // No message yet means that the run has begun. wait() then turns the event loop until
        // Finished arrives or kLimit milliseconds pass, and a timeout returns a text that matches
        // no expected ending.
        if (FMessages.isEmpty()) {
            QSignalSpy finished(w.Run(), &TToolRun::Finished);
            if (!finished.wait(kLimit))
                return QStringLiteral("(no ending)");
        }
        return FMessages.isEmpty() ? QString() : FMessages.last().Caption + QStringLiteral(": ") + FMessages.last().Text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Loaded before a window is opened, so that media information is available when sources
        // are examined.
        QVERIFY(TMediaInfoLibrary::Load(QStringLiteral(DURIVO_PROGRAM_DIR "/libmediainfo.so.0")));
        SetMessageHandler([this](const TMessageRecord& m) {
            FMessages << m;
            return QMessageBox::Ok;
        });
        // The blank in the name has to survive the tool's command arguments and the derived output
        // name "clip one.gif".
        FVideo = FDir.filePath(QStringLiteral("clip one.mp4"));
        FSong = FDir.filePath(QStringLiteral("song.mp3"));
        FStill = FDir.filePath(QStringLiteral("still.png"));
        FNotPicture = FDir.filePath(QStringLiteral("words.png"));
        // Three seconds long, the 3000 ms that gifWindowRules() expects on its end slider.
        QVERIFY(mediagen::MakeVideo(FVideo, 3));
        QVERIFY(mediagen::MakeMp3(FSong, 2));
        // Both sides are odd, while 4:2:0 video needs even ones, so a picture of this size cannot
        // go unchanged into such a video.
        QVERIFY(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "color=blue:size=99x75", "-frames:v", "1", FStill }));
        // The file exists and has a picture's extension, so nothing but a look at its content can
        // refuse it.
        QVERIFY(mediagen::WriteFile(FNotPicture, "words"));
    }

    void cleanupTestCase() { SetMessageHandler(nullptr); }

    void menusOpenEachTool()
    {
        TWindow w;
        auto* tools = new TMediaTools(*w.Form, w.Form->ConverterPage()->ToolsMenu());
        // The four windows appear twice, once for each menu, and both actions must open the same
        // window object.
        const QList<QPair<const char*, QWidget*>> entries {
            { "DubVideoToolsMenu", tools->DubForm() },   { "VideoToGIFToolsMenu", tools->VideoToGIFForm() },
            { "WatermarkToolsMenu", tools->WatermarkForm() }, { "ImageAudioToolsMenu", tools->ImageAudiotoVideoForm() },
            { "DubVideoMenu", tools->DubForm() },        { "VideoToGIFMenu", tools->VideoToGIFForm() },
            { "WatermarkMenu", tools->WatermarkForm() }, { "ImageAudioMenu", tools->ImageAudiotoVideoForm() },
        };
        for (const auto& [name, window] : entries) {
            auto* action = w.Form->findChild<QAction*>(QLatin1String(name));
            // trigger() does nothing on a disabled action, so a disabled entry is reported here by
            // name and not later as a window that stayed hidden.
            QVERIFY2(action && action->isEnabled(), name);
            action->trigger();
            QVERIFY(window->isVisible());
            // The main window is locked while a tool is open and must be free again after the
            // close, before the next entry is triggered.
            QVERIFY(!w.Form->isEnabled());
            window->close();
            QVERIFY(!window->isVisible());
            QVERIFY(w.Form->isEnabled());
        }
        QCOMPARE(w.Form->findChild<QAction*>(QStringLiteral("ImageAudioToolsMenu"))->text(),
                 QStringLiteral("Image and audio to video"));
    }

    void gifWindowRules()
    {
        TVideoToGIFForm w(Context());
        w.show();
        QVERIFY(!FMainEnabled);
        // With nothing saved, and after "Reset", the window shows the tool's defaults: durivo-cli's too.
        const TGifRequest defaults;
        const auto shown = [&] {
            return QStringList{ w.WidthEdit()->text(), w.HeightEdit()->text(), w.FPSEdit()->text(),
                                w.findChild<QLineEdit*>(QStringLiteral("DelayEdit"))->text(),
                                w.findChild<QLineEdit*>(QStringLiteral("MemoryEdit"))->text() };
        };
        const QStringList expected{ defaults.Width, defaults.Height, defaults.Fps, defaults.DelayMs, defaults.MemoryMB };
        QCOMPARE(shown(), expected);
        // Changes a value first, so the comparison after the reset proves that it was put back.
        w.FPSEdit()->setText(QStringLiteral("9"));
        w.ResetBtnClick();
        QCOMPARE(shown(), expected);
        w.KeepAspectBtn()->setChecked(true);
        QVERIFY(!w.HeightEdit()->isEnabled());
        w.KeepAspectBtn()->setChecked(false);
        QVERIFY(w.HeightEdit()->isEnabled());
        w.SourceEdit()->setText(FVideo);
        // Called directly, as the slider range, the times and the output name checked below are
        // filled in by this step.
        w.SourceChosen();
        QCOMPARE(w.windowTitle(), QStringLiteral("Video to GIF"));
        // The slider counts milliseconds. The tolerance of 100 allows for a container whose length
        // is not exactly three seconds.
        QVERIFY(qAbs(w.EndBar()->maximum() - 3000) < 100);
        QCOMPARE(w.StartEdit()->text(), QStringLiteral("00:00:00.000"));
        QCOMPARE(w.DestEdit()->text(), FDir.filePath(QStringLiteral("clip one.gif")));
        w.EndBar()->setValue(2500);
        // The duration is end minus start: 2500 - 1000 = 1500 ms, shown as 00:00:01.500.
        w.StartBar()->setValue(1000);
        QCOMPARE(w.DurationEdit()->text(), QStringLiteral("00:00:01.500"));
        // The two sliders stay at least 1 ms apart. A start of 2500 meets the end at 2500 and
        // becomes 2499; an end of 100 then lies before that start and becomes 2499 + 1 = 2500.
        w.StartBar()->setValue(2500); // onto the end: pushed back
        QCOMPARE(w.StartBar()->value(), 2499);
        w.EndBar()->setValue(100); // onto the start: pushed forward
        QCOMPARE(w.EndBar()->value(), 2500);
        w.StartBar()->setValue(1000);
        w.WidthEdit()->setText(QStringLiteral("64"));
        w.HeightEdit()->setText(QStringLiteral("48"));
        QCOMPARE(StartAndWait(w), QStringLiteral("Info: Finished converting to gif."));
        // A lower bound for the 1.5 seconds between start and end, which leaves room for rounding
        // in the frame count.
        QVERIFY(CountGifFrames(w.DestEdit()->text()) >= 6);
        QVERIFY(FOthers.contains(QStringLiteral("Video to GIF:")));
        QVERIFY(QDir(w.FramesFolder()).entryList({ QStringLiteral("*.png") }).isEmpty());
        w.close();
        QVERIFY(FMainEnabled);
        // The settings went to the "gif" section.
        QCOMPARE(TIniFile(Context().InfoFile).ReadString(QStringLiteral("gif"), QStringLiteral("width")), QStringLiteral("64"));
    }

    void watermarkWindow()
    {
        TWatermarkForm w(Context());
        w.show();
        QVERIFY(!w.XEdit()->isEnabled());
        // Index 9 is the position with coordinates typed by the user; index 8 takes the two edits
        // out of use again.
        w.PositionList()->setCurrentIndex(9);
        QVERIFY(w.XEdit()->isEnabled() && w.YEdit()->isEnabled());
        w.PositionList()->setCurrentIndex(8);
        QVERIFY(!w.XEdit()->isEnabled());
        // The same window is used for two refusals and then a full run, which shows that a refusal
        // leaves it ready to start again.
        QCOMPARE(StartAndWait(w), QStringLiteral("Error: Cannot find the video file."));
        w.VideoPathEdit()->setText(FVideo);
        w.ImagePathEdit()->setText(FNotPicture);
        w.OutputEdit()->setText(QStringLiteral("marked"));
        QCOMPARE(StartAndWait(w), QStringLiteral("Error: The image file is no picture."));
        w.ImagePathEdit()->setText(FStill);
        QCOMPARE(StartAndWait(w), QStringLiteral("Info: Finished adding watermark."));
        QVERIFY(QFile::exists(FDir.filePath(QStringLiteral("Out/marked.mp4"))));
        // After a finished run the label must be back at its starting value.
        QCOMPARE(w.ProgressLabel()->text(), QStringLiteral("0%"));
    }

    void dubWindow()
    {
        TDubForm w(Context());
        w.show();
        QCOMPARE(w.ContainerList()->currentText(), QStringLiteral("MKV"));
        QCOMPARE(w.ProgressLabel()->text(), QStringLiteral("Output"));
        w.VideoEdit()->setText(FVideo);
        // A picture exists as a file but has no sound, so the refusal has to come from its
        // content.
        w.AudioEdit()->setText(FStill);
        w.OutputEdit()->setText(QStringLiteral("dubbed"));
        QCOMPARE(StartAndWait(w), QStringLiteral("Error: The audio file holds no audio."));
        w.AudioEdit()->setText(FSong);
        QCOMPARE(StartAndWait(w), QStringLiteral("Info: Finished dubbing."));
        QVERIFY(QFile::exists(FDir.filePath(QStringLiteral("Out/dubbed.mkv"))));
        // The work file in the temporary folder must be gone after success, and the same is
        // checked after the failure below.
        QVERIFY(QDir(Context().TempFolder()).entryList({ QStringLiteral("*.mkv") }, QDir::Files).isEmpty());
        // A container that cannot hold the copied MP3: an honest failure, nothing left behind.
        w.ContainerList()->setCurrentIndex(8);
        const QString ending = StartAndWait(w);
        // Compares the beginning alone, because the rest of the message varies with the file.
        QVERIFY2(ending.startsWith(QStringLiteral("Error: Could not make ")), qPrintable(ending));
        QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral("Out/dubbed.3gp"))));
        QVERIFY(QDir(Context().TempFolder()).entryList({ QStringLiteral("*.mkv") }, QDir::Files).isEmpty());
    }

    void imageAudioWindow()
    {
        TImageAudiotoVideoForm w(Context());
        w.show();
        // chopped(4) removes ".mp4", giving "clip one-missing.mp3", a name that none of the
        // generated files has.
        w.AudioEdit()->setText(FVideo.chopped(4) + QStringLiteral("-missing.mp3"));
        QCOMPARE(StartAndWait(w), QStringLiteral("Error: Cannot find the audio file."));
        w.AudioEdit()->setText(FSong);
        w.ImageEdit()->setText(FStill);
        // Audio and picture are valid by now, so the empty output name is the one thing left to
        // refuse.
        QCOMPARE(StartAndWait(w), QStringLiteral("Error: Enter a valid output name."));
        w.OutputEdit()->setText(QStringLiteral("still video"));
        QCOMPARE(StartAndWait(w), QStringLiteral("Info: Finished creating video from image and audio."));
        QVERIFY(QFile::exists(FDir.filePath(QStringLiteral("Out/still video.mp4"))));
        QVERIFY(FOthers.contains(QStringLiteral("Image+Audio=Video")));
    }
};

// The moc file has to follow the class, because Q_OBJECT is used in this source file and not in a
// header.
QTEST_MAIN(TMediaToolsGuiTest)
#include "tst_mediatools_gui.moc"
