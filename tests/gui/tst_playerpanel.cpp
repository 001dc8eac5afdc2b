// The main window's player on the X server with the real MPlayer: play, pause, the hook that stops it
// for another file, and the preview and trim windows opened from the window.
#include "conversionwindow.h"
#include "core/app/inifile.h"
#include "core/playback/player.h"
#include "gui/player/playerpanel.h"
#include "gui/player/playerwidgets.h"
#include "gui/player/previewform.h"
#include "gui/player/rangeeditorform.h"
#include "../integration/mediagen.h"
#include "x11main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSlider>
#include <QTreeView>
#include <QtTest>

#include <csignal>

using namespace durivo;
using namespace durivo::testing;

namespace {

// Reads the pixels back from the screen by window id instead of rendering the widget, because
// MPlayer draws into this window from its own process and Qt's painting would not contain the
// frame. A grab that yields no image gives an invalid colour whose channels read 0, so a polling
// check just tries again.
QColor Middle(QWidget* surface)
{
    const QImage shot = surface->screen()->grabWindow(surface->winId()).toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

// The red clip is made from 0xE01010, that is 224, 16, 16. The limits leave room for shifts in
// encoding and display, while the blue clip (red 16) and a black surface (red 0) both fail the
// first condition.
bool Red(const QColor& c)
{
    return c.red() > 160 && c.green() < 80 && c.blue() < 80;
}

void Shot(const QString& name)
{
    // Without the variable a run skips both the picture and the 800 ms wait. Its value is used as
    // the folder the pictures go to.
    if (qEnvironmentVariableIsEmpty("DURIVO_SHOTS"))
        return;
    QTest::qWait(800); // a picture for a person: the next paint and position tick land first
    // Window 0 means the whole screen, so separate windows appear in the picture too. The result
    // of save is ignored: a folder that cannot be written does not fail the test.
    QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("DURIVO_SHOTS") + '/' + name);
}

} // namespace

