// Links reach the downloader page from a drop, a paste of several lines and a text file, on a real X
// display when there is one; what is not an http(s) link is refused with the reason.
#include "conversionwindow.h"
#include "x11main.h"

#include "gui/pages/downloadpage.h"

#include "../fixtures/videosite.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>

using namespace durivo;
using namespace durivo::testing;

class TestDownloadLinks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(UsePrivateHome(FHome));
        QVERIFY2(FSite.Start(kLimit), "the video site did not start");
        SetMessageHandler([this](const TMessageRecord& record) {
            FMessages << record.Caption + ": " + record.Text;
            return QMessageBox::Ok;
        });
    }

    void linksFromAnywhere()
    {
        TWindow window;
        TMainForm& form = *window.Form;
        form.show();
        form.FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
        TDownloadPage* page = form.DownloadPage();
        QVERIFY(page->IsBuilt());
        const auto added = [page] { QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit); };

        // A link dragged from a browser: its URL list, with a local file beside it.
        QMimeData uris;
        uris.setUrls({ QUrl(FSite.Link("/watch/vid001")), QUrl::fromLocalFile("/etc/hostname") });
        QCOMPARE(Drop(page->Host(), &uris), true);
        added();
        QCOMPARE(page->DownloadItems().size(), 1);
        QCOMPARE(FMessages.takeFirst(),
                 QStringLiteral("Warning: Not added:\nfile:///etc/hostname: only http and https links are downloaded"));
        // A dragged text with a link in it.
        QMimeData text;
        text.setText(FSite.Link("/watch/vid002"));
        QCOMPARE(Drop(page->Host(), &text), true);
        added();
        QCOMPARE(page->DownloadItems().size(), 2);
        QVERIFY(FMessages.isEmpty());

        // Several lines pasted into the link field: each line a link, the one that is not refused.
        QGuiApplication::clipboard()->setText(FSite.Link("/watch/vid003") + "\nftp://127.0.0.1/x.mp4\n");
        page->LinkEdit()->setFocus();
        QTest::keySequence(page->LinkEdit(), QKeySequence::Paste);
        added();
        QCOMPARE(page->DownloadItems().size(), 3);
        QCOMPARE(page->DownloadItems().last().Link, FSite.Link("/watch/vid003"));
        QCOMPARE(FMessages.takeFirst(),
                 QStringLiteral("Warning: Not added:\nftp://127.0.0.1/x.mp4: only http and https links are downloaded"));
        QVERIFY(page->LinkEdit()->text().isEmpty());

        // A text file, comments skipped.
        QFile file(FHome.filePath("links.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# saved links\n" + FSite.Link("/watch/vid0004").toUtf8() + "\njavascript:alert(1)\n");
        file.close();
        page->AddLinksFromFile(file.fileName());
        added();
        QCOMPARE(page->DownloadItems().size(), 4);
        QCOMPARE(FMessages.takeFirst(),
                 QStringLiteral("Warning: Not added:\njavascript:alert(1): only http and https links are downloaded"));
    }

private:
    // Drags data over the widget and drops it there; whether the drop was taken.
    static bool Drop(QWidget* target, QMimeData* data)
    {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    QTemporaryDir FHome;
    TVideoSite FSite;
    QStringList FMessages;
};

DURIVO_X11_TEST_MAIN(TestDownloadLinks)
#include "tst_downloadlinks_x11.moc"
