/*
 * Fills, edits and keeps the converter's source list. Paths from dialogs, drops, list files and
 * folder searches go to one probe queue, and each item it has ready is appended to the model.
 * BeginAdding opens an add and disables the window; MaybeEndAdding closes it once neither the
 * folder search nor the queue is busy. Model changes reach ListChanged, which writes the list
 * after a short delay, but only once RestoreSavedList has set the file name. Connect must run
 * before any add or list command, since it fetches the widgets and creates the folder search.
 */
#include "sourcelistcontroller.h"

#include "converterpage.h"
#include "pageframe.h"

#include "gui/addform.h"
#include "gui/infoform.h"
#include "gui/messages.h"
#include "gui/shellservices.h"

#include "core/app/inifile.h"
#include "core/app/log.h"
#include "core/media/fileinfojson.h"
#include "core/media/openedpaths.h"
#include "core/media/probequeue.h"
#include "core/media/sourcefiles.h"
#include "core/media/sourcelistmodel.h"
#include "core/options/optionsnapshot.h"
#include "platform/shell.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace durivo {

namespace {

// At most this many problems are listed in the box at the end of an add (all go to the main log).
constexpr int kShownProblems = 10;
// A burst of changes (the rows of an add, a move held down) is written once, this long after it began.
constexpr int kSaveDelayMs = 300;

// The dialog filter as written in the design ("Name|*.a;*.b|Name|...") in the file dialog's form.
QString FileDialogFilter(const QString& designFilter)
{
    // Names and pattern lists alternate, so the loop takes them in pairs and drops a last name
    // without patterns. "Video|*.avi; *.mkv|All|*.*" becomes "Video (*.avi *.mkv);;All (*)". The
    // "*.*" is replaced because as a wildcard it asks for a dot in the name, which would hide
    // files without an extension.
    const QStringList parts = designFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

// A folder to start a dialog in: FLastOpenedDir when it still exists.
QString StartFolder(const QString& folder)
{
    // An empty result leaves the choice of the starting directory to the dialog.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

} // namespace

// ---------------------------------------------------------------- construction

TSourceListController::TSourceListController(TPageFrame* frame, TConverterPage* page)
    : QObject(page)
    , FFrame(frame)
    , FPage(page)
    , FSourceList(new TSourceListModel(this))
    , FSaveTimer(new QTimer(this))
{
    // Single shot, because ListChanged starts the timer anew for the first change after a write.
    FSaveTimer->setSingleShot(true);
    FSaveTimer->setInterval(kSaveDelayMs);
    connect(FSaveTimer, &QTimer::timeout, this, [this] { SaveListNow(); });
    WatchListChanges();
}

// A change still waiting for its timer is not lost with a window that goes without closing.
// Quietly: the frame is gone by now.
TSourceListController::~TSourceListController()
{
    // The model is a child of this object and children are deleted only in the QObject destructor,
    // so the list can still be read here.
    if (FSavePending)
        WriteSavedList();
}

void TSourceListController::Connect()
{
    QWidget* window = FFrame->FrameWindow();
    // Drops are accepted on the whole window, not just the list; the events arrive in eventFilter.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    FFileList = FPage->FileList();
    FAudioTracksList = FPage->AudioTracksList();
    FSubtitleTypesList = FPage->SubtitleTypesList();
    FSubtitleTracksList = FPage->SubtitleTracksList();

    FFolderSearch = new TMediaFolderSearch(this);
    // Each file is queued as it is found, so probing runs alongside the search.
    connect(FFolderSearch, &TMediaFolderSearch::Found, this, [this](const QString& path) {
        ShowAddingFile(path);
        ProbeQueue()->Add({path});
    });
    // The search and the probe queue may finish in either order. Both handlers call
    // MaybeEndAdding, and the one that comes last ends the add.
    connect(FFolderSearch, &TMediaFolderSearch::Finished, this, [this](bool aborted) {
        if (aborted)
            FAddAborted = true;
        MaybeEndAdding();
    });
    ConnectCommands();
    BuildPopupMenu();

    // Clicks, arrow keys and every other change of the selection: the pickers always show the row
    // their handlers act on.
    connect(FFileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RefreshTrackPickers(); });
    // The activated signal answers only to a choice by the user, unlike currentIndexChanged.
    // Refilling the pickers from code therefore does not write their entries back into the item.
    connect(FAudioTracksList, &QComboBox::activated, this, [this] { AudioTracksListChange(); });
    connect(FSubtitleTypesList, &QComboBox::activated, this, [this] { SubtitleTypesListChange(); });
    connect(FSubtitleTracksList, &QComboBox::activated, this, [this] { SubtitleTracksListChange(); });
}

void TSourceListController::ConnectCommands()
{
    using THandler = void (TSourceListController::*)();
    const TMainMenuActions& m = FFrame->MenuActions();
    const TConverterPage* page = FPage;
    const std::pair<QAction*, THandler> commands[] = {
        {m.AddFile, &TSourceListController::AddFileClick},
        {m.AddFolder, &TSourceListController::AddFolderClick},
        {m.AddFolderTree, &TSourceListController::AddFolderTreeClick},
        {page->AddFileAction(), &TSourceListController::AddFileClick},
        {page->AddFolderAction(), &TSourceListController::AddFolderClick},
        {page->AddFolderTreeAction(), &TSourceListController::AddFolderTreeClick},
        {m.Remove, &TSourceListController::RemoveClick},
        {m.RemoveAll, &TSourceListController::RemoveAllClick},
        {m.Up, &TSourceListController::UpClick},
        {m.Down, &TSourceListController::DownClick},
        {m.SelectAll, &TSourceListController::SelectAllClick},
        {m.SelectNone, &TSourceListController::SelectNoneClick},
        {m.ReverseSelection, &TSourceListController::ReverseSelectionClick},
        {m.FileInfo, &TSourceListController::PropertiesClick},
        {page->FileInfoAction(), &TSourceListController::PropertiesClick},
    };
    // The handler is copied into h because a structured binding cannot be captured by its plain
    // name in C++17. The lambda also swallows the checked flag of triggered, as the handlers take
    // no arguments.
    for (const auto& [a, handler] : commands)
        connect(a, &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
    connect(FPage->RemoveButton(), &QPushButton::clicked, this, [this] { RemoveClick(); });
}

// The list's pop-up: the edit commands are the Edit menu's own actions (one shortcut each);
// "Open Directory" and "Properties" have shortcuts while the list has the focus.
void TSourceListController::BuildPopupMenu()
{
    using THandler = void (TSourceListController::*)();
    const TMainMenuActions& m = FFrame->MenuActions();
    FFileListMenu = new QMenu(FFrame->FrameWindow());
    FFileListMenu->setObjectName(QStringLiteral("FileListPopupMenu"));
    const auto popup = [this](const QString& text, const char* name, THandler handler, const QKeySequence& key = {}) {
        QAction* a = FFileListMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (handler) // else the player panel handles it
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        // The action belongs to the menu, so it is added to the list as well: with this shortcut
        // context the key works only while a widget that holds the action, or a child of it, has
        // the focus.
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            FFileList->addAction(a);
        }
        return a;
    };
    popup(QStringLiteral("Add Files"), "AddFilesPopupMenu", &TSourceListController::AddFileClick);
    popup(QStringLiteral("Add Folder"), "AddFolderPopupMenu", &TSourceListController::AddFolderClick);
    popup(QStringLiteral("Add Folder Tree"), "AddFolderTreePopupMenu", &TSourceListController::AddFolderTreeClick);
    // A null entry in the loop below stands for a separator. It is a typed variable because a bare
    // nullptr among QAction pointers would keep the compiler from deducing the list's type.
    QAction* const separator = nullptr;
    for (QAction* a : {separator, m.Remove, m.RemoveAll, separator, m.Up, m.Down, separator, m.SelectAll, m.SelectNone,
                       m.ReverseSelection, separator}) {
        if (!a)
            FFileListMenu->addSeparator();
        else
            FFileListMenu->addAction(a);
    }
    popup(QStringLiteral("Open Directory"), "OpenDirectoryPopupMenu", &TSourceListController::OpenDirectoryClick,
          QKeySequence(Qt::CTRL | Qt::Key_O));
    popup(QStringLiteral("Properties"), "PropertiesPopupMenu", &TSourceListController::PropertiesClick,
          QKeySequence(Qt::CTRL | Qt::Key_I));
    FPreviewPopupAction
        = popup(QStringLiteral("Preview"), "PreviewPopupMenu", nullptr, QKeySequence(Qt::CTRL | Qt::Key_P));
    FFileList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so it is mapped from the
    // viewport; mapping from the list itself would shift the menu by the header's height.
    connect(FFileList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FFileListMenu->popup(FFileList->viewport()->mapToGlobal(pos)); });
}

