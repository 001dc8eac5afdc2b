/*
 * Shows what the program and its helper processes have written, in one memo per tab, and saves,
 * clears or packs it. Main and DVD command lines arrive live from the log sink; converter,
 * download and DVD console texts are pulled from the runners when a page is composed. Encoder logs
 * are cached in FEncoderLogs, download logs go through files in the log folder. GenerateLogs
 * gathers the lot into one archive for the desktop.
 */
#include "logform.h"

#include "core/app/cleanup.h"
#include "core/app/log.h"
#include "core/app/logfiles.h"
#include "core/engine/myprocess.h"
#include "gui/messages.h"
#include "gui/ondemandmodule.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>

namespace durivo {

namespace {

// Breaks entries that hold several lines, so that one string in FLines matches one block of the
// document: {"a\nb", "c"} becomes a, b, c.
QStringList SplitLines(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        if (line.contains(u'\n'))
            out << line.split(u'\n');
        else
            out << line;
    }
    return out;
}

} // namespace

TLogMemo::TLogMemo(const QString& name, QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(name);
    setReadOnly(true);
    // Without this the document would record every appended line as an undo step.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TLogMemo::AddLine(const QString& line)
{
    AddLines({line});
}

void TLogMemo::AddLines(const QStringList& lines)
{
    QScrollBar* bar = verticalScrollBar();
    // Must be asked before the insert, which raises the maximum. The view follows new lines only
    // if it stood at the end; a user who has scrolled up keeps the place.
    const bool atEnd = bar->value() == bar->maximum();
    // The document cannot tell an empty memo from one empty line, so the first line never opens a block.
    QTextCursor cursor(document());
    // Read-only mode stops the user's typing, not edits made through a QTextCursor.
    cursor.movePosition(QTextCursor::End);
    for (const QString& line : SplitLines(lines)) {
        if (!FLines.isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
        FLines << line;
    }
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TLogMemo::SetLines(const QStringList& lines)
{
    // Replaces the content and keeps the split lines, so Lines() and the shown text agree. An
    // empty list leaves FLines empty, and the next AddLine then writes into the first block.
    FLines = SplitLines(lines);
    setPlainText(FLines.join(u'\n'));
}

void TLogMemo::ClearLines()
{
    // Both copies have to be emptied: with lines left in FLines, the next AddLine would open a
    // block below an empty first line.
    FLines.clear();
    clear();
}

TLogForm::TLogForm(TLogSink* sink, const TWorkingFolders& folders, const TNamedRunners& runners, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , FSink(sink)
    , FFolders(folders)
    , FRunners(runners)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Encoder Logs"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(760, 480);

    // Placeholder text that stands until an encoder's log is first composed.
    for (int n = 1; n <= kEncoderCount; ++n)
        FEncoderLogs[n - 1] = QStringList{QStringLiteral(" Encoder %1 log").arg(n)};

    BuildPages();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FLogs);
    layout->addLayout(BuildButtons());

    connect(FSaveBtn, &QPushButton::clicked, this, &TLogForm::SaveBtnClick);
    connect(FCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // Connected only after BuildPages has filled the boxes. Adding the first item changes the
    // current index, which would run these slots before the memos they write to are made.
    connect(FVideoEncoderLogsList, &QComboBox::currentIndexChanged, this, &TLogForm::ComposeSelectedEncoder);
    connect(FLogList, &QComboBox::currentIndexChanged, this, &TLogForm::LoadDownloadPage);

    if (FSink) {
        // Start-up writes before this window exists; those lines wait in the sink's backlog.
        FMainLog->AddLines(FSink->TakeBacklog(liMain));
        // Both backlogs are taken before LineAdded is connected, so the start-up lines stand ahead
        // of the live ones. Without a sink the two memos get nothing from here.
        FDVDCMDLog->AddLines(FSink->TakeBacklog(liDVDCommandLines));
        connect(FSink, &TLogSink::LineAdded, this, [this](int logId, const QString& line) {
            if (logId == liMain)
                FMainLog->AddLine(line);
            else if (logId == liDVDCommandLines)
                FDVDCMDLog->AddLine(line);
        });
    }
}

// Keeps the order of FRunners, which is what numbers the processes: encoder n is the runner at
// position n - 1 of its kind.
QList<TTaskRunner*> TLogForm::RunnersOf(TNamedRunner::TLog log) const
{
    QList<TTaskRunner*> runners;
    for (const TNamedRunner& r : FRunners)
        if (r.Log == log)
            runners << r.Runner;
    return runners;
}

// Counts only runners of the wanted kind, since index goes down only when the kind matches. With
// converter A, downloader X, converter B and index 1, A lowers it to 0, X is passed over and B is
// returned. The fallback is used when there are too few.
QString TLogForm::RunnerName(TNamedRunner::TLog log, int index, const QString& fallback) const
{
    for (const TNamedRunner& r : FRunners)
        if (r.Log == log && index-- == 0)
            return r.Name;
    return fallback;
}

void TLogForm::BuildPages()
{
    // The tab order is part of the logic: saving and clearing pick their memo by the current tab
    // index, so a tab moved or inserted here needs the page constants changed with it.
    FLogs = new QTabWidget(this);
    FLogs->setObjectName(QStringLiteral("Logs"));
    FMainLog = new TLogMemo(QStringLiteral("MainLog"));
    FLogs->addTab(FMainLog, QStringLiteral("Main"));
    FLogs->addTab(BuildEncoderPage(), QStringLiteral("Video/Audio Converter"));
    FMPlayerLogList = new TLogMemo(QStringLiteral("MPlayerLogList"));
    FLogs->addTab(FMPlayerLogList, QStringLiteral("MPlayer"));
    FOtherLog = new TLogMemo(QStringLiteral("OtherLog"));
    FLogs->addTab(FOtherLog, QStringLiteral("Others"));
    FLogs->addTab(BuildDownloadPage(), QStringLiteral("Video Downloader"));

    FDVDPages = new QTabWidget;
    FDVDPages->setObjectName(QStringLiteral("DVDPages"));
    FDVDLog = new TLogMemo(QStringLiteral("DVDLog"));
    FDVDCMDLog = new TLogMemo(QStringLiteral("DVDCMDLog"));
    // The order counts here as well, because dpCommandLines is compared with the index of this
    // inner tab.
    FDVDPages->addTab(FDVDLog, QStringLiteral("Console Output"));
    FDVDPages->addTab(FDVDCMDLog, QStringLiteral("Command lines"));
    FLogs->addTab(FDVDPages, QStringLiteral("DVD Ripper"));
}

QWidget* TLogForm::BuildEncoderPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    FVideoEncoderLogsList = new QComboBox;
    FVideoEncoderLogsList->setObjectName(QStringLiteral("VideoEncoderLogsList"));
    // The box gets kEncoderCount entries whatever the number of runners, so its index fits
    // FEncoderLogs.
    for (int n = 1; n <= kEncoderCount; ++n)
        FVideoEncoderLogsList->addItem(RunnerName(TNamedRunner::rlConverter, n - 1, QStringLiteral("Encoder %1").arg(n)));
    FVideoEncoderLogsList->setAccessibleName(QStringLiteral("Encoder log"));
    FVideoEncoderList = new TLogMemo(QStringLiteral("VideoEncoderList"));
    layout->addWidget(FVideoEncoderLogsList);
    layout->addWidget(FVideoEncoderList);
    return page;
}

QWidget* TLogForm::BuildDownloadPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    FLogList = new QComboBox;
    FLogList->setObjectName(QStringLiteral("LogList"));
    for (int n = 1; n <= kDownloadCount; ++n)
        FLogList->addItem(RunnerName(TNamedRunner::rlDownloader, n - 1, QStringLiteral("Download Process %1").arg(n)));
    // Has to stay the last entry: LoadSelectedDownloadLog knows the command lines by their
    // position at the end of the box.
    FLogList->addItem(QStringLiteral("Command lines"));
    FLogList->setAccessibleName(QStringLiteral("Download log"));
    FDownloadLog = new TLogMemo(QStringLiteral("DownloadLog"));
    layout->addWidget(FLogList);
    layout->addWidget(FDownloadLog);
    return page;
}

QLayout* TLogForm::BuildButtons()
{
    FSaveBtn = new QPushButton(QStringLiteral("Save"));
    FSaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    FSaveBtn->setToolTip(QStringLiteral("Save current log to a file"));
    FClearBtn = new QPushButton(QStringLiteral("Clear"));
    FClearBtn->setObjectName(QStringLiteral("ClearBtn"));
    FClearBtn->setToolTip(QStringLiteral("Clear current log"));
    auto* clearMenu = new QMenu(FClearBtn);
    clearMenu->setObjectName(QStringLiteral("ClearMenu"));
    clearMenu->addAction(QStringLiteral("Clear Selected"), this, &TLogForm::ClearSelectedClick);
    clearMenu->addAction(QStringLiteral("Clear All"), this, &TLogForm::ClearAllClick);
    // With a menu set, pressing the button opens it, so the button's own click is not connected.
    FClearBtn->setMenu(clearMenu);
    FCloseBtn = new QPushButton(QStringLiteral("Close"));
    FCloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    FCloseBtn->setToolTip(QStringLiteral("Close this window"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FSaveBtn);
    buttons->addWidget(FClearBtn);
    buttons->addStretch();
    buttons->addWidget(FCloseBtn);
    return buttons;
}

QString TLogForm::ApplicationTitle() const
{
    // The name of the archive is built from this, so an unset title falls back to the application
    // name.
    return FTitle.isEmpty() ? QCoreApplication::applicationName() : FTitle;
}

void TLogForm::AppendMainLogRaw(const QString& line)
{
    // Goes straight to the memo and past the sink.
    FMainLog->AddLine(line);
}

void TLogForm::ShowLogs()
{
    // The tabs are disabled while the pages load; the guard enables them again however the
    // function is left.
    FLogs->setEnabled(false);
    const auto enableLogs = qScopeGuard([this] { FLogs->setEnabled(true); });

    // Drops the cached logs. Only the selected encoder is composed again here; the others follow
    // when they are selected or when ComposeAllEncoderLogs runs.
    for (QStringList& log : FEncoderLogs)
        log.clear();
    ComposeSelectedEncoder();
    LoadDownloadPage();
    for (const TTaskRunner* dvd : RunnersOf(TNamedRunner::rlDVD))
        FDVDLog->SetLines(dvd->GetConsoleOutput());
    // Nudge the size so the layout settles on freshly loaded pages.
    resize(width() + 1, height());
    // width() already holds the widened value, so the old size returns: 760, 761, 760.
    resize(width() - 1, height());

    // A window that is already open stays where the user put it and is only brought to the front.
    if (!isVisible()) {
        CentreOnParent();
        show();
    }
    raise();
    activateWindow();
}

void TLogForm::CentreOnParent()
{
    // Centres on the parent's top-level window, or on the screen's free area without a parent. If
    // neither gives an area, the window is not moved.
    QRect area;
    if (const QWidget* p = parentWidget())
        area = p->window()->frameGeometry();
    else if (const QScreen* s = screen())
        area = s->availableGeometry();
    if (area.isEmpty())
        return;
    QRect r(QPoint(), frameGeometry().size());
    r.moveCenter(area.center());
    move(r.topLeft());
}

QStringList TLogForm::ComposeEncoderLog(int n) const
{
    // value() gives null when there are fewer runners than n, and the cast gives null for a runner
    // of another type. The headings are still written then, with nothing under them.
    const auto* process = qobject_cast<const TMyProcess*>(RunnersOf(TNamedRunner::rlConverter).value(n - 1));
    QStringList lines{QStringLiteral("Encoder %1 log").arg(n), QStringLiteral("Encoder %1 command lines:").arg(n)};
    if (process)
        for (const TEncodeJob& job : process->EncodeJobs())
            lines << job.CommandText;
    lines << QString() << QStringLiteral("Encoder %1 console outputs:").arg(n);
    if (process)
        lines << process->GetConsoleOutput();
    return lines;
}

void TLogForm::ComposeSelectedEncoder()
{
    // currentIndex is -1 when nothing is selected; qMax turns that into the first encoder. The
    // result is stored as well as shown, because saving reads the stored copy.
    const int n = qMax(0, FVideoEncoderLogsList->currentIndex()) + 1;
    FEncoderLogs[n - 1] = ComposeEncoderLog(n);
    FVideoEncoderList->SetLines(FEncoderLogs[n - 1]);
}

void TLogForm::ComposeAllEncoderLogs()
{
    // Rebuilds the logs that are not on show too, so that the callers write the present state of
    // each encoder and not what was last looked at.
    for (int n = 1; n <= kEncoderCount; ++n)
        FEncoderLogs[n - 1] = ComposeEncoderLog(n);
    FVideoEncoderList->SetLines(FEncoderLogs[qMax(0, FVideoEncoderLogsList->currentIndex())]);
}

void TLogForm::LoadDownloadPage()
{
    // The order matters: the processes' output is written first, so the file read back for the
    // page has the newest lines.
    SaveDownloadLogs();
    LoadSelectedDownloadLog();
}

void TLogForm::LoadSelectedDownloadLog()
{
    FDownloadLog->ClearLines();
    const int index = qMax(0, FLogList->currentIndex());
    // The last row is the command line file; other rows map to numbered files, counted from one:
    // row 0 reads 1log.txt. If the file is not there, the page stays empty.
    const QString path = index == FLogList->count() - 1
        ? FFolders.LogFolder + QStringLiteral("cmd.txt")
        : FFolders.LogFolder + QString::number(index + 1) + QStringLiteral("log.txt");
    if (QFileInfo::exists(path))
        FDownloadLog->SetLines(ReadLogFile(path));
}

void TLogForm::SaveDownloadLogs()
{
    QString error;
    if (!QDir().mkpath(FFolders.LogFolder)) {
        error = QStringLiteral("Cannot create the folder %1.").arg(FFolders.LogFolder);
    } else {
        const QList<TTaskRunner*> downloads = RunnersOf(TNamedRunner::rlDownloader);
        for (int n = 1; n <= kDownloadCount; ++n) {
            // A download without a runner counts as one with no output.
            const TTaskRunner* process = downloads.value(n - 1);
            const QStringList lines = process ? process->GetConsoleOutput() : QStringList();
            // Saved on every progress tick: only the new lines are appended.
            TLogFileMirror& mirror = FDownloadLogFiles[n - 1];
            const QString path = FFolders.LogFolder + QString::number(n) + QStringLiteral("log.txt");
            // The mirror is kept between calls while the path is the same, because it is what
            // allows only new lines to be appended.
            if (mirror.Path() != path)
                mirror = TLogFileMirror(path);
            // The first failure ends the round; the next call starts again with the first
            // download.
            if (!mirror.Sync(lines, &error))
                break;
        }
    }
    if (error.isEmpty()) {
        // A success arms the message again, so a later failure is reported anew.
        FDownloadLogsFailing = false;
        return;
    }
    // The download progress saves on every tick: report a failure once, not a stack of boxes.
    if (!FDownloadLogsFailing) {
        // Set before the box opens, so that a save arriving while it is up does not open a second
        // one.
        FDownloadLogsFailing = true;
        ShowMessage(this, QStringLiteral("Error"), error, QMessageBox::Critical);
    }
}

void TLogForm::SaveEncoderLogs()
{
    ComposeAllEncoderLogs();
    QString error;
    // The user's own temporary folder: other local users cannot read or replace these files.
    if (!MakePrivateFolder(FFolders.TempFolder, &error)) {
        error = QStringLiteral("Cannot create the folder %1: %2").arg(FFolders.TempFolder, error);
    } else {
        for (int n = 1; n <= kEncoderCount; ++n) {
            const QString path = FFolders.TempFolder + QStringLiteral("Encoder%1.txt").arg(n);
            QString why;
            // Unlike the download logs, a failed file does not stop the others; the first error is
            // kept and shown once at the end.
            if (!WriteLogFile(path, FEncoderLogs[n - 1], &why) && error.isEmpty())
                error = why;
        }
    }
    if (!error.isEmpty())
        ShowMessage(this, QStringLiteral("Error"), error, QMessageBox::Critical);
}

QString TLogForm::ProposedSaveName() const
{
    const int page = FLogs->currentIndex();
    if (page == lpMPlayer)
        return QStringLiteral("MPlayerLog.txt");
    // The number is the index of the tab, not of the encoder: the Main tab, at index 0, proposes
    // EncoderLog0.txt.
    return QStringLiteral("EncoderLog%1.txt").arg(page);
}

QStringList TLogForm::CurrentLogLines() const
{
    switch (FLogs->currentIndex()) {
    case lpConverter:
        // Taken from the cached log, which ComposeSelectedEncoder fills together with the memo.
        return FEncoderLogs[qMax(0, FVideoEncoderLogsList->currentIndex())];
    case lpMPlayer:
        return FMPlayerLogList->Lines();
    case lpOthers:
        return FOtherLog->Lines();
    case lpDownloader:
        return FDownloadLog->Lines();
    case lpDVD:
        return FDVDPages->currentIndex() == dpCommandLines ? FDVDCMDLog->Lines() : FDVDLog->Lines();
    default:
        return FMainLog->Lines();
    }
}

QString TLogForm::ChooseSaveFile(const QString& proposedName)
{
    // A chooser that has been set replaces the dialog. Either way an empty result means no file
    // was chosen, and SaveBtnClick then writes nothing.
    if (FSaveFileChooser)
        return FSaveFileChooser(proposedName);
    QFileDialog dialog(this, QStringLiteral("Save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void TLogForm::SaveBtnClick()
{
    const QString path = ChooseSaveFile(ProposedSaveName());
    if (path.isEmpty())
        return;
    QString error;
    if (!WriteLogFile(path, CurrentLogLines(), &error))
        ShowMessage(this, QStringLiteral("Error"), error, QMessageBox::Critical);
}

void TLogForm::ClearSelectedClick()
{
    switch (FLogs->currentIndex()) {
    case lpConverter:
        // The cached copy has to go with the memo, or Save would still write the old lines. The
        // runner's own output is not touched, so composing this log again brings it back.
        FEncoderLogs[qMax(0, FVideoEncoderLogsList->currentIndex())].clear();
        FVideoEncoderList->ClearLines();
        break;
    case lpMPlayer:
        FMPlayerLogList->ClearLines();
        break;
    case lpOthers:
        FOtherLog->ClearLines();
        break;
    case lpDownloader:
        // Empties the view only; the file in the log folder stays and is read again at the next
        // load.
        FDownloadLog->ClearLines();
        break;
    case lpDVD:
        (FDVDPages->currentIndex() == dpCommandLines ? FDVDCMDLog : FDVDLog)->ClearLines();
        break;
    default:
        FMainLog->ClearLines();
        break;
    }
}

void TLogForm::ClearAllClick()
{
    // Covers the encoders that are not selected, whose text is in the cache but not in a memo.
    for (QStringList& log : FEncoderLogs)
        log.clear();
    for (TLogMemo* memo : {FMainLog, FVideoEncoderList, FMPlayerLogList, FOtherLog, FDownloadLog, FDVDLog, FDVDCMDLog})
        memo->ClearLines();
}

void TLogForm::GenerateLogs(QWidget* mainWindow, const std::function<void()>& saveSettings)
{
    const QString zipName = ApplicationTitle() + QStringLiteral("_log.zip");
    const QString zipPath = FFolders.DesktopFolder + zipName;
    QString error;

    // The steps return at the first failure with error filled in, so success and failure are
    // reported in one place below.
    const auto pack = [&]() -> bool {
        // A bare account may have no desktop folder yet.
        if (!QDir().mkpath(FFolders.DesktopFolder)) {
            error = QStringLiteral("Cannot create the folder %1.").arg(FFolders.DesktopFolder);
            return false;
        }
        // Only the encoder logs are refreshed here; the other logs go in as their memos stand, and
        // for downloads that is the one currently loaded.
        ComposeAllEncoderLogs();
        TDiagnosticsBundle bundle;
        bundle.Logs.append({QStringLiteral("main.txt"), FMainLog->Lines()});
        for (int n = 1; n <= kEncoderCount; ++n)
            bundle.Logs.append({QStringLiteral("enc_log%1.txt").arg(n), FEncoderLogs[n - 1]});
        bundle.Logs.append({QStringLiteral("mplayer.txt"), FMPlayerLogList->Lines()});
        bundle.Logs.append({QStringLiteral("other.txt"), FOtherLog->Lines()});
        bundle.Logs.append({QStringLiteral("downloader.txt"), FDownloadLog->Lines()});
        bundle.Logs.append({QStringLiteral("dvdlog.txt"), FDVDLog->Lines()});
        bundle.Logs.append({QStringLiteral("dvdcmd.txt"), FDVDCMDLog->Lines()});

        // Runs before the bundle is written, so that the info.dat packed is the one just saved.
        if (saveSettings)
            saveSettings();
        bundle.SettingsFile = FFolders.AppDataFolder + QStringLiteral("info.dat");

        if (mainWindow) {
            // The buffer writes straight into bundle.Picture and is gone at the end of this block,
            // before the bundle is used. Without a main window the picture stays empty.
            QBuffer picture(&bundle.Picture);
            picture.open(QIODevice::WriteOnly);
            QImageWriter writer(&picture, "jpeg");
            writer.setQuality(85);
            writer.setProgressiveScanWrite(true);
            // A picture that cannot be encoded gives up the whole archive.
            if (!writer.write(mainWindow->grab().toImage())) {
                error = QStringLiteral("Cannot write ss.jpg: ") + writer.errorString();
                return false;
            }
        }
        // The scratch files go to the user's private temporary folder; the old archive stays until the new
        // one is complete.
        if (!MakePrivateFolder(FFolders.TempFolder, &error))
            return false;
        return WriteDiagnosticsBundleOnDemand(FProgramFolder, zipPath, bundle, FFolders.TempFolder, &error);
    };

    bool packed = false;
    try {
        packed = pack();
    } catch (const std::exception& e) {
        // An exception takes the same path as an ordinary failure: packed stays false and its text
        // becomes the reason.
        error = QString::fromLocal8Bit(e.what());
    }

    QWidget* boxParent = mainWindow ? mainWindow : this;
    if (packed) {
        ShowMessage(boxParent, QStringLiteral("Info"), u'"' + zipName + QStringLiteral("\" is created at your desktop."),
                    QMessageBox::Information);
    } else {
        // The reason goes to the Main log only, as the box shows a fixed text. With no reason
        // given, no line is added.
        if (!error.isEmpty())
            FMainLog->AddLine(FormatLogLine(QStringLiteral("Cannot create error log: ") + error));
        ShowMessage(boxParent, QStringLiteral("Error"),
                    QStringLiteral("Cannot create error log. Please, errrr, report that to the author."),
                    QMessageBox::Critical);
    }
}

} // namespace durivo
