// The conversion view repaints only what changed: what the screen shows of the progress list must be
// what a full paint of it shows, and the overall figures must reach the true count.

#include "core/engine/progresslist.h"
#include "gui/pages/conversionview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

using namespace durivo;

class TestConversionView : public QObject {
    Q_OBJECT
private slots:
    void overallFiguresCoalesced();
    void figuresFitTheirLabel_data();
    void figuresFitTheirLabel();
    void screenShowsEveryChange();
    void overallBarDrawnAsTheStyleDrawsIt();
    void rowTextsStartTogether();
};

void TestConversionView::overallFiguresCoalesced()
{
    TProgressListModel rows;
    TConversionView view(&rows);
    view.show();
    view.Begin(5);
    QProgressBar* bar = view.TotalProgress();

    view.SetDone(1); // the first change shows at once
    QCOMPARE(bar->value(), 1);
    QCOMPARE(view.ProgressLabel()->text(), QStringLiteral("1/5"));
    view.SetDone(2);
    view.SetDone(3);
    QCOMPARE(view.Done(), 3); // the count answers at once
    QCOMPARE(bar->value(), 1); // the figures wait for the interval
    QTRY_COMPARE(bar->value(), 3);
    QCOMPARE(view.ProgressLabel()->text(), QStringLiteral("3/5"));

    view.SetDone(4);
    view.SetDone(9); // the last shows at once, capped at the total
    QCOMPARE(bar->value(), 5);
    QCOMPARE(view.ProgressLabel()->text(), QStringLiteral("5/5"));
    QCOMPARE(view.Done(), 5);

    view.Reset();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(view.Done(), 0);
    QCOMPARE(view.ProgressLabel()->text(), QStringLiteral("0/0"));
    view.Begin(2);
    view.SetDone(1); // a new batch shows its first change at once again
    QCOMPARE(bar->value(), 1);
}

void TestConversionView::figuresFitTheirLabel_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("elapsed");
    QTest::newRow("small") << 3 << 0;
    QTest::newRow("growing digits") << 1234 << 3599;
    QTest::newRow("over a hundred hours") << 100000 << 400 * 3600;
}

void TestConversionView::figuresFitTheirLabel()
{
    QFETCH(int, total);
    QFETCH(int, elapsed);
    TProgressListModel rows;
    TConversionView view(&rows);
    view.resize(900, 500);
    view.show();
    view.Begin(total);
    int barWidth = 0;
    for (int done : {1, 9, 10, 99, 100, total / 2, total}) {
        view.SetDone(done);
        view.SetElapsed(elapsed + done);
        QTRY_COMPARE(view.TotalProgress()->value(), qMin(done, total));
        for (QLabel* label : {view.ProgressLabel(), view.TimeLabel()}) {
            const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
            QVERIFY2(label->contentsRect().width() >= needed, qPrintable(label->text()));
        }
        // The count's label is sized for the total from the start: the bar keeps its width.
        QApplication::processEvents();
        if (!barWidth)
            barWidth = view.TotalProgress()->width();
        QCOMPARE(view.TotalProgress()->width(), barWidth);
    }
}