const TFileInfoList& TSourceListController::FMasterFileInfoList() const
{
    return FSourceList->FMasterFileInfoList();
}

TDefaultLanguages TSourceListController::DefaultLanguages() const
{
    // The file is read again on each call, so a language changed in the settings holds from the
    // next add on. The thread count only serves to build the defaults.
    const TSettingsOptions settings
        = LoadSettingsOptions(TIniFile(FFrame->InfoFile()).Load(),
                              DefaultSettingsOptions(QThread::idealThreadCount()));
    return {settings.DefaultAudioLanguage, settings.DefaultSubtitleLanguage};
}

// ---------------------------------------------------------------- ways in

void TSourceListController::AddFileClick()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        FFrame->FrameWindow(), QStringLiteral("Open"), StartFolder(FLastOpenedDir),
        FileDialogFilter(AddFileDialogFilter()), nullptr, QFileDialog::HideNameFilterDetails);
    // Cancelling gives an empty list and leaves the remembered folder as it was.
    if (files.isEmpty())
        return;
    FLastOpenedDir = QFileInfo(files.last()).absolutePath();
    AddFiles(files);
}

QString TSourceListController::AskFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(FFrame->FrameWindow(), QStringLiteral("Select folder"),
                                                             StartFolder(FLastOpenedDir));
    // Cancelling returns an empty string, which both callers take as "do nothing".
    if (!folder.isEmpty())
        FLastOpenedDir = folder;
    return folder;
}

