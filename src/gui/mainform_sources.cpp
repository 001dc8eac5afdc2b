// The source list of the main window: the ways files get in, the list commands, the track pickers
// and the Properties window.
#include "mainform.h"
#include "pages/converterpage.h"
#include "player/playerpanel.h"

#include "addform.h"
#include "infoform.h"
#include "messages.h"
#include "shellservices.h"

#include "core/app/inifile.h"
#include "core/app/log.h"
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
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QTreeView>
#include <QUrl>

namespace durivo {

namespace {

// At most this many problems are listed in the box at the end of an add (all go to the main log).
constexpr int kShownProblems = 10;

// The dialog filter as written in the design ("Name|*.a;*.b|Name|...") in the file dialog's form.
QString FileDialogFilter(const QString& designFilter)
{
    // Names and pattern groups alternate in the design string, so "Video|*.avi;*.mkv|All|*.*"
    // splits into four parts and comes out as "Video (*.avi *.mkv);;All (*)".
    const QStringList parts = designFilter.split(u'|');
    QStringList filters;
    // Steps over name and pattern pairs. The bound i + 1 leaves out a last name that has no
    // patterns after it, so three parts give one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
        // QFileDialog expects the patterns in parentheses with spaces between them, and ";;"
        // between filters.
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

// A folder to start a dialog in: FLastOpenedDir when it still exists.
QString StartFolder(const QString& folder)
{
    // An empty result leaves the choice of the start folder to the dialog.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

} // namespace

// ---------------------------------------------------------------- construction

void TMainForm::BuildSourceCommands()
{
    // This object is the context of the connections made here and in ProbeQueue(), so destroying
    // it cuts them all at once. It has to exist before the first connect below and before the
    // probe queue is first asked for.
    FSourcesContext = std::make_unique<QObject>();
    QObject* ctx = FSourcesContext.get();
    setAcceptDrops(true);
    // The pickers belong to the converter page, and only pointers to them are kept here, so the
    // page has to be built before this runs.
    FAudioTracksList = FConverterPage->AudioTracksList();
    FSubtitleTypesList = FConverterPage->SubtitleTypesList();
    FSubtitleTracksList = FConverterPage->SubtitleTracksList();

    FFolderSearch = new TMediaFolderSearch(this);
    // Each file goes to the probe queue as soon as it is found, so probing runs while the search
    // goes on. That is why the end of an add waits for both.
    connect(FFolderSearch, &TMediaFolderSearch::Found, ctx, [this](const QString& path) {
        ShowAddingFile(path);
        ProbeQueue()->Add({path});
    });
    // A normal end leaves FAddAborted as it is, so an abort noted earlier in the same add is not
    // lost.
    connect(FFolderSearch, &TMediaFolderSearch::Finished, ctx, [this](bool aborted) {
        if (aborted)
            FAddAborted = true;
        MaybeEndAdding();
    });

    using THandler = void (TMainForm::*)();
    const TMainMenuActions& m = FMenu;
    const TConverterPage* page = FConverterPage;
    // The menu bar and the page have separate actions for the same commands. Pairing both with one
    // handler keeps them alike.
    const std::pair<QAction*, THandler> commands[] = {
        {m.AddFile, &TMainForm::AddFileClick},
        {m.AddFolder, &TMainForm::AddFolderClick},
        {m.AddFolderTree, &TMainForm::AddFolderTreeClick},
        {page->AddFileAction(), &TMainForm::AddFileClick},
        {page->AddFolderAction(), &TMainForm::AddFolderClick},
        {page->AddFolderTreeAction(), &TMainForm::AddFolderTreeClick},
        {m.Remove, &TMainForm::RemoveClick},
        {m.RemoveAll, &TMainForm::RemoveAllClick},
        {m.Up, &TMainForm::UpClick},
        {m.Down, &TMainForm::DownClick},
        {m.SelectAll, &TMainForm::SelectAllClick},
        {m.SelectNone, &TMainForm::SelectNoneClick},
        {m.ReverseSelection, &TMainForm::ReverseSelectionClick},
        {m.FileInfo, &TMainForm::PropertiesClick},
        {page->FileInfoAction(), &TMainForm::PropertiesClick},
    };
    // The init capture copies the member pointer, because a structured binding cannot be captured
    // by its plain name before C++20.
    for (const auto& [a, handler] : commands)
        connect(a, &QAction::triggered, ctx, [this, h = handler] { (this->*h)(); });
    connect(FConverterPage->RemoveButton(), &QPushButton::clicked, ctx, [this] { RemoveClick(); });

    // The list's pop-up: the edit commands are the Edit menu's own actions (one shortcut each);
    // "Open Directory" and "Properties" have shortcuts while the list has the focus.
    FFileListMenu = new QMenu(this);
    FFileListMenu->setObjectName(QStringLiteral("FileListPopupMenu"));
    // Makes one entry of the pop-up. A null handler adds the entry without connecting it, and an
    // empty key leaves it without a shortcut.
    const auto popup = [this, ctx](const QString& text, const char* name, THandler handler,
                                   const QKeySequence& key = {}) {
        QAction* a = FFileListMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (handler) // else the player panel handles it
            connect(a, &QAction::triggered, ctx, [this, handler] { (this->*handler)(); });
        if (!key.isEmpty()) {
            // With this context the key works while the list or a child of it has the focus. For
            // that the action must belong to the list as well as to the menu, hence addAction on
            // the list.
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            FFileList->addAction(a);
        }
        return a;
    };
    popup(QStringLiteral("Add Files"), "AddFilesPopupMenu", &TMainForm::AddFileClick);
    popup(QStringLiteral("Add Folder"), "AddFolderPopupMenu", &TMainForm::AddFolderClick);
    popup(QStringLiteral("Add Folder Tree"), "AddFolderTreePopupMenu", &TMainForm::AddFolderTreeClick);
    // A null pointer in the loop below stands for a separator. The typed variable is needed
    // because a bare nullptr beside QAction pointers would leave the braced list without a single
    // element type.
    QAction* const separator = nullptr;
    for (QAction* a : {separator, m.Remove, m.RemoveAll, separator, m.Up, m.Down, separator, m.SelectAll, m.SelectNone,
                       m.ReverseSelection, separator}) {
        if (!a)
            FFileListMenu->addSeparator();
        else
            FFileListMenu->addAction(a);
    }
    popup(QStringLiteral("Open Directory"), "OpenDirectoryPopupMenu", &TMainForm::OpenDirectoryClick,
          QKeySequence(Qt::CTRL | Qt::Key_O));
    popup(QStringLiteral("Properties"), "PropertiesPopupMenu", &TMainForm::PropertiesClick,
          QKeySequence(Qt::CTRL | Qt::Key_I));
    FPreviewPopupAction
        = popup(QStringLiteral("Preview"), "PreviewPopupMenu", nullptr, QKeySequence(Qt::CTRL | Qt::Key_P));
    FFileList->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this view the signal gives the position in viewport coordinates.
    // Mapping it through the view itself would shift the menu by the height of the header.
    connect(FFileList, &QWidget::customContextMenuRequested, ctx,
            [this](const QPoint& pos) { FFileListMenu->popup(FFileList->viewport()->mapToGlobal(pos)); });

    // Clicks, arrow keys and every other change of the selection: the pickers always show the row
    // their handlers act on.
    connect(FFileList->selectionModel(), &QItemSelectionModel::selectionChanged, ctx,
            [this] { RefreshTrackPickers(); });
    // QComboBox sends activated for a choice of the user, not for setCurrentIndex.
    // RefreshTrackPickers can therefore refill the pickers without writing anything back into the
    // item.
    connect(FAudioTracksList, &QComboBox::activated, ctx, [this] { AudioTracksListChange(); });
    connect(FSubtitleTypesList, &QComboBox::activated, ctx, [this] { SubtitleTypesListChange(); });
    connect(FSubtitleTracksList, &QComboBox::activated, ctx, [this] { SubtitleTracksListChange(); });
}

const TFileInfoList& TMainForm::FMasterFileInfoList() const
{
    return FSourceList->FMasterFileInfoList();
}

// Reads info.dat anew on each call instead of asking the Settings window, so it also works before
// that window has been created.
TDefaultLanguages TMainForm::DefaultLanguages() const
{
    const TSettingsOptions settings
        = LoadSettingsOptions(TIniFile(FAppDataFolder + QStringLiteral("info.dat")).Load(),
                              DefaultSettingsOptions(QThread::idealThreadCount()));
    return {settings.DefaultAudioLanguage, settings.DefaultSubtitleLanguage};
}

// ---------------------------------------------------------------- ways in

void TMainForm::AddFileClick()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Open"), StartFolder(FLastOpenedDir), FileDialogFilter(AddFileDialogFilter()), nullptr,
        QFileDialog::HideNameFilterDetails);
    // A cancelled dialog returns an empty list. Leaving here keeps FLastOpenedDir and sends no
    // AddingFinished.
    if (files.isEmpty())
        return;
    FLastOpenedDir = QFileInfo(files.last()).absolutePath();
    AddFiles(files);
}

void TMainForm::AddFolderClick()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder"), StartFolder(FLastOpenedDir));
    if (folder.isEmpty())
        return;
    // Here the chosen folder itself is remembered, whereas AddFileClick remembers the folder that
    // holds the file.
    FLastOpenedDir = folder;
    AddFolder(folder);
}

