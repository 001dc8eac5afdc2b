// Settings' "Other machines" and a converter batch that runs through them: the list is kept in its
// file, "Test" says for each machine whether it runs durivo-cli, and Start sends the files through
// GNU parallel (this computer as the one login: no SSH server needed here) with a row per file that
// names its machine.
#include "conversionwindow.h"
#include "privatehome.h"
#include "../integration/mediagen.h"

#include "core/engine/progresslist.h"
#include "gui/machinespage.h"
#include "gui/messages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace durivo;
using namespace durivo::testing;

class TOtherMachinesTest : public TConversionTestBase {
    Q_OBJECT

private:
    QString Clip(int i) const { return FMedia + QStringLiteral("/it's $%1 -x.mkv").arg(i); }

private slots:
    void initTestCase()
    {
        QVERIFY(PrepareHome());
        qputenv("DURIVO_REMOTE_CLI", QByteArray(DURIVO_PROGRAM_DIR) + "/durivo-cli");
        QString error;
        for (int i = 0; i < 2; ++i)
            QVERIFY2(mediagen::MakeVideo(Clip(i), 2, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error),
                     qPrintable(error));
    }
    void init() { FBoxes.clear(); }
    void cleanupTestCase() { ReleaseHome(); }

    // The list survives the window; "Test" finds this computer working and a closed port not answering.
    void listKeptAndTested()
    {
        TWindow w;
        TSettingsForm* settings = w.AddSettingsWindow();
        TMachinesPage* page = settings->MachinesPage();
        QVERIFY(page);
        const QString text = QStringLiteral(":\nssh -p 1 127.0.0.1\n");
        page->LoginsEdit()->setPlainText(text);
        page->TestBtnClick();
        QVERIFY(!page->TestButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(page->TestButton()->isEnabled(), kLimit);
        QTreeWidget* results = page->Results();
        QCOMPARE(results->topLevelItemCount(), 2);
        QCOMPARE(results->topLevelItem(0)->text(0), QStringLiteral("this computer"));
        QVERIFY2(results->topLevelItem(0)->text(1).startsWith(QLatin1String("works, durivo-cli ")),
                 qPrintable(results->topLevelItem(0)->text(1)));
        QCOMPARE(results->topLevelItem(1)->text(0), QStringLiteral("127.0.0.1"));
        QVERIFY2(results->topLevelItem(1)->text(1).startsWith(QLatin1String("does not answer")),
                 qPrintable(results->topLevelItem(1)->text(1)));

        QVERIFY(settings->SaveSettings());
        const QString file = MachineListFile(w.Form->Folders().AppDataFolder);
        QCOMPARE(ReadMachineList(file), text);
        TMachinesPage again(file);
        QCOMPARE(again.Text(), text);
        page->LoginsEdit()->clear();
        QVERIFY(settings->SaveSettings());
        QCOMPARE(ReadMachineList(file), QString());
    }

    // With a list, Start runs the files through it: rows name the machine, outputs arrive checked
    // under their final names, the report is the usual one.
    void startRunsOnTheList()
    {
        TWindow w;
        QVERIFY(w.AddFiles({Clip(0), Clip(1)}));
        const QString out = NewOutput();
        w.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, out, 1);
        QString error;
        const QString list = MachineListFile(w.Form->Folders().AppDataFolder);
        QVERIFY2(WriteMachineList(list, QStringLiteral("1/:"), &error), qPrintable(error));
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        QVERIFY(w.Conversion()->IsConverting());
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().at(0).toInt(), 0);
        QVERIFY(w.LogHas(QStringLiteral("Converting 2 files on 1 machines.")));
        QCOMPARE(w.Rows()->Count(), 2);
        for (int r = 0; r < 2; ++r) {
            // The machine as it names itself (user@host), the way a far one shows too.
            QVERIFY2(w.Rows()->State(r).startsWith(QLatin1String("Done on ")) && w.Rows()->State(r).contains(u'@'),
                     qPrintable(w.Rows()->State(r)));
            QCOMPARE(w.Rows()->StateImage(r), int(TProgressListModel::siDone));
        }
        QStringList outputs;
        QDirIterator it(out, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (QFileInfo(it.next()).isFile())
                outputs << it.filePath();
        QCOMPARE(outputs.size(), 2);
        for (const QString& path : outputs) {
            QVERIFY2(!QFileInfo(path).fileName().startsWith(u'.'), qPrintable(path));
            QVERIFY2(Duration(path) > 1.5, qPrintable(path));
        }
        QVERIFY(FBoxes.isEmpty());
        QVERIFY(QFile::remove(list));
    }

    // Outputs beside their sources cannot come back from another machine: Start says so.
    void sameAsSourceRefused()
    {
        TWindow w;
        QVERIFY(w.AddFiles({Clip(0)}));
        w.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, NewOutput(), 1);
        TMainOptions o = w.Form->GatherMainOptions();
        o.SameAsSource = true;
        w.Form->ApplyMainOptions(o);
        QString error;
        const QString list = MachineListFile(w.Form->Folders().AppDataFolder);
        QVERIFY(WriteMachineList(list, QStringLiteral(":"), &error));
        w.Conversion()->StartBtnClick();
        QVERIFY(!w.Conversion()->IsConverting());
        QCOMPARE(FBoxes.size(), 1);
        QVERIFY(FBoxes.first().Text.contains(QStringLiteral("needs one output folder")));
        QVERIFY(QFile::remove(list));
    }
};

QTEST_MAIN(TOtherMachinesTest)
#include "tst_othermachines.moc"