void TestConversionView::screenShowsEveryChange()
{
    TProgressListModel rows;
    TConversionView view(&rows);
    view.resize(900, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.Begin(60);
    QTreeView* list = view.ProgressList();
    QWidget* area = list; // rows and header
    // The list signals progress at most once an interval; its timer stops when nothing is left to signal.
    const QTimer* throttle = rows.findChild<QTimer*>();
    QVERIFY(throttle);
    const auto settle = [throttle] {
        const bool signalled = QTest::qWaitFor([throttle] { return !throttle->isActive(); }, 5000);
        // Then the updates it caused and the view's zero timers.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        return signalled;
    };
    const auto onScreen = [&] {
        if (!settle())
            return QImage();
        const QPoint at = area->mapTo(&view, QPoint(0, 0));
        return view.screen()
            ->grabWindow(view.winId(), at.x(), at.y(), area->width(), area->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // What the screen shows equals the same area painted in full.
    const auto ShowsFullPaint = [&] {
        const QImage shown = onScreen();
        list->viewport()->repaint();
        list->header()->viewport()->repaint();
        return shown == onScreen();
    };

    // Rows added, finished and advanced the way two processes do it, past the height of the list.
    for (int job = 0; job < 40; ++job) {
        const int row = rows.AddRow(QStringLiteral("clip%1.mkv").arg(job), QStringLiteral("Encoding"));
        rows.SetProgress(row, QStringLiteral("12"));
        if (job >= 2) {
            const bool failed = job % 7 == 0;
            rows.SetRow(row - 2, failed ? QStringLiteral("Failed") : QStringLiteral("Done"),
                failed ? QStringLiteral("40") : QStringLiteral("100"),
                failed ? TProgressListModel::siFailed : TProgressListModel::siDone);
        }
        if (job >= 1)
            rows.SetProgress(row - 1, QString::number(30 + job));
        if (job % 5 == 0)
            QVERIFY(settle());
        QApplication::processEvents();
        // The first finished rows show the first paints of their images.
        if (job < 4 || job % 10 == 9)
            QVERIFY2(ShowsFullPaint(), qPrintable(QStringLiteral("after job %1").arg(job)));
    }
    // Scrolled back, a column widened: the whole list shows again.
    list->scrollToTop();
    list->setColumnWidth(1, 180);
    QVERIFY(ShowsFullPaint());
    rows.Clear();
    rows.AddRow(QStringLiteral("again.mkv"), QStringLiteral("Encoding"));
    QVERIFY(ShowsFullPaint());
}

namespace {

// Same size and every colour within two levels: a picture drawn once and laid on the background
// rounds a corner pixel apart from the same strokes drawn on it.
bool Alike(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2)
                return false;
        }
    return true;
}

} // namespace

void TestConversionView::overallBarDrawnAsTheStyleDrawsIt()
{
    TProgressListModel rows;
    TConversionView view(&rows);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QProgressBar* bar = view.TotalProgress();
    QProgressBar plain;
    plain.setRange(0, 24);
    // The first size twice: the kept groove is used again; then a new size.
    for (const int width : {903, 903, 300})
        for (const int value : {0, 1, 12, 23, 24}) {
            view.Begin(24);
            view.SetDone(value);
            bar->setFixedWidth(width);
            plain.resize(width, bar->height());
            plain.setValue(value);
            QApplication::processEvents();
            QCOMPARE(bar->value(), value);
            QVERIFY2(Alike(bar->grab().toImage(), plain.grab().toImage()),
                     qPrintable(QStringLiteral("width %1, value %2").arg(width).arg(value)));
        }
}

void TestConversionView::rowTextsStartTogether()
{
    // The text of a row starts after its state image: every state's image has the same size (a style
    // image may be a pixel narrower than the others).
    TProgressListModel rows;
    TConversionView view(&rows);
    for (const int state : {TProgressListModel::siRunning, TProgressListModel::siDone, TProgressListModel::siStopped,
                            TProgressListModel::siFailed}) {
        const int row = rows.AddRow(QStringLiteral("clip.mkv"), QStringLiteral("Encoding"));
        rows.SetRow(row, QStringLiteral("x"), QStringLiteral("0"), state);
    }
    const QAbstractItemModel* shown = view.ProgressList()->model();
    const QSize first = shown->index(0, 0).data(Qt::DecorationRole).value<QIcon>().availableSizes().value(0);
    QVERIFY(first.isValid());
    QCOMPARE(first.width(), first.height());
    for (int row = 1; row < shown->rowCount(); ++row)
        QCOMPARE(shown->index(row, 0).data(Qt::DecorationRole).value<QIcon>().availableSizes(), QList<QSize> {first});
}

QTEST_MAIN(TestConversionView)
#include "tst_conversionview.moc"
