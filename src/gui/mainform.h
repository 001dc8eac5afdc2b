#pragma once
#include "core/app/branding.h"
#include "core/app/startarguments.h"
#include "gui/namedrunner.h"
#include "gui/pages/pageframe.h"

#include <QIcon>
#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QTabWidget;
class QTimer;
class QTreeView;
class QVBoxLayout;

namespace durivo {

class TAboutForm;
class TAddForm;
class TConverterPage;
class TDVDPage;
class TDownloadPage;
class TPageController;
class TPlayerPanel;
class TInfoForm;
class TLogForm;
class TLogSink;
class TResultNotifier;
class TSettingsForm;
class TOptionsController;
class TTaskbarProgress;
class TUpdateCheckerBase;
class TVersionCheck;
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

class TResumeOffer;

class TMainForm : public QMainWindow, public TPageFrame {
    Q_OBJECT
public:
    enum TFuncPage { fpConverter = 0, fpDownloader = 1, fpDVDRipper = 2 };

    explicit TMainForm(TMainFormEnvironment environment, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The windows created after the main one.
    void SetAboutForm(TAboutForm* form) { FAboutForm = form; }
    void SetAddForm(TAddForm* form);
    void SetLogForm(TLogForm* form);
    void SetVideoAddingForm(TVideoAddingForm* form);
    // The late windows (Profile Editor, Settings, Filters, About, info, log, media tools): `make` makes
    // them and hands them over through the setters. It runs once, posted from the first paint, or at the
    // first EnsureLateWindows before that. Empty: none to make.
    void SetLateWindowMaker(std::function<void()> make);
    // Makes the late windows now unless they are made. Every path that uses one of them comes here first
    // (the accessors below, the Tools menus, a batch start, closing and File > Exit).
    void EnsureLateWindows() override;
    // About and the log window make the late windows first, as do InfoForm and the option windows' accessors.
    TAboutForm* AboutForm();
    TAddForm* AddForm() const override { return FAddForm; }
    TLogForm* LogForm() override;
    TVideoAddingForm* VideoAddingForm() const override { return FVideoAddingForm; }

    // Start-up asked the application to end (a fatal message was shown).
    bool TerminationRequested() const { return FTerminationRequested; }

    const TBranding& Branding() const { return FEnv.Branding; }
    QMainWindow* FrameWindow() override { return this; }
    const QString& Title() const override { return FEnv.Branding.Name; }
    const QString& ProgramFolder() const { return FPaths.ProgramFolder; }
    const TToolPaths& ToolPaths() const override { return FPaths; }
    // Tools other than those of the program folder (tests put a tool in front of the real one).
    void SetToolPaths(const TToolPaths& paths) { FPaths = paths; }
    const TWorkingFolders& Folders() const override { return FFolders; }
    const TStartArguments& StartArguments() const { return FStartArguments; }
    TLogSink* LogSink() const { return FLogSink; }
    QSystemTrayIcon* TrayIcon() const override { return FTrayIcon; }
    // Shows a batch's result where the user sees it (tray, desktop notification or the window).
    TResultNotifier* ResultNotifier() const { return FResultNotifier; }
    // The long jobs of every page, for the log window.
    TNamedRunners Runners() const;
    // The offer of an interrupted batch at start (made when the window is first shown).
    TResumeOffer* ResumeOffer() const { return FResumeOffer; }

    void AddToLog(int logId, const QString& msg) override;
    void AppendMainLogRaw(const QString& line) override;
    void SaveEncoderLogs();

    // Enables or disables every top-level menu; the "Please wait..." bar turns marquee while disabled.
    void MenuState(bool enabled);

    // Page rules of FuncPages (buttons, player area, conversion controls); builds a page on its first show.
    void FuncPagesChange();
    // The function pages in the order of FuncPages (TPageController says how a page plugs in).
    const QList<TPageController*>& Pages() const { return FPages; }
    TConverterPage* ConverterPage() const { return FConverterPage; }
    TDownloadPage* DownloadPage() const { return FDownloadPage; }
    TDVDPage* DVDPage() const { return FDVDPage; }
    // A page's work moved on: taskbar and tray show percent (0-100); -1 clears the taskbar and the tray's tip.
    void ShowTaskProgress(int percent) override;
    // A long job started: the tray icon shows (its tip follows ShowTaskProgress).
    void ShowTrayIcon() override;
    // First-column widths of the three lists.
    void FormResize();
    void OpenOutDirBtnClick() override;
    void TrayBtnClick() override;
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
    QTreeView* FileList() const { return FFileList; }
    QWidget* PlayerArea() const { return FPlayerArea; }
    TPlayerPanel* PlayerPanel() const { return FPlayerPanel; }
    QWidget* NormalPanel() const override { return FNormalPanel; }
    void AddRunView(QWidget* view) override;
    QAction* ExitAction() const { return FMenu.Exit; }
    const TMainMenuActions& MenuActions() const override { return FMenu; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildUi();
    void BuildMenus();
    void BuildPages();
    QWidget* BuildBottomBar();
    QWidget* BuildRightColumn();
    void BuildTray();
    // A page's work started or ended: while any page works, what would change it is locked.
    void PagesBusyChanged();

    void FormCreate();
    void ShowBranding();
    void SetIcons();
    void PrepareWorkingFolders();
    void RestoreVolume();
    void RunStartupChecks();
    void StartTaskbarProgress();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void SaveVolume();
    void Fatal(const QString& text);
    void RequestTermination();
    void GoUpMessage();
    // Starts loading it, and checks at the next turn of the event loop that it loaded (else fatal).
    void StartMediaInfoCheck();
    void UpdateFileListHint();
    void StopMainPlayer();
    void LoadProfilesAndSettings();
    void AddStartFiles();

    TMainFormEnvironment FEnv;
    TToolPaths FPaths;
    TWorkingFolders FFolders;
    TStartArguments FStartArguments;
    QString FPlacementFile;
    bool FTerminationRequested = false;
    bool FMediaInfoFound = false;
    bool FShown = false;
    bool FPainted = false;
    bool FMediaInfoAfterPaint = false;
    bool FClosed = false;
    std::function<void()> FMakeLateWindows;

    TLogSink* FLogSink = nullptr;
    std::unique_ptr<TTaskbarProgress> FTaskbar;
    TResumeOffer* FResumeOffer = nullptr;
    void OfferResume();

    TAboutForm* FAboutForm = nullptr;
    TAddForm* FAddForm = nullptr;
    TLogForm* FLogForm = nullptr;
    TVideoAddingForm* FVideoAddingForm = nullptr;

    // Ticks while the embedded player plays.
    QTimer* FPositionTimerPlayer = nullptr;

    // The function pages (children of this window, in FuncPages order).
    QList<TPageController*> FPages;
    TConverterPage* FConverterPage = nullptr;
    TDownloadPage* FDownloadPage = nullptr;
    TDVDPage* FDVDPage = nullptr;

    // Controls the shell itself drives.
    QWidget* FNormalPanel = nullptr;
    QVBoxLayout* FClientLayout = nullptr;
    QTabWidget* FFuncPages = nullptr;
    QWidget* FPlayerArea = nullptr;
    TPlayerPanel* FPlayerPanel = nullptr;
    QSlider* FVolumeBar = nullptr;
    QTreeView* FFileList = nullptr;
    QLabel* FStatusPanel0 = nullptr;
    QLabel* FStatusPanel1 = nullptr;

    TMainMenuActions FMenu;
    QSystemTrayIcon* FTrayIcon = nullptr;
    TResultNotifier* FResultNotifier = nullptr;
    QMenu* FPopupMenuTray = nullptr;
    QAction* FTrayOpenAction = nullptr;

    // ---- sources (the converter page's source list)
public:
    void SetInfoForm(TInfoForm* form) { FInfoForm = form; }
    // Starts loading the media-information library unless it is missing or already loading.
    void PreloadMediaInfo() override;
    TInfoForm* InfoForm() override;
    // Files and folders a file manager hands over (the command line, a later start).
    void AddOpenedPaths(const QStringList& paths);

private:
    TInfoForm* FInfoForm = nullptr;
    // ---- end sources

    // ---- options (the option panel, the option windows, profiles and info.dat)
public:
    TOptionsController* Options() const { return FOptions.get(); }
    TSettingsForm* SettingsForm() override;
    QString InfoFile() const override { return FFolders.AppDataFolder + QStringLiteral("info.dat"); }
    TOptionsSnapshot GatherOptions() const override;
    TMainOptions GatherMainOptions() const override;
    void ApplyMainOptions(const TMainOptions& options) override;
    bool RunCompatibilityChecks() override;
    void EffectsBtnClick() override;
    void SettingsBtnClick() override;
    // The window was shown (the settings are loaded).
    bool WasShown() const { return FShown; }

private:
    void RestorePlacement();
    bool SavePlacement();

    // Goes with the main window's members, before its children (the connections of its controls).
    std::unique_ptr<TOptionsController> FOptions;
    // ---- end options

public:
    // The update check (see TVersionCheck::Start).
    bool StartUpdateCheck();
    TUpdateCheckerBase* UpdateChecker() const;

private:
    TVersionCheck* FVersionCheck = nullptr;

    // ---- convert (the converter page's batch)
public:
    // Shows the result of a run to the user.
    void ShowReport(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon) override;
    // The post-encode action of a finished run (index of the post-encode list; failed = failures, the exit
    // code a closing window gives). report tells the run's result; "Close" and the session actions skip it.
    void PostEncodeAction(int index, int failed, const std::function<void()>& report) override;
    bool IsClosing() const override { return FClosed; }
    // ---- end convert
};

} // namespace durivo
