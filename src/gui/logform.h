#pragma once
#include "core/app/folders.h"
#include "core/app/logfiles.h"
#include "core/options/optionitems.h"
#include "gui/namedrunner.h"

#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLayout;
class QPushButton;
class QTabWidget;

namespace durivo {

class TLogSink;
class TTaskRunner;

// A read-only log view that keeps its lines exactly as added: an empty line is a line of its own.
class TLogMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TLogMemo(const QString& name, QWidget* parent = nullptr);

    void AddLine(const QString& line);
    void AddLines(const QStringList& lines);
    void SetLines(const QStringList& lines);
    void ClearLines();
    const QStringList& Lines() const { return FLines; }

private:
    QStringList FLines;
};

// The "Encoder Logs" window: the main log, the encoder, player, tool, downloader and DVD logs,
// saving them and packing them into the diagnostics archive.
class TLogForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEncoderCount = MaxProcesses;
    static constexpr int kDownloadCount = MaxDownloadCount;
    // Pages of Logs, in order.
    enum TLogPage { lpMain, lpConverter, lpMPlayer, lpOthers, lpDownloader, lpDVD };
    // Inner pages of the DVD page.
    enum TDVDPage { dpConsoleOutput, dpCommandLines };

    // runners: the encoders (in order: encoder 1 first), the download processes and the DVD rip whose
    // command lines and console output the pages show; the lists of encoder and download logs show their
    // names.
    TLogForm(TLogSink* sink, const TWorkingFolders& folders, const TNamedRunners& runners, QWidget* parent = nullptr);

    // Refreshes the composed pages, then shows the window (centred on its parent when it was hidden).
    void ShowLogs();
    // Encoder n's log to the system temporary folder + "Encoder" + n + ".txt", n = 1..16.
    void SaveEncoderLogs();
    // Download process n's console output to the log folder + n + "log.txt", n = 1..8.
    void SaveDownloadLogs();
    // Packs every log, the settings file and a picture of the main window into
    // the desktop + title + "_log.zip" and tells the user the outcome.
    void GenerateLogs(QWidget* mainWindow, const std::function<void()>& saveSettings);
    // A line without time stamp into MainLog.
    void AppendMainLogRaw(const QString& line);

    // The title that names the archive; the application name until set.
    void SetApplicationTitle(const QString& title) { FTitle = title; }
    QString ApplicationTitle() const;
    // The folder of the on-demand module that writes the archive.
    void SetProgramFolder(const QString& folder) { FProgramFolder = folder; }

    // Asks for the file "Save" writes to, given the proposed name; empty means cancelled.
    // The default is the save dialog.
    using TSaveFileChooser = std::function<QString(const QString& proposedName)>;
    void SetSaveFileChooser(TSaveFileChooser chooser) { FSaveFileChooser = std::move(chooser); }

    TLogMemo* MainLog() const { return FMainLog; }
    TLogMemo* VideoEncoderList() const { return FVideoEncoderList; }
    TLogMemo* MPlayerLogList() const { return FMPlayerLogList; }
    TLogMemo* OtherLog() const { return FOtherLog; }
    TLogMemo* DownloadLog() const { return FDownloadLog; }
    TLogMemo* DVDLog() const { return FDVDLog; }
    TLogMemo* DVDCMDLog() const { return FDVDCMDLog; }
    QTabWidget* Logs() const { return FLogs; }
    QTabWidget* DVDPages() const { return FDVDPages; }
    QComboBox* VideoEncoderLogsList() const { return FVideoEncoderLogsList; }
    QComboBox* LogList() const { return FLogList; }
    QPushButton* SaveBtn() const { return FSaveBtn; }
    QPushButton* ClearBtn() const { return FClearBtn; }
    // The kept log of encoder n (1..16).
    const QStringList& EncoderLog(int n) const { return FEncoderLogs.at(n - 1); }

    void SaveBtnClick();
    void ClearSelectedClick();
    void ClearAllClick();

private:
    QStringList ComposeEncoderLog(int n) const;
    void ComposeSelectedEncoder();
    void ComposeAllEncoderLogs();
    void LoadDownloadPage();
    void LoadSelectedDownloadLog();
    QString ProposedSaveName() const;
    QStringList CurrentLogLines() const;
    QString ChooseSaveFile(const QString& proposedName);
    void CentreOnParent();
    void BuildPages();
    QWidget* BuildEncoderPage();
    QWidget* BuildDownloadPage();
    QLayout* BuildButtons();
    // The runners of one log, in their order.
    QList<TTaskRunner*> RunnersOf(TNamedRunner::TLog log) const;
    // The name of the index-th runner of a log; fallback when there is none.
    QString RunnerName(TNamedRunner::TLog log, int index, const QString& fallback) const;

    TLogSink* FSink;
    TWorkingFolders FFolders;
    TNamedRunners FRunners;
    QString FTitle;
    QString FProgramFolder;
    TSaveFileChooser FSaveFileChooser;
    bool FDownloadLogsFailing = false;
    std::array<TLogFileMirror, kDownloadCount> FDownloadLogFiles;

    std::array<QStringList, kEncoderCount> FEncoderLogs;

    QTabWidget* FLogs = nullptr;
    QTabWidget* FDVDPages = nullptr;
    QComboBox* FVideoEncoderLogsList = nullptr;
    QComboBox* FLogList = nullptr;
    TLogMemo* FMainLog = nullptr;
    TLogMemo* FVideoEncoderList = nullptr;
    TLogMemo* FMPlayerLogList = nullptr;
    TLogMemo* FOtherLog = nullptr;
    TLogMemo* FDownloadLog = nullptr;
    TLogMemo* FDVDLog = nullptr;
    TLogMemo* FDVDCMDLog = nullptr;
    QPushButton* FSaveBtn = nullptr;
    QPushButton* FClearBtn = nullptr;
    QPushButton* FCloseBtn = nullptr;
};

} // namespace durivo
