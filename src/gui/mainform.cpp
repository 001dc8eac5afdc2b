#include "mainform.h"

#include "aboutform.h"
#include "addform.h"
#include "controls.h"
#include "icons.h"
#include "logform.h"
#include "messages.h"
#include "resultnotifier.h"
#include "shellservices.h"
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
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

} // namespace

TMainForm::TMainForm(TMainFormEnvironment environment, QWidget* parent)
    : QMainWindow(parent)
    , FEnv(std::move(environment))
{
    setObjectName(QStringLiteral("MainForm"));
    if (!FEnv.Quit) {
        FEnv.Quit = [](int code) {
            QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        };
    }
    FLogSink = new TLogSink(this);
    StartupMark("main window: begin");
    BuildUi();
    StartupMark("main window: controls built");
    FormCreate();
    StartupMark("main window: start-up checks done");
    CreateOptions();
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

TMainForm::~TMainForm() = default;

// ---------------------------------------------------------------- layout

void TMainForm::BuildUi()
{
    FPositionTimerPlayer = Named(new QTimer(this), "PositionTimerPlayer");
    FPositionTimerPlayer->setInterval(500);

    BuildMenus();

    BuildPages();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(FFuncPages, 1);
    top->addWidget(BuildRightColumn());

    FNormalPanel = Named(new QWidget, "NormalPanel");
    auto* normal = new QVBoxLayout(FNormalPanel);
    normal->setContentsMargins(0, 0, 0, 0);
    normal->addLayout(top, 1);
    normal->addWidget(BuildOptions());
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

    connect(FFuncPages, &QTabWidget::currentChanged, this, [this] { FuncPagesChange(); });
    connect(FUseSourceChkBtn, &QCheckBox::clicked, this, [this] { UseSourceChkBtnClick(); });
    connect(FSelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
    connect(FOpenOutDirBtn, &QPushButton::clicked, this, [this] { OpenOutDirBtnClick(); });
    const auto* model = FFileList->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { UpdateFileListHint(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateFileListHint(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateFileListHint(); });
    UpdateFileListHint();

    resize(1024, 700);
}

void TMainForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto item = [](QMenu* menu, const QString& text, const char* name, const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };

    TMainMenuActions& m = FMenu;
    QMenu* file = Named(bar->addMenu(QStringLiteral("&File")), "FileMenu");
    file->setToolTipsVisible(true);
    m.AddFile = item(file, QStringLiteral("Add File"), "AddFileMenu", QKeySequence(Qt::CTRL | Qt::Key_F));
    m.AddFolder = item(file, QStringLiteral("Add Folder"), "AddFolderMenu", QKeySequence(Qt::CTRL | Qt::Key_G));
    m.AddFolderTree
        = item(file, QStringLiteral("Add Folder Tree"), "AddFolderTreeMenu", QKeySequence(Qt::CTRL | Qt::Key_H));
    file->addSeparator();
    m.Exit = item(file, QStringLiteral("Exit"), "ExitMenu", QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(m.Exit, &QAction::triggered, this, [this] { ExitClick(); });

    QMenu* edit = Named(bar->addMenu(QStringLiteral("&Edit")), "EditMenu");
    edit->setToolTipsVisible(true);
    m.Remove = item(edit, QStringLiteral("Remove"), "RemoveMenu", QKeySequence(Qt::Key_Delete));
    m.RemoveAll = item(edit, QStringLiteral("Remove All"), "RemoveAllMenu", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    edit->addSeparator();
    m.Up = item(edit, QStringLiteral("Up"), "UpMenu", QKeySequence(Qt::CTRL | Qt::Key_Up));
    m.Down = item(edit, QStringLiteral("Down"), "DownMenu", QKeySequence(Qt::CTRL | Qt::Key_Down));
    edit->addSeparator();
    m.SelectAll = item(edit, QStringLiteral("Select All"), "SelectAllMenu", QKeySequence(Qt::CTRL | Qt::Key_A));
    m.SelectNone = item(edit, QStringLiteral("Select None"), "SelectNoneMenu", QKeySequence(Qt::CTRL | Qt::Key_N));
    m.ReverseSelection = item(edit, QStringLiteral("Reverse Selection"), "ReverseSelectionMenu");
    edit->addSeparator();
    m.Settings = item(edit, QStringLiteral("Settings"), "SettingsMenu", QKeySequence(Qt::CTRL | Qt::Key_S));

    QMenu* tools = m.Tools = Named(bar->addMenu(QStringLiteral("&Tools")), "ToolsMainMenu");
    tools->setToolTipsVisible(true);
    m.FileInfo = item(tools, QStringLiteral("File Info"), "FileInfoMenu");
    m.CustomOptions = item(tools, QStringLiteral("Custom Options"), "CustomOptionsMenu");
    m.Effects = item(tools, QStringLiteral("Video-Audio Effects"), "EffectsMenu");
    m.Delays = item(tools, QStringLiteral("Delays"), "DelaysMenu");
    m.Trim = item(tools, QStringLiteral("Trim"), "TrimMenu");
    tools->addSeparator();
    connect(item(tools, QStringLiteral("Update video downloader"), "UpdateVideoDownloaderMenu"), &QAction::triggered, this,
            [this] { ShowMessage(this, QStringLiteral("Info"), VideoDownloaderUpdateText(), QMessageBox::Information); });

    QMenu* help = Named(bar->addMenu(QStringLiteral("&Help")), "HelpMenu");
    help->setToolTipsVisible(true);
    const TBranding& b = FEnv.Branding;
    const auto link = [&](const QString& text, const char* name, const QString& target, const QKeySequence& key = {}) {
        QAction* a = item(help, text, name, key);
        if (target.trimmed().isEmpty()) {
            a->setEnabled(false);
            a->setToolTip(QStringLiteral("No link is configured"));
        }
        connect(a, &QAction::triggered, this, [this, target] { OpenHelpLink(target); });
    };
    link(QStringLiteral("Help contents"), "HelpContentsMenu", b.HelpContectLink, QKeySequence(Qt::Key_F1));
    link(QStringLiteral("Homepage"), "HomepageMenu", b.HelpHomePageLink);
    link(QStringLiteral("More free tools"), "MoreFreeToolsMenu", b.HelpMoreFreeToolsLink);
    help->addSeparator();
    link(QStringLiteral("Report a bug"), "ReportBugMenu", b.HelpSupportLink);
    link(QStringLiteral("Contact technical support"), "SupportMenu", b.HelpSupportLink);
    help->addSeparator();
    connect(item(help, QStringLiteral("Logs"), "LogsMenu"), &QAction::triggered, this, [this] { LogsClick(); });
    connect(item(help, QStringLiteral("Generate logs"), "GenerateLogsMenu"), &QAction::triggered, this,
            [this] { GenerateLogsClick(); });
    help->addSeparator();
    connect(item(help, QStringLiteral("About"), "AboutMenu"), &QAction::triggered, this, [this] { AboutClick(); });
}

void TMainForm::BuildPages()
{
    FFuncPages = Named(new QTabWidget, "FuncPages");
    FFuncPages->setDocumentMode(false);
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

void TMainForm::ShowTaskProgress(int percent)
{
    if (percent < 0) {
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

void TMainForm::PagesBusyChanged()
{
    TPageController* working = nullptr;
    for (TPageController* page : std::as_const(FPages))
        if (page->IsBusy())
            working = page;
    const bool locked = working != nullptr;
    MenuState(!locked);
    // Disabled as a whole, so each control keeps the state its own rules gave it.
    FOptionsPanel->setEnabled(!locked);
    FSettingsBtn->setEnabled(!locked);
    for (TPageController* page : std::as_const(FPages))
        if (page != working)
            page->SetLocked(locked);
    if (!locked)
        FuncPagesChange();
}

QWidget* TMainForm::BuildRightColumn()
{
    auto* column = Named(new QWidget, "RightPanel");
    column->setFixedWidth(300);

    FPlayerPanel = new TPlayerPanel(this, FPositionTimerPlayer);
    FPlayerArea = FPlayerPanel->Area();
    FVolumeBar = FPlayerPanel->VolumeBar();

    auto* summary = FMainSummaryList = Named(new QTreeWidget, "MainSummaryList");
    summary->setHeaderHidden(true);
    summary->setColumnCount(1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(6, 0, 0, 0);
    layout->addWidget(FPlayerArea, 3);
    layout->addWidget(Caption(QStringLiteral("Option summary:"), summary));
    layout->addWidget(summary, 2);
    return column;
}

QWidget* TMainForm::BuildOptions()
{
    auto* box = FOptionsPanel = Named(new QWidget, "OptionsPanel");

    auto* video = FVideoEncoderList = Combo("VideoEncoderList", VideoEncoderItems, VideoEncoderDesignIndex);
    auto* audio = FAudioEncoderList = Combo("AudioEncoderList", AudioEncoderItems, AudioEncoderDesignIndex);
    auto* container = FContainerList = Combo("ContainerList", ContainerItems, ContainerDesignIndex);
    FEncoderList = Combo("EncoderList", EncoderItems, EncoderDesignIndex);
    FEncoderList->hide();  // chosen by the codec rules, never by the user
    auto* twoPass = FDoTwoPassBtn = Named(new QCheckBox(QStringLiteral("Do two pass encoding")), "DoTwoPassBtn");
    FEnableSubBtn = Named(new QCheckBox(QStringLiteral("Enable subtitles")), "EnableSubBtn");
    FEnableSubBtn->setToolTip(QStringLiteral("Burn-in subtitles. Doesn't effect DVD subtitles"));
    FExportScriptBtn = Named(new QCheckBox(QStringLiteral("Export to script")), "ExportScriptBtn");
    FExportScriptBtn->hide();  // set from the settings only

    auto* profiles = FProfileList = Combo("ProfileList");
    auto* apply = FApplyProfileBtn = Button(QStringLiteral("Apply"), "ApplyProfileBtn");
    auto* newProfile = FNewProfileBtn = Button(QStringLiteral("New/Edit"), "NewProfileBtn");
    auto* search = FEditSearch = Named(new QLineEdit, "EditSearch");
    search->setMaximumWidth(160);
    auto* codecOptions = FVideoSettingsBtn = Button(QStringLiteral("Video and Audio Options"), "VideoSettingsBtn");
    FSubOptionsBtn = Button(QStringLiteral("Subtitle Options"), "SubOptionsBtn");

    FDirectoryEdit = Named(new QLineEdit, "DirectoryEdit");
    FSelectBtn = Button(QStringLiteral("Browse"), "SelectBtn");
    FOpenOutDirBtn = Button(QStringLiteral("Open"), "OpenOutDirBtn");
    FUseSourceChkBtn = Named(new QCheckBox(QStringLiteral("Same as source")), "UseSourceChkBtn");

    auto* codecs = new QHBoxLayout;
    codecs->addWidget(video, 1);
    codecs->addSpacing(8);
    codecs->addWidget(Caption(QStringLiteral("Audio Codec:"), audio));
    codecs->addWidget(audio, 1);
    codecs->addSpacing(8);
    codecs->addWidget(Caption(QStringLiteral("Container:"), container));
    codecs->addWidget(container, 1);
    codecs->addWidget(FEncoderList);
    codecs->addSpacing(12);
    codecs->addWidget(twoPass);
    codecs->addWidget(FEnableSubBtn);
    codecs->addWidget(FExportScriptBtn);

    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(profiles, 1);
    profileRow->addWidget(apply);
    profileRow->addWidget(newProfile);
    profileRow->addSpacing(8);
    profileRow->addWidget(Caption(QStringLiteral("Search:"), search));
    profileRow->addWidget(search);

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(FDirectoryEdit, 1);
    outputRow->addWidget(FSelectBtn);
    outputRow->addWidget(FOpenOutDirBtn);
    outputRow->addWidget(FUseSourceChkBtn);

    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(Caption(QStringLiteral("Video Codec:"), video), 0, 0);
    grid->addLayout(codecs, 0, 1, 1, 2);
    grid->addWidget(Caption(QStringLiteral("Profiles:"), profiles), 1, 0);
    grid->addLayout(profileRow, 1, 1);
    grid->addWidget(codecOptions, 1, 2);
    grid->addWidget(Caption(QStringLiteral("Output Path:"), FDirectoryEdit), 2, 0);
    grid->addLayout(outputRow, 2, 1);
    grid->addWidget(FSubOptionsBtn, 2, 2);
    return box;
}

QWidget* TMainForm::BuildBottomBar()
{
    auto* bar = Named(new QWidget, "BottomPanel");
    auto* settings = FSettingsBtn = Button(QStringLiteral("Settings"), "SettingsBtn");
    auto* homepage = Button(QStringLiteral("Homepage"), "HomepageBtn");
    const QString homeLink = FEnv.Branding.HelpHomePageLink;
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
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        if (isVisible() && !isMinimized())
            showMinimized();
        else
            RestoreFromTray();
    });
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

void TMainForm::RequestTermination()
{
    if (FTerminationRequested)
        return;
    FTerminationRequested = true;
    FEnv.Quit(1);
}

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
    for (int i = 0; i < 3; ++i) {
        FFuncPages->setTabText(i, b.PageCaption[i]);
        FFuncPages->setTabVisible(i, b.PageVisible[i]);
    }
    SetFont(this, SystemHintFontName());
    setMinimumSize(minimumSizeHint().expandedTo(QSize(920, 620)));
}

// The window's and the tray's icon.
void TMainForm::SetIcons()
{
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
    FPlacementFile = FFolders.AppDataFolder + QStringLiteral("pos.dat");
}

void TMainForm::RestoreVolume()
{
    const int volume = TIniFile(InfoFile()).ReadInteger(QStringLiteral("Options"), QStringLiteral("Player"), 20);
    FVolumeBar->setValue(qBound(0, volume, 100));
}

// Programs, folders, the media information library. The library pulls in dozens of other libraries, so
// it loads on a worker thread while the window comes up; a missing file is fatal here, a library that
// will not load as soon as the event loop runs.
void TMainForm::RunStartupChecks()
{
    const TStartupCheckResult checks = durivo::RunStartupChecks(FPaths, FFolders);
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
    FTaskbar = std::move(taskbar);
}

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

void TMainForm::PreloadMediaInfo()
{
    if (FMediaInfoFound)
        TMediaInfoLibrary::Preload(FPaths.MediaInfoPath);
}

void TMainForm::GoUpMessage()
{
    if (FTerminationRequested || !QFileInfo(FPaths.GoupPath).isFile())
        return;
    if (!QProcess::startDetached(FPaths.GoupPath, {}, FPaths.ProgramFolder))
        AddToLog(liMain, QStringLiteral("Cannot start ") + FPaths.GoupPath + u'.');
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (FPainted)
        return;
    FPainted = true;
    StartupMark("main window: first paint");
    // Posted: it runs once this frame has been flushed to the screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            StartupMark("main window: first frame out");
            if (std::exchange(FMediaInfoAfterPaint, false))
                StartMediaInfoCheck(); // loads on its thread while the late windows are made
            EnsureLateWindows();
        },
        Qt::QueuedConnection);
}

void TMainForm::LoadProfilesAndSettings()
{
    LoadProfiles();
    // Ends with the page rules.
    LoadMainSettings();
}

// The start list or the files a file manager handed over; "runasap": Start once they are in.
void TMainForm::AddStartFiles()
{
    FStartArguments = ParseStartArguments(FEnv.Arguments);
    TSourceListController* sources = FConverterPage->Sources();
    if (!FStartArguments.ListFile.isEmpty())
        sources->AddListFile(FStartArguments.ListFile);
    else if (!FStartArguments.OpenedPaths.isEmpty())
        sources->AddOpenedPaths(FStartArguments.OpenedPaths);
    if (FStartArguments.RunAsap)
        FConverterPage->Conversion()->StartWhenAdded();
}

void TMainForm::AddOpenedPaths(const QStringList& paths)
{
    FConverterPage->Sources()->AddOpenedPaths(paths);
}

TInfoForm* TMainForm::InfoForm()
{
    EnsureLateWindows();
    return FInfoForm;
}

void TMainForm::FormShow()
{
    StartupMark("main window: first show");
    LoadProfilesAndSettings();
    DeletePreviewPictures(FFolders);
    UseSourceChkBtnClick();
    ApplyCodecOptionsEnabling();
    AddStartFiles();
    UpdateSummary();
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
    for (TPageController* p : std::as_const(FPages))
        if (p->IsBusy())
            return;
    const bool converter = page == fpConverter;
    for (QWidget* w : {static_cast<QWidget*>(FUseSourceChkBtn), static_cast<QWidget*>(FExportScriptBtn),
                       static_cast<QWidget*>(FEnableSubBtn), static_cast<QWidget*>(FSubOptionsBtn),
                       static_cast<QWidget*>(FEncoderList)})
        SetEnabledUnlessPending(w, converter);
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

void TMainForm::UseSourceChkBtnClick()
{
    const bool own = !FUseSourceChkBtn->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(FDirectoryEdit), static_cast<QWidget*>(FSelectBtn),
                       static_cast<QWidget*>(FOpenOutDirBtn)})
        SetEnabledUnlessPending(w, own);
}

void TMainForm::SelectBtnClick()
{
    const QString current = FDirectoryEdit->text().trimmed();
    const QString start = !current.isEmpty() && QDir(current).exists() ? current : QString();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select output folder"), start);
    if (!folder.isEmpty())
        FDirectoryEdit->setText(QDir::toNativeSeparators(folder));
}

void TMainForm::OpenOutDirBtnClick()
{
    const QString folder = FDirectoryEdit->text().trimmed();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        ShowMessage(this, kErrorCaption, QStringLiteral("Cannot open output folder because it does not exist!"),
                    QMessageBox::Critical);
        return;
    }
    if (!OpenLink(folder, {}))
        AddToLog(liMain, QStringLiteral("Cannot open ") + folder + u'.');
}

void TMainForm::ShowReport(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon)
{
    FResultNotifier->Show(title, text, icon, 5000);
}

void TMainForm::PostEncodeAction(int index, int failed, const std::function<void()>& tell)
{
    const auto report = [this, &tell] {
        tell();
        if (!isVisible())
            RestoreFromTray();
    };
    switch (index) {
    case paClose:
        SaveSettings();
        // A script that ran the batch learns the result from the exit code.
        FClosed = true;
        FEnv.Quit(failed > 0 ? 1 : 0);
        break;
    case paOpenOutputFolder:
        SaveSettings();
        report();
        if (!FUseSourceChkBtn->isChecked()) {
            const QString folder = FDirectoryEdit->text().trimmed();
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
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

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

TLogForm* TMainForm::LogForm()
{
    EnsureLateWindows();
    return FLogForm;
}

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
        form->SetApplicationTitle(Title());
        form->SetProgramFolder(FPaths.ProgramFolder);
    }
}

void TMainForm::SetVideoAddingForm(TVideoAddingForm* form)
{
    FVideoAddingForm = form;
}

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
    SaveMainSettings();
}

// ---------------------------------------------------------------- shut-down

bool TMainForm::FormCloseQuery()
{
    // What the late windows save and the logs they hold go out with the close as ever.
    EnsureLateWindows();
    for (TPageController* page : std::as_const(FPages))
        if (!page->CloseQuery())
            return false;
    OptionsCloseQuery();
    return true;
}

void TMainForm::FormClose()
{
    SaveVolume();
    StopMainPlayer();
    for (TPageController* page : std::as_const(FPages))
        page->Close();
    StopUpdateCheck();
    DeletePicturesAndPassLogs(FFolders);
    SaveEncoderLogs();
    FConverterPage->Conversion()->Abandon();
    SaveSettings();
    QString error;
    if (!ClearWorkingFolders(FFolders, &error))
        AppendMainLogRaw(QStringLiteral("Error while clearing temp folder: ") + error);
}

void TMainForm::SaveVolume()
{
    TIniFile info(InfoFile());
    if (info.WriteInteger(QStringLiteral("Options"), QStringLiteral("Player"), FVolumeBar->value()))
        return;
    AddToLog(liMain, QStringLiteral("Saving the player volume failed: ") + info.LastError());
    ShowMessage(this, kErrorCaption, QStringLiteral("Saving the player volume failed: ") + info.LastError(),
                QMessageBox::Critical);
    FSettingsErrorShown = true;
}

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
    FClosed = true;
    FormClose();
    event->accept();
    FTrayIcon->hide();
    FEnv.Quit(0);
}

} // namespace durivo