// Drives the main window through the same buttons and actions a user has, found by object name,
// and checks what MPlayer then shows. Each test builds its own TWindow, adds clips, selects a row
// and only then presses a button, since the player works on the selected row. Window state is
// compared directly after a click, but whatever depends on the separate MPlayer process (pixels,
// progress, exit) is polled with a timeout. Message boxes are recorded in FBoxes, and the tests
// wait for the player process to end before their window goes.
class TestPlayerPanel : public TConversionTestBase
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class. The tests hand an X window id to MPlayer
        // and grab the screen, which other platform plugins do not offer in this form.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        QVERIFY(PrepareHome());
        QString error;
        QVERIFY2(mediagen::MakeColourClip(FMedia + "/red.avi", 10, "0xE01010", &error), qPrintable(error));
        QVERIFY2(mediagen::MakeColourClip(FMedia + "/blue.avi", 10, "0x1010E0", &error), qPrintable(error));
    }
    void cleanupTestCase() { ReleaseHome(); }

    void panelPlaysAndStopsForAnotherFile()
    {
        TWindow w;
        QVERIFY(w.AddFiles({ FMedia + "/red.avi", FMedia + "/blue.avi" }));
        TPlayerPanel* panel = w.Form->PlayerPanel();
        QVERIFY(panel);
        w.Sources()->SourceList()->SelectRows(w.Form->FileList()->selectionModel(), { 0 });
        auto* play = w.Form->findChild<QAbstractButton*>("PlayBtn");
        QVERIFY(play->isEnabled());
        play->click();
        TPlayer* player = panel->Player();
        QVERIFY(player->IsRunning());
        // The blanks on both sides make the id match as a whole: without the last one, a handle of
        // 12 would also be found in "-wid 123".
        QVERIFY(player->GetCommandLine().contains(QStringLiteral(" -wid %1 ").arg(panel->Surface()->WindowHandle())));
        QTRY_VERIFY_WITH_TIMEOUT(Red(Middle(panel->Surface())), 15000);
        auto* position = w.Form->findChild<QSlider*>("PositionBar");
        QTRY_VERIFY_WITH_TIMEOUT(position->value() >= 2, 15000);
        Shot("panel.png");

        play->click(); // a second press pauses, a third resumes
        // Compared without polling, so the click has to change the status before it returns.
        QCOMPARE(player->MplayerStatus(), psPaused);
        play->click();
        QCOMPARE(player->MplayerStatus(), psPlaying);

        // Choosing the same row again keeps playing; another row stops.
        w.Sources()->SourceList()->SelectRows(w.Form->FileList()->selectionModel(), { 0 });
        QCOMPARE(player->MplayerStatus(), psPlaying);
        // Taken while the process is still running, to ask the system about this very process
        // after the stop.
        const qint64 pid = player->ProcessID();
        w.Sources()->SourceList()->SelectRows(w.Form->FileList()->selectionModel(), { 1 });
        QCOMPARE(player->MplayerStatus(), psStopped);
        // The status turns to stopped at once, but the process needs a moment to exit, hence the
        // polling here and not in the line before.
        QTRY_VERIFY_WITH_TIMEOUT(!player->IsRunning(), 10000);
        // Signal 0 delivers nothing and only tests whether the process exists. A failing call
        // shows that it has ended and has been reaped, because an unreaped child would still be
        // found.
        QVERIFY(::kill(pid_t(pid), 0) != 0);
        QTRY_COMPARE_WITH_TIMEOUT(position->value(), 0, 5000);
    }

    void previewPlaysAndGoesFullScreen()
    {
        TWindow w;
        QVERIFY(w.AddFiles({ FMedia + "/blue.avi" }));
        w.Sources()->SourceList()->SelectRows(w.Form->FileList()->selectionModel(), { 0 });
        w.Form->findChild<QAbstractButton*>("PreviewBtn")->click();
        TPreviewForm* preview = w.Form->PlayerPanel()->Preview();
        QVERIFY(preview && preview->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QCOMPARE(preview->windowTitle(), QStringLiteral("Preview [blue.avi]"));
        QTRY_VERIFY_WITH_TIMEOUT(Middle(preview->Display()).blue() > 160, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(preview->Player()->MplayerProgress() >= 1, 15000);
        Shot("preview.png");

        // Two steps of the subtitle delay, one of the audio delay (its button sends the negative step).
        preview->SubDelayUpBtnClick();
        preview->SubDelayUpBtnClick();
        preview->AudioDelayDownBtnClick();
        // The text holds the subtitle delay first and the audio delay second. Two subtitle steps
        // of 0.1 give 0.2, and one press of the audio button gives 0.1 with a positive sign.
        QCOMPARE(preview->DelaysText(), QStringLiteral("0.2/0.1"));

        const QSize before = preview->size();
        preview->ToggleFullScreen();
        QVERIFY(preview->IsFullScreen());
        // The display alone has to become wider than the entire window was before. It is polled
        // because the window manager resizes the window some time after the request.
        QTRY_VERIFY_WITH_TIMEOUT(preview->Display()->width() > before.width(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Middle(preview->Display()).blue() > 160, 15000);
        Shot("preview-full.png");
        preview->ToggleFullScreen();
        QVERIFY(!preview->IsFullScreen());

        // Closing asks about the changed delays; Yes keeps them for the conversion.
        FBoxes.clear();
        preview->close();
        // Checked right after close() returns, so the question is asked and answered inside that
        // call. The clear beforehand makes the count cover this close alone.
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].Text, QStringLiteral("Delay values for this video has been changed. Would you like to save it?"));
        // QCOMPARE allows a small tolerance for floating-point values, so a delay summed from
        // steps of 0.1 still matches.
        QCOMPARE(w.Sources()->SourceList()->Item(0)->SubtitleDelay, 0.2);
        QCOMPARE(w.Sources()->SourceList()->Item(0)->AudioDelay, 0.1);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->Player()->IsRunning(), 10000);
    }

    // The preview's volume is its own: kept in info.dat when the window closes, back in the next
    // session's preview, and the main player's volume stays as it was.
    void previewVolumeKept()
    {
        // Declared outside the block because both values must outlive the first window. The
        // block's end destroys that window before the second one is built, which stands for the
        // next session.
        int kept = -1;
        int mainVolume = -1;
        {
            TWindow w;
            QVERIFY(w.AddFiles({ FMedia + "/red.avi" }));
            w.Sources()->SourceList()->SelectRows(w.Form->FileList()->selectionModel(), { 0 });
            mainVolume = w.Form->VolumeBar()->value();
            w.Form->findChild<QAbstractButton*>("PreviewBtn")->click();
            TPreviewForm* preview = w.Form->PlayerPanel()->Preview();
            QVERIFY(preview && preview->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(preview->Player()->MplayerProgress() >= 1, 15000);
            const int before = preview->Volume();
            // Three steps down need room above zero, otherwise the expected value would be
            // negative. Starting from 50, for example, the loop must end at 47.
            QVERIFY(before >= 3);
            for (int i = 0; i < 3; ++i)
                preview->VolumeDownBtnClick();
            kept = before - 3;
            QCOMPARE(preview->Volume(), kept);
            preview->close();
            // The file is read afresh while the first window still exists, so closing the preview
            // alone must have written the value. The default of -1 cannot equal kept, which is at
            // least 0, so a missing key fails.
            QCOMPARE(TIniFile(w.Form->InfoFile()).ReadInteger("Options", "PreviewPlayer", -1), kept);
            QTRY_VERIFY_WITH_TIMEOUT(!preview->Player()->IsRunning(), 10000);
        }
        TWindow w;
        QCOMPARE(w.Form->VolumeBar()->value(), mainVolume);
        QVERIFY(w.AddFiles({ FMedia + "/red.avi" }));
        w.Sources()->SourceList()->SelectRows(w.Form->FileList()->selectionModel(), { 0 });
        w.Form->findChild<QAbstractButton*>("PreviewBtn")->click();
        TPreviewForm* preview = w.Form->PlayerPanel()->Preview();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->Volume(), kept);
        preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(!preview->Player()->IsRunning(), 10000);
    }

    void listPopupPreviewPlaysSelectedRow()
    {
        TWindow w;
        QVERIFY(w.AddFiles({ FMedia + "/red.avi", FMedia + "/blue.avi" }));
        // The second row is chosen so that the title below shows the action following the
        // selection and not simply taking the first row.
        w.Sources()->SourceList()->SelectRows(w.Form->FileList()->selectionModel(), { 1 });
        auto* action = w.Form->findChild<QAction*>("PreviewPopupMenu");
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        action->trigger();
        TPreviewForm* preview = w.Form->PlayerPanel()->Preview();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->windowTitle(), QStringLiteral("Preview [blue.avi]"));
        preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(!preview->Player()->IsRunning(), 10000);

        // The Filters window asks for a row by index; a row beyond the list does nothing.
        w.Form->PlayerPanel()->OpenPreview(5);
        // The list has rows 0 and 1, so 5 must leave the closed preview hidden. The form is hidden
        // on closing and not destroyed, which is why the pointer stays usable and the next call
        // shows the same form.
        QVERIFY(!preview->isVisible());
        w.Form->PlayerPanel()->OpenPreview(0);
        QVERIFY(preview->isVisible());
        // Row 1 is still selected, so this title shows that the index passed in decides and not
        // the selection.
        QCOMPARE(preview->windowTitle(), QStringLiteral("Preview [red.avi]"));
        preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(!preview->Player()->IsRunning(), 10000);
    }

    void trimButtonOpensEditor()
    {
        TWindow w;
        QVERIFY(w.AddFiles({ FMedia + "/red.avi" }));
        w.Sources()->SourceList()->SelectRows(w.Form->FileList()->selectionModel(), { 0 });
        auto* trim = w.Form->findChild<QAbstractButton*>("ButtonTrim");
        QVERIFY(trim->isEnabled());
        trim->click();
        TRangeEditorForm* editor = w.Form->PlayerPanel()->RangeEditor();
        QVERIFY(editor && editor->isVisible());
        // An item that was not trimmed opens with its end at the clip's length, here 10 seconds.
        QCOMPARE(editor->EndValue(), 10);
        // Nothing pressed play: the editor starts playback itself when it opens.
        QTRY_VERIFY_WITH_TIMEOUT(editor->PositionValue() >= 1, 15000);
        editor->EndBackBtnClick();
        FBoxes.clear();
        editor->close(); // answered Yes
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(w.Sources()->SourceList()->Item(0)->EndPosition, 9);
        // One step back makes the range 0 to 9, and saving must refresh the list's duration text
        // along with the end position.
        QCOMPARE(w.Sources()->SourceList()->Item(0)->DurationText, QStringLiteral("00:00:09"));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->Player()->IsRunning(), 10000);
    }
};

DURIVO_X11_TEST_MAIN(TestPlayerPanel)

#include "tst_playerpanel.moc"