void TSourceListController::AddFolderClick()
{
    if (const QString folder = AskFolder(); !folder.isEmpty())
        AddFolder(folder);
}

void TSourceListController::AddFolderTreeClick()
{
    if (const QString folder = AskFolder(); !folder.isEmpty())
        AddFolderTree(folder);
}

void TSourceListController::AddFiles(const QStringList& paths)
{
    // Files added before the event loop turns (a list file at start) are probed with the library.
    FFrame->PreloadMediaInfo();
    // An empty list starts no add but still sends AddingFinished, so whoever waits for the signal
    // gets it. While an add is running the signal is left to that add's own end.
    if (paths.isEmpty()) {
        if (!FAdding)
            emit AddingFinished(false);
        return;
    }
    // The order matters: BeginAdding sets FAdding, without which MaybeEndAdding returns at once,
    // and gives the queue its languages before any path is probed. During a running add it does
    // nothing, and the paths simply join the queue.
    BeginAdding();
    ProbeQueue()->Add(paths);
    // Paths that name no file are settled at once.
    MaybeEndAdding();
}

void TSourceListController::AddFolder(const QString& folder)
{
    AddFiles(ListFolderMediaFiles(folder));
}

void TSourceListController::AddFolderTree(const QString& folder)
{
    if (FFolderSearch->IsRunning())
        return; // one search at a time; the window is disabled while it runs
    // No MaybeEndAdding follows the start here; the search's Finished handler makes that call,
    // also when nothing was found.
    BeginAdding();
    FFolderSearch->Start(folder);
}

