/*
 * Holds the main window together: it builds the menus, the three function pages, the player
 * column, the option panel and the tray icon, and hands much of the work on to the objects behind
 * them. The constructor builds the controls first, then sets up paths and folders and runs the
 * start-up checks. Settings and start files wait for the first show, the remaining windows usually
 * for the first paint. Pages report back through signals, and while one is busy the menu, the
 * options and the other pages are locked. FTerminationRequested and FClosed guard the two ways
 * out, a failed start and a close.
 */
#include "mainform.h"

#include "aboutform.h"
#include "addform.h"
#include "controls.h"
#include "icons.h"
#include "logform.h"
#include "mainmenu.h"
#include "messages.h"
#include "optionscontroller.h"
#include "resumeoffer.h"
#include "resultnotifier.h"
#include "shellservices.h"
#include "versioncheck.h"
#include "videoaddingform.h"
#include "pages/converterpage.h"
#include "pages/conversioncontroller.h"
#include "pages/sourcelistcontroller.h"
#include "pages/downloadpage.h"
#include "pages/dvdpage.h"
#include "player/playerpanel.h"

#include "core/app/housekeeping.h"
#include "core/app/helpers.h"
#include "core/app/inifile.h"
#include "core/app/log.h"
#include "core/app/startupchecks.h"
#include "core/app/startuptrace.h"
#include "core/options/optionitems.h"
#include "core/tools/mediainfo.h"
#include "platform/sessionactions.h"
#include "platform/shell.h"
#include "platform/taskbarprogress.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace durivo {

namespace {

const QString kFatalCaption = QStringLiteral("Fatal Error");
const QString kErrorCaption = QStringLiteral("Error");
// Section and key of the window geometry in FPlacementFile; RestorePlacement and SavePlacement
// must use the same pair.
const QString kPlacementSection = QStringLiteral("FormStore");
const QString kPlacementKey = QStringLiteral("Geometry");

} // namespace

// The order matters: FLogSink exists before anything can log, BuildUi makes the controls that
// FormCreate fills, and FormCreate sets FPlacementFile, which RestorePlacement reads. The player
// is connected last because it takes buttons and actions that the converter page and the menu have
// made by then.
TMainForm::TMainForm(TMainFormEnvironment environment, QWidget* parent)
    : QMainWindow(parent)
    , FEnv(std::move(environment))
    , FOptions(std::make_unique<TOptionsController>(*this))
{
    setObjectName(QStringLiteral("MainForm"));
    // The default exit is queued because QCoreApplication::exit has no effect before the event
    // loop runs. A fatal problem found in this constructor therefore still ends the program, at
    // the first turn of the loop.
    if (!FEnv.Quit) {
        FEnv.Quit = [](int code) {
            QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        };
    }
    FLogSink = new TLogSink(this);
    FVersionCheck = new TVersionCheck(*this);
    StartupMark("main window: begin");
    BuildUi();
    StartupMark("main window: controls built");
    FormCreate();
    StartupMark("main window: start-up checks done");
    FOptions->Connect();
    RestorePlacement();
    // Collects the controls that drive the player from the converter page and the main menu, so
    // that TPlayerPanel needs to know neither of them.
    TPlayerCommands commands;
    commands.FileList = FFileList;
    commands.SourceList = FConverterPage->Sources()->SourceList();
    commands.PreviewBtn = FConverterPage->PreviewButton();
    commands.DelaysBtn = FConverterPage->DelaysButton();
    commands.DelaysAction = FMenu.Delays;
    commands.PreviewAction = FConverterPage->Sources()->PreviewPopupAction();
    commands.EffectsBtn = FConverterPage->EffectsButton();
    commands.TrimBtn = FConverterPage->TrimButton();
    commands.TrimAction = FMenu.Trim;
    FPlayerPanel->ConnectCommands(commands);
    connect(FConverterPage->Sources(), &TSourceListController::SelectedFileChanged, FPlayerPanel,
            &TPlayerPanel::StopForOtherFile);
    // The media tools put their entries into both Tools menus when made.
    for (QMenu* tools : {FMenu.Tools, FConverterPage->ToolsMenu()})
        connect(tools, &QMenu::aboutToShow, this, [this] { EnsureLateWindows(); });
}

// Defined in this file, where the types of the owned objects are included and complete.
TMainForm::~TMainForm() = default;

// ---------------------------------------------------------------- layout

