// The log window: log lines from the sink, the composed pages, saving, clearing and the diagnostics archive.
#include "core/app/folders.h"
#include "core/app/log.h"
#include "core/app/ziplist.h"
#include "core/download/downloadprocess.h"
#include "core/dvd/dvdripprocess.h"
#include "core/engine/myprocess.h"
#include "gui/logform.h"
#include "gui/messages.h"
#include "ondemand/ondemand.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace durivo;

namespace {

// A file that cannot be opened gives "<missing>", so a comparison with an empty array tells an
// empty file from an absent one.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A failed check here leaves only this helper: the test is marked as failed but its next lines
    // still run. The parent folder must exist, since open does not make it. WriteOnly also drops
    // the old content.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

// The entries in the order the archive must hold them, as the lists are compared in order. There
// are 23 names without settings (1 main, 16 encoder, 5 further logs and the picture) and 24 with
// info.dat, which goes just before the picture.
QStringList ArchiveNames(bool withSettings)
{
    QStringList names{"main.txt"};
    for (int n = 1; n <= 16; ++n)
        names << QStringLiteral("enc_log%1.txt").arg(n);
    names << "mplayer.txt" << "other.txt" << "downloader.txt" << "dvdlog.txt" << "dvdcmd.txt";
    if (withSettings)
        names << "info.dat";
    names << "ss.jpg";
    return names;
}

} // namespace

// Tests the window against idle encoder, download and DVD processes, so pages are composed from
// queued jobs and empty output. init lays out folders in a fresh temporary root and makes the sink
// and the processes; MakeForm ties them to a window. Text then gets in through the sink, the memos
// or the job lists, and is compared as lines, saved files or archive entries. The forms are local
// to each test and so are gone before cleanup deletes the processes they were given.
class TestLogForm : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sinkLines();
    void showingComposesConverterPage();
    void downloadPage();
    void saveWritesShownLog_data();
    void saveWritesShownLog();
    void saveFailureIsReported();
    void saveEncoderAndDownloadLogs();
    void clear();
    void generateLogs();
    void generateLogsFailure_data();
    void generateLogsFailure();
    void generateLogsWithoutModule();

private:
    // Call it after changing FFolders: the form is built with the folders as they are at that
    // moment.
    std::unique_ptr<TLogForm> MakeForm();

    // All folders of a test lie below it, so resetting it removes what the test wrote.
    std::unique_ptr<QTemporaryDir> FRoot;
    // Each path ends in a slash, so file names are appended directly.
    TWorkingFolders FFolders;
    std::unique_ptr<TLogSink> FSink;
    // These raw pointers are owned here and freed in cleanup, as are those in FDownloads.
    QList<TMyProcess*> FEncoders;
    QList<TDownloadProcess*> FDownloads;
    std::unique_ptr<TDVDRipProcess> FDVD;
    QList<TMessageRecord> FMessages;

    // What the temporary folders hold, the private folder itself left out.
    QStringList TempEntries() const
    {
        const auto entries = [](const QString& folder) {
            // Hidden entries count too, so a leftover under a dot name is found. A folder that
            // does not exist gives an empty list.
            return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        QStringList found = entries(FFolders.SystemTempFolder);
        // The private folder lies inside the shared one under this name, so it would otherwise be
        // reported as a leftover itself.
        found.removeAll(QStringLiteral("Durivo"));
        return found + entries(FFolders.TempFolder);
    }
};

void TestLogForm::init()
{
    FRoot = std::make_unique<QTemporaryDir>();
    QVERIFY(FRoot->isValid());
    const QString root = FRoot->path() + u'/';
    FFolders.SystemTempFolder = root + QStringLiteral("tmp/");
    // Nested on purpose of the layout: the private folder is a child of the shared one, and the
    // logs are a child of the data folder.
    FFolders.TempFolder = FFolders.SystemTempFolder + QStringLiteral("Durivo/");
    FFolders.AppDataFolder = root + QStringLiteral("data/Durivo/");
    FFolders.LogFolder = FFolders.AppDataFolder + QStringLiteral("logs/");
    FFolders.MyDocFolder = root + QStringLiteral("docs/Durivo/");
    // Not created: a bare account may have none.
    FFolders.DesktopFolder = root + QStringLiteral("Desktop/");
    // Only these two are made. The private temporary folder, the log folder and the desktop are
    // absent at the start, so a test either makes them or relies on the form to do so.
    QVERIFY(QDir().mkpath(FFolders.SystemTempFolder));
    QVERIFY(QDir().mkpath(FFolders.AppDataFolder));

    FSink = std::make_unique<TLogSink>();
    // Sixteen encoders and eight downloads match the counts expected further down, such as
    // "Encoder 16" and "8log.txt".
    for (int i = 0; i < 16; ++i)
        FEncoders << new TMyProcess;
    for (int i = 0; i < 8; ++i)
        FDownloads << new TDownloadProcess;
    FDVD = std::make_unique<TDVDRipProcess>();
    FMessages.clear();
    // Boxes are recorded and answered with Ok, so none blocks the run.
    SetMessageHandler([this](const TMessageRecord& r) {
        FMessages << r;
        return QMessageBox::Ok;
    });
}

