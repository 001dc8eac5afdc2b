// The Filters window: its preview list.
#include "optionwindows.h"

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
    QVERIFY(!preview->isEnabled());
    QCOMPARE(preview->toolTip(), QStringLiteral("Not available yet"));
    filters->ShowFilters({QStringLiteral("clip one.mkv"), QStringLiteral("b.avi")});
    QVERIFY(filters->isVisible());
    auto* list = filters->findChild<QComboBox*>("PreviewList");
    QCOMPARE(ComboItems(list), (QStringList{"clip one.mkv", "b.avi"}));
    QCOMPARE(list->currentIndex(), 0);
    filters->findChild<QCheckBox*>("VolumeEnableBtn")->click();
    QVERIFY(filters->findChild<QWidget*>("VolumeFFMpegEdit")->isEnabled());
    filters->findChild<QPushButton*>("CloseBtn")->click();
    QVERIFY(!filters->isVisible());
    QCOMPARE(list->count(), 0);
    QVERIFY(TIniFile(FInfoFile).ReadBool("effects", "vol", false));
}

QTEST_MAIN(TestEffectForm)
#include "tst_effectform.moc"