void TMainForm::BuildUi()
{
    // Made before BuildRightColumn, which passes the timer to the player panel. It ticks every 500
    // ms once started; nothing starts it here.
    FPositionTimerPlayer = Named(new QTimer(this), "PositionTimerPlayer");
    FPositionTimerPlayer->setInterval(500);

    BuildMenus();

    // Has to come before the right column, the option panel and the bottom bar: BuildBottomBar
    // walks FPages for their buttons, and FFileList, used below, is set here too.
    BuildPages();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(FFuncPages, 1);
    top->addWidget(BuildRightColumn());

    FNormalPanel = Named(new QWidget, "NormalPanel");
    auto* normal = new QVBoxLayout(FNormalPanel);
    normal->setContentsMargins(0, 0, 0, 0);
    normal->addLayout(top, 1);
    normal->addWidget(FOptions->BuildPanel());
    normal->addWidget(BuildBottomBar());

    auto* central = Named(new QWidget, "ClientArea");
    FClientLayout = new QVBoxLayout(central);
    FClientLayout->setContentsMargins(8, 8, 8, 4);
    FClientLayout->addWidget(FNormalPanel);
    setCentralWidget(central);

    FStatusPanel0 = Named(new QLabel, "StatusPanel0");
    FStatusPanel1 = Named(new QLabel, "StatusPanel1");
    FStatusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(FStatusPanel0, 1);
    statusBar()->addPermanentWidget(FStatusPanel1);

    BuildTray();

    // Connected after the tabs were added, so the index change caused by adding the first tab does
    // not run FuncPagesChange on a half-built window.
    connect(FFuncPages, &QTabWidget::currentChanged, this, [this] { FuncPagesChange(); });
    // The tool tip carries the number of files, so each way the row count can change has to
    // refresh it: rows added, rows removed and a model reset. The call after the connections sets
    // the first text.
    const auto* model = FFileList->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { UpdateFileListHint(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateFileListHint(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateFileListHint(); });
    UpdateFileListHint();

    // The size for a first start; RestorePlacement replaces it when a stored geometry exists.
    resize(1024, 700);
}

void TMainForm::BuildMenus()
{
    const TMainMenu menu
        = BuildMainMenu(menuBar(), FEnv.Branding, this, [this](const QString& link) { OpenHelpLink(link); });
    // The actions are kept because other parts need them later: the constructor gives Delays and
    // Trim to the player panel.
    FMenu = menu.Actions;
    connect(FMenu.Exit, &QAction::triggered, this, [this] { ExitClick(); });
    connect(menu.UpdateVideoDownloader, &QAction::triggered, this,
            [this] { ShowMessage(this, QStringLiteral("Info"), VideoDownloaderUpdateText(), QMessageBox::Information); });
    connect(menu.Logs, &QAction::triggered, this, [this] { LogsClick(); });
    connect(menu.GenerateLogs, &QAction::triggered, this, [this] { GenerateLogsClick(); });
    connect(menu.About, &QAction::triggered, this, [this] { AboutClick(); });
}

// Makes the tabs and their controllers. A position in FPages must equal the tab's index, because
// FuncPagesChange uses the current tab index to pick the page and to decide which one is active.
// Add or move a page in both places, and keep fpConverter, fpDownloader and fpDVDRipper in step.
void TMainForm::BuildPages()
{
    FFuncPages = Named(new QTabWidget, "FuncPages");
    FFuncPages->setDocumentMode(false);
    // Adds an empty tab and returns its widget for a controller to fill. Captions and visibility
    // come later, from ShowBranding.
    const auto host = [this](const char* name) {
        auto* w = Named(new QWidget, name);
        FFuncPages->addTab(w, QString());
        return w;
    };
    FConverterPage = new TConverterPage(this, host("ConverterPage"));
    FDownloadPage = new TDownloadPage(this, host("DownloaderPage"));
    FDVDPage = new TDVDPage(this, host("DVDRipperPage"));
    FPages = {FConverterPage, FDownloadPage, FDVDPage};
    for (TPageController* page : std::as_const(FPages)) {
        connect(page, &TPageController::ProgressChanged, this, [this](int percent) { ShowTaskProgress(percent); });
        connect(page, &TPageController::BusyChanged, this, [this] { PagesBusyChanged(); });
    }

    // The converter is the page the window opens on and the source commands act on its list.
    FConverterPage->EnsureBuilt();
    FFileList = FConverterPage->FileList();
}

// Shows progress on the taskbar and in the tray tool tip. A negative percent means that no work is
// running: the bar is cleared and the tool tip returns to the title. With 42 the bar stands at 42
// of 100 and the tool tip reads "42%".
void TMainForm::ShowTaskProgress(int percent)
{
    if (percent < 0) {
        // FTaskbar is null until StartTaskbarProgress, the last direct step of FormCreate, has
        // run.
        if (FTaskbar)
            FTaskbar->Clear();
        FTrayIcon->setToolTip(Title());
        return;
    }
    if (FTaskbar)
        FTaskbar->SetProgress(percent, 100);
    FTrayIcon->setToolTip(QString::number(percent) + u'%');
}

void TMainForm::ShowTrayIcon()
{
    // Shown whether a tray is found or not (where none is, nothing appears).
    FTrayIcon->show();
}

// Locks or unlocks the window around the work of a page. With the converter busy, the menu, the
// option panel and the settings button are disabled and the other two pages locked, while the
// converter itself is left alone to manage its own controls. Once no page is busy, working is
// null, so the loop unlocks each page.
void TMainForm::PagesBusyChanged()
{
    TPageController* working = nullptr;
    for (TPageController* page : std::as_const(FPages))
        if (page->IsBusy())
            working = page;
    const bool locked = working != nullptr;
    MenuState(!locked);
    // Disabled as a whole, so each control keeps the state its own rules gave it.
    FOptions->Panel()->setEnabled(!locked);
    FOptions->SettingsButton()->setEnabled(!locked);
    for (TPageController* page : std::as_const(FPages))
        if (page != working)
            page->SetLocked(locked);
    // FuncPagesChange returns early while a page is busy, so a tab switch made during the work has
    // not had its rules applied yet; this catches up.
    if (!locked)
        FuncPagesChange();
}

QWidget* TMainForm::BuildRightColumn()
{
    auto* column = Named(new QWidget, "RightPanel");
    column->setFixedWidth(300);

    // The panel needs FPositionTimerPlayer, so BuildUi makes the timer before it calls this.
    FPlayerPanel = new TPlayerPanel(this, FPositionTimerPlayer);
    FPlayerArea = FPlayerPanel->Area();
    FVolumeBar = FPlayerPanel->VolumeBar();

    QTreeWidget* summary = FOptions->BuildSummaryList();

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(6, 0, 0, 0);
    layout->addWidget(FPlayerArea, 3);
    layout->addWidget(Caption(QStringLiteral("Option summary:"), summary));
    layout->addWidget(summary, 2);
    return column;
}

QWidget* TMainForm::BuildBottomBar()
{
    auto* bar = Named(new QWidget, "BottomPanel");
    QPushButton* settings = FOptions->BuildSettingsButton();
    auto* homepage = Button(QStringLiteral("Homepage"), "HomepageBtn");
    const QString homeLink = FEnv.Branding.HelpHomePageLink;
    // A link of blanks counts as none: the button stays in place but is disabled, with a tool tip
    // that tells why.
    if (homeLink.trimmed().isEmpty()) {
        homepage->setEnabled(false);
        homepage->setToolTip(QStringLiteral("No homepage is configured"));
    }
    connect(homepage, &QPushButton::clicked, this, [this, homeLink] { OpenHelpLink(homeLink); });

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(settings);
    layout->addWidget(homepage);
    layout->addStretch();
    // Each page's own buttons; the page switch shows those of the current page.
    for (TPageController* page : std::as_const(FPages))
        for (QPushButton* b : page->BottomButtons()) {
            b->setMinimumWidth(96);
            layout->addWidget(b);
        }
    return bar;
}

// Puts a view below the normal panel in the same client area, so the two share the height when
// both are visible.
void TMainForm::AddRunView(QWidget* view)
{
    FClientLayout->addWidget(view);
}

void TMainForm::BuildTray()
{
    FTrayIcon = Named(new QSystemTrayIcon(this), "TrayIcon");
    FPopupMenuTray = Named(new QMenu(this), "PopupMenuTray");
    FTrayOpenAction = FPopupMenuTray->addAction(QString());
    FTrayOpenAction->setObjectName(QStringLiteral("TrayOpenMenu"));
    connect(FTrayOpenAction, &QAction::triggered, this, [this] { RestoreFromTray(); });
    FPopupMenuTray->addSeparator();
    QAction* exit = FPopupMenuTray->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("TrayExitMenu"));
    connect(exit, &QAction::triggered, this, [this] { TrayExitClick(); });
    FTrayIcon->setContextMenu(FPopupMenuTray);
    // A click or double click on the icon toggles the window: one on screen is minimised, a hidden
    // or minimised one comes back. Other reasons, such as the right click that opens the menu, are
    // ignored.
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        if (isVisible() && !isMinimized())
            showMinimized();
        else
            RestoreFromTray();
    });
    // A click on the balloon brings the window back, so the icon is taken away again.
    connect(FTrayIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        RestoreFromTray();
        FTrayIcon->hide();
    });
    FResultNotifier = Named(new TResultNotifier(FTrayIcon, statusBar(), this), "ResultNotifier");
}