void TMainForm::AddFolderTreeClick()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder"), StartFolder(FLastOpenedDir));
    if (folder.isEmpty())
        return;
    FLastOpenedDir = folder;
    // Unlike AddFolderClick, which lists its folder at once, this hands over to the folder search,
    // and the files arrive through its Found signal.
    AddFolderTree(folder);
}

// The common way in for files, dropped paths, folders and list files. Paths given while an add is
// running join that add, because BeginAdding then does nothing.
void TMainForm::AddFiles(const QStringList& paths)
{
    // Files added before the event loop turns (a list file at start) are probed with the library.
    PreloadMediaInfo();
    if (paths.isEmpty()) {
        // An empty list still gets its AddingFinished, so that a caller waiting for the signal is
        // not left hanging. During a running add it is held back, as that add sends its own at the
        // end.
        if (!FAdding)
            emit AddingFinished(false);
        return;
    }
    // Has to come before the paths are queued: it clears the results of the last add and sets the
    // languages, and MaybeEndAdding ignores everything while FAdding is false.
    BeginAdding();
    ProbeQueue()->Add(paths);
    // Paths that name no file are settled at once.
    MaybeEndAdding();
}

void TMainForm::AddFolder(const QString& folder)
{
    // A folder without media files gives an empty list, which AddFiles answers with AddingFinished
    // at once.
    AddFiles(ListFolderMediaFiles(folder));
}

