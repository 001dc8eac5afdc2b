// The Settings window: its process counts, reset, signals and messages, and the font list it offers.
#include "optionwindows.h"

#include <QSpinBox>

#include <tuple>

// QObject has to be the first base for moc. QtTest calls init() and cleanup() around every test
// function and every data row, so the fixture's answer, messages and info file are set up anew for
// each.
class TestSettingsForm : public QObject, public TOptionWindowsFixture {
    Q_OBJECT

private slots:
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void processCountFollowsMachine_data();
    void processCountFollowsMachine();
    void settingsReset();
    void settingsSignalsAndMessages();
    void fontListParsing_data();
    void fontListParsing();
    void installedFontsFromFontconfig();
    void fontsArrivingLater();
};

// The shown count follows the machine for 1 and 12 processors, but 32 comes out as 16.
void TestSettingsForm::processCountFollowsMachine_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one") << 1 << "1";
    QTest::newRow("twelve") << 12 << "12";
    QTest::newRow("thirty-two") << 32 << "16";
}

void TestSettingsForm::processCountFollowsMachine()
{
    QFETCH(int, processors);
    QFETCH(QString, shown);
    auto settings = MakeSettings(processors);
    auto* list = settings->findChild<QComboBox*>("NumberOfThreadsList");
    QCOMPARE(list->currentText(), shown);
    // Moves the list off its default first, otherwise the reset would have nothing to undo. For
    // one processor the default is the first entry, so a later one is taken; in the other rows the
    // first entry already differs.
    list->setCurrentIndex(shown == u"1" ? 5 : 0);
    settings->findChild<QPushButton*>("ResetProcessBtn")->click();
    QCOMPARE(list->currentText(), shown);
}

void TestSettingsForm::settingsReset()
{
    // The values are chosen to differ from what a reset gives, so that each field shows whether
    // the reset touched it.
    TSettingsOptions stored = DefaultSettingsOptions(6);
    stored.ProcessNumber = 0;
    stored.UseThreads = true;
    stored.CheckUpdates = false;
    stored.LangID = 7;
    stored.FontIndex = 2;
    stored.DefaultScale = QStringLiteral("3");
    stored.SubPos = 10;
    stored.DeleteUnfinished = false;
    stored.NoFolderStructure = true;
    stored.DownloadCount = 5;
    stored.NoThumbnails = true;
    stored.DownloadFormat = QStringLiteral("flv");
    stored.DownloadArchive = false;
    // The limit is held in KB/s whichever unit is displayed. A multiple of 1024 survives the
    // whole-number spin box: 2048 / 1024 = 2 on screen, and Gather turns it back into 2048.
    stored.DownloadLimit = 2048;
    stored.DownloadLimitInMB = true;
    stored.CookieBrowser = QStringLiteral("chromium");
    stored.CookieProfile = QStringLiteral("/home/u/.config/chromium/Profile 1");
    stored.EmbedMetadata = stored.EmbedThumbnail = stored.EmbedSubtitles = true;
    stored.SponsorBlock = sbRemove;
    TIniFile file(FInfoFile);
    // Must be written before the form is made, which takes its values from this file.
    QVERIFY(SaveSettingsOptions(file, stored));

    auto settings = MakeSettings(6);
    settings->SetPostEncodeAction(paShutdown);
    QSignalSpy postEncode(settings.get(), &TSettingsForm::PostEncodeActionChanged);
    // The snapshot comes from the form and not from stored, because the form fills in the font
    // name and path that belong to the index.
    const TSettingsOptions before = settings->Gather();
    // The downloader extras come back as stored; 2048 KB/s shows as 2 MB/s.
    QCOMPARE(settings->findChild<QSpinBox*>("DownloadLimitEdit")->value(), 2);
    QCOMPARE(settings->findChild<QComboBox*>("DownloadLimitUnitList")->currentText(), QStringLiteral("MB/s"));
    // Compares the nine downloader fields as one tuple; both sides must list them in the same
    // order.
    QCOMPARE(std::tie(before.DownloadArchive, before.DownloadLimit, before.DownloadLimitInMB, before.CookieBrowser,
                      before.CookieProfile, before.EmbedMetadata, before.EmbedThumbnail, before.EmbedSubtitles,
                      before.SponsorBlock),
             std::tie(stored.DownloadArchive, stored.DownloadLimit, stored.DownloadLimitInMB, stored.CookieBrowser,
                      stored.CookieProfile, stored.EmbedMetadata, stored.EmbedThumbnail, stored.EmbedSubtitles,
                      stored.SponsorBlock));

    // Answering No must leave the options and the post-encode action as they were, although the
    // question was asked.
    FAnswer = QMessageBox::No;
    settings->ResetBtnClick();
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Reset"));
    QCOMPARE(FMessages[0].Text, QStringLiteral("Reset all settings to their default values?"));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Question);
    QCOMPARE(settings->Gather(), before);
    QCOMPARE(settings->PostEncodeAction(), int(paShutdown));

    FAnswer = QMessageBox::Yes;
    settings->ResetBtnClick();
    // Starting from the snapshot means that every field not assigned below has to survive the
    // reset: the download options, DeleteUnfinished, NoFolderStructure and NoThumbnails among
    // them.
    TSettingsOptions expected = before;
    // The stored number counts from 0, so the default for 6 processors is 5.
    expected.ProcessNumber = 5;
    expected.UseThreads = false;
    expected.CheckUpdates = true;
    expected.LangID = 0;
    // Index, name and path describe one font and change together; setting the index alone would
    // make the comparison fail.
    expected.FontIndex = 0;
    expected.FontName = kFonts[0].FontName;
    expected.FontFilePath = kFonts[0].FontFilePath;
    expected.DefaultScale = QStringLiteral("15");
    expected.SubPos = 100;
    QCOMPARE(settings->Gather(), expected);
    QCOMPARE(settings->findChild<QLineEdit*>("SubposEdit")->text(), QStringLiteral("100"));
    // Checked apart from Gather, since this choice is not written to the info file.
    QCOMPARE(settings->PostEncodeAction(), int(paNothing));
    QCOMPARE(postEncode.count(), 0); // the conversion view keeps its choice
    // Saved at once.
    TSettingsOptions onDisk = LoadSettingsOptions(file.Load(), DefaultSettingsOptions(6));
    // Name and path come from the font list, not from the file, so they are copied over and only
    // the index is really compared here.
    onDisk.FontName = expected.FontName;
    onDisk.FontFilePath = expected.FontFilePath;
    QCOMPARE(onDisk, expected);
}