void TSourceListController::AddListFile(const QString& listFile)
{
    // A read error is logged but does not stop the method: AddFiles gets whatever was read, and
    // with an empty result it still sees to AddingFinished.
    QString error;
    const QStringList paths = ReadListFile(listFile, &error);
    if (!error.isEmpty())
        FFrame->AddToLog(liMain, QStringLiteral("Cannot read ") + listFile + QStringLiteral(": ") + error);
    AddFiles(paths);
}

void TSourceListController::AddOpenedPaths(const QStringList& paths)
{
    AddFiles(OpenedPathsToAdd(paths));
}

bool TSourceListController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FFrame->FrameWindow())
        return QObject::eventFilter(watched, event);
    // Returning true consumes an event, while false passes it on to the window. A drag is turned
    // away while an add is running.
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (FAdding || !enter->mimeData()->hasUrls())
            return false;
        enter->acceptProposedAction();
        return true;
    }
    if (event->type() != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    QStringList paths;
    // A dragged web link has a URL but no local path, so it passes the DragEnter test and is
    // sorted out only here.
    for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // FAdding is tested again because an add may have begun between the drag entering the window
    // and the drop.
    if (paths.isEmpty() || FAdding)
        return false;
    drop->acceptProposedAction();
    FLastOpenedDir = QFileInfo(paths.last()).absolutePath();
    AddFiles(DroppedPathsToAdd(paths));
    return true;
}

// ---------------------------------------------------------------- the add itself

TProbeQueue* TSourceListController::ProbeQueue()
{
    // The queue is built on first need and kept for later adds, so it works with the tool paths of
    // that moment. AbortAdding and MaybeEndAdding look at FProbeQueue directly, so that they do
    // not create a queue just to ask about it.
    if (FProbeQueue)
        return FProbeQueue;
    FProbeQueue = new TProbeQueue(FFrame->ToolPaths().FFMpegPath, FFrame->ToolPaths().MPlayerPath, 0, this);
    connect(FProbeQueue, &TProbeQueue::FileStarted, this, [this](int, const QString& path) { ShowAddingFile(path); });
    connect(FProbeQueue, &TProbeQueue::ItemReady, this,
            [this](int, const TFileInfoItem& item) { FSourceList->Append(item); });
    // A dropped file goes to the log at most; it is not added to FAddProblems and so does not
    // appear in the box at the end.
    connect(FProbeQueue, &TProbeQueue::FileDropped, this, [this](int, const QString&, const QString& logLine) {
        if (!logLine.isEmpty())
            FFrame->AddToLog(liMain, logLine);
    });
    connect(FProbeQueue, &TProbeQueue::ProbeWarning, this, [this](int, const QString& path, const QString& message) {
        const QString line = path + QStringLiteral(": ") + message;
        FFrame->AddToLog(liMain, line);
        FAddProblems << line;
    });
    // The log line names the path, while the box at the end gets only the message itself.
    connect(FProbeQueue, &TProbeQueue::ProbeError, this, [this](int, const QString& path, const QString& message) {
        const QString line = QStringLiteral("Cannot probe ") + path + QStringLiteral(": ") + message;
        FFrame->AddToLog(liMain, line);
        FAddProblems << message;
        // A tool that cannot start ends the whole add, the folder search included.
        FAddAborted = true;
        FFolderSearch->Abort();
    });
    connect(FProbeQueue, &TProbeQueue::Finished, this, [this](bool aborted) {
        if (aborted)
            FAddAborted = true;
        MaybeEndAdding();
    });
    return FProbeQueue;
}

// ---------------------------------------------------------------- the kept list

