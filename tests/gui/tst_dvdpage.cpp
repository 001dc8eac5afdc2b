// The DVD ripper page over a DVD-Video folder made at test time: reading it fills the lists, queued
// jobs rip with the real tools, and bad input ends in a clear message.
#include "../integration/dvdgen.h"
#include "conversionwindow.h"

#include "core/dvd/dvdripprocess.h"
#include "gui/pages/dvdpage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace durivo;
using namespace durivo::testing;

class TDVDPageTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FHome;
    QString FDvd;
    QList<TMessageRecord> FBoxes;

    template <typename T>
    static T* Control(TWindow& w, const char* name)
    {
        return w.Form->findChild<T*>(QLatin1String(name));
    }
    TDVDPage* OpenPage(TWindow& w)
    {
        w.Form->findChild<QTabWidget*>(QStringLiteral("FuncPages"))->setCurrentIndex(TMainForm::fpDVDRipper);
        TDVDPage* page = w.Form->DVDPage();
        page->EnsureBuilt();
        return page;
    }
    // The panel covers the page while MPlayer reads; the page is enabled again when it is done.
    static bool Read(TWindow& w, const QString& folder)
    {
        Control<QLineEdit>(w, "DVDFolderEdit")->setText(folder);
        w.Form->DVDPage()->ReadDVDBtnClick();
        return QTest::qWaitFor([&w] { return w.Form->DVDPage()->Host()->isEnabled(); }, kLimit);
    }
    void Shot(const QString& name)
    {
        // Under a real X server (QT_QPA_PLATFORM=xcb) the screen can be kept for a look.
        const QString folder = qEnvironmentVariable("DURIVO_SHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(300);
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), folder + u'/' + name});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(UsePrivateHome(FHome));
        SetMessageHandler([this](const TMessageRecord& r) {
            FBoxes << r;
            return r.Icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
        QString errors;
        QVERIFY2(dvdgen::MakeDvdFolder(FHome.filePath(QStringLiteral("disc one")), &errors), qPrintable(errors));
        FDvd = FHome.filePath(QStringLiteral("disc one/DVD"));
    }
    void init() { FBoxes.clear(); }
    void cleanupTestCase() { SetMessageHandler(nullptr); }

    void readAndRip()
    {
        TWindow w;
        TDVDPage* page = OpenPage(w);
        QVERIFY(Read(w, FDvd));
        QVERIFY(FBoxes.isEmpty());
        auto* titles = Control<QComboBox>(w, "TitlesList");
        QCOMPARE(titles->count(), 3);
        QCOMPARE(titles->itemText(0), QStringLiteral("Title 1, Duration: 00:00:06.000"));
        auto* audio = Control<QComboBox>(w, "DVDAudioTracksList");
        QCOMPARE(audio->count(), 2);
        QCOMPARE(audio->itemText(1), QStringLiteral("0, MPEG1 (STEREO), DE"));
        QCOMPARE(Control<QComboBox>(w, "DVDSubtitleTracksList")->itemText(0), QStringLiteral("0, EN"));
        QCOMPARE(Control<QComboBox>(w, "StartChaperList")->count(), 2);
        QCOMPARE(Control<QComboBox>(w, "EndChapterList")->currentIndex(), 1);
        QCOMPARE(Control<QLineEdit>(w, "OutputFileNameEdit")->text(), QStringLiteral("DVD_title1_chapters1-2"));
        Shot(QStringLiteral("dvd-read.png"));
        // ">" moves to title 2: one audio stream, no chapters.
        Control<QPushButton>(w, "DVDNextTitleBtn")->click();
        QCOMPARE(audio->count(), 1);
        QCOMPARE(Control<QLineEdit>(w, "OutputFileNameEdit")->text(), QStringLiteral("DVD_title2_chapters0-0"));

        // Title 2 twice: two jobs, two files.
        const QString out = FHome.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        w.Choose(vcXvid, acMp3, ctAVI, enMEncoder, out);
        Control<QPushButton>(w, "DVDAddtoBatchBtn")->click();
        Control<QPushButton>(w, "DVDAddtoBatchBtn")->click();
        QVERIFY2(FBoxes.isEmpty(), qPrintable(FBoxes.value(0).Text));
        auto* jobs = Control<QTreeWidget>(w, "DVDJobList");
        QCOMPARE(jobs->topLevelItemCount(), 2);
        QCOMPARE(jobs->topLevelItem(0)->text(1), QStringLiteral("Waiting"));
        QVERIFY(jobs->topLevelItem(1)->text(0).endsWith(QStringLiteral("to \"DVD_title2_chapters0-0_1.avi\"")));

        QSignalSpy finished(w.Form->FDVDRipperProcess, &TTaskRunner::Finished);
        page->StartButton()->click();
        QVERIFY(page->IsBusy());
        QVERIFY(page->StopButton()->isEnabled());
        QVERIFY(!Control<QPushButton>(w, "DVDAddtoBatchBtn")->isEnabled());
        QCOMPARE(Control<QTabWidget>(w, "DVDPages")->currentIndex(), 1);
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        Shot(QStringLiteral("dvd-done.png"));
        QVERIFY(!page->IsBusy());
        QCOMPARE(jobs->topLevelItem(0)->text(1), QStringLiteral("100"));
        QCOMPARE(jobs->topLevelItem(1)->text(1), QStringLiteral("100"));
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{QStringLiteral("DVD_title2_chapters0-0.avi"), QStringLiteral("DVD_title2_chapters0-0_1.avi")}));
        QVERIFY(w.LogHas(QStringLiteral("Ripping took ")));
        QVERIFY(w.LogHas(QStringLiteral(" could locate all output files.")));
        QVERIFY(Control<QPushButton>(w, "DVDAddtoBatchBtn")->isEnabled());

        // Clear (answered Yes), then Start with nothing queued.
        Control<QPushButton>(w, "DVDBatchClearBtn")->click();
        QCOMPARE(jobs->topLevelItemCount(), 0);
        FBoxes.clear();
        page->StartButton()->click();
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].Text, QStringLiteral("Please create DVD jobs first."));
    }

    void badFolders()
    {
        TWindow w;
        OpenPage(w);
        Control<QLineEdit>(w, "DVDFolderEdit")->setText(FHome.filePath(QStringLiteral("no such folder")));
        w.Form->DVDPage()->ReadDVDBtnClick();
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].Text, QStringLiteral("Selected DVD folder doesn't exist."));
        FBoxes.clear();
        const QString empty = FHome.filePath(QStringLiteral("empty/VIDEO_TS"));
        QDir().mkpath(empty);
        QVERIFY(Read(w, empty));
        QCOMPARE(FBoxes.size(), 1);
        QVERIFY2(FBoxes[0].Text.startsWith(QStringLiteral("No DVD titles found in ")), qPrintable(FBoxes[0].Text));
        QCOMPARE(Control<QComboBox>(w, "TitlesList")->count(), 0);
        // Nothing to rip without a title.
        FBoxes.clear();
        Control<QLineEdit>(w, "OutputFileNameEdit")->setText(QStringLiteral("x"));
        Control<QPushButton>(w, "DVDAddtoBatchBtn")->click();
        QCOMPARE(FBoxes.value(0).Text, QStringLiteral("Please select a title."));
    }
};

QTEST_MAIN(TDVDPageTest)
#include "tst_dvdpage.moc"
