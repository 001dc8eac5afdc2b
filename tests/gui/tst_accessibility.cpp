// Every window of the program as a screen reader and a keyboard user meet it: each control a user works
// has a name, and the Tab key reaches it; and the progress rows read on a light and on a dark palette.
#include "privatehome.h"
#include "core/app/branding.h"
#include "gui/addform.h"
#include "gui/advancedoptionsform.h"
#include "gui/effectform.h"
#include "gui/infoform.h"
#include "gui/latewindows.h"
#include "gui/logform.h"
#include "gui/mainform.h"
#include "gui/optionscontroller.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/sourcelistcontroller.h"
#include "gui/messages.h"
#include "gui/aboutform.h"
#include "core/engine/progresslist.h"
#include "gui/pages/conversionview.h"
#include "gui/shellservices.h"
#include "gui/player/playerwidgets.h"
#include "gui/player/previewform.h"
#include "gui/player/rangeeditorform.h"
#include "gui/profileform.h"
#include "gui/settingsform.h"
#include "gui/tools/mediatoolforms.h"
#include "gui/tools/mediatools.h"
#include "gui/tools/videotogifform.h"
#include "gui/videoaddingform.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace durivo;

namespace {

// Controls that take no keyboard focus on purpose, and the keys that work them instead.
const QHash<QString, QString> kReachedOtherwise = {
    {QStringLiteral("Preview/PositionBar"), QStringLiteral("Left and Right seek")},
    {QStringLiteral("Preview/VolumeBar"), QStringLiteral("Up and Down change the volume")},
    {QStringLiteral("Preview/PositionEdit"), QStringLiteral("shows the position bar's value")},
    {QStringLiteral("Preview/DelaysEdit"), QStringLiteral("shows the delays the S and A buttons set")},
    {QStringLiteral("Trim/PositionBar"), QStringLiteral("the 10 second step buttons")},
    {QStringLiteral("Trim/StartBar"), QStringLiteral("Set start and its one second steps")},
    {QStringLiteral("Trim/EndBar"), QStringLiteral("Set end and its one second steps")},
    {QStringLiteral("Trim/VolumeBar"), QStringLiteral("the volume buttons")},
};

// Part of another control (the line of an editable list, a spin box's edit, a header, the arrows of a tab bar
// or a menu bar: the keys of that control reach them).
bool IsInnerPart(const QWidget* w, const QWidget* window)
{
    // A scroll bar is also a QAbstractSlider, so without this test IsInteractive would let each
    // one through and ask it for a name.
    if (qobject_cast<const QHeaderView*>(w) || qobject_cast<const QScrollBar*>(w))
        return true;
    // Climbs from the parent up to the window, which itself is not tested. The line edit of an
    // editable combo box finds the combo box as an ancestor and counts as part of it.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QTabBar*>(p) || qobject_cast<const QMenuBar*>(p))
            return true;
    return false;
}

// A box holds a value: its accessible name must come from a label (buddy) or be set, not be the value.
bool IsBox(const QWidget* w)
{
    // Used by Problems only after a name was found, to ask where that name came from.
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w);
}

// Decides which widgets Problems looks at. Labels, frames and read-only text areas fall through to
// false; a read-only QLineEdit still counts, which is why such edits have entries in
// kReachedOtherwise.
bool IsInteractive(const QWidget* w)
{
    // QTextEdit and QPlainTextEdit do not derive from each other, so both need a test of their
    // own.
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return !t->isReadOnly();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w)
        || qobject_cast<const TGauge*>(w);
}

// A label whose buddy is the box (a group box's title names a group, not each box in it).
bool HasLabel(QAccessibleInterface* iface)
{
    // Each relation pairs an interface with its kind; only one whose object is a QLabel counts.
    for (const auto& [label, relation] : iface->relations(QAccessible::Label))
        if (qobject_cast<const QLabel*>(label->object()))
            return true;
    return false;
}

// A name made of signs alone, such as "..." or "+", says nothing when read aloud and is treated
// like an empty one. One letter or digit anywhere is enough.
bool HasWord(const QString& name)
{
    for (QChar c : name)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

// Contrast ratio of two colours by their relative luminance (1 to 21; 3 is the least for a sign to be seen).
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        // Turns a stored channel value from 0 to 1 into linear light, with a straight piece near
        // black and a power curve above. The weights below add up to 1, so white has luminance 1
        // and black 0.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter, and 0.05
    // keeps black from dividing by zero. Example: a mid grey of 128 has a luminance of about
    // 0.216, so against white it gives 1.05 / 0.266, about 3.9.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The highest contrast any pixel of `area` has against `background`.
double BestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    // Starts at the lowest possible ratio, so an empty area or one painted only in the background
    // colour returns 1 and fails both limits of the row test. A single strong pixel is enough,
    // because the edges of smoothed text and pictures blend into the background.
    double best = 1;
    // QRect's bottom and right are the last row and column inside the area, hence the comparison
    // with <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = qMax(best, Contrast(image.pixelColor(x, y), background));
    return best;
}

