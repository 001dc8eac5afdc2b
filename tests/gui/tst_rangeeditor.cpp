// The trim editor on the X server with the real MPlayer: range rules, the save question, and a range
// marked while playing that reaches the command-line builders.
#include "core/app/helpers.h"
#include "core/media/sourcelistmodel.h"
#include "core/options/ffmpegcommandline.h"
#include "core/options/mencodercommandline.h"
#include "core/playback/player.h"
#include "gui/messages.h"
#include "gui/player/playerwidgets.h"
#include "gui/player/rangeeditorform.h"
#include "../integration/mediagen.h"
#include "x11main.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

// Opens the trim editor on rows of a real source list and checks the item it leaves behind. One
// generated clip serves the entire class, while each test gets a new list, a cleared message log
// and a default answer of No. A test appends an item with AddItem, opens the editor on that row,
// moves the range and closes the window, which is the point where a change is saved or dropped.
// The last test goes on from the saved item to the MEncoder and FFmpeg command lines. Playback
// runs in a separate process, so progress and exit are polled.
class TestRangeEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rangeRules();
    void closeWithoutChangeAsksNothing();
    void invalidRangeRefused();
    void markWhilePlayingReachesBuilders();

private:
    // Adjacent string literals are joined at compile time, so DURIVO_PROGRAM_DIR has to be defined
    // as a quoted string.
    QString MPlayerPath() const { return QStringLiteral(DURIVO_PROGRAM_DIR "/MEncoder/mplayer"); }
    int AddItem(int start, int end, int duration);

    QTemporaryDir FDir;
    QString FClip;
    TSourceListModel* FList = nullptr;
    QList<TMessageRecord> FMessages;
    QMessageBox::StandardButton FAnswer = QMessageBox::No;
};

void TestRangeEditor::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QVERIFY(FDir.isValid());
    FClip = FDir.filePath(QStringLiteral("red.avi"));
    QString errors;
    QVERIFY2(mediagen::MakeColourClip(FClip, 10, QStringLiteral("0xE01010"), &errors), qPrintable(errors));
    // Installed once for the class. FAnswer is read when a question comes up, so a test can change
    // the answer right before it closes the editor.
    SetMessageHandler([this](const TMessageRecord& r) {
        FMessages << r;
        return FAnswer;
    });
}

void TestRangeEditor::init()
{
    FList = new TSourceListModel(this);
    FMessages.clear();
    FAnswer = QMessageBox::No;
}

void TestRangeEditor::cleanup()
{
    // The parent would keep the list until the test object goes, so it is deleted here after each
    // test. The editors are local to the tests and are destroyed before this runs, so the list
    // outlives them.
    delete FList;
    FList = nullptr;
}

// Appends an item for the shared clip and returns its row. The clip runs ten seconds whatever
// duration is passed, so the range rules can be tried with larger numbers. The text is the range's
// length: 98 to 100 gives "00:00:02".
int TestRangeEditor::AddItem(int start, int end, int duration)
{
    TFileInfoItem item;
    item.FilePath = FClip;
    item.StartPosition = start;
    item.EndPosition = end;
    item.ConstDuration = duration;
    item.DurationText = IntegerToTime(end - start);
    FList->Append(item);
    return FList->Count() - 1;
}

void TestRangeEditor::rangeRules()
{
    // The range is two seconds long, so a single step already brings it to the shortest length
    // allowed.
    const int row = AddItem(98, 100, 600);
    TRangeEditorForm editor(MPlayerPath());
    QVERIFY(editor.Open(FList, row, TOptionsSnapshot()));
    QVERIFY(editor.isVisible());

    editor.StartForwardBtnClick();
    QCOMPARE(editor.StartValue(), 99);
    editor.StartForwardBtnClick(); // start and end never meet
    QCOMPARE(editor.StartValue(), 99);
    editor.EndBackBtnClick();
    QCOMPARE(editor.EndValue(), 100);
    // Clicks on the bars follow the same rule as the buttons. With the range at 99 to 100, a start
    // of 100 or an end of 99 would make it empty, so neither is taken.
    editor.StartBarClicked(100);
    QCOMPARE(editor.StartValue(), 99);
    editor.EndBarClicked(99);
    QCOMPARE(editor.EndValue(), 100);

    editor.ClearBtnClick(); // the whole file, whatever was saved
    QCOMPARE(editor.StartValue(), 0);
    // 600 is the item's ConstDuration, not the saved end of 100. The steps that follow try to go
    // past 600 and below 0 and must have no effect.
    QCOMPARE(editor.EndValue(), 600);
    editor.EndForwardBtnClick();
    QCOMPARE(editor.EndValue(), 600);
    editor.StartBackBtnClick();
    QCOMPARE(editor.StartValue(), 0);

    // Declining keeps the saved range and its length in the list.
    editor.close();
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Confirm"));
    QCOMPARE(FMessages[0].Text, QStringLiteral("Values changed. Would you like to save them?"));
    QCOMPARE(FList->Item(row)->StartPosition, 98);
    QCOMPARE(FList->Item(row)->EndPosition, 100);
    QCOMPARE(FList->Item(row)->DurationText, QStringLiteral("00:00:02"));
    QTRY_VERIFY_WITH_TIMEOUT(!editor.Player()->IsRunning(), 10000);
}

