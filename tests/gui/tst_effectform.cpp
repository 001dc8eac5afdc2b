// The Filters window: its preview list.
#include "optionwindows.h"

// Follows one preview request and one changed setting through the window; the fixture's Init and
// Cleanup run around each test.
class TestEffectForm : public QObject, public TOptionWindowsFixture {
    Q_OBJECT

private slots:
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void filtersPreviewList();
};

void TestEffectForm::filtersPreviewList()
{
    auto filters = MakeFilters();
    auto* preview = filters->findChild<QPushButton*>("PreviewBtn");
    QSignalSpy requests(filters.get(), &TEffectForm::PreviewRequested);
    filters->ShowFilters({QStringLiteral("clip one.mkv"), QStringLiteral("b.avi")});
    QVERIFY(filters->isVisible());
    auto* list = filters->findChild<QComboBox*>("PreviewList");
    QCOMPARE(ComboItems(list), (QStringList{"clip one.mkv", "b.avi"}));
    QCOMPARE(list->currentIndex(), 0);
    list->setCurrentIndex(1);
    preview->click();
    QCOMPARE(requests.size(), 1);
    // The signal carries the row of the chosen clip, 1 for b.avi, not its name.
    QCOMPARE(requests.at(0).at(0).toInt(), 1);
    filters->findChild<QCheckBox*>("VolumeEnableBtn")->click();
    QVERIFY(filters->findChild<QWidget*>("VolumeFFMpegEdit")->isEnabled());
    filters->findChild<QPushButton*>("CloseBtn")->click();
    QVERIFY(!filters->isVisible());
    // Closing empties the list, so no old clips remain for the next showing.
    QCOMPARE(list->count(), 0);
    // The default is false, so this passes only if the click reached the file.
    QVERIFY(TIniFile(FInfoFile).ReadBool("effects", "vol", false));
}

QTEST_MAIN(TestEffectForm)
#include "tst_effectform.moc"