void TestLogForm::cleanup()
{
    SetMessageHandler(nullptr);
    // qDeleteAll frees the objects but leaves the pointers in the list. The same test object
    // serves the next test and init appends, so the lists must be emptied as well.
    qDeleteAll(FEncoders);
    FEncoders.clear();
    qDeleteAll(FDownloads);
    FDownloads.clear();
    FDVD.reset();
    FSink.reset();
    // Last, so the folders outlive the objects that may still use them.
    FRoot.reset();
}

// Builds a form over the current processes. Their order sets the numbering: FEncoders[i] is shown
// as "Encoder i+1", so index 2 is Encoder 3. The form gets plain pointers and must be destroyed
// before cleanup.
std::unique_ptr<TLogForm> TestLogForm::MakeForm()
{
    TNamedRunners runners;
    for (int i = 0; i < FEncoders.size(); ++i)
        runners.append({TNamedRunner::rlConverter, QStringLiteral("Encoder %1").arg(i + 1), FEncoders[i]});
    for (int i = 0; i < FDownloads.size(); ++i)
        runners.append({TNamedRunner::rlDownloader, QStringLiteral("Download Process %1").arg(i + 1), FDownloads[i]});
    runners.append({TNamedRunner::rlDVD, QStringLiteral("DVD Ripper"), FDVD.get()});
    auto form = std::make_unique<TLogForm>(FSink.get(), FFolders, runners);
    form->SetApplicationTitle(QStringLiteral("Durivo"));
    // The on-demand module that writes the archive is looked for in this folder, whose path comes
    // from the build.
    form->SetProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
    return form;
}

void TestLogForm::sinkLines()
{
    // Start-up writes before the window exists.
    FSink->AddToLog(liMain, QStringLiteral("Version: 1.0"));
    FSink->AddToLog(liDVDCommandLines, QStringLiteral("1st pass command: x"));
    // Index 3 has no page here: the line must not turn up in either of the logs checked below.
    FSink->AddToLog(3, QStringLiteral("nowhere"));
    auto form = MakeForm();
    QCOMPARE(form->MainLog()->Lines().size(), 1);
    // Only the end is compared, since the sink puts a prefix that ends in "]" before the text.
    QVERIFY(form->MainLog()->Lines()[0].endsWith(QStringLiteral("] Version: 1.0")));
    QCOMPARE(form->DVDCMDLog()->Lines().size(), 1);

    // The backlog went to the first window only.
    auto second = MakeForm();
    QVERIFY(second->MainLog()->Lines().isEmpty());
    QVERIFY(second->DVDCMDLog()->Lines().isEmpty());
    // The lines below must still reach the first form after the second one has gone.
    second.reset();

    form->MainLog()->ClearLines();
    // An empty line is kept and gets no prefix.
    FSink->AddToLog(liMain, QString());
    FSink->AddToLog(liMain, QString());
    QCOMPARE(form->MainLog()->Lines(), (QStringList{QString(), QString()}));
    // An empty text document already has one block, so the first empty line must fill that block
    // and the second add another: two lines, two blocks, one line break.
    QCOMPARE(form->MainLog()->document()->blockCount(), 2);
    QCOMPARE(form->MainLog()->toPlainText(), QStringLiteral("\n"));

    form->AppendMainLogRaw(QStringLiteral("Error while clearing temp folder: x"));
    FSink->AddToLog(liDVDCommandLines, QStringLiteral("Renaming command: y"));
    FSink->AddToLog(5, QStringLiteral("nowhere"));
    // A raw line is compared whole, as it goes in without a prefix.
    QCOMPARE(form->MainLog()->Lines().last(), QStringLiteral("Error while clearing temp folder: x"));
    QCOMPARE(form->MainLog()->toPlainText(), QStringLiteral("\n\nError while clearing temp folder: x"));
    // One line from the backlog and one from now; the line for index 5 went nowhere.
    QCOMPARE(form->DVDCMDLog()->Lines().size(), 2);
    QVERIFY(form->DVDCMDLog()->Lines()[1].endsWith(QStringLiteral("] Renaming command: y")));
}