void TMainForm::AddFolderTree(const QString& folder)
{
    if (FFolderSearch->IsRunning())
        return; // one search at a time; the window is disabled while it runs
    // FAdding must be set before the search starts, or a Finished signal that came first would be
    // ignored by MaybeEndAdding and the window would stay disabled.
    BeginAdding();
    FFolderSearch->Start(folder);
}

void TMainForm::AddListFile(const QString& listFile)
{
    QString error;
    const QStringList paths = ReadListFile(listFile, &error);
    if (!error.isEmpty())
        AddToLog(liMain, QStringLiteral("Cannot read ") + listFile + QStringLiteral(": ") + error);
    // Runs after a read error too, with whatever paths were read. If there are none, the caller
    // still gets AddingFinished.
    AddFiles(paths);
}

void TMainForm::AddOpenedPaths(const QStringList& paths)
{
    AddFiles(OpenedPathsToAdd(paths));
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Whether the URLs are local files is left to dropEvent. This only decides if the drag may
    // enter at all.
    if (!FAdding && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(event);
}

void TMainForm::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // FAdding is tested again because an add may have begun after the drag entered the window. A
    // drop of web addresses alone leaves paths empty and goes to the base class.
    if (paths.isEmpty() || FAdding) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // For a dropped folder this is its parent: dropping /media/films stores /media.
    FLastOpenedDir = QFileInfo(paths.last()).absolutePath();
    AddFiles(DroppedPathsToAdd(paths));
}