// ---------------------------------------------------------------- start-up

void TMainForm::Fatal(const QString& text)
{
    ShowMessage(nullptr, kFatalCaption, text, QMessageBox::Critical);
    RequestTermination();
}

// Ends the program with exit code 1. Several fatal problems may each show their message, but only
// the first one calls Quit.
void TMainForm::RequestTermination()
{
    if (FTerminationRequested)
        return;
    FTerminationRequested = true;
    FEnv.Quit(1);
}

// The set-up that needs the controls but not a visible window. FPaths comes before SetIcons and
// the checks, which read it, and FFolders before the checks and the clearing of working files. A
// failure to clear is only logged, as leftover files need not stop the start.
void TMainForm::FormCreate()
{
    ShowBranding();
    FPaths = TToolPaths::ForProgramFolder(FEnv.ProgramFolder);
    SetIcons();
    PrepareWorkingFolders();
    RestoreVolume();
    RunStartupChecks();
    QString error;
    if (!ClearWorkingFiles(FFolders, &error))
        FLogSink->AddRawLine(liMain, QStringLiteral("Error while clearing temp folder: ") + error);
    StartTaskbarProgress();
    // Once the event loop runs: the optional updater.
    QMetaObject::invokeMethod(this, [this] { GoUpMessage(); }, Qt::QueuedConnection);
}