void TestLogForm::showingComposesConverterPage()
{
    auto form = MakeForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Encoder Logs"));
    QCOMPARE(form->Logs()->count(), 6);
    QCOMPARE(form->Logs()->tabText(1), QStringLiteral("Video/Audio Converter"));
    QCOMPARE(form->VideoEncoderLogsList()->count(), 16);
    QCOMPARE(form->VideoEncoderLogsList()->itemText(15), QStringLiteral("Encoder 16"));
    // Rows 0 to 7 are the eight download processes, so row 8 is the first one after them.
    QCOMPARE(form->LogList()->itemText(8), QStringLiteral("Command lines"));
    // Before the first showing each encoder log is a placeholder that starts with a space.
    QCOMPARE(form->EncoderLog(1), QStringList{" Encoder 1 log"});
    QCOMPARE(form->EncoderLog(16), QStringList{" Encoder 16 log"});

    TEncodeJob job;
    job.CommandText = QStringLiteral(" -i \"a.avi\" \"a.mp4\"");
    // Jobs are put straight into the list and nothing is started, so the console part of the page
    // stays empty.
    FEncoders[2]->EncodeJobs() << job;
    job.CommandText = QStringLiteral(" \"a.mp4\" \"b.mp4\"");
    FEncoders[2]->EncodeJobs() << job;
    form->VideoEncoderLogsList()->setCurrentIndex(2);

    // The layout is a title, a heading, one line for each command, a blank line and the console
    // heading.
    const QStringList third{"Encoder 3 log",     "Encoder 3 command lines:", " -i \"a.avi\" \"a.mp4\"",
                            " \"a.mp4\" \"b.mp4\"", QString(),                 "Encoder 3 console outputs:"};
    // The second round shows that the page is composed anew rather than added to.
    for (int showing = 0; showing < 2; ++showing) {
        form->ShowLogs();
        QVERIFY(form->isVisible());
        QVERIFY(form->Logs()->isEnabled());
        QCOMPARE(form->VideoEncoderList()->Lines(), third);
        QCOMPARE(form->EncoderLog(3), third);
        // Showing also drops the placeholders: encoders that are not selected have an empty log.
        QVERIFY(form->EncoderLog(1).isEmpty());
        QVERIFY(form->EncoderLog(16).isEmpty());
    }

    // Choosing another encoder composes its page without a new ShowLogs. With no jobs, the blank
    // line follows the heading directly.
    form->VideoEncoderLogsList()->setCurrentIndex(0);
    const QStringList first{"Encoder 1 log", "Encoder 1 command lines:", QString(), "Encoder 1 console outputs:"};
    QCOMPARE(form->VideoEncoderList()->Lines(), first);
    QCOMPARE(form->EncoderLog(1), first);
}

