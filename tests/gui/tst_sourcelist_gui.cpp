// The main window's source list with the real probe tools: the ways files get in, the "Please wait"
// window and its Abort, the list commands, the track pickers, the Properties window, and the list that
// outlives the window.
#include "privatehome.h"
#include "../integration/mediagen.h"

#include "core/app/branding.h"
#include "core/app/inifile.h"
#include "core/app/log.h"
#include "core/media/fileinfojson.h"
#include "core/media/mediainfoqueries.h"
#include "core/media/sourcelistmodel.h"
#include "core/tools/mediainfo.h"
#include "core/tools/toolpaths.h"
#include "gui/addform.h"
#include "gui/infoform.h"
#include "core/app/helpers.h"
#include "gui/mainform.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/sourcelistcontroller.h"
#include "gui/messages.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace durivo;

namespace durivo {
// An entry in a failed comparison: its JSON form.
char* toString(const TFileInfoItem& item)
{
    return qstrdup(QJsonDocument(FileInfoItemToJson(item)).toJson(QJsonDocument::Compact).constData());
}
} // namespace durivo

namespace {

// Only a guard against a hang; nothing is asserted about time.
constexpr int kAddLimit = 300000;

// A main window with its "Please wait" and Properties windows, shown.
struct TWindow {
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TAddForm> Add;
    std::unique_ptr<TInfoForm> Info;
    std::unique_ptr<QSignalSpy> Finished;

    explicit TWindow(const QStringList& arguments = {})
    {
        TMainFormEnvironment env;
        env.ProgramFolder = QStringLiteral(DURIVO_PROGRAM_DIR);
        QString error;
        if (!LoadBranding(BrandingFilePath(env.ProgramFolder), &env.Branding, &error))
            qFatal("%s", qPrintable(error));
        env.Arguments = QStringList{env.ProgramFolder + QStringLiteral("/durivo")} + arguments;
        env.Quit = [](int) {};
        Form = std::make_unique<TMainForm>(std::move(env));
        Add = std::make_unique<TAddForm>(Form.get());
        Info = std::make_unique<TInfoForm>(Form.get());
        Form->SetAddForm(Add.get());
        Form->SetInfoForm(Info.get());
        Finished = std::make_unique<QSignalSpy>(Form->ConverterPage()->Sources(), &TSourceListController::AddingFinished);
        Form->show(); // the first showing adds the list file of the arguments
    }
    ~TWindow()
    {
        Info.reset();
        Form->SetAddForm(nullptr);
        Add.reset();
    }

    // Waits for the next end of an add; its "aborted" flag.
    bool WaitAdded(bool* aborted = nullptr)
    {
        if (Finished->isEmpty() && !Finished->wait(kAddLimit))
            return false;
        const bool wasAborted = Finished->takeFirst().at(0).toBool();
        if (aborted)
            *aborted = wasAborted;
        return true;
    }
    TSourceListController* Sources() const { return Form->ConverterPage()->Sources(); }
    QStringList Paths() const
    {
        QStringList paths;
        for (const TFileInfoItem& item : Sources()->FMasterFileInfoList())
            paths << item.FilePath;
        return paths;
    }
    QItemSelectionModel* Selection() const { return Form->FileList()->selectionModel(); }
    void Select(const QList<int>& rows) { Sources()->SourceList()->SelectRows(Selection(), rows); }
    void Trigger(const char* action)
    {
        QAction* a = Form->findChild<QAction*>(QLatin1String(action));
        if (!a || !a->isEnabled())
            qFatal("no enabled action %s", action);
        a->trigger();
    }
};

QStringList Entries(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

} // namespace

class TSourceListGuiTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FHome;
    QTemporaryDir FMedia;
    QList<TMessageRecord> FBoxes;
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;

    QString Media(const QString& name) const { return FMedia.filePath(name); }
    QString Order(const QString& name) const { return FMedia.filePath(QStringLiteral("order/") + name); }
    QString InfoFile() const { return FHome.filePath(QStringLiteral("data/Durivo/info.dat")); }

