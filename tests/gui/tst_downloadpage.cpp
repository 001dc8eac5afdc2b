// The downloader page with the real downloader against the loopback video site.
#include "conversionwindow.h"

#include "core/download/downloadrun.h"
#include "gui/settingsform.h"
#include "gui/pages/downloadpage.h"

#include "../fixtures/videosite.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace durivo;
using namespace durivo::testing;

class TestDownloadPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(UsePrivateHome(FHome));
        QVERIFY2(FSite.Start(kLimit), "the video site did not start");
        SetMessageHandler([this](const TMessageRecord& record) {
            FMessages << record.Caption + ": " + record.Text;
            return QMessageBox::Yes;
        });
        // No sound player here: a stand-in first on the path tells what the run played.
        const QString bin = FHome.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        QFile player(bin + "/pw-play");
        QVERIFY(player.open(QIODevice::WriteOnly));
        player.write("#!/bin/sh\necho \"$*\" >> \"" + FHome.filePath("played.txt").toUtf8() + "\"\n");
        player.close();
        QVERIFY(player.setPermissions(player.permissions() | QFileDevice::ExeOwner));
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
    }

    void addLinkAndDownload()
    {
        TWindow window;
        TMainForm& form = *window.Form;
        TSettingsForm* settings = window.AddSettingsWindow();
        form.FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
        TDownloadPage* page = form.DownloadPage();
        QVERIFY(page->IsBuilt());
        const QString out = FHome.filePath("out");
        form.findChild<QLineEdit*>("DirectoryEdit")->setText(out);

        page->StartDownloadBtnClick();
        QCOMPARE(FMessages.takeLast(), QStringLiteral("Error: Please add links first."));

        // "Settings" opens the settings window on its downloader page.
        form.findChild<QPushButton*>("DownloadSettingsBtn")->click();
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->findChild<QTabWidget*>("SettingsPages")->currentIndex(), int(TSettingsForm::spVideoDownloader));
        settings->hide();

        page->LinkEdit()->setText("  " + FSite.Link("/watch/vid001") + " ");
        QMetaObject::invokeMethod(page->LinkEdit(), "returnPressed");
        QVERIFY(page->IsBusy());
        QVERIFY(!form.isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        QVERIFY(form.isEnabled());
        QCOMPARE(page->DownloadItems().size(), 1);
        const TDownloadItem& item = page->DownloadItems().first();
        // The preferred "mp4, 1920x1080, DASH, video" is not offered: the last format is chosen.
        QCOMPARE(item.FormatIndex, item.Formats.size() - 1);
        QCOMPARE(item.SelectedCode(), QStringLiteral("137"));
        // The site's 480x360 thumbnail, shrunk into the row: at most 200 pixels wide, proportional.
        QVERIFY(QFileInfo(item.ImagePath).isFile());
        const QPixmap thumbnail = page->Host()->findChild<QLabel*>("PrevievImg")->pixmap();
        QCOMPARE(thumbnail.size(), QSize(160, 120));
        // The format list opens wide enough to read the longest format whole.
        const auto* formats = page->Host()->findChild<QComboBox*>("FormatList");
        int widest = 0;
        for (const QString& format : item.Formats)
            widest = qMax(widest, formats->fontMetrics().horizontalAdvance(format));
        QVERIFY(formats->view()->minimumWidth() > widest);

        page->StartDownloadBtnClick();
        QVERIFY(page->IsBusy());
        QVERIFY(!page->StartButton()->isEnabled());
        QVERIFY(page->StopButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        const QString file = out + "/Downloaded/" + item.DownloadedFileName();
        QCOMPARE(Probe({ "-show_entries", "stream=codec_name" }, file).split('\n', Qt::SkipEmptyParts).join(','),
                 QStringLiteral("h264,aac"));
        // "Convert downloaded videos" is on: the download is converted with the main window's codecs too.
        QCOMPARE(page->ProgressLabel()->text(), QStringLiteral("Progress: 5/5"));
        const QFileInfoList converted = QDir(out).entryInfoList(QDir::Files);
        QCOMPARE(converted.size(), 1);
        QVERIFY(converted.first().size() > 0);
        QVERIFY(window.Log.join('\n').contains(" could locate all output files."));
        // "Play a sound after encoding" is on: the program folder's done.wav.
        QFile played(FHome.filePath("played.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(played.exists() && played.size() > 0, kLimit);
        QVERIFY(played.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(played.readAll()).trimmed(), QStringLiteral(DURIVO_PROGRAM_DIR "/done.wav"));
        QVERIFY(page->StartButton()->isEnabled());

        if (qEnvironmentVariableIsSet("DURIVO_SHOT"))
            form.grab().save(qEnvironmentVariable("DURIVO_SHOT"));
    }

private:
    QTemporaryDir FHome;
    TVideoSite FSite;
    QStringList FMessages;
};

QTEST_MAIN(TestDownloadPage)
#include "tst_downloadpage.moc"