void TestLogForm::downloadPage()
{
    auto form = MakeForm();
    QVERIFY(QDir().mkpath(FFolders.LogFolder));
    // A stale log of an earlier run is replaced by the process's (empty) output.
    WriteFile(FFolders.LogFolder + QStringLiteral("2log.txt"), "old line\n");
    // Row 1 is the second process, whose stale file was written above.
    form->LogList()->setCurrentIndex(1);
    form->ShowLogs();
    // One showing writes the files of all eight processes, not just the selected one, and an empty
    // output still makes a file.
    for (int n = 1; n <= 8; ++n)
        QCOMPARE(ReadFile(FFolders.LogFolder + QStringLiteral("%1log.txt").arg(n)), QByteArray());
    QVERIFY(form->DownloadLog()->Lines().isEmpty());

    // "Command lines" without cmd.txt: an empty memo, whatever it held.
    form->DownloadLog()->AddLine(QStringLiteral("left over"));
    // The change of row alone reloads the memo, so the line added above must vanish.
    form->LogList()->setCurrentIndex(8);
    QVERIFY(form->DownloadLog()->Lines().isEmpty());
    QVERIFY(form->DownloadLog()->toPlainText().isEmpty());

    // The literal is split after the byte order mark because "D" is a hex digit and would
    // otherwise be read as part of the last escape. The mark must be dropped on loading and each
    // CR LF taken as one line end.
    WriteFile(FFolders.LogFolder + QStringLiteral("cmd.txt"), "\xEF\xBB\xBF" "Download process1: \r\n -f \"f\" \r\n\r\n");
    form->ShowLogs();
    // Spaces at line ends stay, the blank line is kept, and the final line end adds no fourth
    // line.
    QCOMPARE(form->DownloadLog()->Lines(), (QStringList{"Download process1: ", " -f \"f\" ", QString()}));
    QVERIFY(FMessages.isEmpty());
}

// Each row names a page, the file name the dialog must be offered and the exact bytes saved.
// dvdPage matters only for the two DVD rows, which share a proposed name and differ in content.
void TestLogForm::saveWritesShownLog_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("dvdPage");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QByteArray>("content");
    // The blank line in the middle is kept, and the last line ends in a line break too.
    QTest::newRow("Main") << int(TLogForm::lpMain) << 0 << "EncoderLog0.txt" << QByteArray("main 1\n\nmain 2\n");
    QTest::newRow("converter") << int(TLogForm::lpConverter) << 0 << "EncoderLog1.txt"
                               << QByteArray("Encoder 2 log\nEncoder 2 command lines:\n c\n\nEncoder 2 console outputs:\n");
    // The accented letter takes two bytes, C3 A9, so the file is UTF-8.
    QTest::newRow("MPlayer") << int(TLogForm::lpMPlayer) << 0 << "MPlayerLog.txt" << QByteArray("Playing \xC3\xA9.avi\n");
    // An empty log still saves, as an empty file.
    QTest::newRow("Others") << int(TLogForm::lpOthers) << 0 << "EncoderLog3.txt" << QByteArray();
    QTest::newRow("DVD console output") << int(TLogForm::lpDVD) << int(TLogForm::dpConsoleOutput)
                                        << "EncoderLog5.txt" << QByteArray("dvd output\n");
    QTest::newRow("DVD command lines") << int(TLogForm::lpDVD) << int(TLogForm::dpCommandLines) << "EncoderLog5.txt"
                                       << QByteArray("dvd command\n");
}

void TestLogForm::saveWritesShownLog()
{
    QFETCH(int, page);
    QFETCH(int, dvdPage);
    QFETCH(QString, proposed);
    QFETCH(QByteArray, content);

    TEncodeJob job;
    job.CommandText = QStringLiteral(" c");
    // Index 1 is Encoder 2, the one selected below and expected in the converter row.
    FEncoders[1]->EncodeJobs() << job;
    // All logs get their own text in every row, so saving the wrong page shows up in the content.
    auto form = MakeForm();
    form->AppendMainLogRaw(QStringLiteral("main 1"));
    form->AppendMainLogRaw(QString());
    form->AppendMainLogRaw(QStringLiteral("main 2"));
    form->MPlayerLogList()->AddLine(QStringLiteral("Playing é.avi"));
    form->DVDLog()->AddLine(QStringLiteral("dvd output"));
    form->DVDCMDLog()->AddLine(QStringLiteral("dvd command"));
    form->VideoEncoderLogsList()->setCurrentIndex(1);

    const QString target = FRoot->filePath(QStringLiteral("saved.txt"));
    // The old content is longer than some of the new ones, so a write without truncation would
    // leave a tail.
    WriteFile(target, "an older, longer file that must be replaced entirely\n");
    QString asked;
    // The chooser replaces the dialog: it notes the proposed name and returns the path to write.
    form->SetSaveFileChooser([&](const QString& name) {
        asked = name;
        return target;
    });
    form->Logs()->setCurrentIndex(page);
    form->DVDPages()->setCurrentIndex(dvdPage);
    form->SaveBtn()->click();
    QCOMPARE(asked, proposed);
    QCOMPARE(ReadFile(target), content);
    QVERIFY(FMessages.isEmpty());
}