// ---------------------------------------------------------------- the add itself

TProbeQueue* TMainForm::ProbeQueue()
{
    // The queue is created on first use and then kept for later adds, so its signals are connected
    // once.
    if (FProbeQueue)
        return FProbeQueue;
    FProbeQueue = new TProbeQueue(FFFMpegPath, FMPlayerPath, 0, this);
    QObject* ctx = FSourcesContext.get();
    connect(FProbeQueue, &TProbeQueue::FileStarted, ctx, [this](int, const QString& path) { ShowAddingFile(path); });
    connect(FProbeQueue, &TProbeQueue::ItemReady, ctx,
            [this](int, const TFileInfoItem& item) { FSourceList->Append(item); });
    // An empty log line means the file is dropped silently. Dropped files do not enter
    // FAddProblems and so do not appear in the box at the end.
    connect(FProbeQueue, &TProbeQueue::FileDropped, ctx, [this](int, const QString&, const QString& logLine) {
        if (!logLine.isEmpty())
            AddToLog(liMain, logLine);
    });
    connect(FProbeQueue, &TProbeQueue::ProbeWarning, ctx, [this](int, const QString& path, const QString& message) {
        const QString line = path + QStringLiteral(": ") + message;
        AddToLog(liMain, line);
        // Warnings are collected instead of shown at once, so that one box at the end covers the
        // whole add.
        FAddProblems << line;
    });
    connect(FProbeQueue, &TProbeQueue::ProbeError, ctx, [this](int, const QString& path, const QString& message) {
        const QString line = QStringLiteral("Cannot probe ") + path + QStringLiteral(": ") + message;
        AddToLog(liMain, line);
        // The box gets the message alone, while the log line above also names the path.
        FAddProblems << message;
        // A tool that cannot start ends the whole add, the folder search included.
        FAddAborted = true;
        // The end of the add is not forced here. It comes from the Finished handlers, which call
        // MaybeEndAdding.
        FFolderSearch->Abort();
    });
    connect(FProbeQueue, &TProbeQueue::Finished, ctx, [this](bool aborted) {
        if (aborted)
            FAddAborted = true;
        MaybeEndAdding();
    });
    return FProbeQueue;
}

void TMainForm::BeginAdding()
{
    // Makes a second call during an add harmless: the problems and the abort flag collected so far
    // are kept.
    if (FAdding)
        return;
    FAdding = true;
    FAddAborted = false;
    FAddProblems.clear();
    FFileAddingStoppedByUser = false;
    // The Settings window saves on close, so info.dat holds what the user chose last.
    ProbeQueue()->SetLanguages(DefaultLanguages());
    // The add works without its progress window too; each use of FAddForm is guarded.
    if (FAddForm) {
        FAddForm->StatusLabel()->setText(QLatin1String(TAddForm::kInitialStatus));
        FAddForm->AbortBtn()->setEnabled(true);
        FAddForm->show();
        // Above the main window also when the add starts while that is coming up (the start list),
        // which raises itself at the end of its first showing.
        TAddForm* form = FAddForm;
        // With the form as context, the queued call is dropped if the form is destroyed first. The
        // visibility test covers an add that ended, and closed the form, before the event loop got
        // to this call.
        QMetaObject::invokeMethod(
            form,
            [form] {
                if (form->isVisible())
                    form->raise();
            },
            Qt::QueuedConnection);
    }
    // Keeps the user from changing the list during the add. MaybeEndAdding enables the window
    // again, so every add has to reach its end there.
    setEnabled(false);
}

