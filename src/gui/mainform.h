#pragma once
#include "core/app/branding.h"
#include "core/app/folders.h"
#include "core/tools/toolpaths.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace durivo {

class TAboutForm;
class TAddForm;
class TDVDRipProcess;
class TDownloadProcess;
class TLogForm;
class TLogSink;
class TMyProcess;
class TTaskbarProgress;
class TVideoAddingForm;

// What the main window is started with: where the program lives, its identity and the command line.
struct TMainFormEnvironment {
    QString ProgramFolder;   // folder of the executable
    TBranding Branding;
    QStringList Arguments;   // as QCoreApplication::arguments(): [0] is the program itself
    QIcon Icon;              // empty: icon.ico of the program folder
    // Ends the application with this exit code once the event loop runs (queued, never at once).
    // Empty: QCoreApplication::exit through the event queue.
    std::function<void(int exitCode)> Quit;
};

// The command-line arguments read when the main window is first shown.
struct TStartArguments {
    QString ListFile;      // argument 1 when it names an existing file with the extension .txt (any case)
    bool RunAsap = false;  // argument 2 is "runasap" in any case
};
TStartArguments ParseStartArguments(const QStringList& arguments);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kEncoderCount = 16;
    static constexpr int kDownloadProcessCount = 8;
    enum TFuncPage { fpConverter = 0, fpDownloader = 1, fpDVDRipper = 2 };

    explicit TMainForm(TMainFormEnvironment environment, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The windows created after the main one.
    void SetAboutForm(TAboutForm* form) { FAboutForm = form; }
    void SetAddForm(TAddForm* form);
    void SetLogForm(TLogForm* form);
    void SetVideoAddingForm(TVideoAddingForm* form);
    TAboutForm* AboutForm() const { return FAboutForm; }
    TAddForm* AddForm() const { return FAddForm; }
    TLogForm* LogForm() const { return FLogForm; }
    TVideoAddingForm* VideoAddingForm() const { return FVideoAddingForm; }

    // Start-up asked the application to end (a fatal message was shown).
    bool TerminationRequested() const { return FTerminationRequested; }

    const TBranding& Branding() const { return FEnv.Branding; }
    const QString& Title() const { return FEnv.Branding.Name; }
    const QString& ProgramFolder() const { return FPaths.ProgramFolder; }
    const TToolPaths& ToolPaths() const { return FPaths; }
    const TWorkingFolders& Folders() const { return FFolders; }
    const TStartArguments& StartArguments() const { return FStartArguments; }
    // The file that keeps the window placement.
    const QString& PlacementFile() const { return FPlacementFile; }
    TLogSink* LogSink() const { return FLogSink; }
    TTaskbarProgress* TaskbarProgress() const { return FTaskbar.get(); }
    QSystemTrayIcon* TrayIcon() const { return FTrayIcon; }

    // Shared state other windows and workers reach.
    QString FFFMpegPath, FMencoderPath, FMEncoder64Path, FMPlayerPath, FMp4BoxPath, FMpeCreatorPath;
    QString FYoutubedlPath, FRenamePath, FDVDRenamePath;
    QString FTempFolder, FAppDataFolder, FMyDocFolder, FLogFolder;
    QList<TMyProcess*> FEncoders;
    QList<TDownloadProcess*> FVideoDownloadProcesses;
    TDVDRipProcess* FDVDRipperProcess = nullptr;
    QStringList FTempFilesToDelete;
    QStringList FFilesToCheck;
    QString FLastOpenedDir;
    int FTimePassed = 0;
    bool FFileAddingStoppedByUser = false;
    bool FStopAddingLink = false;

    // Log 0 (main) or 6 (DVD command lines), time-stamped.
    void AddToLog(int logId, const QString& msg);
    // A main-log line without time stamp.
    void AppendMainLogRaw(const QString& line);
    void SaveEncoderLogs();
    void SaveDownloadLogs();

    static int TimeToInt(const QString& text);
    static QString IntegerToTime(int seconds);
    static bool IsStringNumeric(const QString& text);
    static void SetFont(QWidget* form, const QString& fontName);

    // Enables or disables every top-level menu; the "Please wait..." bar turns marquee while disabled.
    void MenuState(bool enabled);

    // Page rules of FuncPages (buttons, player area, conversion controls).
    void FuncPagesChange();
    // First-column widths of the three lists.
    void FormResize();
    void UseSourceChkBtnClick();
    void SelectBtnClick();
    void OpenOutDirBtnClick();
    void TrayBtnClick();
    // File > Exit: ends at once, no close handlers.
    void ExitClick();
    // Tray "Exit": asks, then closes the window normally.
    void TrayExitClick();
    void RestoreFromTray();
    void OpenHelpLink(const QString& link);
    void LogsClick();
    void GenerateLogsClick();
    void AboutClick();

    // Writes the main window's settings; the settings store arrives with the settings dialog.
    void SaveSettings();

    QTabWidget* FuncPages() const { return FFuncPages; }
    QSlider* VolumeBar() const { return FVolumeBar; }
    QTreeWidget* FileList() const { return FFileList; }
    QWidget* PlayerArea() const { return FPlayerArea; }
    QWidget* NormalPanel() const { return FNormalPanel; }
    QWidget* ConvertingPanel() const { return FConvertingPanel; }
    QAction* ExitAction() const { return FExitAction; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUi();
    void BuildMenus();
    QWidget* BuildConverterPage();
    QWidget* BuildDownloaderPage();
    QWidget* BuildDVDPage();
    QWidget* BuildOptions();
    QWidget* BuildBottomBar();
    QWidget* BuildRightColumn();
    QWidget* BuildConvertingPanel();
    void BuildTray();
    void MarkPendingControls();

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void Fatal(const QString& text);
    void RequestTermination();
    void GoUpMessage();
    void UpdateFileListHint();
    void StopMainPlayer();
    void LoadProfilesAndSettings();
    void DeleteTempFiles();

    TMainFormEnvironment FEnv;
    TToolPaths FPaths;
    TWorkingFolders FFolders;
    TStartArguments FStartArguments;
    QString FPlacementFile;
    bool FTerminationRequested = false;
    bool FShown = false;
    bool FClosed = false;

    TLogSink* FLogSink = nullptr;
    std::unique_ptr<TTaskbarProgress> FTaskbar;

    TAboutForm* FAboutForm = nullptr;
    TAddForm* FAddForm = nullptr;
    TLogForm* FLogForm = nullptr;
    TVideoAddingForm* FVideoAddingForm = nullptr;

    // Timers (started by the conversion, download, DVD and player parts).
    QTimer* FPositionTimer = nullptr;
    QTimer* FTimer = nullptr;
    QTimer* FVideoDownloaderPosTimer = nullptr;
    QTimer* FDVDPosTimer = nullptr;
    QTimer* FPositionTimerPlayer = nullptr;

    // Controls the shell itself drives.
    QWidget* FNormalPanel = nullptr;
    QWidget* FConvertingPanel = nullptr;
    QTabWidget* FFuncPages = nullptr;
    QWidget* FPlayerArea = nullptr;
    QSlider* FVolumeBar = nullptr;
    QTreeWidget* FFileList = nullptr;
    QTreeWidget* FProgressList = nullptr;
    QTreeWidget* FDVDJobList = nullptr;
    QCheckBox* FUseSourceChkBtn = nullptr;
    QCheckBox* FExportScriptBtn = nullptr;
    QCheckBox* FEnableSubBtn = nullptr;
    QPushButton* FSubOptionsBtn = nullptr;
    QComboBox* FEncoderList = nullptr;
    QLineEdit* FDirectoryEdit = nullptr;
    QPushButton* FSelectBtn = nullptr;
    QPushButton* FOpenOutDirBtn = nullptr;
    QPushButton* FStartBtn = nullptr;
    QPushButton* FStartDownloadBtn = nullptr;
    QPushButton* FStopDownloadBtn = nullptr;
    QPushButton* FDVDBatchStartBtn = nullptr;
    QPushButton* FDVDBatchStopBtn = nullptr;
    QLabel* FStatusPanel0 = nullptr;
    QLabel* FStatusPanel1 = nullptr;

    QAction* FExitAction = nullptr;
    QSystemTrayIcon* FTrayIcon = nullptr;
    QMenu* FPopupMenuTray = nullptr;
    QAction* FTrayOpenAction = nullptr;
};

} // namespace durivo