void TestLogForm::saveFailureIsReported()
{
    auto form = MakeForm();
    form->AppendMainLogRaw(QStringLiteral("x"));
    // A plain file standing where a folder should be: no write, whoever runs the test.
    const QString blocker = FRoot->filePath(QStringLiteral("blocker"));
    WriteFile(blocker, "x");
    const QString target = blocker + QStringLiteral("/saved.txt");
    form->SetSaveFileChooser([&](const QString&) { return target; });
    form->SaveBtn()->click();
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Error"));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Critical);
    // The message must name the path that could not be written.
    QVERIFY2(FMessages[0].Text.contains(target), qPrintable(FMessages[0].Text));

    // Cancelling the dialog writes nothing and says nothing.
    FMessages.clear();
    // An empty name is how the chooser reports a cancelled dialog.
    form->SetSaveFileChooser([](const QString&) { return QString(); });
    form->SaveBtn()->click();
    QVERIFY(FMessages.isEmpty());
}

void TestLogForm::saveEncoderAndDownloadLogs()
{
    TEncodeJob job;
    job.CommandText = QStringLiteral(" -i \"x\"");
    FEncoders[15]->EncodeJobs() << job;
    auto form = MakeForm();
    // The form has not been shown, so saving must compose the logs itself, for every encoder and
    // not only the selected one.
    form->SaveEncoderLogs();
    // In the user's private temporary folder, not the shared one.
    QVERIFY(!QFile::exists(FFolders.SystemTempFolder + QStringLiteral("Encoder16.txt")));
    // In Qt's permission bits 0x0070 is the group and 0x0007 is everyone else, so a zero result
    // means that only the owner has access.
    QCOMPARE(QFile::permissions(FFolders.TempFolder) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(ReadFile(FFolders.TempFolder + QStringLiteral("Encoder16.txt")),
             QByteArray("Encoder 16 log\nEncoder 16 command lines:\n -i \"x\"\n\nEncoder 16 console outputs:\n"));
    QCOMPARE(ReadFile(FFolders.TempFolder + QStringLiteral("Encoder1.txt")),
             QByteArray("Encoder 1 log\nEncoder 1 command lines:\n\nEncoder 1 console outputs:\n"));
    QVERIFY(FMessages.isEmpty());

    // The log folder cannot be made: one box, not one per attempt.
    QVERIFY(QDir().mkpath(FFolders.AppDataFolder));
    // The same path as the log folder without its slash: the file takes the name, so the folder
    // cannot be made.
    WriteFile(FFolders.AppDataFolder + QStringLiteral("logs"), "a file, not a folder");
    form->SaveDownloadLogs();
    form->SaveDownloadLogs();
    // Two failed calls, one box: the first failure silences the next until a save succeeds.
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Error"));
    QVERIFY2(FMessages[0].Text.contains(FFolders.LogFolder), qPrintable(FMessages[0].Text));
    // Once saving works again, a new failure is reported again.
    QVERIFY(QFile::remove(FFolders.AppDataFolder + QStringLiteral("logs")));
    // This success is what arms the box again. The log folder was removed as a file and must be
    // made here.
    form->SaveDownloadLogs();
    QVERIFY(QFile::exists(FFolders.LogFolder + QStringLiteral("8log.txt")));
    // The folder has to go before a plain file can take its name again.
    QVERIFY(QDir(FFolders.LogFolder).removeRecursively());
    WriteFile(FFolders.AppDataFolder + QStringLiteral("logs"), "a file again");
    form->SaveDownloadLogs();
    QCOMPARE(FMessages.size(), 2);
}

void TestLogForm::clear()
{
    auto form = MakeForm();
    form->ShowLogs();
    // Each memo gets its own object name as a line, so the checks below can tell exactly which
    // ones were emptied.
    for (TLogMemo* memo : {form->MainLog(), form->MPlayerLogList(), form->OtherLog(), form->DownloadLog(),
                           form->DVDLog(), form->DVDCMDLog()})
        memo->AddLine(memo->objectName());

    const QMenu* menu = form->ClearBtn()->menu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Clear Selected"));

    form->Logs()->setCurrentIndex(TLogForm::lpDVD);
    form->DVDPages()->setCurrentIndex(TLogForm::dpCommandLines);
    // On the DVD page "Clear Selected" goes by the inner tab: the command lines are emptied and
    // the console log beside them stays.
    menu->actions()[0]->trigger();
    QVERIFY(form->DVDCMDLog()->Lines().isEmpty());
    QCOMPARE(form->DVDLog()->Lines(), QStringList{"DVDLog"});
    QCOMPARE(form->MainLog()->Lines(), QStringList{"MainLog"});

    form->Logs()->setCurrentIndex(TLogForm::lpConverter);
    QVERIFY(!form->EncoderLog(1).isEmpty());
    menu->actions()[0]->trigger();
    // Both copies must go: the log kept for Encoder 1 and the text in the memo that shows it.
    QVERIFY(form->EncoderLog(1).isEmpty());
    QVERIFY(form->VideoEncoderList()->Lines().isEmpty());
    QCOMPARE(form->OtherLog()->Lines(), QStringList{"OtherLog"});

    menu->actions()[1]->trigger();
    // Takes every memo found in the form, so one added later is covered as well. The kept lines
    // and the displayed text are checked separately.
    for (TLogMemo* memo : form->findChildren<TLogMemo*>())
        QVERIFY2(memo->Lines().isEmpty() && memo->toPlainText().isEmpty(), qPrintable(memo->objectName()));
}

void TestLogForm::generateLogs()
{
    TEncodeJob job;
    job.CommandText = QStringLiteral(" -i \"in.avi\"");
    // Index 4 is Encoder 5, read back below from enc_log5.txt.
    FEncoders[4]->EncodeJobs() << job;
    auto form = MakeForm();
    form->AppendMainLogRaw(QStringLiteral("first"));
    form->DVDCMDLog()->AddLine(QStringLiteral("dvd cmd"));
    form->ShowLogs();
    // Shown twice so that a doubled log would be seen in the archive.
    form->ShowLogs();

    QWidget mainWindow;
    // The picture in the archive must have this size, though the widget is not shown.
    mainWindow.resize(320, 200);
    const QString zip = FFolders.DesktopFolder + QStringLiteral("Durivo_log.zip");
    int settingsSaved = 0;

    // The callback is the step that saves the settings. It writes no file here, so the archive has
    // no info.dat.
    form->GenerateLogs(&mainWindow, [&] { ++settingsSaved; });
    QCOMPARE(settingsSaved, 1);
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Info"));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Information);
    QCOMPARE(FMessages[0].Text, QStringLiteral("\"Durivo_log.zip\" is created at your desktop."));
    QString error;
    // The desktop folder did not exist, so the form has to make it before the archive can be
    // there.
    QCOMPARE(ZipEntryNames(zip, &error), ArchiveNames(false));
    QByteArray data;
    QVERIFY2(ZipEntryData(zip, QStringLiteral("main.txt"), &data, &error), qPrintable(error));
    QCOMPARE(data, QByteArray("first\n"));
    QVERIFY(ZipEntryData(zip, QStringLiteral("enc_log5.txt"), &data, &error));
    QCOMPARE(data, QByteArray("Encoder 5 log\nEncoder 5 command lines:\n -i \"in.avi\"\n\nEncoder 5 console outputs:\n"));
    QVERIFY(ZipEntryData(zip, QStringLiteral("dvdcmd.txt"), &data, &error));
    QCOMPARE(data, QByteArray("dvd cmd\n"));
    QVERIFY(ZipEntryData(zip, QStringLiteral("ss.jpg"), &data, &error));
    QCOMPARE(QImage::fromData(data, "JPEG").size(), QSize(320, 200));
    // FF C2 opens the frame header of a progressive JPEG; a baseline one has FF C0.
    QVERIFY2(data.contains("\xFF\xC2"), "not a progressive JPEG");
    // Nothing is left in the temporary folders but the private one, and nothing in that.
    QCOMPARE(TempEntries(), QStringList());

    // Again, now with settings saved on the way: the archive is replaced.
    FMessages.clear();
    form->AppendMainLogRaw(QStringLiteral("second"));
    // The settings file appears only during this call, so the callback must run before the files
    // are collected.
    form->GenerateLogs(&mainWindow, [&] {
        ++settingsSaved;
        WriteFile(FFolders.AppDataFolder + QStringLiteral("info.dat"), "[Options]\nPlayer=50\n");
    });
    QCOMPARE(settingsSaved, 2);
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Info"));
    QCOMPARE(ZipEntryNames(zip, &error), ArchiveNames(true));
    QVERIFY(ZipEntryData(zip, QStringLiteral("main.txt"), &data, &error));
    // Just the two lines added by the test: a successful bundle writes nothing of its own to the
    // main log.
    QCOMPARE(data, QByteArray("first\nsecond\n"));
    QVERIFY(ZipEntryData(zip, QStringLiteral("info.dat"), &data, &error));
    QCOMPARE(data, QByteArray("[Options]\nPlayer=50\n"));
    QCOMPARE(TempEntries(), QStringList());
}

void TestLogForm::generateLogsFailure_data()
{
    QTest::addColumn<bool>("desktopBlocked");
    QTest::newRow("desktop path runs through a file") << true;
    QTest::newRow("settings step fails, old archive present") << false;
}

void TestLogForm::generateLogsFailure()
{
    QFETCH(bool, desktopBlocked);
    const QString blocker = FRoot->filePath(QStringLiteral("blocker"));
    WriteFile(blocker, "x");
    if (desktopBlocked) {
        // Changed before MakeForm, which hands the folders to the form.
        FFolders.DesktopFolder = blocker + QStringLiteral("/Desktop/");
    } else {
        QVERIFY(QDir().mkpath(FFolders.DesktopFolder));
        WriteFile(FFolders.DesktopFolder + QStringLiteral("Durivo_log.zip"), "an archive of an earlier run");
    }
    auto form = MakeForm();
    QWidget mainWindow;
    mainWindow.resize(100, 50);
    // The callback throws in both rows. The exception must be caught inside GenerateLogs and end
    // in a box and a log line.
    form->GenerateLogs(&mainWindow, [] { throw std::runtime_error("disk full"); });
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Error"));
    QCOMPARE(FMessages[0].Icon, QMessageBox::Critical);
    QCOMPARE(FMessages[0].Text, QStringLiteral("Cannot create error log. Please, errrr, report that to the author."));
    // The box shows a general text; the reason goes to the last line of the main log.
    QVERIFY(form->MainLog()->Lines().last().contains(QStringLiteral("Cannot create error log: ")));
    // A failed bundle leaves the earlier one as it was.
    if (desktopBlocked)
        QVERIFY(!QFile::exists(FFolders.DesktopFolder + QStringLiteral("Durivo_log.zip")));
    else
        QCOMPARE(ReadFile(FFolders.DesktopFolder + QStringLiteral("Durivo_log.zip")),
                 QByteArray("an archive of an earlier run"));
    QCOMPARE(TempEntries(), QStringList());
    // Hidden entries are listed too, so a half-written archive beside the old one would be found.
    if (!desktopBlocked)
        QCOMPARE(QDir(FFolders.DesktopFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Durivo_log.zip"});
}

// Needs only the class declaration above, so a test may still be defined below this line.
QTEST_MAIN(TestLogForm)

void TestLogForm::generateLogsWithoutModule()
{
    // The archive is written by the program folder's on-demand module; without it the bundle fails like any
    // other failed write, and the earlier archive stays.
    QVERIFY(QDir().mkpath(FFolders.DesktopFolder));
    WriteFile(FFolders.DesktopFolder + QStringLiteral("Durivo_log.zip"), "an archive of an earlier run");
    auto form = MakeForm();
    // Overrides the folder set by MakeForm; the temporary root has no module in it.
    form->SetProgramFolder(FRoot->path());
    QWidget mainWindow;
    mainWindow.resize(100, 50);
    // The settings step succeeds here, so the failure comes from the module.
    form->GenerateLogs(&mainWindow, [] {});
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("Error"));
    QCOMPARE(FMessages[0].Text, QStringLiteral("Cannot create error log. Please, errrr, report that to the author."));
    const QString line = form->MainLog()->Lines().last();
    // The log line must name the module, since the box does not.
    QVERIFY2(line.contains(QStringLiteral("Cannot create error log: ")) && line.contains(kOnDemandModuleName),
             qPrintable(line));
    QCOMPARE(ReadFile(FFolders.DesktopFolder + QStringLiteral("Durivo_log.zip")), QByteArray("an archive of an earlier run"));
    QCOMPARE(TempEntries(), QStringList());
}

#include "tst_logform.moc"