void TSourceListController::WatchListChanges()
{
    // Edits made through the pickers change an item in place and bypass these signals, which is
    // why the three picker handlers call ListChanged themselves.
    const TSourceListModel* m = FSourceList;
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { ListChanged(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { ListChanged(); });
    connect(m, &QAbstractItemModel::rowsMoved, this, [this] { ListChanged(); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] { ListChanged(); });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { ListChanged(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { ListChanged(); });
}

void TSourceListController::ListChanged()
{
    // Before the kept list is read, a write would replace it.
    if (FSavedListFile.isEmpty())
        return;
    // A running timer is not restarted, so a steady stream of changes cannot put the write off
    // forever. Changes at 0, 100 and 250 ms are written together at about 300 ms; one at 310 ms
    // starts a new delay.
    FSavePending = true;
    if (!FSaveTimer->isActive())
        FSaveTimer->start();
}

bool TSourceListController::WriteSavedList(QString* error)
{
    // The flag and the timer are cleared before writing, so a call from the destructor or
    // SaveListNow leaves no second write behind. They stay cleared when the write fails, and the
    // next attempt comes with the next change.
    FSavePending = false;
    FSaveTimer->stop();
    return WriteFileInfoListFile(FSavedListFile, FMasterFileInfoList(), error);
}

void TSourceListController::SaveListNow()
{
    if (!FSavePending)
        return;
    QString error;
    // std::exchange hands back the former value, so only the first of several failures in a row is
    // logged. A write that succeeds resets the flag, and a later failure is reported again.
    if (WriteSavedList(&error))
        FSaveFailed = false;
    else if (!std::exchange(FSaveFailed, true))
        FFrame->AddToLog(liMain, QStringLiteral("Cannot write the file list to %1: %2").arg(FSavedListFile, error));
}

void TSourceListController::RestoreSavedList()
{
    // The file name doubles as the mark that the list was restored, so a second call does nothing.
    if (!FSavedListFile.isEmpty())
        return;
    // The parts are joined without a separator, so AppDataFolder must end with one. From this line
    // on ListChanged accepts changes, the ones made by the restore itself included.
    FSavedListFile = FFrame->Folders().AppDataFolder + QStringLiteral("lists/converter.json");
    TFileInfoList items;
    QString error;
    if (!ReadFileInfoListFile(FSavedListFile, &items, &error))
        FFrame->AddToLog(liMain, QStringLiteral("Cannot read the last file list %1: %2").arg(FSavedListFile, error));
    // Entries whose file no longer exists are removed before they reach the model, and only their
    // number is logged.
    const qsizetype gone = items.removeIf([](const TFileInfoItem& item) { return !QFileInfo(item.FilePath).isFile(); });
    if (gone > 0)
        FFrame->AddToLog(liMain, QStringLiteral("%1 files of the last list are gone.").arg(gone));
    // Files added before the restore are kept and follow the restored ones: saved A, B and an
    // already added C give A, B, C. The sum is a new list, so it survives the Clear in
    // RestoreItems. If nothing is left to restore, the model is not touched.
    if (!items.isEmpty())
        RestoreItems(items + FMasterFileInfoList());
}

void TSourceListController::RestoreItems(const TFileInfoList& items)
{
    // The argument must not be the model's own list as FMasterFileInfoList returns it, because
    // Clear would empty it before the loop reads it.
    FSourceList->Clear();
    for (const TFileInfoItem& item : items)
        FSourceList->Append(item);
    // Before Connect has run there are no pickers to refresh.
    if (FFileList)
        RefreshTrackPickers();
}

void TSourceListController::BeginAdding()
{
    // Paths that join a running add must not reset its abort flag or its collected problems.
    if (FAdding)
        return;
    FAdding = true;
    FAddAborted = false;
    FAddProblems.clear();
    // The Settings window saves on close, so info.dat holds what the user chose last.
    ProbeQueue()->SetLanguages(DefaultLanguages());
    // The form may be missing; the add then runs without a status display.
    if (TAddForm* form = FFrame->AddForm()) {
        form->StatusLabel()->setText(QLatin1String(TAddForm::kInitialStatus));
        form->AbortBtn()->setEnabled(true);
        form->show();
        // Above the main window also when the add starts while that is coming up (the start list),
        // which raises itself at the end of its first showing.
        QMetaObject::invokeMethod(
            form,
            [form] {
                // The call is queued, so a short add may have closed the form before it runs. With
                // the form as context object, the call is dropped if the form has been destroyed.
                if (form->isVisible())
                    form->raise();
            },
            Qt::QueuedConnection);
    }
    FFrame->FrameWindow()->setEnabled(false);
}

void TSourceListController::AbortAdding()
{
    if (!FAdding)
        return;
    // The flag is set before the two aborts because either may send Finished and thereby end the
    // add. In that case the last MaybeEndAdding finds FAdding false and returns.
    FAddAborted = true;
    FFolderSearch->Abort();
    if (FProbeQueue)
        FProbeQueue->Abort();
    MaybeEndAdding();
}

void TSourceListController::MaybeEndAdding()
{
    // Called after every step that could be the last one; it does nothing until both the search
    // and the queue are idle.
    if (!FAdding || FFolderSearch->IsRunning() || (FProbeQueue && FProbeQueue->IsBusy()))
        return;
    // FAdding is cleared and the abort flag copied before the form closes or the message box
    // opens. A call that comes back here meanwhile returns at once, and a new add can reset
    // FAddAborted without changing what this one reports.
    FAdding = false;
    const bool aborted = FAddAborted;
    if (TAddForm* form = FFrame->AddForm())
        form->close(); // puts its label back and enables the main window
    // Needed for an add without a form, where no closing form enables the window again.
    FFrame->FrameWindow()->setEnabled(true);
    const QStringList problems = std::exchange(FAddProblems, {});
    // With 13 problems the box shows the first ten and then "(3 more in the log)". AddingFinished
    // is sent only after ShowMessage has returned.
    if (!problems.isEmpty()) {
        QStringList shown = problems.mid(0, kShownProblems);
        if (problems.size() > kShownProblems)
            shown << QStringLiteral("(%1 more in the log)").arg(problems.size() - kShownProblems);
        ShowMessage(FFrame->FrameWindow(), QStringLiteral("Error"), shown.join(u'\n'), QMessageBox::Critical);
    }
    emit AddingFinished(aborted);
}

void TSourceListController::ShowAddingFile(const QString& path)
{
    TAddForm* form = FFrame->AddForm();
    if (!form)
        return;
    QLabel* label = form->StatusLabel();
    // The minimum width serves as a floor while the label has not been laid out yet. Cutting the
    // middle keeps the start of the name and its extension readable.
    const int width = qMax(label->width(), label->minimumWidth());
    label->setText(label->fontMetrics().elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, width));
}

// ---------------------------------------------------------------- list commands

int TSourceListController::SelectedFileIndex() const
{
    // The callers here pass this row on to Item and allow for a null pointer, which is how they
    // cope with having no selected file.
    return TSourceListModel::SelectedRow(FFileList->selectionModel());
}

void TSourceListController::RemoveClick()
{
    // The pickers are refreshed once the rows are gone, since a selection signal sent during the
    // removal could still see the old ones.
    FSourceList->RemoveSelected(FFileList->selectionModel());
    RefreshTrackPickers();
}

void TSourceListController::RemoveAllClick()
{
    if (ShowMessage(FFrame->FrameWindow(), QStringLiteral("Remove All"), QStringLiteral("Remove all from file list?"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // A model reset drops the selection without sending selectionChanged, so the handler set up in
    // Connect cannot be relied on to empty the pickers.
    FSourceList->Clear();
    RefreshTrackPickers();
}

void TSourceListController::UpClick()
{
    FSourceList->MoveSelectedUp(FFileList->selectionModel());
    // Scrolling keeps the current row in view when a held key moves it past the edge of the list.
    FFileList->scrollTo(FFileList->currentIndex());
}

void TSourceListController::DownClick()
{
    FSourceList->MoveSelectedDown(FFileList->selectionModel());
    FFileList->scrollTo(FFileList->currentIndex());
}

void TSourceListController::SelectAllClick()
{
    FSourceList->SelectAll(FFileList->selectionModel());
}

void TSourceListController::SelectNoneClick()
{
    TSourceListModel::SelectNone(FFileList->selectionModel());
}

void TSourceListController::ReverseSelectionClick()
{
    FSourceList->ReverseSelection(FFileList->selectionModel());
}

void TSourceListController::OpenDirectoryClick()
{
    const TFileInfoItem* item = FSourceList->Item(SelectedFileIndex());
    // Only the folder has to exist; the file itself may have been removed since it was added.
    if (!item || !QFileInfo(item->FilePath).absoluteDir().exists())
        return;
    const QString folder = QFileInfo(item->FilePath).absolutePath();
    // The folder is captured by value because the result may arrive after the item has left the
    // list, when the item pointer no longer holds.
    ShowInFileManager(item->FilePath, this, [this, folder](bool shown) {
        if (!shown)
            FFrame->AddToLog(liMain, QStringLiteral("Cannot open ") + folder + u'.');
    });
}

void TSourceListController::PropertiesClick()
{
    const TFileInfoItem* item = FSourceList->Item(SelectedFileIndex());
    // The frame is asked for its form only when there is an item to show.
    if (TInfoForm* info = item ? FFrame->InfoForm() : nullptr)
        info->ShowInfo(item->FilePath);
}

// ---------------------------------------------------------------- track pickers

// The subtitle picker's entries: the track texts, or the names of the subtitle files (they lie beside
// the source, so the folder would only push the name out of sight; the path is the entry's tooltip).
void TSourceListController::FillSubtitlePicker(const QStringList& entries, int kind, int selected)
{
    FSubtitleTracksList->clear();
    for (const QString& entry : entries) {
        if (kind == spSubtitleFiles) {
            FSubtitleTracksList->addItem(QFileInfo(entry).fileName());
            FSubtitleTracksList->setItemData(FSubtitleTracksList->count() - 1, entry, Qt::ToolTipRole);
        } else {
            FSubtitleTracksList->addItem(entry);
        }
    }
    // Set last, because the first entry added to an empty combo box becomes current by itself. An
    // index of -1 leaves nothing selected.
    FSubtitleTracksList->setCurrentIndex(selected);
}

void TSourceListController::RefreshTrackPickers()
{
    const TFileInfoItem* item = FSourceList->Item(SelectedFileIndex());
    const TTrackPickers pickers = TrackPickersOf(item);
    FAudioTracksList->clear();
    FAudioTracksList->addItems(pickers.AudioEntries);
    FAudioTracksList->setCurrentIndex(pickers.AudioSelected);
    // Without a selected file the type picker keeps its last value, while the two track pickers
    // are filled from whatever TrackPickersOf gives for null.
    if (item)
        FSubtitleTypesList->setCurrentIndex(pickers.SubtitleType);
    FillSubtitlePicker(pickers.SubtitleEntries, pickers.SubtitleType, pickers.SubtitleSelected);
    // Sent on every refresh, also when the row is the same as before or no file is selected, so
    // receivers must accept a null item.
    emit SelectedFileChanged(SelectedFileIndex(), item);
}

void TSourceListController::AudioTracksListChange()
{
    if (TFileInfoItem* item = FSourceList->Item(SelectedFileIndex())) {
        ApplyAudioPick(*item, FAudioTracksList->currentIndex(), FAudioTracksList->count(),
                       FAudioTracksList->currentText());
        ListChanged();
    }
}

void TSourceListController::SubtitleTypesListChange()
{
    TFileInfoItem* item = FSourceList->Item(SelectedFileIndex());
    if (!item)
        return;
    const int kind = FSubtitleTypesList->currentIndex();
    // Refilling the picker from code does not run SubtitleTracksListChange, so the new kind is
    // stored in the item explicitly by the next call.
    FillSubtitlePicker(SubtitlePickerEntries(*item, kind), kind, SubtitlePickerSelection(*item, kind));
    ApplySubtitleTypePick(*item, kind);
    ListChanged();
}

void TSourceListController::SubtitleTracksListChange()
{
    if (TFileInfoItem* item = FSourceList->Item(SelectedFileIndex())) {
        // The type index goes along because it decides whether the entries stand for subtitle
        // files or tracks, as in FillSubtitlePicker.
        ApplySubtitlePick(*item, FSubtitleTypesList->currentIndex(), FSubtitleTracksList->currentIndex(),
                          FSubtitleTracksList->count());
        ListChanged();
    }
}

} // namespace durivo