    // The rows as the list shows them are the master list's items, row for row.
    static void VerifyAligned(const TWindow& w)
    {
        const QAbstractItemModel* rows = w.Form->FileList()->model();
        const TFileInfoList& items = w.Sources()->FMasterFileInfoList();
        QCOMPARE(rows->rowCount(), items.size());
        for (int row = 0; row < items.size(); ++row) {
            QCOMPARE(rows->index(row, TSourceListModel::clFileName).data().toString(),
                     QFileInfo(items[row].FilePath).fileName());
            QCOMPARE(rows->index(row, TSourceListModel::clDuration).data().toString(), items[row].DurationText);
        }
        QCOMPARE(w.Form->FileList()->toolTip(), QStringLiteral("List of files (%1 files)").arg(items.size()));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void addFolderInOrder();
    void unreadableFiles_data();
    void unreadableFiles();
    void abortMidway();
    void removeAndMoveKeepAligned();
    void removeAllAsks();
    void trackPickers();
    void listFileArgument_data();
    void listFileArgument();
    void dropFiles();
    void openedPathsArgument();
    void properties();
    void keptList();
};

void TSourceListGuiTest::initTestCase()
{
    QVERIFY(FHome.isValid());
    QVERIFY(FMedia.isValid());
    QVERIFY(UsePrivateHome(FHome));
    SetMessageHandler([this](const TMessageRecord& r) {
        FBoxes << r;
        return FAnswer;
    });
    QString error;
    QVERIFY2(TMediaInfoLibrary::Load(TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR)).MediaInfoPath,
                                     &error),
             qPrintable(error));

    // order/: three media files of 1, 2 and 3 s whose names sort differently with and without case,
    // and two files Add Folder leaves out.
    QVERIFY(QDir().mkpath(Order(QString())));
    QVERIFY2(mediagen::MakeMp3(Order("A.mp3"), 1, &error), qPrintable(error));
    QVERIFY2(mediagen::MakeVideo(Order("b.mkv"), 2, "mpeg4", "aac", &error), qPrintable(error));
    QVERIFY2(mediagen::MakeVideo(Order("c.AVI"), 3, "mpeg4", "libmp3lame", &error), qPrintable(error));
    QVERIFY(QFile::copy(Order("b.mkv"), Order("skip.avs")));
    QVERIFY(mediagen::WriteFile(Order("notes.txt"), "not media\n"));

    // Two audio tracks (eng, ger), one subtitle track (fre) and a subtitle file beside it.
    QVERIFY2(mediagen::MakeTracksMkv(Media("tracks.mkv"), 2, &error), qPrintable(error));
    QVERIFY(mediagen::MakeSrt(Media("tracks.srt")));

    QVERIFY(mediagen::MakeEmptyFile(Media("empty.mkv")));
    QVERIFY(mediagen::WriteFile(Media("text.mp4"), QByteArray("no media in here\n").repeated(64)));

    // many/: 30 one-second files in a small tree.
    QVERIFY2(mediagen::MakeVideo(Media("one.mp4"), 1, "mpeg4", "aac", &error), qPrintable(error));
    for (int i = 0; i < 30; ++i) {
        const QString folder = FMedia.filePath(QStringLiteral("many/%1").arg(i < 10 ? "" : i < 20 ? "s1" : "s1/s2"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(Media("one.mp4"), QStringLiteral("%1/f%2.mp4").arg(folder).arg(i, 2, 10, QLatin1Char('0'))));
    }
}

void TSourceListGuiTest::cleanupTestCase()
{
    SetMessageHandler(nullptr);
}

void TSourceListGuiTest::init()
{
    FBoxes.clear();
    FAnswer = QMessageBox::Ok;
    QFile::remove(InfoFile());
    QVERIFY(ForgetKeptFileList());
}

void TSourceListGuiTest::addFolderInOrder()
{
    TWindow w;
    QVERIFY(w.Form->findChild<QWidget*>("AddBtn")->isEnabled());
    w.Sources()->AddFolder(Order(QString()));
    QVERIFY(w.Sources()->IsAddingFiles());
    QVERIFY(w.Add->isVisible());
    QVERIFY(!w.Form->isEnabled());
    bool aborted = true;
    QVERIFY(w.WaitAdded(&aborted));
    QVERIFY(!aborted);

    QCOMPARE(w.Paths(), (QStringList{Order("A.mp3"), Order("b.mkv"), Order("c.AVI")}));
    const TFileInfoList& items = w.Sources()->FMasterFileInfoList();
    for (int i = 0; i < items.size(); ++i) {
        QVERIFY2(qAbs(items[i].ConstDuration - (i + 1)) <= 1, qPrintable(items[i].DurationText));
        QCOMPARE(items[i].DurationText, IntegerToTime(items[i].ConstDuration));
        QCOMPARE(items[i].EndPosition, items[i].ConstDuration);
    }
    VerifyAligned(w);
    QVERIFY(!w.Add->isVisible());
    QCOMPARE(w.Add->StatusLabel()->text(), QLatin1String(TAddForm::kInitialStatus));
    QVERIFY(w.Form->isEnabled());
    QVERIFY(FBoxes.isEmpty());
}