// Caption, skin, function pages, fonts; the smallest size follows the fonts.
void TMainForm::ShowBranding()
{
    const TBranding& b = FEnv.Branding;
    setWindowTitle(b.Name);
    ApplySkin(b.Skin);
    // The index i counts tabs and branding entries alike, so the captions have to be in the order
    // in which BuildPages adds the tabs.
    for (int i = 0; i < 3; ++i) {
        FFuncPages->setTabText(i, b.PageCaption[i]);
        FFuncPages->setTabVisible(i, b.PageVisible[i]);
    }
    // Set before the minimum size is taken, because the size hint depends on the font.
    SetFont(this, SystemHintFontName());
    // Takes the larger value in each direction: a hint of 980 x 600 gives a minimum of 980 x 620.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(920, 620)));
}

// The window's and the tray's icon.
void TMainForm::SetIcons()
{
    // Three sources in turn: the icon given by the environment, the one at FPaths.IconPath, and
    // the application's own window icon. The next is tried only while the icon is null.
    QIcon icon = FEnv.Icon;
    if (icon.isNull())
        icon = QIcon(FPaths.IconPath);
    if (icon.isNull())
        icon = QApplication::windowIcon();
    setWindowIcon(icon);
    FTrayIcon->setIcon(icon);
    FTrayIcon->setToolTip(Title());
    FTrayOpenAction->setText(QStringLiteral("Open %1").arg(Title()));
}

// Working folders; the log folder brings the application-data folder with it.
void TMainForm::PrepareWorkingFolders()
{
    FFolders = TWorkingFolders::ForTitle(Title());
    if (!QDir(FFolders.LogFolder).exists())
        QDir().mkpath(FFolders.LogFolder);
    // Joined without a separator, so AppDataFolder has to end in "/".
    FPlacementFile = FFolders.AppDataFolder + QStringLiteral("pos.dat");
}

void TMainForm::RestoreVolume()
{
    // Without a stored value the volume is 20. A value out of range in the file is pulled to the
    // nearest end, so 150 becomes 100 and -5 becomes 0.
    const int volume = TIniFile(InfoFile()).ReadInteger(QStringLiteral("Options"), QStringLiteral("Player"), 20);
    FVolumeBar->setValue(qBound(0, volume, 100));
}

// Programs, folders, the media information library. The library pulls in dozens of other libraries, so
// it loads on a worker thread while the window comes up; a missing file is fatal here, a library that
// will not load as soon as the event loop runs.
void TMainForm::RunStartupChecks()
{
    // The qualifier picks the free function; the plain name would find this method and not the
    // check itself.
    const TStartupCheckResult checks = durivo::RunStartupChecks(FPaths, FFolders);
    // Each problem is logged if it has a log line and then shown. A fatal one also requests the
    // end of the program, but the loop goes on, so the user sees the remaining problems too. The
    // messages have no parent because the window is not up yet.
    for (const TStartupProblem& problem : checks.Problems) {
        if (!problem.LogLine.isEmpty())
            FLogSink->AddRawLine(liMain, problem.LogLine);
        if (problem.Kind == TStartupProblem::Fatal)
            Fatal(problem.Text);
        else
            ShowMessage(nullptr, kErrorCaption, problem.Text, QMessageBox::Critical);
    }
    // Loading it holds the dynamic loader while some 40 libraries come in, and the window's map and
    // first paint wait for that: it starts once the window's first frame is out (at the first turn of
    // the event loop when the window is not shown), or earlier when files are added before then.
    FMediaInfoFound = checks.MediaInfoFound;
    // Queued, so the decision is made when the event loop runs and the window has had its chance
    // to be shown. If it was shown but not yet painted, the flag hands the start over to
    // paintEvent; otherwise the check starts at once. Either way it starts once.
    if (FMediaInfoFound)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FShown && !FPainted)
                    FMediaInfoAfterPaint = true;
                else
                    StartMediaInfoCheck();
            },
            Qt::QueuedConnection);
}