void TestSettingsForm::settingsSignalsAndMessages()
{
    // Section names ignore case: "options" with trim=1 is "Do not use trimming" checked.
    WriteFile(FInfoFile, "[options]\ntrim=1\n");
    auto settings = MakeSettings();
    QSignalSpy trim(settings.get(), &TSettingsForm::DontTrimChanged);
    QSignalSpy postEncode(settings.get(), &TSettingsForm::PostEncodeActionChanged);
    auto* dontTrim = settings->findChild<QCheckBox*>("DontTrimBtn");
    QVERIFY(dontTrim->isChecked());

    // Saving announces the trim setting even though nobody changed it. takeFirst() empties the spy
    // each time, so a count of 1 after the click means one new signal.
    QVERIFY(settings->SaveSettings());
    QCOMPARE(trim.count(), 1);
    QCOMPARE(trim.takeFirst().at(0).toBool(), true);
    dontTrim->click();
    QCOMPARE(trim.count(), 1);
    QCOMPARE(trim.takeFirst().at(0).toBool(), false);

    // Setting the action from code moves the list but stays silent; only a pick in the list emits.
    // Without that difference, a view that passes its own choice in would get it back as a change.
    settings->SetPostEncodeAction(paOpenOutputFolder);
    QCOMPARE(settings->findChild<QComboBox*>("PostEncodeList")->currentText(), QStringLiteral("Open output folder"));
    QCOMPARE(postEncode.count(), 0);
    Pick(settings->findChild<QComboBox*>("PostEncodeList"), paRestart);
    QCOMPARE(postEncode.count(), 1);
    QCOMPARE(postEncode.takeFirst().at(0).toInt(), int(paRestart));
    // Not stored.
    QVERIFY(!TIniFile(FInfoFile).Load().Text().contains("PostEncode", Qt::CaseInsensitive));

    settings->HelpLabelClick();
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Info"));
    QCOMPARE(FMessages[0].Text, QStringLiteral("If you select this, Durivo will try to use your PC's all CPU power."));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Information);
}

void TestSettingsForm::fontListParsing_data()
{
    // A listing line has four fields split by tabs: path, family, style and face index. Each
    // expected text is the font name, a bar and the path.
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("fonts");
    QTest::newRow("sorted by path, extension in any case")
        << QByteArray("/f/b.ttf\tBeta\tBold\t0\n/f/a.TTF\tAlpha\tRegular\t0\n")
        << QStringList{"Alpha Regular|/f/a.TTF", "Beta Bold|/f/b.ttf"};
    // The .otf and .ttc lines drop out by extension. Of the three v.ttf lines one entry remains:
    // the Bold one with 65536 in its last field goes, and the repeated Regular line adds nothing.
    QTest::newRow("only TrueType files, first face")
        << QByteArray("/f/c.otf\tC\tRegular\t0\n/f/d.ttc\tD\tRegular\t0\n/f/v.ttf\tV\tRegular\t0\n"
                      "/f/v.ttf\tV\tBold\t65536\n/f/v.ttf\tV\tRegular\t0\n")
        << QStringList{"V Regular|/f/v.ttf"};
    // With family and style both empty, the name falls back to the file name, extension included.
    QTest::newRow("no family: the file name")
        << QByteArray("/f/x y.ttf\t\t\t0\n") << QStringList{"x y.ttf|/f/x y.ttf"};
    // A line without tabs, a blank line and a line with two of the four fields give no entry at
    // all, not a partial one.
    QTest::newRow("malformed lines") << QByteArray("garbage\n\n/f/a.ttf\tA\n") << QStringList{};
}

