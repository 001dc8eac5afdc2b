#pragma once
#include "core/media/fileinfoitem.h"
#include "core/options/optionsnapshot.h"

#include <QObject>
#include <QStringList>

class QAction;
class QComboBox;
class QEvent;
class QMenu;
class QTimer;
class QTreeView;

namespace durivo {

class TConverterPage;
class TMediaFolderSearch;
class TPageFrame;
class TProbeQueue;
class TSourceListModel;

// The converter's source list: the ways files get in (commands, drops, the start list), the list
// commands, the track pickers and the Properties window.
class TSourceListController : public QObject {
    Q_OBJECT
public:
    TSourceListController(TPageFrame* frame, TConverterPage* page);
    ~TSourceListController() override;

    // Wires the commands once the page's controls exist.
    void Connect();

    // Row i of FileList shows item i of FMasterFileInfoList.
    TSourceListModel* SourceList() const { return FSourceList; }
    const TFileInfoList& FMasterFileInfoList() const;
    // The folder the add dialogs open in (Options/LastDir).
    const QString& LastOpenedDir() const { return FLastOpenedDir; }
    void SetLastOpenedDir(const QString& folder) { FLastOpenedDir = folder; }

    // Ways into the list. The three commands ask for the paths; the others add what they are given.
    // Adding runs while the event loop does: the "Please wait" window shows the file being probed, its
    // "Abort" ends the add, and AddingFinished follows. Paths given while an add runs join it.
    void AddFileClick();
    void AddFolderClick();
    void AddFolderTreeClick();
    void AddFiles(const QStringList& paths);
    void AddFolder(const QString& folder);
    void AddFolderTree(const QString& folder);
    void AddListFile(const QString& listFile);
    // Files and folders a file manager hands over (the command line, a later start).
    void AddOpenedPaths(const QStringList& paths);
    bool IsAddingFiles() const { return FAdding; }
    // Stops the folder search and the probes; the files added so far stay.
    void AbortAdding();

    // List commands.
    void RemoveClick();
    void RemoveAllClick();
    void UpClick();
    void DownClick();
    void SelectAllClick();
    void SelectNoneClick();
    void ReverseSelectionClick();
    void OpenDirectoryClick();
    void PropertiesClick();

    // The row the pickers, Properties and Open Directory act on (the first selected), -1 when none.
    int SelectedFileIndex() const;
    // The three pickers show the selected row's item; their handlers change it.
    void RefreshTrackPickers();
    void AudioTracksListChange();
    void SubtitleTypesListChange();
    void SubtitleTracksListChange();

    // "Default audio/subtitle track language" as the Settings window last saved them in info.dat.
    TDefaultLanguages DefaultLanguages() const;
    // The list outlives the window: it is kept in the application-data folder (lists/converter.json),
    // written shortly after each change and when the window closes, and read when the window starts.
    // Reads the kept list (once; later calls do nothing). Entries whose file is gone are dropped and
    // the log says how many; the others come back as they were, without a new probe, before any rows
    // already in the list. Changes are written from then on.
    void RestoreSavedList();
    // Puts the given entries into the list in place of its rows (a resumed batch).
    void RestoreItems(const TFileInfoList& items);
    // Writes a change that is not yet written now.
    void SaveListNow();
    // Where the list is kept; empty until RestoreSavedList ran.
    const QString& SavedListFile() const { return FSavedListFile; }

    // The list's pop-up menu entry that opens the preview (the player panel handles it).
    QAction* PreviewPopupAction() const { return FPreviewPopupAction; }

signals:
    // An add ended; aborted: by the user, or a probe tool could not be started.
    void AddingFinished(bool aborted);
    // The chosen row changed (the embedded player stops when it shows another file).
    void SelectedFileChanged(int row, const TFileInfoItem* item);

protected:
    // Drops on the main window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectCommands();
    // Asks for a folder to add (remembered as the last one opened); empty when cancelled.
    QString AskFolder();
    void BuildPopupMenu();
    TProbeQueue* ProbeQueue();
    void BeginAdding();
    void MaybeEndAdding();
    void ShowAddingFile(const QString& path);
    void FillSubtitlePicker(const QStringList& entries, int kind, int selected);
    void WatchListChanges();
    // A change of the list or an item: written once the burst it belongs to is over.
    void ListChanged();
    bool WriteSavedList(QString* error = nullptr);

    TPageFrame* FFrame;
    TConverterPage* FPage;
    TSourceListModel* FSourceList;
    TProbeQueue* FProbeQueue = nullptr;
    TMediaFolderSearch* FFolderSearch = nullptr;
    QTreeView* FFileList = nullptr;
    QMenu* FFileListMenu = nullptr;
    QAction* FPreviewPopupAction = nullptr;
    QComboBox* FAudioTracksList = nullptr;
    QComboBox* FSubtitleTypesList = nullptr;
    QComboBox* FSubtitleTracksList = nullptr;
    QString FLastOpenedDir;
    bool FAdding = false;
    bool FAddAborted = false;
    QStringList FAddProblems; // shown once the add has ended
    QTimer* FSaveTimer;
    QString FSavedListFile;
    bool FSavePending = false;
    bool FSaveFailed = false; // the failure is logged once until a write succeeds
};

} // namespace durivo