// No session bus is an ordinary desktop-less session, not an error.
void TMainForm::StartTaskbarProgress()
{
    auto taskbar = std::make_unique<TLauncherEntryProgress>(QStringLiteral("org.durivo.Durivo.desktop"));
    QString busError;
    if (!taskbar->Init(&busError))
        AddToLog(liMain, QStringLiteral("Taskbar progress is not available (no session bus: %1).").arg(busError));
    // Kept even when Init failed, so ShowTaskProgress goes on calling it in a session without a
    // bus.
    FTaskbar = std::move(taskbar);
}

// Starts the preload, then asks for the library itself in a later turn of the event loop. That
// turn does nothing but leave its trace mark when the program is already ending, which spares the
// user a second fatal message.
void TMainForm::StartMediaInfoCheck()
{
    PreloadMediaInfo();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!FTerminationRequested && !TMediaInfoLibrary::Load(FPaths.MediaInfoPath))
                Fatal(MediaInfoLoadError());
            StartupMark("main window: media information library loaded");
        },
        Qt::QueuedConnection);
}

// Does nothing when the start-up checks did not find the library, as there is no file to load.
void TMainForm::PreloadMediaInfo()
{
    if (FMediaInfoFound)
        TMediaInfoLibrary::Preload(FPaths.MediaInfoPath);
}

void TMainForm::GoUpMessage()
{
    // The updater is optional: a missing file passes silently, and only a file that is there but
    // cannot be started leaves a line in the log.
    if (FTerminationRequested || !QFileInfo(FPaths.GoupPath).isFile())
        return;
    if (!QProcess::startDetached(FPaths.GoupPath, {}, FPaths.ProgramFolder))
        AddToLog(liMain, QStringLiteral("Cannot start ") + FPaths.GoupPath + u'.');
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event again whenever the window comes back from the tray, while FormShow may
    // run only once. The flag is set before the call, so a show caused from within it does not
    // start it again.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // Only the first paint has follow-up work. FPainted is also what tells the check queued by
    // RunStartupChecks that it need not wait any longer.
    if (FPainted)
        return;
    FPainted = true;
    StartupMark("main window: first paint");
    // Posted: it runs once this frame has been flushed to the screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            StartupMark("main window: first frame out");
            // The flag is taken and cleared in one step, and the library starts before the late
            // windows so that both can proceed together.
            if (std::exchange(FMediaInfoAfterPaint, false))
                StartMediaInfoCheck(); // loads on its thread while the late windows are made
            EnsureLateWindows();
        },
        Qt::QueuedConnection);
}

// Profiles are loaded ahead of the settings. The update check starts only if LoadMainSettings
// returns true, and FuncPagesChange then sets the controls for the page that is current after
// loading.
void TMainForm::LoadProfilesAndSettings()
{
    FOptions->LoadProfiles();
    if (FOptions->LoadMainSettings())
        StartUpdateCheck();
    FuncPagesChange();
}

// The start list or the files a file manager handed over; "runasap": Start once they are in.
void TMainForm::AddStartFiles()
{
    FStartArguments = ParseStartArguments(FEnv.Arguments);
    TSourceListController* sources = FConverterPage->Sources();
    // A scripted start converts the files it names, not the list kept from last time.
    if (FStartArguments.RunAsap)
        sources->RestoreItems({});
    // A list file wins over opened paths: when the arguments hold both, only the list is added.
    if (!FStartArguments.ListFile.isEmpty())
        sources->AddListFile(FStartArguments.ListFile);
    else if (!FStartArguments.OpenedPaths.isEmpty())
        sources->AddOpenedPaths(FStartArguments.OpenedPaths);
    // Asked for after the files were handed over, since the conversion has to wait for them to be
    // added.
    if (FStartArguments.RunAsap)
        FConverterPage->Conversion()->StartWhenAdded();
}

// A batch cut short last time is offered, unless this start brought files of its own.
void TMainForm::OfferResume()
{
    if (!FStartArguments.ListFile.isEmpty() || !FStartArguments.OpenedPaths.isEmpty() || FResumeOffer)
        return;
    FResumeOffer = new TResumeOffer(this, JournalFolder(FFolders.AppDataFolder), this);
    FResumeOffer->SetResume(TJournalKind::Conversion,
                            [this](std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record) {
                                FFuncPages->setCurrentIndex(fpConverter);
                                FConverterPage->Conversion()->Resume(std::move(journal), record);
                            });
    FResumeOffer->SetResume(TJournalKind::DVD,
                            [this](std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record) {
                                FFuncPages->setCurrentIndex(fpDVDRipper);
                                FDVDPage->Resume(std::move(journal), record);
                            });
    FResumeOffer->SetResume(TJournalKind::Download,
                            [this](std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record) {
                                FFuncPages->setCurrentIndex(fpDownloader);
                                FDownloadPage->Resume(std::move(journal), record);
                            });
    // After the window is up, so that the question sits on it.
    QMetaObject::invokeMethod(FResumeOffer, [offer = FResumeOffer] { offer->Offer(); }, Qt::QueuedConnection);
}