void TMainForm::AbortAdding()
{
    if (!FAdding)
        return;
    // Set before the two Abort calls, so that the add is reported as aborted even if one of them
    // sends Finished straight away.
    FAddAborted = true;
    FFolderSearch->Abort();
    if (FProbeQueue)
        FProbeQueue->Abort();
    // Covers the case that the search and the queue were both idle already. If a Finished signal
    // has ended the add meanwhile, FAdding is false and this does nothing.
    MaybeEndAdding();
}

void TMainForm::MaybeEndAdding()
{
    // The one place where an add ends. It is called after each part that may have been the last:
    // when the search finishes while files are still being probed it returns here, and the
    // Finished signal of the queue calls it again.
    if (!FAdding || FFolderSearch->IsRunning() || (FProbeQueue && FProbeQueue->IsBusy()))
        return;
    // Cleared before the form is closed and the box is shown, since code run from there may call
    // back into this method or start a new add.
    FAdding = false;
    // Copied because the message box runs an event loop. An add started in it would reset
    // FAddAborted before the signal below is sent.
    const bool aborted = FAddAborted;
    if (FAddForm)
        FAddForm->close(); // puts its label back and enables this window
    // Needed for the case without an add form, where nothing else enables the window.
    setEnabled(true);
    FFileAddingStoppedByUser = false;
    // Moves the list out and leaves the member empty, so problems of a later add cannot mix with
    // these.
    const QStringList problems = std::exchange(FAddProblems, {});
    if (!problems.isEmpty()) {
        // With 13 problems the box has ten lines followed by "(3 more in the log)".
        QStringList shown = problems.mid(0, kShownProblems);
        if (problems.size() > kShownProblems)
            shown << QStringLiteral("(%1 more in the log)").arg(problems.size() - kShownProblems);
        ShowMessage(this, QStringLiteral("Error"), shown.join(u'\n'), QMessageBox::Critical);
    }
    // Sent last, after the box has been dismissed, so receivers find the add closed and the window
    // enabled.
    emit AddingFinished(aborted);
}

void TMainForm::ShowAddingFile(const QString& path)
{
    if (!FAddForm)
        return;
    QLabel* label = FAddForm->StatusLabel();
    // A label that has not been laid out yet can have a width that means nothing, so its minimum
    // width is the lower limit.
    const int width = qMax(label->width(), label->minimumWidth());
    // Cutting in the middle keeps both the start of the name and the extension readable.
    label->setText(label->fontMetrics().elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, width));
}

// ---------------------------------------------------------------- list commands

int TMainForm::SelectedFileIndex() const
{
    // Callers pass this row to FSourceList->Item() and test the pointer they get, which covers the
    // case without a usable selection.
    return TSourceListModel::SelectedRow(FFileList->selectionModel());
}

void TMainForm::RemoveClick()
{
    FSourceList->RemoveSelected(FFileList->selectionModel());
    // Called directly and not left to selectionChanged: a model reset, for one, empties the
    // selection without that signal. It runs after the rows are gone, so the pickers and the
    // player see the list as it now is.
    RefreshTrackPickers();
}