// Builds the part of a report line that lets a reader find the control, leaving out what is empty.
// A button could read: QPushButton OkBtn "OK" (tip "Save").
QString Describe(const QWidget* w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += u' ' + w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(b->text());
    if (!w->toolTip().isEmpty())
        text += QStringLiteral(" (tip \"%1\")").arg(w->toolTip());
    return text;
}

// What is wrong with the controls of `window` that `root` holds, one line each.
QStringList Problems(const QString& windowName, QWidget* root)
{
    QStringList problems;
    // The root may be just a part of a window, such as the conversion view, so its real window is
    // looked up for the comparisons below.
    QWidget* window = root->window();
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren returns only what lies below the root, so the root is added by hand.
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // Hidden on purpose: not part of what this window shows now (a page behind another still counts).
        const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        // Dialogs and popups can be children of this window and still be windows of their own;
        // comparing window() leaves them out, so their controls are not reported under the wrong
        // name.
        if (w->window() != window || hidden || !IsInteractive(w) || IsInnerPart(w, window))
            continue;
        const QString where = windowName + QStringLiteral(": ") + Describe(w);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface) {
            // The checks below all need the interface, so this widget ends here with one line.
            problems << where + QStringLiteral(": no accessible interface");
            continue;
        }
        const QString name = iface->text(QAccessible::Name);
        // The name checks exclude each other: the question of a label comes up only if there is a
        // usable name. The Tab check further down is separate, so one control can give two lines.
        if (!HasWord(name))
            problems << where + QStringLiteral(": no accessible name");
        else if (IsBox(w) && w->accessibleName().isEmpty() && !HasLabel(iface))
            problems << where + QStringLiteral(": no label names it (its name \"%1\" is its value or group)").arg(name);
        // Only the first word of the window name goes into the key: "Trim editor" and an object
        // called PositionBar give "Trim/PositionBar". Renaming a window in FWindows or a control
        // in its form therefore makes its entry in kReachedOtherwise stop matching.
        const QString key = windowName.section(u' ', 0, 0) + u'/' + w->objectName();
        // Tests the Tab bit of the policy, which StrongFocus and WheelFocus contain and ClickFocus
        // does not. The policy does not depend on the enabled state, so a control that is disabled
        // at the moment is judged the same way.
        if (!(w->focusPolicy() & Qt::TabFocus) && !kReachedOtherwise.contains(key))
            problems << where + QStringLiteral(": the Tab key never reaches it");
    }
    return problems;
}

} // namespace