void TMainForm::AddOpenedPaths(const QStringList& paths)
{
    FConverterPage->Sources()->AddOpenedPaths(paths);
}

// Makes the late windows first, since FInfoForm may not have been set before that. The result is
// null when the maker provided no such window.
TInfoForm* TMainForm::InfoForm()
{
    EnsureLateWindows();
    return FInfoForm;
}

// The part of the start that needs the loaded settings; showEvent runs it once. Settings come
// first because the option rules and the summary depend on them, and AddStartFiles comes before
// OfferResume, which looks at the parsed arguments.
void TMainForm::FormShow()
{
    StartupMark("main window: first show");
    LoadProfilesAndSettings();
    DeletePreviewPictures(FFolders);
    FOptions->UseSourceChkBtnClick();
    FOptions->ApplyCodecOptionsEnabling();
    AddStartFiles();
    OfferResume();
    FOptions->UpdateSummary();
    AddToLog(liMain, QStringLiteral("Version: ") + FEnv.Branding.Version);
    AddToLog(liMain, QStringLiteral("OS: ") + OperatingSystemName().trimmed());
    AddToLog(liMain, QStringLiteral("CPU: ") + ProcessorName().trimmed());
    AddToLog(liMain, QString());
    FStatusPanel1->setText(QStringLiteral("Version %1").arg(FEnv.Branding.Version));
    FormResize();
    raise();
    activateWindow();
    StartupMark("main window: settings applied");
}

// ---------------------------------------------------------------- page rules, resize, hints

void TMainForm::FuncPagesChange()
{
    const int page = FFuncPages->currentIndex();
    // A page shows its controls even while another page's work keeps the rules as they are.
    if (page >= 0 && page < FPages.size())
        FPages[page]->EnsureBuilt();
    // While a page works, its lock decides what is enabled. PagesBusyChanged calls this method
    // again once the work is over.
    for (TPageController* p : std::as_const(FPages))
        if (p->IsBusy())
            return;
    const bool converter = page == fpConverter;
    FOptions->SetConverterControlsEnabled(converter);
    if (!converter)
        StopMainPlayer();
    FPlayerArea->setVisible(converter);
    for (int i = 0; i < FPages.size(); ++i)
        FPages[i]->Activate(i == page);
}

void TMainForm::StopMainPlayer()
{
    if (FPlayerPanel)
        FPlayerPanel->PlayStopBtnClick();
}

void TMainForm::FormResize()
{
    // Called from an event handler, and Qt does not support exceptions that leave one; an error in
    // a page's layout becomes a line in the log instead. Pages not built yet have nothing to
    // arrange and are skipped.
    try {
        for (TPageController* page : std::as_const(FPages))
            if (page->IsBuilt())
                page->Resized();
    } catch (const std::exception& e) {
        AppendMainLogRaw(QStringLiteral("Form resize error: ") + QString::fromLocal8Bit(e.what()));
    }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::UpdateFileListHint()
{
    FFileList->setToolTip(QStringLiteral("List of files (%1 files)").arg(FFileList->model()->rowCount()));
}

// ---------------------------------------------------------------- output folder

void TMainForm::OpenOutDirBtnClick()
{
    FOptions->OpenOutDirBtnClick();
}

void TMainForm::ShowReport(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon)
{
    FResultNotifier->Show(title, text, icon, 5000);
}

// Carries out what the user chose to happen after a batch. index is the chosen entry, failed the
// number of failed files, and tell shows the result. It is called for the folder and the default
// case only; closing or leaving the session must not wait for someone to read a message.
void TMainForm::PostEncodeAction(int index, int failed, const std::function<void()>& tell)
{
    // Captures tell by reference, which holds only because report is used before this method
    // returns.
    const auto report = [this, &tell] {
        tell();
        if (!isVisible())
            RestoreFromTray();
    };
    switch (index) {
    case paClose:
        // With FClosed set, closeEvent lets the window go without its queries and clean-up, so the
        // settings are saved here first. The exit code is 1 for any failure, so 3 failed files
        // give 1 and none gives 0.
        SaveSettings();
        // A script that ran the batch learns the result from the exit code.
        FClosed = true;
        FEnv.Quit(failed > 0 ? 1 : 0);
        break;
    case paOpenOutputFolder:
        SaveSettings();
        report();
        // With output beside the sources there is no single folder to open, so nothing more
        // happens. Otherwise a folder that has gone missing is reported instead of opened.
        if (const TMainOptions options = GatherMainOptions(); !options.SameAsSource) {
            const QString folder = options.OutputFolder.trimmed();
            if (QFileInfo(folder).isDir())
                OpenLink(folder, {});
            else
                ShowMessage(this, kErrorCaption, QStringLiteral("Cannot open output folder because it does not exist!"),
                            QMessageBox::Critical);
        }
        break;
    case paShutdown:
    case paLogOff:
    case paRestart:
        // "Log Off" logs off and "Restart" restarts, as their captions say.
        SaveSettings();
        // A refusal leaves the program running, so the log names the action that did not take
        // place.
        if (!RunPostEncodeExit(index))
            AddToLog(liMain, QStringLiteral("The session manager refused: ") + PostEncodeItems.value(index) + u'.');
        break;
    default:
        report();
        SaveSettings();
        break;
    }
}

// ---------------------------------------------------------------- tray, exit, help

void TMainForm::TrayBtnClick()
{
    // Asked at each click, because a tray can come and go while the program runs.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray the window could not be brought back; minimise instead.
        showMinimized();
        return;
    }
    FTrayIcon->show();
    hide();
}

