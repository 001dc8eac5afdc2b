#pragma once
#include "core/app/branding.h"
#include "core/app/folders.h"
#include "core/app/startarguments.h"
#include "core/engine/batchplan.h"
#include "core/media/fileinfoitem.h"
#include "core/options/optionrules.h"
#include "core/options/profiles.h"
#include "core/tools/toolpaths.h"
#include "gui/namedrunner.h"
#include "gui/pages/pageframe.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QAction;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QVBoxLayout;

namespace durivo {

class TAboutForm;
class TAddForm;
class TAdvancedOptionsForm;
class TConversionBatch;
class TConversionView;
class TConverterPage;
class TDVDPage;
class TDVDRipProcess;
class TDownloadPage;
class TDownloadProcess;
class TPageController;
class TPlayerPanel;
class TEffectForm;
class TInfoForm;
class TLogForm;
class TLogSink;
class TMediaFolderSearch;
class TMyProcess;
class TResultNotifier;
class TProfileForm;
class TProgressListModel;
class TProbeQueue;
class TSettingsForm;
class TSourceListModel;
class TTaskbarProgress;
class TUpdateCheckerBase;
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
    void UseSourceChkBtnClick();
    void SelectBtnClick();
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
    QWidget* BuildOptions();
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
    QWidget* FOptionsPanel = nullptr;
    QVBoxLayout* FClientLayout = nullptr;
    QTabWidget* FFuncPages = nullptr;
    QWidget* FPlayerArea = nullptr;
    TPlayerPanel* FPlayerPanel = nullptr;
    QSlider* FVolumeBar = nullptr;
    QTreeView* FFileList = nullptr;
    QCheckBox* FUseSourceChkBtn = nullptr;
    QCheckBox* FExportScriptBtn = nullptr;
    QCheckBox* FEnableSubBtn = nullptr;
    QPushButton* FSubOptionsBtn = nullptr;
    QComboBox* FEncoderList = nullptr;
    QLineEdit* FDirectoryEdit = nullptr;
    QPushButton* FSelectBtn = nullptr;
    QPushButton* FOpenOutDirBtn = nullptr;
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

    // ---- options
public:
    // The option windows, made with the late windows in the order Profile Editor, Settings, Filters.
    // Without Settings or Filters, their values are read from info.dat. Without a Codec Options window
    // the main window holds its values (read from info.dat when first needed) and builds the window on
    // first use (CodecOptionsWindow); one given here is the source from then on.
    void SetOptionWindows(TProfileForm* profileForm, TSettingsForm* settingsForm, TEffectForm* effectForm,
                          TAdvancedOptionsForm* advancedOptionsForm);
    // These three make the late windows first (EnsureLateWindows).
    TProfileForm* ProfileForm();
    TSettingsForm* SettingsForm() override;
    TEffectForm* EffectForm();
    // Null until built or given.
    TAdvancedOptionsForm* AdvancedOptionsForm() const { return FAdvancedOptionsForm; }
    // The Codec Options window, built with the held values and enabling when not there yet.
    TAdvancedOptionsForm* CodecOptionsWindow();
    QString InfoFile() const override { return FFolders.AppDataFolder + QStringLiteral("info.dat"); }

    // The options of the next conversion as the controls of every window show them now.
    TOptionsSnapshot GatherOptions() const override;
    TMainOptions GatherMainOptions() const override;
    // Writes main-window choices into the controls; no option rule runs.
    void ApplyMainOptions(const TMainOptions& options) override;

    // Fills ProfileList with the profile names and selects none. Without the built-in folder the list
    // stays as it is ("Cannot load profiles!" when asked to report) and the result is false.
    bool LoadProfiles(bool reportMissingFolder = true);
    // "Apply", "Subtitle Options" and a pick in ProfileList: applies the selected profile, then the summary.
    void ProfileListChange();
    // The selected profile into the main and Codec Options controls; false when its file is missing.
    bool ApplyProfile();
    void VideoEncoderListChange();
    void AudioEncoderListChange();
    void EncoderListChange();
    void ContainerListChange();
    void EnableSubBtnClick();
    // Enabled state of the Codec Options controls by the current choices.
    void ApplyCodecOptionsEnabling();
    // Rebuilds MainSummaryList from the current options.
    void UpdateSummary();
    // Profile search: entering the edit remembers the profile; each change selects and applies.
    void EditSearchEnter();
    void EditSearchChange();
    int ProfileIndexBeforeSearch() const { return FProfileIndexBeforeSearch; }
    void VideoSettingsBtnClick();
    void CustomOptionsClick();
    void NewProfileBtnClick();
    void EffectsBtnClick() override;
    void SettingsBtnClick() override;
    // "Do not use trimming" unchecked: the Trim button and Tools > "Trim" may be enabled.
    void SetTrimAllowed(bool allowed);
    bool TrimAllowed() const { return FTrimAllowed; }
    // The codec compatibility checks of a conversion start, with their boxes. The options they adjust
    // are written back to the controls, also when a check refuses. True when the start may go on.
    bool RunCompatibilityChecks() override;

private:
    // Finds and wires the option controls and restores the window placement (end of construction).
    void CreateOptions();
    void ReloadProfiles(const QString& selectName);
    void LoadMainSettings();
    bool SaveMainSettings();
    void OptionsCloseQuery();
    void RestorePlacement();
    bool SavePlacement();
    TProfileFolders ProfileFolders() const;

    // Context of every option connection: it goes with the main window's members, before its children.
    std::unique_ptr<QObject> FOptionsContext;
    TProfileForm* FProfileForm = nullptr;
    TSettingsForm* FSettingsForm = nullptr;
    TEffectForm* FEffectForm = nullptr;
    TAdvancedOptionsForm* FAdvancedOptionsForm = nullptr;
    TAdvancedOptionsForm* FBuiltCodecWindow = nullptr; // built by CodecOptionsWindow, a child of this window
    // Codec Options values and the last enabling while no window is there.
    mutable std::optional<TCodecOptions> FHeldCodecOptions;
    std::optional<TCodecOptionsEnabling> FHeldCodecEnabling;
    const TCodecOptions& HeldCodecOptions(const TIniDocument* ini = nullptr) const;
    QComboBox* FVideoEncoderList = nullptr;
    QComboBox* FAudioEncoderList = nullptr;
    QComboBox* FContainerList = nullptr;
    QCheckBox* FDoTwoPassBtn = nullptr;
    QComboBox* FProfileList = nullptr;
    QLineEdit* FEditSearch = nullptr;
    QTreeWidget* FMainSummaryList = nullptr;
    QWidget* FTrimBtn = nullptr;
    QPushButton* FApplyProfileBtn = nullptr;
    QPushButton* FNewProfileBtn = nullptr;
    QPushButton* FVideoSettingsBtn = nullptr;
    QPushButton* FSettingsBtn = nullptr;
    int FProfileIndexBeforeSearch = -1;
    bool FTrimAllowed = true;
    bool FSettingsErrorShown = false; // an unwritable info.dat was already reported during this close
    // ---- end options

    // ---- update check
public:
    // Asks the web server of the branding's home page whether a newer version exists; a newer one brings
    // the "New Version" question. False when a check runs already, the home page is no web address or the
    // on-demand module that holds the checker cannot be loaded (a main log line says why).
    bool StartUpdateCheck();
    TUpdateCheckerBase* UpdateChecker() const { return FUpdateChecker; }

private:
    void NewVersionAvailable();
    // The window closes: a running check ends without a result.
    void StopUpdateCheck();

    TUpdateCheckerBase* FUpdateChecker = nullptr;
    // ---- end update check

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