void TestRangeEditor::closeWithoutChangeAsksNothing()
{
    const int row = AddItem(0, 10, 10);
    TRangeEditorForm editor(MPlayerPath());
    QSignalSpy log(&editor, &TRangeEditorForm::PlayerLog);
    QVERIFY(editor.Open(FList, row, TOptionsSnapshot()));
    // MPlayer prints its identification lines before it plays. Waiting for progress makes sure
    // they have been collected when the window closes.
    QTRY_VERIFY_WITH_TIMEOUT(editor.Player()->MplayerProgress() >= 1, 15000);
    editor.close();
    QVERIFY(FMessages.isEmpty());
    // The collected output is handed over once, as one list of lines in a single signal.
    QCOMPARE(log.count(), 1);
    QVERIFY(log[0][0].toStringList().join('\n').contains(QStringLiteral("ID_VIDEO_WIDTH=160")));
    QTRY_VERIFY_WITH_TIMEOUT(!editor.Player()->IsRunning(), 10000);
}

void TestRangeEditor::invalidRangeRefused()
{
    // Start and end are equal, so the range is empty. Open must report that and return false
    // before showing the window or starting the player.
    const int row = AddItem(5, 5, 10);
    TRangeEditorForm editor(MPlayerPath());
    QVERIFY(!editor.Open(FList, row, TOptionsSnapshot()));
    QVERIFY(!editor.isVisible());
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("Invalid range values!"));
    QVERIFY(!editor.Player()->IsRunning());
}

void TestRangeEditor::markWhilePlayingReachesBuilders()
{
    const int row = AddItem(0, 10, 10);
    TRangeEditorForm editor(MPlayerPath());
    editor.resize(640, 520);
    QVERIFY(editor.Open(FList, row, TOptionsSnapshot()));
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto* surface = editor.findChild<TVideoSurface*>(QStringLiteral("DisplayPanel"));
    QVERIFY(surface);
    QVERIFY(editor.Player()->GetCommandLine().contains(QStringLiteral(" -wid %1 ").arg(surface->WindowHandle())));
    auto middle = [surface] {
        const QImage shot = surface->screen()->grabWindow(surface->winId()).toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    QTRY_VERIFY_WITH_TIMEOUT(middle().red() > 160 && middle().green() < 80, 15000);

    // Mark the start where the preview is, pull the end in by two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(editor.PositionValue() >= 2, 15000);
    editor.PlayBtnClick(); // pauses
    QCOMPARE(editor.Player()->MplayerStatus(), psPaused);
    // The position bar follows the player with a delay, so its value is read only after it has
    // caught up with the paused player.
    QTRY_COMPARE_WITH_TIMEOUT(editor.PositionValue(), editor.Player()->MplayerProgress(), 5000);
    const int start = editor.PositionValue();
    // At least 2 makes the start differ from the untouched 0. It must also stay below 8, because
    // two steps back from 10 put the end there and the two may not meet.
    QVERIFY(start >= 2 && start < 8);
    editor.StartBtnClick();
    editor.EndBackBtnClick();
    editor.EndBackBtnClick();
    QCOMPARE(editor.StartValue(), start);
    QCOMPARE(editor.EndValue(), 8);
    if (!qEnvironmentVariableIsEmpty("DURIVO_SHOTS")) {
        QTest::qWait(600); // a picture for a person: the next paint and position tick land first
        editor.screen()->grabWindow(0).save(qEnvironmentVariable("DURIVO_SHOTS") + "/trim.png");
    }

    FAnswer = QMessageBox::Yes;
    editor.close();
    QCOMPARE(FMessages.size(), 1);
    // A reference into the list. Nothing is appended after this point, so it stays good for the
    // builders below.
    const TFileInfoItem& item = *FList->Item(row);
    QCOMPARE(item.StartPosition, start);
    QCOMPARE(item.EndPosition, 8);
    QCOMPARE(item.DurationText, IntegerToTime(8 - start));
    QTRY_VERIFY_WITH_TIMEOUT(!editor.Player()->IsRunning(), 10000);

    TOptionsSnapshot options;
    options.Main.SameAsSource = true;
    TBuildEnvironment env;
    env.AppDataFolder = FDir.path() + '/';
    // The single-pass and first-pass texts are joined, so the check does not depend on which of
    // them the options fill.
    const QString mencoder = TMencoderCommandLineCreator(item, row, options, env).CommandLines().SinglePassCMD
        + TMencoderCommandLineCreator(item, row, options, env).CommandLines().FirstPassCMD;
    // With -ss given, -endpos counts from the start position, so it needs the length and not the
    // end. A start of 3 has to give "-ss 3 -endpos 5" for the range 3 to 8.
    QVERIFY2(mencoder.contains(QStringLiteral(" -ss %1 -endpos %2").arg(start).arg(8 - start)), qPrintable(mencoder));
    const TFFMpegCommandLine ffmpeg = TFFMpegCommandLineCreator(item, row, options, env).FMpegCommandLine();
    const QString ffmpegText = ffmpeg.SinglePassCMD + ffmpeg.FirstPassCMD;
    // FFmpeg's -t is a length as well: the same range needs 3 and 5, each written in FFmpeg's time
    // format.
    QVERIFY2(ffmpegText.contains(QStringLiteral(" -ss %1 -t %2").arg(FFmpegTimeText(start), FFmpegTimeText(8 - start))),
             qPrintable(ffmpegText));
}

DURIVO_X11_TEST_MAIN(TestRangeEditor)

#include "tst_rangeeditor.moc"