void TMainForm::RestoreFromTray()
{
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// Leaves at once, without a question. closeEvent then accepts any close without running
// FormCloseQuery and FormClose, unlike TrayExitClick, which goes through close() and so through
// both.
void TMainForm::ExitClick()
{
    EnsureLateWindows(); // Settings saves its values at the program's end
    FClosed = true;  // the close handlers must not run on the way out
    FEnv.Quit(0);
}

void TMainForm::TrayExitClick()
{
    if (ShowMessage(this, QStringLiteral("Warning"), QStringLiteral("Are you sure you want to exit ") + Title(),
                    QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        close();
}

void TMainForm::OpenHelpLink(const QString& link)
{
    if (!OpenLink(link, FPaths.ProgramFolder))
        AddToLog(liMain, QStringLiteral("Cannot open ") + link + u'.');
}

void TMainForm::LogsClick()
{
    if (TLogForm* logs = LogForm())
        logs->ShowLogs();
}

void TMainForm::GenerateLogsClick()
{
    if (TLogForm* logs = LogForm())
        logs->GenerateLogs(this, [this] { SaveSettings(); });
}

void TMainForm::AboutClick()
{
    if (TAboutForm* about = AboutForm())
        about->exec();
}

// ---------------------------------------------------------------- other windows

void TMainForm::SetLateWindowMaker(std::function<void()> make)
{
    FMakeLateWindows = std::move(make);
}

// Safe to call from anywhere and any number of times: the maker runs once, and later calls return
// at once. Whoever needs a late window has to come through here before reading its pointer.
void TMainForm::EnsureLateWindows()
{
    if (!FMakeLateWindows)
        return;
    // Cleared first: the maker hands the windows over through calls that may come back here.
    const std::function<void()> make = std::exchange(FMakeLateWindows, nullptr);
    make();
}

TAboutForm* TMainForm::AboutForm()
{
    EnsureLateWindows();
    return FAboutForm;
}

// Can return null when the maker set no log window, so callers test the result.
TLogForm* TMainForm::LogForm()
{
    EnsureLateWindows();
    return FLogForm;
}

// Cancelling in the adding window reaches the source list through this connection. The context is
// the main window, so the connection ends with either of the two.
void TMainForm::SetAddForm(TAddForm* form)
{
    FAddForm = form;
    if (form)
        connect(form, &TAddForm::AbortRequested, this, [this] { FConverterPage->Sources()->AbortAdding(); });
}

void TMainForm::SetLogForm(TLogForm* form)
{
    FLogForm = form;
    if (form) {
        // Both values come from the main window's own set-up, so the log window can name its
        // archive and find the module that writes it.
        form->SetApplicationTitle(Title());
        form->SetProgramFolder(FPaths.ProgramFolder);
    }
}

void TMainForm::SetVideoAddingForm(TVideoAddingForm* form)
{
    FVideoAddingForm = form;
}

// Switches the whole menu bar. The marquee of the adding window runs the other way round: it moves
// while the menu is disabled.
void TMainForm::MenuState(bool enabled)
{
    for (QAction* a : menuBar()->actions())
        a->setEnabled(enabled);
    if (FVideoAddingForm)
        FVideoAddingForm->SetMarquee(!enabled);
}

// ---------------------------------------------------------------- logs and helpers

void TMainForm::AddToLog(int logId, const QString& msg)
{
    FLogSink->AddToLog(logId, msg);
}

void TMainForm::AppendMainLogRaw(const QString& line)
{
    // Tests the pointer directly rather than calling LogForm(), so that writing one line does not
    // make all late windows. Until the log window exists the line goes to the sink.
    if (FLogForm)
        FLogForm->AppendMainLogRaw(line);
    else
        FLogSink->AddRawLine(liMain, line);
}

void TMainForm::SaveEncoderLogs()
{
    if (TLogForm* logs = LogForm())
        logs->SaveEncoderLogs();
}

// Joins the runners page by page in the order of FPages: converter, downloads, DVD. The log window
// numbers its encoders and downloads by their order in this list, so the order within a page
// counts as well.
TNamedRunners TMainForm::Runners() const
{
    TNamedRunners runners;
    for (const TPageController* page : FPages)
        runners << page->Runners();
    return runners;
}

void TMainForm::SaveSettings()
{
    // The player volume is written by FormClose.
    FOptions->SaveMainSettings();
}

// ---------------------------------------------------------------- shut-down

bool TMainForm::FormCloseQuery()
{
    // What the late windows save and the logs they hold go out with the close as ever.
    EnsureLateWindows();
    for (TPageController* page : std::as_const(FPages))
        if (!page->CloseQuery())
            return false;
    FOptions->CloseQuery();
    SavePlacement();
    return true;
}

// The clean-up of an accepted close. Playback, pages and the update check are stopped before their
// files are deleted. The encoder logs are saved ahead of the final clearing of the working
// folders, which comes last so that no earlier step loses a file it still needs.
void TMainForm::FormClose()
{
    SaveVolume();
    StopMainPlayer();
    for (TPageController* page : std::as_const(FPages))
        page->Close();
    FVersionCheck->Stop();
    DeletePicturesAndPassLogs(FFolders);
    SaveEncoderLogs();
    FConverterPage->Conversion()->Abandon();
    SaveSettings();
    QString error;
    if (!ClearWorkingFolders(FFolders, &error))
        AppendMainLogRaw(QStringLiteral("Error while clearing temp folder: ") + error);
}

// Writes the volume that RestoreVolume reads at the next start. A failure is logged and shown, and
// SetSettingsErrorShown then records that the user has seen it, ahead of the SaveSettings call
// later in FormClose.
void TMainForm::SaveVolume()
{
    TIniFile info(InfoFile());
    if (info.WriteInteger(QStringLiteral("Options"), QStringLiteral("Player"), FVolumeBar->value()))
        return;
    AddToLog(liMain, QStringLiteral("Saving the player volume failed: ") + info.LastError());
    ShowMessage(this, kErrorCaption, QStringLiteral("Saving the player volume failed: ") + info.LastError(),
                QMessageBox::Critical);
    FOptions->SetSettingsErrorShown();
}

bool TMainForm::StartUpdateCheck()
{
    return FVersionCheck->Start();
}

TUpdateCheckerBase* TMainForm::UpdateChecker() const
{
    return FVersionCheck->Checker();
}

// ---------------------------------------------------------------- options

TSettingsForm* TMainForm::SettingsForm()
{
    return FOptions->SettingsForm();
}

TOptionsSnapshot TMainForm::GatherOptions() const
{
    return FOptions->GatherOptions();
}

TMainOptions TMainForm::GatherMainOptions() const
{
    return FOptions->GatherMainOptions();
}

void TMainForm::ApplyMainOptions(const TMainOptions& options)
{
    FOptions->ApplyMainOptions(options);
}

bool TMainForm::RunCompatibilityChecks()
{
    return FOptions->RunCompatibilityChecks();
}

void TMainForm::EffectsBtnClick()
{
    FOptions->EffectsBtnClick();
}

void TMainForm::SettingsBtnClick()
{
    FOptions->SettingsBtnClick();
}

void TMainForm::RestorePlacement()
{
    // The geometry is binary, so it is kept as Base64 text in the file. Nothing stored leaves the
    // window at the size BuildUi gave it.
    const QString stored = TIniFile(FPlacementFile).ReadString(kPlacementSection, kPlacementKey);
    if (!stored.isEmpty())
        restoreGeometry(QByteArray::fromBase64(stored.toLatin1()));
}

bool TMainForm::SavePlacement()
{
    TIniFile file(FPlacementFile);
    if (file.WriteString(kPlacementSection, kPlacementKey, QString::fromLatin1(saveGeometry().toBase64())))
        return true;
    AddToLog(liMain, QStringLiteral("Saving the window placement failed: ") + file.LastError());
    return false;
}

// Runs once for a real close. FClosed is already set when the program leaves by another way, and
// then the event is simply accepted. A refused query ignores the event and the window stays open.
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (FClosed) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Set before FormClose, which can show a message box: a second close arriving meanwhile is
    // accepted above and does not repeat the clean-up.
    FClosed = true;
    FormClose();
    event->accept();
    FTrayIcon->hide();
    // The end is asked for explicitly, so it does not depend on Qt's rule of quitting when the
    // last window closes.
    FEnv.Quit(0);
}

} // namespace durivo