void TSourceListGuiTest::unreadableFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("logged");
    QTest::newRow("0-byte file") << Media("empty.mkv") << true;
    QTest::newRow("text named .mp4") << Media("text.mp4") << true;
    QTest::newRow("missing file") << Media("gone.mkv") << false;
}

void TSourceListGuiTest::unreadableFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, logged);
    TWindow w;
    w.Form->LogSink()->TakeBacklog(liMain);
    // A readable file after it still gets its row.
    w.Sources()->AddFiles({path, Order("b.mkv")});
    QVERIFY(w.WaitAdded());
    QCOMPARE(w.Paths(), QStringList{Order("b.mkv")});
    const QStringList log = w.Form->LogSink()->TakeBacklog(liMain);
    const QStringList zero = log.filter(QStringLiteral("] Duration is zero: ") + path);
    QCOMPARE(zero.size(), logged ? 1 : 0);
    QVERIFY2(log.filter(QStringLiteral("Duration is zero")).size() == zero.size(), qPrintable(log.join('\n')));
    QVERIFY(FBoxes.isEmpty());
}

void TSourceListGuiTest::abortMidway()
{
    TWindow w;
    // Abort as a user would: "Abort" pressed once the first rows are in.
    bool pressed = false;
    connect(w.Sources()->SourceList(), &QAbstractItemModel::rowsInserted, w.Add.get(), [&] {
        if (!pressed) {
            pressed = true;
            QTimer::singleShot(0, w.Add->AbortBtn(), &QPushButton::click);
        }
    });
    w.Sources()->AddFolderTree(Media("many"));
    bool aborted = false;
    QVERIFY(w.WaitAdded(&aborted));
    QVERIFY(pressed);
    QVERIFY(aborted);
    const int rows = w.Sources()->SourceList()->rowCount();
    QVERIFY2(rows >= 1 && rows < 30, qPrintable(QString::number(rows)));
    // The rows that came are the first ones of the search, in its order.
    for (int i = 0; i < rows; ++i)
        QCOMPARE(QFileInfo(w.Paths()[i]).fileName(), QStringLiteral("f%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
    VerifyAligned(w);
    QVERIFY(!w.Sources()->IsAddingFiles());
    QVERIFY(!w.Add->isVisible());
    QVERIFY(w.Form->isEnabled());

    // Usable again: the next add runs to its end, after the rows that stayed.
    w.Sources()->AddFiles({Order("A.mp3")});
    QVERIFY(w.WaitAdded(&aborted));
    QVERIFY(!aborted);
    QCOMPARE(w.Sources()->SourceList()->rowCount(), rows + 1);
    QCOMPARE(w.Paths().last(), Order("A.mp3"));
    VerifyAligned(w);
}

void TSourceListGuiTest::removeAndMoveKeepAligned()
{
    TWindow w;
    w.Sources()->AddFiles({Order("A.mp3"), Order("b.mkv"), Media("tracks.mkv"), Order("c.AVI")});
    QVERIFY(w.WaitAdded());
    QCOMPARE(w.Sources()->SourceList()->rowCount(), 4);

    // Row 2 of 4 goes: row 2 shows the former row 3, selected, and the pickers show its tracks.
    w.Select({1});
    w.Form->findChild<QPushButton*>("RemoveBtn")->click();
    QCOMPARE(w.Paths(), (QStringList{Order("A.mp3"), Media("tracks.mkv"), Order("c.AVI")}));
    VerifyAligned(w);
    QCOMPARE(w.Sources()->SelectedFileIndex(), 1);
    const QStringList audio = Entries(w.Form->ConverterPage()->AudioTracksList());
    QCOMPARE(audio.size(), 2);
    QVERIFY2(audio[0].startsWith(QStringLiteral("1. ENG, AC3, ")), qPrintable(audio[0]));
    QVERIFY2(audio[1].startsWith(QStringLiteral("2. GER, MP3, ")), qPrintable(audio[1]));

    // Two adjacent rows down: both move one place and keep their order, still selected.
    w.Select({0, 1});
    w.Trigger("DownMenu");
    QCOMPARE(w.Paths(), (QStringList{Order("c.AVI"), Order("A.mp3"), Media("tracks.mkv")}));
    QCOMPARE(TSourceListModel::SelectedRows(w.Selection()), (QList<int>{1, 2}));
    VerifyAligned(w);
    // The pickers follow the first selected row (the audio-only file).
    QCOMPARE(w.Form->ConverterPage()->AudioTracksList()->count(), 1);
    QVERIFY(w.Form->ConverterPage()->AudioTracksList()->itemText(0).startsWith(QStringLiteral("0. Und, MP3, ")));

    // At the bottom already: Down leaves them; Up from there moves both back.
    w.Trigger("DownMenu");
    QCOMPARE(w.Paths(), (QStringList{Order("c.AVI"), Order("A.mp3"), Media("tracks.mkv")}));
    w.Trigger("UpMenu");
    QCOMPARE(w.Paths(), (QStringList{Order("A.mp3"), Media("tracks.mkv"), Order("c.AVI")}));
    QCOMPARE(TSourceListModel::SelectedRows(w.Selection()), (QList<int>{0, 1}));

    w.Trigger("ReverseSelectionMenu");
    QCOMPARE(TSourceListModel::SelectedRows(w.Selection()), QList<int>{2});
    w.Trigger("SelectAllMenu");
    QCOMPARE(TSourceListModel::SelectedRows(w.Selection()), (QList<int>{0, 1, 2}));
    w.Trigger("RemoveMenu");
    QCOMPARE(w.Sources()->SourceList()->rowCount(), 0);
    VerifyAligned(w);
    QCOMPARE(w.Form->ConverterPage()->AudioTracksList()->count(), 0);
    QCOMPARE(w.Form->ConverterPage()->SubtitleTracksList()->count(), 0);
}

void TSourceListGuiTest::removeAllAsks()
{
    TWindow w;
    w.Sources()->AddFiles({Media("tracks.mkv"), Order("b.mkv")});
    QVERIFY(w.WaitAdded());
    w.Select({0});

    FAnswer = QMessageBox::No;
    w.Trigger("RemoveAllMenu");
    QCOMPARE(FBoxes.size(), 1);
    QCOMPARE(FBoxes[0].Caption, QStringLiteral("Remove All"));
    QCOMPARE(FBoxes[0].Text, QStringLiteral("Remove all from file list?"));
    QCOMPARE(FBoxes[0].Icon, QMessageBox::Question);
    QCOMPARE(w.Sources()->SourceList()->rowCount(), 2);

    FAnswer = QMessageBox::Yes;
    w.Trigger("RemoveAllMenu");
    QCOMPARE(w.Sources()->SourceList()->rowCount(), 0);
    VerifyAligned(w);
    QCOMPARE(w.Form->ConverterPage()->AudioTracksList()->count(), 0);
    QCOMPARE(w.Form->ConverterPage()->SubtitleTracksList()->count(), 0);
}

void TSourceListGuiTest::trackPickers()
{
    // The Settings window's languages as it saved them.
    TIniFile info(InfoFile());
    QVERIFY(info.WriteString(QStringLiteral("Options"), QStringLiteral("defaud"), QStringLiteral("ger;eng")));
    QVERIFY(info.WriteString(QStringLiteral("Options"), QStringLiteral("defsub"), QStringLiteral("fre")));
    TWindow w;
    w.Sources()->AddFiles({Order("b.mkv"), Media("tracks.mkv")});
    QVERIFY(w.WaitAdded());
    const TFileInfoItem& item = w.Sources()->FMasterFileInfoList()[1];
    QCOMPARE(item.AudioIndex, 1);

    QComboBox* audio = w.Form->ConverterPage()->AudioTracksList();
    QComboBox* kinds = w.Form->ConverterPage()->SubtitleTypesList();
    QComboBox* subtitles = w.Form->ConverterPage()->SubtitleTracksList();
    w.Select({1});
    QCOMPARE(audio->count(), 2);
    QCOMPARE(audio->currentIndex(), 1);
    QCOMPARE(kinds->currentIndex(), 1); // a subtitle file lies beside it
    QCOMPARE(Entries(subtitles), QStringList{QStringLiteral("tracks.srt")});
    QCOMPARE(subtitles->itemData(0, Qt::ToolTipRole).toString(), Media("tracks.srt"));
    QCOMPARE(subtitles->currentIndex(), 0);

    // The user's picks change the selected row's item.
    kinds->setCurrentIndex(0);
    emit kinds->activated(0);
    QCOMPARE(item.SelectedSubtitleType, TSubtitleType::embedded);
    QCOMPARE(subtitles->count(), 1);
    QVERIFY2(subtitles->itemText(0).startsWith(QStringLiteral("FRE, ")), qPrintable(subtitles->itemText(0)));
    QCOMPARE(subtitles->currentIndex(), 0);
    audio->setCurrentIndex(0);
    emit audio->activated(0);
    QCOMPARE(item.AudioIndex, 0);
    QCOMPARE(item.SelectedAudio(), QStringLiteral("1"));

    // Another row and back: the pickers show each row's own choices.
    w.Select({0});
    QCOMPARE(audio->count(), 1);
    QCOMPARE(subtitles->count(), 0);
    w.Select({1});
    QCOMPARE(audio->currentIndex(), 0);
    QCOMPARE(kinds->currentIndex(), 0);

    // No row: the pickers are empty and a pick changes nothing.
    w.Trigger("SelectNoneMenu");
    QCOMPARE(audio->count(), 0);
    QCOMPARE(subtitles->count(), 0);
    kinds->setCurrentIndex(1);
    emit kinds->activated(1);
    QCOMPARE(item.SelectedSubtitleType, TSubtitleType::embedded);
}

void TSourceListGuiTest::listFileArgument_data()
{
    QTest::addColumn<QByteArray>("content");
    const QString entries = QStringLiteral("c.AVI\r\n\r\n   \r\n") + Media("gone.mkv") + QStringLiteral("\r\n  ")
        + Order("b.mkv") + QStringLiteral("  \r\nnot-there.mp4\r\n");
    QTest::newRow("UTF-8, BOM, CRLF, blanks, missing entries") << QByteArray("\xEF\xBB\xBF") + entries.toUtf8();
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFE") + QByteArray(utf16(entries));
}

void TSourceListGuiTest::listFileArgument()
{
    QFETCH(QByteArray, content);
    const QString list = Order("list.txt");
    QVERIFY(mediagen::WriteFile(list, content));
    TWindow w({list});
    QVERIFY(w.WaitAdded());
    QCOMPARE(w.Paths(), (QStringList{Order("c.AVI"), Order("b.mkv")}));
    VerifyAligned(w);
    QVERIFY(w.Form->isEnabled());
}

// A real drop on the file list: a folder adds its media files as Add Folder does, a file needs an
// accepted extension; the order is the drop's.
void TSourceListGuiTest::dropFiles()
{
    TWindow w;
    QWidget* list = w.Form->FileList()->viewport();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Order(QString())), QUrl::fromLocalFile(Order("b.mkv")),
                  QUrl::fromLocalFile(Order("skip.avs")), QUrl::fromLocalFile(Media("tracks.mkv"))});
    const QPoint at = list->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(w.WaitAdded());
    QCOMPARE(w.Paths(), (QStringList{Order("A.mp3"), Order("b.mkv"), Order("c.AVI"), Order("b.mkv"),
                                     Media("tracks.mkv")}));
    VerifyAligned(w);
    QCOMPARE(w.Sources()->LastOpenedDir(), FMedia.path());
}

