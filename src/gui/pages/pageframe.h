#pragma once
// What the function pages, the player panel and the media tools reach of the window that holds them.
#include "core/app/folders.h"
#include "core/options/optionsnapshot.h"
#include "core/tools/toolpaths.h"

#include <QString>
#include <QSystemTrayIcon>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace durivo {

class TAddForm;
class TInfoForm;
class TLogForm;
class TSettingsForm;
class TVideoAddingForm;

// The menu bar's commands (object names as in the comments stay for look-ups by name).
struct TMainMenuActions {
    QAction* AddFile = nullptr;          // AddFileMenu
    QAction* AddFolder = nullptr;        // AddFolderMenu
    QAction* AddFolderTree = nullptr;    // AddFolderTreeMenu
    QAction* Exit = nullptr;             // ExitMenu
    QAction* Remove = nullptr;           // RemoveMenu
    QAction* RemoveAll = nullptr;        // RemoveAllMenu
    QAction* Up = nullptr;               // UpMenu
    QAction* Down = nullptr;             // DownMenu
    QAction* SelectAll = nullptr;        // SelectAllMenu
    QAction* SelectNone = nullptr;       // SelectNoneMenu
    QAction* ReverseSelection = nullptr; // ReverseSelectionMenu
    QAction* Settings = nullptr;         // SettingsMenu
    QAction* FileInfo = nullptr;         // FileInfoMenu
    QAction* CustomOptions = nullptr;    // CustomOptionsMenu
    QAction* Effects = nullptr;          // EffectsMenu
    QAction* Delays = nullptr;           // DelaysMenu
    QAction* Trim = nullptr;             // TrimMenu
    QMenu* Tools = nullptr;              // ToolsMainMenu
};

class TPageFrame {
public:
    virtual ~TPageFrame() = default;

    // The window itself: parent of the pages' boxes and windows, disabled while a wait window shows.
    virtual QMainWindow* FrameWindow() = 0;
    virtual const QString& Title() const = 0;
    virtual const TToolPaths& ToolPaths() const = 0;
    virtual const TWorkingFolders& Folders() const = 0;
    // The settings file (info.dat of the application-data folder).
    virtual QString InfoFile() const = 0;
    virtual const TMainMenuActions& MenuActions() const = 0;

    // Log 0 (main) or 6 (DVD command lines), time-stamped.
    virtual void AddToLog(int logId, const QString& msg) = 0;
    // A main-log line without time stamp.
    virtual void AppendMainLogRaw(const QString& line) = 0;

    // The options of the next run as the controls of every window show them now.
    virtual TOptionsSnapshot GatherOptions() const = 0;
    virtual TMainOptions GatherMainOptions() const = 0;
    // Writes main-window choices into the controls; no option rule runs.
    virtual void ApplyMainOptions(const TMainOptions& options) = 0;
    // The codec compatibility checks of a conversion start, with their boxes; true when it may go on.
    virtual bool RunCompatibilityChecks() = 0;

    // The windows made after the frame; the accessors make them first.
    virtual void EnsureLateWindows() = 0;
    virtual TSettingsForm* SettingsForm() = 0;
    virtual TLogForm* LogForm() = 0;
    virtual TInfoForm* InfoForm() = 0;
    virtual TAddForm* AddForm() const = 0;
    virtual TVideoAddingForm* VideoAddingForm() const = 0;
    virtual void SettingsBtnClick() = 0;
    virtual void EffectsBtnClick() = 0;
    // Starts loading the media-information library before files are probed.
    virtual void PreloadMediaInfo() = 0;

    // The page's run view takes the place of the normal panel while it runs.
    virtual void AddRunView(QWidget* view) = 0;
    virtual QWidget* NormalPanel() const = 0;
    // "Open" of the output folder, and the window to the tray.
    virtual void OpenOutDirBtnClick() = 0;
    virtual void TrayBtnClick() = 0;
    // Taskbar and tray show percent (0-100); -1 clears them.
    virtual void ShowTaskProgress(int percent) = 0;
    virtual void ShowTrayIcon() = 0;
    virtual QSystemTrayIcon* TrayIcon() const = 0;
    // Shows a run's result where the user sees it (tray, desktop notification or the window).
    virtual void ShowReport(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon) = 0;
    // The post-encode action of a finished run (index of the post-encode list; failed = failures).
    // report tells the run's result; "Close" and the session actions skip it.
    virtual void PostEncodeAction(int index, int failed, const std::function<void()>& report) = 0;
    // The window is closing or closed.
    virtual bool IsClosing() const = 0;
};

} // namespace durivo