void TestSettingsForm::fontListParsing()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, fonts);
    QCOMPARE(FontTexts(ParseFontList(listing)), fonts);
}

// The program makes the window before the font list is read: the stored choice survives a save made
// meanwhile, arrives in the list with the fonts, and a window shown first asks for the list itself.
void TestSettingsForm::fontsArrivingLater()
{
    TSettingsOptions stored = DefaultSettingsOptions(4);
    // Index 2 is not a fallback value such as 0 or the -1 of an empty combo box, so losing the
    // stored choice would show.
    stored.FontIndex = 2;
    TIniFile file(FInfoFile);
    QVERIFY(SaveSettingsOptions(file, stored));
    // Counts how often a form fetches the fonts itself. The lambda holds it by reference, so it
    // must outlive both forms.
    int asked = 0;
    TSettingsFormEnvironment env;
    env.InfoFile = FInfoFile;
    env.AppDataFolder = FFolders.AppDataFolder;
    env.Title = QStringLiteral("Durivo");
    env.LogicalProcessors = 4;
    env.FontsLater = true;
    env.Fonts = [&asked] {
        ++asked;
        return kFonts;
    };

    {
        TSettingsForm settings(env);
        auto* list = settings.findChild<QComboBox*>("FontList");
        QCOMPARE(list->count(), 0);
        // The list has no row 2 yet, so the index must be remembered outside the combo box;
        // reading it from the empty list would make the save below overwrite the user's choice.
        QCOMPARE(settings.Gather().FontIndex, 2);
        QVERIFY(settings.Gather().FontName.isEmpty());
        QVERIFY(settings.SaveSettings());
        QCOMPARE(LoadSettingsOptions(TIniFile(FInfoFile).Load(), DefaultSettingsOptions(4)).FontIndex, 2);

        QSignalSpy arrived(&settings, &TSettingsForm::FontsArrived);
        settings.SetFonts(kFonts);
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(list->currentIndex(), 2);
        QCOMPARE(settings.Gather().FontName, kFonts[2].FontName);
        QCOMPARE(settings.Gather().FontFilePath, kFonts[2].FontFilePath);
        settings.SetFonts({}); // a second list changes nothing
        QCOMPARE(list->count(), int(kFonts.size()));
        QCOMPARE(arrived.count(), 1);
        // Fonts handed in through SetFonts spare the form its own query, and this form was never
        // shown.
        QCOMPARE(asked, 0);
    }

    TSettingsForm shownFirst(env);
    shownFirst.show();
    // Nobody called SetFonts on this form, so showing it fetches the list, and does so before
    // show() returns.
    QCOMPARE(asked, 1);
    QCOMPARE(shownFirst.findChild<QComboBox*>("FontList")->currentIndex(), 2);
    shownFirst.close();
}

void TestSettingsForm::installedFontsFromFontconfig()
{
    if (QStandardPaths::findExecutable(QStringLiteral("fc-list")).isEmpty())
        QSKIP("fontconfig is not installed");
    QString source;
    // Whichever .ttf turns up first will do; the checks below do not depend on which font it is.
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (it.hasNext())
        source = it.next();
    if (source.isEmpty())
        QSKIP("no TrueType font to copy");
    // A private fontconfig setup that knows one folder.
    const QString fonts = FRoot->path() + QStringLiteral("/fonts");
    QVERIFY(QDir().mkpath(fonts));
    // The space in the file name checks that paths are not split at blanks.
    QVERIFY(QFile::copy(source, fonts + QStringLiteral("/Sample Face.ttf")));
    // The same font data under another extension; it must be missing from the result, which leaves
    // exactly one font.
    QVERIFY(QFile::copy(source, fonts + QStringLiteral("/not-a-font.txt")));
    const QString conf = FRoot->path() + QStringLiteral("/fonts.conf");
    // The cache folder lies in the test's own folder, so the user's fontconfig cache is not
    // touched. Both paths go into one arg() call, so a percent sign in the first cannot be taken
    // for a placeholder.
    WriteFile(conf, QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir><cachedir>%2/cache</cachedir>"
                                   "</fontconfig>")
                        .arg(fonts, FRoot->path())
                        .toUtf8());
    const QByteArray old = qgetenv("FONTCONFIG_FILE");
    qputenv("FONTCONFIG_FILE", conf.toUtf8());
    // Runs on every way out, including the early return of a failing QVERIFY, so later tests see
    // the former setting again. An empty old value counts as not set.
    auto restore = qScopeGuard([old] {
        if (old.isEmpty())
            qunsetenv("FONTCONFIG_FILE");
        else
            qputenv("FONTCONFIG_FILE", old);
    });
    const QList<TFontInfoPair> installed = InstalledFonts();
    QCOMPARE(installed.size(), 1);
    QCOMPARE(installed[0].FontFilePath, fonts + QStringLiteral("/Sample Face.ttf"));
    QVERIFY(installed[0].FontName.contains(u' '));
    // The space alone proves little, because the fallback name "Sample Face.ttf" has one too.
    // Without the extension, the name must have come from the font's family and style.
    QVERIFY(!installed[0].FontName.contains(QStringLiteral(".ttf")));
}

QTEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