// Builds the program's windows once in initTestCase and walks them row by row, so all tests share
// one main window and leave their page choice behind. A test that needs a certain page has to
// select it itself.
class TAccessibilityTest : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last: the folder is still there while the windows go.
    QTemporaryDir FHome;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<TAddForm> FAdd;
    std::unique_ptr<TVideoAddingForm> FVideoAdding;
    // Was made with a reference to the main window, so it has to go before FForm does.
    std::unique_ptr<TLateWindows> FLate;
    // Window name -> the widget to walk (made and shown as the program does).
    QMap<QString, std::function<QWidget*()>> FWindows;

    // Page 0 is the converter, 1 the downloader and 2 the DVD ripper. The events are run so that
    // the show and layout work caused by the change is done before anyone looks at the controls.
    void ShowPage(int page)
    {
        FForm->FuncPages()->setCurrentIndex(page);
        QApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // Must come before the main window is made, because that window restores its file list
        // from the data folder when it starts. Set later, the variables would leave it reading the
        // real user's list.
        QVERIFY(UsePrivateHome(FHome));
        // Answers each message at once. A real message box would wait for a click that nobody
        // makes in an unattended run.
        SetMessageHandler([](const TMessageRecord&) { return QMessageBox::Ok; });
        TMainFormEnvironment env;
        env.ProgramFolder = QStringLiteral(DURIVO_PROGRAM_DIR);
        QString error;
        QVERIFY2(LoadBranding(BrandingFilePath(env.ProgramFolder), &env.Branding, &error), qPrintable(error));
        // Holds just the program's own path, so the window is started without files to open.
        env.Arguments = {env.ProgramFolder + QStringLiteral("/durivo")};
        // A request to quit must not end the test process, so it does nothing here.
        env.Quit = [](int) {};
        FForm = std::make_unique<TMainForm>(std::move(env));
        FAdd = std::make_unique<TAddForm>(FForm.get());
        FVideoAdding = std::make_unique<TVideoAddingForm>(FForm.get());
        // The form gets plain pointers; the unique_ptr members keep the ownership, and
        // cleanupTestCase clears the pointers before the objects go.
        FForm->SetAddForm(FAdd.get());
        FForm->SetVideoAddingForm(FVideoAdding.get());
        TLateWindowsSetup late;
        late.Fonts = [] { return QList<TFontInfoPair>{}; };
        FLate = std::make_unique<TLateWindows>(*FForm, std::move(late));
        FForm->show();
        // Asks for the late windows right away. If a getter in FWindows still returned null
        // afterwards, its row would fail at the check of the root widget.
        FForm->EnsureLateWindows();

        TMainForm* main = FForm.get();
        // Searches for the tools when a row runs, not while this table is being filled.
        auto tools = [main] { return main->findChild<TMediaTools*>(); };
        const QString mplayer = main->ToolPaths().MPlayerPath;
        // The values are functions because each must act when its row runs: the three page entries
        // return the same main window, but each first brings its own page to the front.
        FWindows = {
            {QStringLiteral("Main window, converter page"), [this, main] { ShowPage(0); return main; }},
            {QStringLiteral("Main window, downloader page"), [this, main] { ShowPage(1); return main; }},
            {QStringLiteral("Main window, DVD ripper page"), [this, main] { ShowPage(2); return main; }},
            {QStringLiteral("Main window, conversion view"), [main] { return main->ConverterPage()->Conversion()->ConversionView(); }},
            {QStringLiteral("Settings"), [main] { return main->SettingsForm(); }},
            {QStringLiteral("Filters"), [main] { return main->Options()->EffectForm(); }},
            {QStringLiteral("Profile editor"), [main] { return main->Options()->ProfileForm(); }},
            {QStringLiteral("Codec options"), [main] { return main->Options()->CodecOptionsWindow(); }},
            {QStringLiteral("About"), [main] { return main->AboutForm(); }},
            {QStringLiteral("Log"), [main] { return main->LogForm(); }},
            {QStringLiteral("Info"), [main] { return main->InfoForm(); }},
            {QStringLiteral("Please-wait window"), [this] { return FAdd.get(); }},
            {QStringLiteral("Link-adding window"), [this] { return FVideoAdding.get(); }},
            {QStringLiteral("Video to GIF"), [tools] { return tools()->VideoToGIFForm(); }},
            {QStringLiteral("Watermark"), [tools] { return tools()->WatermarkForm(); }},
            {QStringLiteral("Dub"), [tools] { return tools()->DubForm(); }},
            {QStringLiteral("Image and audio to video"), [tools] { return tools()->ImageAudiotoVideoForm(); }},
            {QStringLiteral("Preview"), [main, mplayer] { return new TPreviewForm(mplayer, 50, main); }},
            {QStringLiteral("Trim editor"), [main, mplayer] { return new TRangeEditorForm(mplayer, main); }},
        };
    }
    void cleanupTestCase()
    {
        // The late windows hold on to the main form and go first. Then the form's two plain
        // pointers are cleared before their targets are freed, and the form follows. The message
        // handler goes last, so a message sent during this teardown is still answered without a
        // box.
        FLate.reset();
        FForm->SetAddForm(nullptr);
        FForm->SetVideoAddingForm(nullptr);
        FAdd.reset();
        FVideoAdding.reset();
        FForm.reset();
        SetMessageHandler(nullptr);
    }

    void everyControlNamedAndReachable_data()
    {
        QTest::addColumn<QString>("window");
        // QtTest runs initTestCase before it asks for rows, so the map is filled by now. It is
        // sorted by name, so the rows run alphabetically, starting with About, and not in the
        // order written above.
        for (auto it = FWindows.cbegin(); it != FWindows.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void everyControlNamedAndReachable()
    {
        QFETCH(QString, window);
        // The name comes from the same map, so a function is found; calling an empty one would
        // throw.
        QWidget* root = FWindows.value(window)();
        QVERIFY2(root, qPrintable(window));
        const QStringList problems = Problems(window, root);
        // Every problem is printed before the check fails, so one run shows the whole list and not
        // just the first control.
        for (const QString& p : problems)
            qInfo().noquote() << p;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 controls above").arg(problems.size())));
    }

    // The downloader's link entries ask in dialogs of their own.
    void linkDialogs_data()
    {
        // The entry is the exact text of a menu action; a changed text makes the search in
        // linkDialogs find nothing and the row fail.
        QTest::addColumn<QString>("entry");
        QTest::newRow("single link") << QStringLiteral("Add a link");
        QTest::newRow("batch add") << QStringLiteral("Add links in batch");
        QTest::newRow("playlist") << QStringLiteral("Add playlist/user");
    }
    void linkDialogs()
    {
        QFETCH(QString, entry);
        ShowPage(1);
        QAction* batch = nullptr;
        for (QAction* a : FForm->findChildren<QAction*>())
            if (a->text() == entry)
                batch = a;
        // Without this check a missing entry would end in a call through null at trigger().
        QVERIFY(batch);
        QStringList problems;
        bool seen = false;
        // Queued before the action is triggered, because a dialog that runs its own event loop
        // does not return from trigger() until it is closed. The timer fires inside that loop,
        // examines the dialog and closes it; without it the test would hang there. The locals it
        // captures by reference live on, since the function waits for seen.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            problems = Problems(entry, dialog);
            // Cancels, so that no link is accepted, and ends the dialog's event loop, which lets
            // trigger() return.
            dialog->reject();
        });
        batch->trigger();
        QTRY_VERIFY(seen); // a dialog that is shown without its own event loop is seen once events run
        for (const QString& p : problems)
            qInfo().noquote() << p;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 controls above").arg(problems.size())));
    }

    // The rows of a running batch read on a light and on a dark palette: each state picture and the
    // state text stand out from the row's background.
    void progressRowsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("image");
        // Two palettes times four states give eight rows.
        for (bool dark : {false, true}) {
            const char* palette = dark ? "dark" : "light";
            QTest::addRow("%s, running", palette) << dark << int(TProgressListModel::siRunning);
            QTest::addRow("%s, done", palette) << dark << int(TProgressListModel::siDone);
            QTest::addRow("%s, stopped", palette) << dark << int(TProgressListModel::siStopped);
            QTest::addRow("%s, failed", palette) << dark << int(TProgressListModel::siFailed);
        }
    }
    void progressRowsReadable()
    {
        QFETCH(bool, dark);
        QFETCH(int, image);
        const QPalette before = QApplication::palette();
        // The palette belongs to the whole application. The guard puts it back even when a failed
        // check leaves early; otherwise the dark colours would carry over into the tests that
        // follow.
        const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
        if (dark)
            QVERIFY(ApplySkin(QStringLiteral("Fusion Dark")));
        else
            QApplication::setPalette(QApplication::style()->standardPalette());

        TProgressListModel rows;
        rows.AddRow(QStringLiteral("clip.mkv"), QStringLiteral("Encoding"));
        // Gives row 0 the picture of the state under test. The text stays "Encoding" in all rows,
        // so only the picture and the palette vary.
        rows.SetRow(0, QStringLiteral("Encoding"), QStringLiteral("12"), image);
        TConversionView view(&rows);
        view.resize(700, 200);
        view.show();
        // The cell positions read below need a view that has been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTreeView* list = view.ProgressList();
        // Grabs the viewport and not the whole tree, because visualRect counts from the viewport's
        // corner; with the header in the picture the cells would lie lower than their rectangles
        // say.
        const QImage shot = list->viewport()->grab().toImage();
        const QColor base = list->palette().color(QPalette::Base);
        // Makes sure the palette really is what the row claims. Lightness runs from 0 to 255, so a
        // base below 128 counts as dark. Without this, both halves of the table could pass on the
        // same colours.
        QCOMPARE(base.lightness() < 128, dark);

        const QRect nameCell = list->visualRect(list->model()->index(0, TProgressListModel::colFileName));
        const int extent = list->style()->pixelMetric(QStyle::PM_SmallIconSize);
        // A strip at the left edge of the name cell, as wide as a small icon plus 8 pixels: 24 for
        // an icon of 16. A wider one would take in the file name, whose letters could reach the
        // contrast in place of a missing picture.
        const QRect picture(nameCell.left(), nameCell.top(), extent + 8, nameCell.height());
        const double pictureContrast = BestContrast(shot, picture, base);
        QVERIFY2(pictureContrast >= 3, qPrintable(QStringLiteral("state picture contrast %1").arg(pictureContrast)));
        const QRect stateCell = list->visualRect(list->model()->index(0, TProgressListModel::colState));
        const double textContrast = BestContrast(shot, stateCell, base);
        // Text has a higher limit than the picture. The mid grey that gives about 3.9 on white
        // would do for a picture but not for letters.
        QVERIFY2(textContrast >= 4.5, qPrintable(QStringLiteral("state text contrast %1").arg(textContrast)));
    }
};

QTEST_MAIN(TAccessibilityTest)
#include "tst_accessibility.moc"