// Files and folders on the command line ("Open with" of a file manager): a folder as Add Folder adds
// it, a file as Add File takes it, whatever its extension.
void TSourceListGuiTest::openedPathsArgument()
{
    TWindow w({Order(QString()), Media("tracks.mkv"), Order("skip.avs"), Media("missing.mkv")});
    QVERIFY(w.WaitAdded());
    QCOMPARE(w.Paths(), (QStringList{Order("A.mp3"), Order("b.mkv"), Order("c.AVI"), Media("tracks.mkv"),
                                     Order("skip.avs")}));
    VerifyAligned(w);
}

void TSourceListGuiTest::properties()
{
    TWindow w;
    w.Sources()->AddFiles({Media("tracks.mkv")});
    QVERIFY(w.WaitAdded());

    w.Trigger("FileInfoMenu"); // no row selected: nothing
    QVERIFY(!w.Info->isVisible());

    w.Select({0});
    w.Trigger("PropertiesPopupMenu"); // the report is read off the GUI thread; the window shows with it
    QTRY_VERIFY(w.Info->isVisible());
    QCOMPARE(w.Info->windowTitle(), QStringLiteral("Properties"));
    QCOMPARE(w.Info->windowModality(), Qt::WindowModal);
    const QString report = MediaInfoReport(Media("tracks.mkv"));
    const auto rows = MediaInfoReportRows(report);
    QVERIFY(rows.size() > 5);
    QTreeWidget* list = w.Info->InfoList();
    QCOMPARE(list->topLevelItemCount(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(list->topLevelItem(i)->text(0), rows[i].first);
        QCOMPARE(list->topLevelItem(i)->text(1), rows[i].second);
    }

    const QString saved = FHome.filePath(QStringLiteral("tracks properties.txt"));
    QVERIFY(w.Info->SaveReport(saved));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QCOMPARE(text, w.Info->ReportLines().join(u'\n') + u'\n');
    QVERIFY(text.contains(QStringLiteral("tracks.mkv")));
    QCOMPARE(w.Info->DefaultSaveName(), Media("tracks properties.txt"));

    // A folder cannot be written as a file: an "Error" box, nothing reported as saved.
    QVERIFY(!w.Info->SaveReport(FHome.path()));
    QCOMPARE(FBoxes.size(), 1);
    QCOMPARE(FBoxes[0].Caption, QStringLiteral("Error"));

    w.Info->CloseBtn()->click();
    QVERIFY(!w.Info->isVisible());
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(w.Info->ReportLines().isEmpty());
}

// The list is on disk soon after each change, without the window closing (a crash loses nothing);
// the next window shows it again with the user's choices and without probing, less the files that
// went in between.
void TSourceListGuiTest::keptList()
{
    const QString doomed = Media("doomed.mkv");
    QVERIFY(QFile::copy(Order("b.mkv"), doomed));
    auto w = std::make_unique<TWindow>();
    const QString kept = w->Form->Folders().AppDataFolder + QStringLiteral("lists/converter.json");
    QCOMPARE(w->Sources()->SavedListFile(), kept);
    w->Sources()->AddFiles({Order("A.mp3"), doomed, Media("tracks.mkv"), Order("c.AVI")});
    QVERIFY(w->WaitAdded());
    QCOMPARE(w->Sources()->SourceList()->rowCount(), 4);
    const auto onDisk = [&] {
        TFileInfoList items;
        return ReadFileInfoListFile(kept, &items) ? items : TFileInfoList{};
    };
    QTRY_VERIFY(onDisk() == w->Sources()->FMasterFileInfoList());

    // A trim as the range editor leaves it, and a track picked in the picker.
    TFileInfoItem* trimmed = w->Sources()->SourceList()->Item(3);
    trimmed->StartPosition = 1;
    trimmed->EndPosition = 2;
    trimmed->DurationText = IntegerToTime(1);
    w->Sources()->SourceList()->ItemChanged(3);
    QTRY_COMPARE(onDisk().value(3).EndPosition, 2);
    w->Select({2});
    QComboBox* audio = w->Form->ConverterPage()->AudioTracksList();
    const int picked = 1 - w->Sources()->FMasterFileInfoList()[2].AudioIndex;
    audio->setCurrentIndex(picked);
    emit audio->activated(picked);
    QTRY_COMPARE(onDisk().value(2).AudioIndex, picked);
    QVERIFY(onDisk() == w->Sources()->FMasterFileInfoList());

    // A change right before the window closes is written by the close.
    w->Select({0});
    w->Trigger("DownMenu");
    TFileInfoList expected = w->Sources()->FMasterFileInfoList();
    w->Form->close();
    QCOMPARE(onDisk(), expected);
    w.reset();

    QVERIFY(QFile::remove(doomed));
    expected.removeAt(0);
    w = std::make_unique<TWindow>();
    QCOMPARE(w->Sources()->FMasterFileInfoList(), expected);
    QCOMPARE(w->Sources()->FMasterFileInfoList()[1].AudioIndex, picked);
    QCOMPARE(w->Sources()->FMasterFileInfoList()[2].EndPosition, 2);
    VerifyAligned(*w);
    QVERIFY(!w->Sources()->IsAddingFiles());
    QVERIFY(w->Finished->isEmpty());
    const QStringList log = w->Form->LogSink()->TakeBacklog(liMain);
    QCOMPARE(log.filter(QStringLiteral("] 1 files of the last list are gone.")).size(), 1);
    QTRY_COMPARE(onDisk(), expected);

    // A resumed batch puts its own entries in place of the list.
    w->Sources()->RestoreItems({expected[1]});
    QCOMPARE(w->Paths(), QStringList{expected[1].FilePath});
    VerifyAligned(*w);
    QTRY_COMPARE(onDisk(), TFileInfoList{expected[1]});
    QVERIFY(FBoxes.isEmpty());
}

QTEST_MAIN(TSourceListGuiTest)
#include "tst_sourcelist_gui.moc"