void TMainForm::RemoveAllClick()
{
    // Any answer but Yes keeps the list, and that includes closing the box.
    if (ShowMessage(this, QStringLiteral("Remove All"), QStringLiteral("Remove all from file list?"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    FSourceList->Clear();
    RefreshTrackPickers();
}

void TMainForm::UpClick()
{
    FSourceList->MoveSelectedUp(FFileList->selectionModel());
    // Keeps the current row in view when the move has carried it past the visible part.
    FFileList->scrollTo(FFileList->currentIndex());
}

void TMainForm::DownClick()
{
    FSourceList->MoveSelectedDown(FFileList->selectionModel());
    FFileList->scrollTo(FFileList->currentIndex());
}

void TMainForm::SelectAllClick()
{
    FSourceList->SelectAll(FFileList->selectionModel());
}

void TMainForm::SelectNoneClick()
{
    TSourceListModel::SelectNone(FFileList->selectionModel());
}

void TMainForm::ReverseSelectionClick()
{
    FSourceList->ReverseSelection(FFileList->selectionModel());
}

void TMainForm::OpenDirectoryClick()
{
    const TFileInfoItem* item = FSourceList->Item(SelectedFileIndex());
    // Ends quietly when no row is selected or the folder has gone since the file was added.
    if (!item || !QFileInfo(item->FilePath).absoluteDir().exists())
        return;
    // The answer may come later, when the item could have been removed. The callback therefore
    // holds its own copy of the folder and not the item pointer.
    const QString folder = QFileInfo(item->FilePath).absolutePath();
    ShowInFileManager(item->FilePath, FSourcesContext.get(), [this, folder](bool shown) {
        if (!shown)
            AddToLog(liMain, QStringLiteral("Cannot open ") + folder + u'.');
    });
}

TInfoForm* TMainForm::InfoForm()
{
    // The result can still be null after this, so PropertiesClick tests it.
    EnsureLateWindows();
    return FInfoForm;
}

void TMainForm::PropertiesClick()
{
    const TFileInfoItem* item = FSourceList->Item(SelectedFileIndex());
    // Without a selected item InfoForm() is not called, so the late windows are not created for
    // nothing.
    if (TInfoForm* info = item ? InfoForm() : nullptr)
        info->ShowInfo(item->FilePath);
}

// ---------------------------------------------------------------- track pickers

// The subtitle picker's entries: the track texts, or the names of the subtitle files (they lie beside
// the source, so the folder would only push the name out of sight; the path is the entry's tooltip).
void TMainForm::FillSubtitlePicker(const QStringList& entries, int kind, int selected)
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
    // Has to follow the filling, because a combo box selects its first entry as soon as one is
    // added to an empty list. An index of -1 leaves nothing selected.
    FSubtitleTracksList->setCurrentIndex(selected);
}

// Rebuilds the pickers from the selected item. It runs on each change of the selection and after
// rows are removed.
void TMainForm::RefreshTrackPickers()
{
    const TFileInfoItem* item = FSourceList->Item(SelectedFileIndex());
    const TTrackPickers pickers = TrackPickersOf(item);
    FAudioTracksList->clear();
    FAudioTracksList->addItems(pickers.AudioEntries);
    FAudioTracksList->setCurrentIndex(pickers.AudioSelected);
    // Without an item the type picker keeps what it shows, while the two track pickers are
    // refilled from the result for no item.
    if (item)
        FSubtitleTypesList->setCurrentIndex(pickers.SubtitleType);
    FillSubtitlePicker(pickers.SubtitleEntries, pickers.SubtitleType, pickers.SubtitleSelected);
    // Every refresh also tells the player panel which row and item are selected now.
    StopPlayerForOtherFile(item);
}

void TMainForm::AudioTracksListChange()
{
    if (TFileInfoItem* item = FSourceList->Item(SelectedFileIndex()))
        ApplyAudioPick(*item, FAudioTracksList->currentIndex(), FAudioTracksList->count(),
                       FAudioTracksList->currentText());
}

void TMainForm::SubtitleTypesListChange()
{
    TFileInfoItem* item = FSourceList->Item(SelectedFileIndex());
    if (!item)
        return;
    const int kind = FSubtitleTypesList->currentIndex();
    // The entries and the selection are worked out before ApplySubtitleTypePick gets the item, so
    // they show the choice stored for this kind and not the effect of the switch.
    FillSubtitlePicker(SubtitlePickerEntries(*item, kind), kind, SubtitlePickerSelection(*item, kind));
    ApplySubtitleTypePick(*item, kind);
}

void TMainForm::SubtitleTracksListChange()
{
    if (TFileInfoItem* item = FSourceList->Item(SelectedFileIndex()))
        ApplySubtitlePick(*item, FSubtitleTypesList->currentIndex(), FSubtitleTracksList->currentIndex(),
                          FSubtitleTracksList->count());
}

void TMainForm::StopPlayerForOtherFile(const TFileInfoItem* item)
{
    // The player panel may not exist yet when the first selection changes arrive.
    if (FPlayerPanel)
        FPlayerPanel->StopForOtherFile(SelectedFileIndex(), item);
}

} // namespace durivo
