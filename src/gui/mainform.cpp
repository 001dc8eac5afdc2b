#include "mainform.h"

#include "aboutform.h"
#include "addform.h"
#include "icons.h"
#include "logform.h"
#include "messages.h"
#include "shellservices.h"
#include "videoaddingform.h"

#include "core/app/cleanup.h"
#include "core/app/helpers.h"
#include "core/app/inifile.h"
#include "core/app/log.h"
#include "core/download/downloadprocess.h"
#include "core/dvd/dvdripprocess.h"
#include "core/engine/myprocess.h"
#include "core/engine/progresslist.h"
#include "core/tools/mediainfo.h"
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
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace durivo {

namespace {

const QString kFatalCaption = QStringLiteral("Fatal Error");
const QString kErrorCaption = QStringLiteral("Error");

const QStringList kVideoCodecs = {
    QStringLiteral("Mpeg 1"), QStringLiteral("Mpeg 2"),  QStringLiteral("Xvid"),    QStringLiteral("Mpeg 4"),
    QStringLiteral("H264"),   QStringLiteral("FLV"),     QStringLiteral("WMV"),     QStringLiteral("VP8"),
    QStringLiteral("Huffyuv"), QStringLiteral("ProRes"), QStringLiteral("Direct Copy"), QStringLiteral("None"),
    QStringLiteral("x265")};
const QStringList kAudioCodecs = {
    QStringLiteral("Direct Copy"), QStringLiteral("Mp3"),  QStringLiteral("AAC"),   QStringLiteral("Ogg Vorbis"),
    QStringLiteral("WAV"),         QStringLiteral("AC3"),  QStringLiteral("Mp2"),   QStringLiteral("Wmav2"),
    QStringLiteral("Speex"),       QStringLiteral("Opus"), QStringLiteral("None"),  QStringLiteral("Flac")};
const QStringList kContainers = {QStringLiteral("AVI"), QStringLiteral("MPEG"), QStringLiteral("MP4"),
                                 QStringLiteral("MOV"), QStringLiteral("MKV"),  QStringLiteral("FLV"),
                                 QStringLiteral("WMV"), QStringLiteral("WEBM"), QStringLiteral("3GP")};
const QStringList kPostEncodeActions = {QStringLiteral("Nothing"),     QStringLiteral("Close"),
                                        QStringLiteral("Open Output Folder"), QStringLiteral("Shutdown PC"),
                                        QStringLiteral("Log Off"),     QStringLiteral("Restart")};

template <typename T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* Button(const QString& text, const char* name, const QString& hint = {})
{
    auto* b = Named(new QPushButton(text), name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QToolButton* ToolButton(TDrawnIcon icon, const char* name, const QString& hint)
{
    auto* b = Named(new QToolButton, name);
    b->setIcon(DrawnIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QComboBox* Combo(const char* name, const QStringList& items = {}, int index = -1)
{
    auto* c = Named(new QComboBox, name);
    c->addItems(items);
    c->setCurrentIndex(index);
    if (items.isEmpty()) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(10);
    } else {
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    return c;
}

QLabel* Caption(const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QTreeWidget* ReportList(const char* name, const QStringList& columns, const QList<int>& widths)
{
    auto* t = Named(new QTreeWidget, name);
    t->setColumnCount(columns.size());
    t->setHeaderLabels(columns);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setAllColumnsShowFocus(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->header()->setStretchLastSection(false);
    t->header()->setSectionsMovable(false);
    for (int i = 0; i < widths.size(); ++i)
        t->setColumnWidth(i + 1, widths[i]);
    return t;
}

// Column 0 takes what the other columns leave of the visible width.
void FitFirstColumn(QTreeView* list)
{
    if (!list)
        return;
    int w = list->viewport()->width();
    for (int i = 1; i < list->header()->count(); ++i)
        w -= list->columnWidth(i);
    list->setColumnWidth(0, qMax(w, 120));
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets)
        l->addWidget(w);
    return l;
}

} // namespace

TStartArguments ParseStartArguments(const QStringList& arguments)
{
    TStartArguments a;
    if (arguments.size() > 1) {
        const QFileInfo fi(arguments[1]);
        if (fi.isFile() && fi.suffix().toLower() == QLatin1String("txt"))
            a.ListFile = fi.absoluteFilePath();
    }
    a.RunAsap = arguments.size() > 2 && arguments[2].toLower() == QLatin1String("runasap");
    return a;
}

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
    BuildUi();
    BuildSourceCommands();
    FormCreate();
    CreateOptions();
}

TMainForm::~TMainForm() = default;

// ---------------------------------------------------------------- layout

void TMainForm::BuildUi()
{
    FPositionTimer = Named(new QTimer(this), "PositionTimer");
    FPositionTimer->setInterval(500);
    FTimer = Named(new QTimer(this), "Timer");
    FTimer->setInterval(1000);
    FVideoDownloaderPosTimer = Named(new QTimer(this), "VideoDownloaderPosTimer");
    FVideoDownloaderPosTimer->setInterval(500);
    FDVDPosTimer = Named(new QTimer(this), "DVDPosTimer");
    FDVDPosTimer->setInterval(500);
    FPositionTimerPlayer = Named(new QTimer(this), "PositionTimerPlayer");
    FPositionTimerPlayer->setInterval(500);

    BuildMenus();

    FFuncPages = Named(new QTabWidget, "FuncPages");
    FFuncPages->setDocumentMode(false);
    FFuncPages->addTab(BuildConverterPage(), QString());
    FFuncPages->addTab(BuildDownloaderPage(), QString());
    FFuncPages->addTab(BuildDVDPage(), QString());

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

    FConvertingPanel = BuildConvertingPanel();
    FConvertingPanel->hide();

    auto* central = Named(new QWidget, "ClientArea");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 8, 8, 4);
    layout->addWidget(FNormalPanel);
    layout->addWidget(FConvertingPanel);
    setCentralWidget(central);

    // DVD title reading shows this over the window; hidden until then.
    auto* loadPnl = Named(new QFrame(central), "DVDLoadPnl");
    loadPnl->setFrameShape(QFrame::StyledPanel);
    loadPnl->setAutoFillBackground(true);
    auto* loadLayout = new QVBoxLayout(loadPnl);
    loadLayout->addWidget(Named(new QLabel(QStringLiteral("Reading title count")), "DVDLoadLabel"));
    loadLayout->addWidget(Named(new QProgressBar, "ProgressBar1"));
    loadPnl->resize(320, 80);
    loadPnl->hide();

    FStatusPanel0 = Named(new QLabel, "StatusPanel0");
    FStatusPanel1 = Named(new QLabel, "StatusPanel1");
    FStatusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(FStatusPanel0, 1);
    statusBar()->addPermanentWidget(FStatusPanel1);

    BuildTray();
    MarkPendingControls();

    for (QTreeView* list : std::initializer_list<QTreeView*>{FFileList, FProgressList, FDVDJobList})
        list->viewport()->installEventFilter(this);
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

    QMenu* file = Named(bar->addMenu(QStringLiteral("&File")), "FileMenu");
    file->setToolTipsVisible(true);
    item(file, QStringLiteral("Add File"), "AddFileMenu", QKeySequence(Qt::CTRL | Qt::Key_F));
    item(file, QStringLiteral("Add Folder"), "AddFolderMenu", QKeySequence(Qt::CTRL | Qt::Key_G));
    item(file, QStringLiteral("Add Folder Tree"), "AddFolderTreeMenu", QKeySequence(Qt::CTRL | Qt::Key_H));
    file->addSeparator();
    FExitAction = item(file, QStringLiteral("Exit"), "ExitMenu", QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(FExitAction, &QAction::triggered, this, [this] { ExitClick(); });

    QMenu* edit = Named(bar->addMenu(QStringLiteral("&Edit")), "EditMenu");
    edit->setToolTipsVisible(true);
    item(edit, QStringLiteral("Remove"), "RemoveMenu", QKeySequence(Qt::Key_Delete));
    item(edit, QStringLiteral("Remove All"), "RemoveAllMenu", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    edit->addSeparator();
    item(edit, QStringLiteral("Up"), "UpMenu", QKeySequence(Qt::CTRL | Qt::Key_Up));
    item(edit, QStringLiteral("Down"), "DownMenu", QKeySequence(Qt::CTRL | Qt::Key_Down));
    edit->addSeparator();
    item(edit, QStringLiteral("Select All"), "SelectAllMenu", QKeySequence(Qt::CTRL | Qt::Key_A));
    item(edit, QStringLiteral("Select None"), "SelectNoneMenu", QKeySequence(Qt::CTRL | Qt::Key_N));
    item(edit, QStringLiteral("Reverse Selection"), "ReverseSelectionMenu");
    edit->addSeparator();
    item(edit, QStringLiteral("Settings"), "SettingsMenu", QKeySequence(Qt::CTRL | Qt::Key_S));

    QMenu* tools = Named(bar->addMenu(QStringLiteral("&Tools")), "ToolsMainMenu");
    tools->setToolTipsVisible(true);
    item(tools, QStringLiteral("File Info"), "FileInfoMenu");
    item(tools, QStringLiteral("Custom Options"), "CustomOptionsMenu");
    item(tools, QStringLiteral("Video-Audio Effects"), "EffectsMenu");
    item(tools, QStringLiteral("Delays"), "DelaysMenu");
    item(tools, QStringLiteral("Trim"), "TrimMenu");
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

QWidget* TMainForm::BuildConverterPage()
{
    auto* page = Named(new QWidget, "ConverterPage");

    auto* addBtn = Button(QStringLiteral("Add"), "AddBtn");
    addBtn->setIcon(DrawnIcon(TDrawnIcon::Add));
    auto* addMenu = Named(new QMenu(addBtn), "AddMenu");
    addMenu->addAction(QStringLiteral("Add File"))->setObjectName(QStringLiteral("AddFileBtnMenu"));
    addMenu->addAction(QStringLiteral("Add Folder"))->setObjectName(QStringLiteral("AddFolderBtnMenu"));
    addMenu->addAction(QStringLiteral("Add Folder Tree"))->setObjectName(QStringLiteral("AddFolderTreeBtnMenu"));
    addBtn->setMenu(addMenu);
    auto* removeBtn = Button(QStringLiteral("Remove"), "RemoveBtn");
    removeBtn->setIcon(DrawnIcon(TDrawnIcon::Remove));
    auto* previewBtn = Button(QStringLiteral("Preview"), "PreviewBtn");
    previewBtn->setIcon(DrawnIcon(TDrawnIcon::Play));
    auto* delaysBtn = Button(QStringLiteral("Delays"), "DelaysBtn");
    auto* effectsBtn = Button(QStringLiteral("Effects"), "EffectsBtn");
    auto* trimBtn = Button(QStringLiteral("Trim"), "ButtonTrim");
    auto* toolsBtn = Button(QStringLiteral("Tools"), "ToolsBtn");
    auto* toolsMenu = Named(new QMenu(toolsBtn), "ToolsMenu");
    toolsMenu->addAction(QStringLiteral("File Info"))->setObjectName(QStringLiteral("FileInfoToolsMenu"));
    toolsMenu->addAction(QStringLiteral("Dub Video"))->setObjectName(QStringLiteral("DubVideoToolsMenu"));
    toolsMenu->addAction(QStringLiteral("Video to GIF"))->setObjectName(QStringLiteral("VideoToGIFToolsMenu"));
    toolsMenu->addAction(QStringLiteral("Watermark"))->setObjectName(QStringLiteral("WatermarkToolsMenu"));
    toolsBtn->setMenu(toolsMenu);

    auto* toolbar = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(addBtn), static_cast<QWidget*>(removeBtn)})
        toolbar->addWidget(w);
    toolbar->addSpacing(12);
    for (QWidget* w : {static_cast<QWidget*>(previewBtn), static_cast<QWidget*>(delaysBtn),
                       static_cast<QWidget*>(effectsBtn), static_cast<QWidget*>(trimBtn)})
        toolbar->addWidget(w);
    toolbar->addSpacing(12);
    toolbar->addWidget(toolsBtn);
    toolbar->addStretch();

    FFileList = BuildFileList();

    auto* audioTracks = Combo("AudioTracksList");
    audioTracks->setToolTip(QStringLiteral("Select audio track to encode"));
    auto* subtitleTypes = Combo("SubtitleTypesList", {QStringLiteral("Embedded"), QStringLiteral("Subtitle Files")}, 1);
    auto* subtitleTracks = Combo("SubtitleTracksList");
    subtitleTracks->setToolTip(QStringLiteral("Select subtitle track to burn it in to video"));
    auto* pickers = new QHBoxLayout;
    pickers->addWidget(Caption(QStringLiteral("Audio Track:"), audioTracks));
    pickers->addWidget(audioTracks, 1);
    pickers->addSpacing(8);
    pickers->addWidget(Caption(QStringLiteral("Subtitles:"), subtitleTypes));
    pickers->addWidget(subtitleTypes);
    pickers->addWidget(Caption(QStringLiteral("Subtitle:"), subtitleTracks));
    pickers->addWidget(subtitleTracks, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(toolbar);
    layout->addWidget(FFileList, 1);
    layout->addLayout(pickers);
    return page;
}

QWidget* TMainForm::BuildDownloaderPage()
{
    auto* page = Named(new QWidget, "DownloaderPage");

    auto* linkEdit = Named(new QLineEdit, "LinkEdit");
    linkEdit->setPlaceholderText(QStringLiteral("Copy&paste your link here and hit Enter"));
    auto* linkType = Combo("LinkTypeList", {QStringLiteral("Single video/audio"), QStringLiteral("Playlist/User")}, 0);
    auto* addSingle = Button(QStringLiteral("Add"), "AddSingleLinkBtn");
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(linkEdit, 1);
    linkRow->addWidget(Caption(QStringLiteral("Link type:"), linkType));
    linkRow->addWidget(linkType);
    linkRow->addWidget(addSingle);

    auto* addLink = Button(QStringLiteral("Add Link"), "AddLinkBtn");
    auto* addLinkMenu = Named(new QMenu(addLink), "AddLinkMenu");
    addLinkMenu->addAction(QStringLiteral("Add a link"));
    addLinkMenu->addAction(QStringLiteral("Add links in batch"));
    addLinkMenu->addAction(QStringLiteral("Add playlist/user"));
    addLinkMenu->addAction(QStringLiteral("Add playlists/users in batch"));
    addLink->setMenu(addLinkMenu);
    auto* clear = Button(QStringLiteral("Clear All"), "ClearLinksBtn");
    auto* pass = Button(QStringLiteral("Password"), "PassBtn");
    pass->setCheckable(true);
    auto* settings = Button(QStringLiteral("Settings"), "DownloadSettingsBtn");
    auto* convert = Named(new QCheckBox(QStringLiteral("Convert downloaded videos")), "ConvertDownloadedBtn");
    convert->setChecked(true);
    auto* commandRow = Row({addLink, clear, pass, settings});
    commandRow->addStretch();
    commandRow->addWidget(convert);

    auto* passPnl = Named(new QFrame, "PassPnl");
    auto* userEdit = Named(new QLineEdit, "UserEdit");
    auto* passEdit = Named(new QLineEdit, "PassEdit");
    passEdit->setEchoMode(QLineEdit::Password);
    auto* passLayout = new QHBoxLayout(passPnl);
    passLayout->setContentsMargins(0, 0, 0, 0);
    passLayout->addWidget(Caption(QStringLiteral("User name:"), userEdit));
    passLayout->addWidget(userEdit);
    passLayout->addWidget(Caption(QStringLiteral("Password:"), passEdit));
    passLayout->addWidget(passEdit);
    passLayout->addWidget(new QLabel(QStringLiteral("User name and password aren't saved for security reasons.")), 1);
    passPnl->hide();

    auto* list = Named(new QScrollArea, "VideoDownloaderList");
    list->setWidgetResizable(true);
    list->setBackgroundRole(QPalette::Base);
    auto* rows = Named(new QWidget, "VideoDownloaderRows");
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addStretch();
    list->setWidget(rows);

    auto* progressLabel = Named(new QLabel(QStringLiteral("Progress: 0/0")), "VideoDownloaderProgressLabel");
    auto* totalBar = Named(new QProgressBar, "TotalBar");
    totalBar->setValue(0);
    auto* postEncode = Combo("PostEncodeList2", kPostEncodeActions, 0);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progressLabel);
    progressRow->addWidget(totalBar, 1);
    progressRow->addSpacing(8);
    progressRow->addWidget(Caption(QStringLiteral("Post-encode action:"), postEncode));
    progressRow->addWidget(postEncode);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(linkRow);
    layout->addLayout(commandRow);
    layout->addWidget(passPnl);
    layout->addWidget(list, 1);
    layout->addLayout(progressRow);
    return page;
}

QWidget* TMainForm::BuildDVDPage()
{
    auto* page = Named(new QWidget, "DVDRipperPage");
    auto* pages = Named(new QTabWidget, "DVDPages");

    auto* dvdTab = Named(new QWidget, "DVDTab");
    auto* folderEdit = Named(new QLineEdit, "DVDFolderEdit");
    auto* openDvd = Button(QStringLiteral("Open DVD"), "OpenDVDBtn");
    auto* readDvd = Button(QStringLiteral("Read"), "ReadDVDBtn");
    auto* stopDvd = Button(QStringLiteral("Stop"), "DVDStopBtn", QStringLiteral("Stop DVD ripping"));
    stopDvd->setEnabled(false);  // bound to the bottom "Stop"; this one stays disabled
    auto* titles = Combo("TitlesList");
    auto* preTitle = Button(QStringLiteral("<"), "DVDPreTitleBtn");
    auto* nextTitle = Button(QStringLiteral(">"), "DVDNextTitleBtn");
    for (QPushButton* b : {preTitle, nextTitle})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 16);
    auto* audio = Combo("DVDAudioTracksList");
    auto* disableAudio = Named(new QCheckBox(QStringLiteral("Disable Audio")), "DisableAudioBtn");
    auto* subs = Combo("DVDSubtitleTracksList");
    auto* disableSub = Named(new QCheckBox(QStringLiteral("Disable Subtitle")), "DisableSubBtn");
    auto* startChapter = Combo("StartChaperList");
    auto* endChapter = Combo("EndChapterList");
    auto* outputName = Named(new QLineEdit, "OutputFileNameEdit");
    auto* postEncode = Combo("PostEncodeList3", kPostEncodeActions, 0);
    auto* filters = Button(QStringLiteral("Filters"), "DVDFilterBtn");
    auto* addToBatch = Button(QStringLiteral("Add to DVD jobs list"), "DVDAddtoBatchBtn");

    auto* grid = new QGridLayout(dvdTab);
    grid->setColumnStretch(1, 1);
    int r = 0;
    grid->addWidget(Caption(QStringLiteral("DVD Folder:"), folderEdit), r, 0);
    auto* folderRow = Row({folderEdit, openDvd, readDvd, stopDvd});
    folderRow->setStretch(0, 1);
    grid->addLayout(folderRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Title:"), titles), r, 0);
    auto* titleRow = Row({preTitle, titles, nextTitle});
    titleRow->setStretch(1, 1);
    grid->addLayout(titleRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Audio:"), audio), r, 0);
    auto* audioRow = Row({audio, disableAudio});
    audioRow->setStretch(0, 1);
    grid->addLayout(audioRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Subtitle:"), subs), r, 0);
    auto* subRow = Row({subs, disableSub});
    subRow->setStretch(0, 1);
    grid->addLayout(subRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Chapters:"), startChapter), r, 0);
    auto* chapterRow = Row({startChapter, new QLabel(QStringLiteral("to")), endChapter});
    chapterRow->setStretch(0, 1);
    chapterRow->setStretch(2, 1);
    grid->addLayout(chapterRow, r++, 1);
    grid->addWidget(Caption(QStringLiteral("Output name:"), outputName), r, 0);
    grid->addWidget(outputName, r++, 1);
    grid->setRowStretch(r++, 1);
    grid->addWidget(Caption(QStringLiteral("Post-encode action:"), postEncode), r, 0);
    auto* actionRow = Row({postEncode});
    actionRow->addStretch();
    actionRow->addWidget(filters);
    actionRow->addWidget(addToBatch);
    grid->addLayout(actionRow, r++, 1);

    auto* jobsTab = Named(new QWidget, "DVDJobsTab");
    FDVDJobList = ReportList("DVDJobList", {QStringLiteral("Job"), QStringLiteral("Progress")}, {120});
    FDVDJobList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* removeJob = Button(QStringLiteral("Remove"), "DVDBatchRemoveBtn");
    auto* clearJobs = Button(QStringLiteral("Clear"), "DVDBatchClearBtn");
    auto* info = Named(new QLabel, "DVDInfoLabel");
    auto* stepBar = Named(new QProgressBar, "DVDProgressBar");
    auto* totalBar = Named(new QProgressBar, "DVDTotalProgressBar");
    stepBar->setValue(0);
    totalBar->setValue(0);
    auto* console = Named(new QLineEdit, "DVDConsoleEdit");
    console->setReadOnly(true);
    auto* jobButtons = Row({removeJob, clearJobs});
    jobButtons->addSpacing(12);
    jobButtons->addWidget(info, 1);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(QStringLiteral("Current step:")), 0, 0);
    bars->addWidget(stepBar, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("Total:")), 1, 0);
    bars->addWidget(totalBar, 1, 1);
    auto* jobs = new QVBoxLayout(jobsTab);
    jobs->addWidget(FDVDJobList, 1);
    jobs->addLayout(jobButtons);
    jobs->addLayout(bars);
    jobs->addWidget(console);

    pages->addTab(dvdTab, QStringLiteral("DVD"));
    pages->addTab(jobsTab, QStringLiteral("DVD Jobs"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pages);
    return page;
}

QWidget* TMainForm::BuildRightColumn()
{
    auto* column = Named(new QWidget, "RightPanel");
    column->setFixedWidth(300);

    FPlayerArea = Named(new QWidget, "PlayerArea");
    auto* screen = Named(new QFrame, "sPanelPlayer");
    screen->setFrameShape(QFrame::StyledPanel);
    screen->setAutoFillBackground(true);
    QPalette black = screen->palette();
    black.setColor(QPalette::Window, Qt::black);
    screen->setPalette(black);
    screen->setMinimumHeight(150);
    auto* placeholder = Named(new QLabel, "PlayerImage");
    placeholder->setAlignment(Qt::AlignCenter);
    auto* screenLayout = new QVBoxLayout(screen);
    screenLayout->addWidget(placeholder);

    auto* position = Named(new QSlider(Qt::Horizontal), "PositionBar");
    position->setToolTip(QStringLiteral("Position"));
    auto* controls = Named(new QWidget, "sPanelPlayControl");
    auto* play = ToolButton(TDrawnIcon::Play, "PlayBtn", QStringLiteral("Play"));
    auto* stop = ToolButton(TDrawnIcon::Stop, "PlayStopBtn", QStringLiteral("Stop"));
    auto* mute = ToolButton(TDrawnIcon::Volume, "VolumeDownBtn", QStringLiteral("Volume"));
    FVolumeBar = Named(new QSlider(Qt::Horizontal), "VolumeBar");
    FVolumeBar->setRange(0, 100);
    FVolumeBar->setToolTip(QStringLiteral("Volume Level"));
    auto* full = ToolButton(TDrawnIcon::Fullscreen, "FullscreenBtn", QStringLiteral("Go fullscreen"));
    auto* cut = ToolButton(TDrawnIcon::Cut, "CutBtn", QStringLiteral("Clip this item"));
    auto* effects = ToolButton(TDrawnIcon::Effects, "AddEffectsBtn", QStringLiteral("Add effects"));
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(2);
    controlsLayout->addWidget(play);
    controlsLayout->addWidget(stop);
    controlsLayout->addSpacing(6);
    controlsLayout->addWidget(mute);
    controlsLayout->addWidget(FVolumeBar, 1);
    controlsLayout->addSpacing(6);
    controlsLayout->addWidget(full);
    controlsLayout->addWidget(cut);
    controlsLayout->addWidget(effects);

    auto* player = new QVBoxLayout(FPlayerArea);
    player->setContentsMargins(0, 0, 0, 0);
    player->addWidget(screen, 1);
    player->addWidget(position);
    player->addWidget(controls);

    auto* summary = Named(new QTreeWidget, "MainSummaryList");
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
    auto* box = Named(new QWidget, "OptionsPanel");

    auto* video = Combo("VideoEncoderList", kVideoCodecs, 2);
    auto* audio = Combo("AudioEncoderList", kAudioCodecs, 1);
    auto* container = Combo("ContainerList", kContainers, 0);
    FEncoderList = Combo("EncoderList", {QStringLiteral("Mencoder"), QStringLiteral("FFMpeg")}, 0);
    FEncoderList->hide();  // chosen by the codec rules, never by the user
    auto* twoPass = Named(new QCheckBox(QStringLiteral("Do two pass encoding")), "DoTwoPassBtn");
    FEnableSubBtn = Named(new QCheckBox(QStringLiteral("Enable subtitles")), "EnableSubBtn");
    FEnableSubBtn->setToolTip(QStringLiteral("Burn-in subtitles. Doesn't effect DVD subtitles"));
    FExportScriptBtn = Named(new QCheckBox(QStringLiteral("Export to script")), "ExportScriptBtn");
    FExportScriptBtn->hide();  // set from the settings only

    auto* profiles = Combo("ProfileList");
    auto* apply = Button(QStringLiteral("Apply"), "ApplyProfileBtn");
    auto* newProfile = Button(QStringLiteral("New/Edit"), "NewProfileBtn");
    auto* search = Named(new QLineEdit, "EditSearch");
    search->setMaximumWidth(160);
    auto* codecOptions = Button(QStringLiteral("Video and Audio Options"), "VideoSettingsBtn");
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
    auto* settings = Button(QStringLiteral("Settings"), "SettingsBtn");
    auto* homepage = Button(QStringLiteral("Homepage"), "HomepageBtn");
    const QString homeLink = FEnv.Branding.HelpHomePageLink;
    if (homeLink.trimmed().isEmpty()) {
        homepage->setEnabled(false);
        homepage->setToolTip(QStringLiteral("No homepage is configured"));
    }
    connect(homepage, &QPushButton::clicked, this, [this, homeLink] { OpenHelpLink(homeLink); });

    FStartBtn = Button(QStringLiteral("Start"), "StartBtn");
    FStartDownloadBtn = Button(QStringLiteral("Download"), "StartDownloadBtn");
    FStopDownloadBtn = Button(QStringLiteral("Stop"), "StopDownloadBtn");
    FDVDBatchStartBtn = Button(QStringLiteral("Start"), "DVDBatchStartBtn", QStringLiteral("Start ripping DVD"));
    FDVDBatchStopBtn = Button(QStringLiteral("Stop"), "DVDBatchStopBtn", QStringLiteral("Stop DVD ripping"));
    for (QPushButton* b : {FStartBtn, FStartDownloadBtn, FStopDownloadBtn, FDVDBatchStartBtn, FDVDBatchStopBtn})
        b->setMinimumWidth(96);

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(settings);
    layout->addWidget(homepage);
    layout->addStretch();
    for (QPushButton* b : {FStopDownloadBtn, FStartDownloadBtn, FDVDBatchStopBtn, FDVDBatchStartBtn, FStartBtn})
        layout->addWidget(b);
    return bar;
}

QWidget* TMainForm::BuildConvertingPanel()
{
    auto* panel = Named(new QWidget, "ConvertingPanel");
    FProgressListModel = new TProgressListModel(this);
    FProgressList = Named(new QTreeView, "ProgressList");
    FProgressList->setModel(ProgressListView(FProgressListModel));
    FProgressList->setRootIsDecorated(false);
    FProgressList->setUniformRowHeights(true);
    FProgressList->setAllColumnsShowFocus(true);
    FProgressList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FProgressList->header()->setStretchLastSection(false);
    FProgressList->header()->setSectionsMovable(false);
    FProgressList->setColumnWidth(1, 150);
    FProgressList->setColumnWidth(2, 100);
    connect(FProgressListModel, &TProgressListModel::RowAdded, FProgressList,
            [this](int row) { FProgressList->scrollTo(FProgressList->model()->index(row, 0)); });
    auto* summary = FSummaryView = Named(new QTreeWidget, "SummaryView");
    summary->setHeaderHidden(true);
    auto* summaryBox = new QWidget;
    auto* summaryLayout = new QVBoxLayout(summaryBox);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->addWidget(Caption(QStringLiteral("Option summary:"), summary));
    summaryLayout->addWidget(summary, 1);
    summaryBox->setFixedWidth(300);
    auto* top = new QHBoxLayout;
    top->addWidget(FProgressList, 1);
    top->addWidget(summaryBox);

    auto* total = FTotalProgress = Named(new QProgressBar, "TotalProgress");
    total->setRange(0, 100);
    total->setValue(0);
    auto* done = FProgressLabel = Named(new QLabel(QStringLiteral("0/0")), "ProgressLabel");
    auto* time = FTimeLabel = Named(new QLabel(QStringLiteral("00:00:00")), "TimeLabel");
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(total, 1);
    progressRow->addWidget(done);
    progressRow->addSpacing(12);
    progressRow->addWidget(time);

    auto* postEncode = Combo("PostEncodeList", kPostEncodeActions, 0);
    auto* outputFolder = Button(QStringLiteral("Output folder"), "OutputFolderBtn");
    connect(outputFolder, &QPushButton::clicked, this, [this] { OpenOutDirBtnClick(); });
    auto* tray = Button(QStringLiteral("Send to tray"), "TrayBtn");
    connect(tray, &QPushButton::clicked, this, [this] { TrayBtnClick(); });
    auto* stop = FConvertStopBtn = Button(QStringLiteral("Stop"), "ConvertStopBtn");
    connect(stop, &QPushButton::clicked, this, [this] { ConvertStopBtnClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Caption(QStringLiteral("Post-encode action:"), postEncode));
    buttons->addWidget(postEncode);
    buttons->addStretch();
    buttons->addWidget(outputFolder);
    buttons->addWidget(tray);
    buttons->addWidget(stop);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top, 1);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
    return panel;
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
}

// Commands whose behaviour arrives with later work: shown, but disabled and saying so.
void TMainForm::MarkPendingControls()
{
    static const char* const kWidgets[] = {
        // converter page
        "PreviewBtn", "DelaysBtn", "ButtonTrim",
        // player
        "PositionBar", "PlayBtn", "PlayStopBtn", "VolumeDownBtn", "VolumeBar", "FullscreenBtn", "CutBtn",
        "AddEffectsBtn",
        // downloader page
        "LinkEdit", "AddSingleLinkBtn", "AddLinkBtn", "ClearLinksBtn", "PassBtn", "DownloadSettingsBtn",
        // DVD page
        "OpenDVDBtn", "ReadDVDBtn", "DVDPreTitleBtn", "DVDNextTitleBtn", "DVDFilterBtn", "DVDAddtoBatchBtn",
        "DVDBatchRemoveBtn", "DVDBatchClearBtn",
        // bottom and conversion view
        "StartDownloadBtn", "StopDownloadBtn", "DVDBatchStartBtn", "DVDBatchStopBtn"};
    for (const char* name : kWidgets)
        if (auto* w = findChild<QWidget*>(QLatin1String(name)))
            MarkNotAvailable(w);

    static const char* const kActions[] = {
        "DubVideoToolsMenu", "VideoToGIFToolsMenu", "WatermarkToolsMenu",
        "DelaysMenu",
        "TrimMenu"};
    for (const char* name : kActions)
        if (auto* a = findChild<QAction*>(QLatin1String(name)))
            MarkNotAvailable(a);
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
    const TBranding& b = FEnv.Branding;

    // 1. Caption, skin, function pages.
    setWindowTitle(b.Name);
    ApplySkin(b.Skin);
    for (int i = 0; i < 3; ++i) {
        FFuncPages->setTabText(i, b.PageCaption[i]);
        FFuncPages->setTabVisible(i, b.PageVisible[i]);
    }

    // 2. Fonts; the smallest size follows them.
    SetFont(this, SystemHintFontName());
    setMinimumSize(minimumSizeHint().expandedTo(QSize(920, 620)));

    // 3. Tray icon.
    FPaths = TToolPaths::ForProgramFolder(FEnv.ProgramFolder);
    QIcon icon = FEnv.Icon;
    if (icon.isNull())
        icon = QIcon(FPaths.IconPath);
    if (icon.isNull())
        icon = QApplication::windowIcon();
    setWindowIcon(icon);
    FTrayIcon->setIcon(icon);
    FTrayIcon->setToolTip(b.Name);
    FTrayOpenAction->setText(QStringLiteral("Open %1").arg(b.Name));
    if (auto* placeholder = findChild<QLabel*>(QStringLiteral("PlayerImage")))
        placeholder->setPixmap(icon.pixmap(64, 64, QIcon::Disabled));

    // 4. Tool paths (the embedded player arrives with playback).
    FFFMpegPath = FPaths.FFMpegPath;
    FMencoderPath = FPaths.MencoderPath;
    FMEncoder64Path = FPaths.MEncoder64Path;
    FMPlayerPath = FPaths.MPlayerPath;
    FMp4BoxPath = FPaths.Mp4BoxPath;
    FMpeCreatorPath = FPaths.MpeCreatorPath;
    FYoutubedlPath = FPaths.YoutubedlPath;
    FRenamePath = FPaths.RenamePath;
    FDVDRenamePath = FPaths.DVDRenamePath;

    // 5. Working folders; the log folder brings the application-data folder with it.
    FFolders = TWorkingFolders::ForTitle(b.Name);
    FTempFolder = FFolders.TempFolder;
    FAppDataFolder = FFolders.AppDataFolder;
    FMyDocFolder = FFolders.MyDocFolder;
    FLogFolder = FFolders.LogFolder;
    if (!QDir(FLogFolder).exists())
        QDir().mkpath(FLogFolder);
    FPlacementFile = FAppDataFolder + QStringLiteral("pos.dat");

    // 6. Player volume.
    const int volume = TIniFile(FAppDataFolder + QStringLiteral("info.dat"))
                           .ReadInteger(QStringLiteral("Options"), QStringLiteral("Player"), 20);
    FVolumeBar->setValue(qBound(0, volume, 100));

    // 7. Programs.
    for (const QString& msg : MissingToolMessages(FPaths))
        Fatal(msg);

    // 8. Folders. A missing documents or temp parent (a fresh account) is created too.
    if (!QDir(FAppDataFolder).exists() && !QDir().mkpath(FAppDataFolder))
        Fatal(QStringLiteral("Creating application data folder failed!"));
    if (!QDir(FTempFolder).exists() && !QDir().mkpath(FTempFolder))
        Fatal(QStringLiteral("Creating temp failed!"));
    if (!QDir(FMyDocFolder).exists() && !QDir().mkpath(FMyDocFolder))
        Fatal(QStringLiteral("Creating my documents folder failed!"));
    const QString scriptFolder = FAppDataFolder + QStringLiteral("Script/");
    if (!QDir(scriptFolder).exists() && !QDir().mkdir(scriptFolder))
        ShowMessage(nullptr, kErrorCaption, QStringLiteral("Creating script folder failed!"), QMessageBox::Critical);

    // 9. Media information library. It pulls in dozens of other libraries, so it loads on a worker
    // thread while the window comes up; a missing file is fatal here, a library that will not load
    // as soon as the event loop runs.
    if (!QFileInfo(FPaths.MediaInfoPath).isFile()) {
        Fatal(QStringLiteral("Cannot load MediaInfo.dll!"));
    } else {
        TMediaInfoLibrary::Preload(FPaths.MediaInfoPath);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!FTerminationRequested && !TMediaInfoLibrary::Load(FPaths.MediaInfoPath))
                    Fatal(QStringLiteral("Cannot load MediaInfo.dll!"));
            },
            Qt::QueuedConnection);
    }

    // 10. Workers and lists.
    FFileAddingStoppedByUser = false;
    for (int i = 0; i < kEncoderCount; ++i)
        FEncoders << new TMyProcess(this);
    CreateConvert();
    QString error;
    if (!ClearTempFolder(FAppDataFolder, &error))
        FLogSink->AddRawLine(liMain, QStringLiteral("Error while clearing temp folder: ") + error);
    FTimePassed = 0;
    for (int i = 0; i < kDownloadProcessCount; ++i)
        FVideoDownloadProcesses << new TDownloadProcess(this);
    FDVDRipperProcess = new TDVDRipProcess(this);
    FTempFilesToDelete.clear();
    FFilesToCheck.clear();

    // 11. Taskbar progress. No session bus is an ordinary desktop-less session, not an error.
    auto taskbar = std::make_unique<TLauncherEntryProgress>(QStringLiteral("durivo.desktop"));
    QString busError;
    if (!taskbar->Init(&busError))
        AddToLog(liMain, QStringLiteral("Taskbar progress is not available (no session bus: %1).").arg(busError));
    FTaskbar = std::move(taskbar);

    // 12. Once the event loop runs: the optional updater.
    QMetaObject::invokeMethod(this, [this] { GoUpMessage(); }, Qt::QueuedConnection);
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

void TMainForm::LoadProfilesAndSettings()
{
    LoadProfiles();
    // Ends with the page rules.
    LoadMainSettings();
}

void TMainForm::FormShow()
{
    LoadProfilesAndSettings();
    DeleteFilesByMask(FTempFolder, QStringLiteral("*.jpg"));
    UseSourceChkBtnClick();
    ApplyCodecOptionsEnabling();
    FStartArguments = ParseStartArguments(FEnv.Arguments);
    if (!FStartArguments.ListFile.isEmpty())
        AddListFile(FStartArguments.ListFile);
    // "runasap": Start once the listed files are in.
    if (FStartArguments.RunAsap)
        StartWhenAdded();
    UpdateSummary();
    AddToLog(liMain, QStringLiteral("Version: ") + FEnv.Branding.Version);
    AddToLog(liMain, QStringLiteral("OS: ") + OperatingSystemName().trimmed());
    AddToLog(liMain, QStringLiteral("CPU: ") + ProcessorName().trimmed());
    AddToLog(liMain, QString());
    FStatusPanel1->setText(QStringLiteral("Version %1").arg(FEnv.Branding.Version));
    FormResize();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- page rules, resize, hints

void TMainForm::FuncPagesChange()
{
    if (FPositionTimer->isActive() || FVideoDownloaderPosTimer->isActive() || FDVDPosTimer->isActive())
        return;
    const int page = FFuncPages->currentIndex();
    const bool converter = page == fpConverter;
    for (QWidget* w : {static_cast<QWidget*>(FUseSourceChkBtn), static_cast<QWidget*>(FExportScriptBtn),
                       static_cast<QWidget*>(FEnableSubBtn), static_cast<QWidget*>(FSubOptionsBtn),
                       static_cast<QWidget*>(FEncoderList)})
        SetEnabledUnlessPending(w, converter);
    if (!converter)
        StopMainPlayer();
    FPlayerArea->setVisible(converter);
    FStartBtn->setVisible(converter);
    FStopDownloadBtn->setVisible(page == fpDownloader);
    FStartDownloadBtn->setVisible(page == fpDownloader);
    FDVDBatchStopBtn->setVisible(page == fpDVDRipper);
    FDVDBatchStartBtn->setVisible(page == fpDVDRipper);
    if (converter) {
        FStartBtn->raise();
    } else if (page == fpDownloader) {
        FStopDownloadBtn->raise();
        FStartDownloadBtn->raise();
    } else if (page == fpDVDRipper) {
        FDVDBatchStopBtn->raise();
        FDVDBatchStartBtn->raise();
    }
}

void TMainForm::StopMainPlayer()
{
    // The embedded player arrives with playback; nothing can be playing before that.
}

void TMainForm::FormResize()
{
    try {
        FitFirstColumn(FProgressList);
        FitFirstColumn(FFileList);
        FitFirstColumn(FDVDJobList);
    } catch (const std::exception& e) {
        AppendMainLogRaw(QStringLiteral("Form resize error: ") + QString::fromLocal8Bit(e.what()));
    }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        for (QTreeView* list : std::initializer_list<QTreeView*>{FFileList, FProgressList, FDVDJobList})
            if (list && watched == list->viewport()) {
                try {
                    FitFirstColumn(list);
                } catch (const std::exception& e) {
                    AppendMainLogRaw(QStringLiteral("Form resize error: ") + QString::fromLocal8Bit(e.what()));
                }
            }
    }
    return QMainWindow::eventFilter(watched, event);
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
    if (FLogForm)
        FLogForm->ShowLogs();
}

void TMainForm::GenerateLogsClick()
{
    if (FLogForm)
        FLogForm->GenerateLogs(this, [this] { SaveSettings(); });
}

void TMainForm::AboutClick()
{
    if (FAboutForm)
        FAboutForm->exec();
}

// ---------------------------------------------------------------- other windows

void TMainForm::SetAddForm(TAddForm* form)
{
    FAddForm = form;
    if (form)
        connect(form, &TAddForm::AbortRequested, this, [this] {
            FFileAddingStoppedByUser = true;
            AbortAdding();
        });
}

void TMainForm::SetLogForm(TLogForm* form)
{
    FLogForm = form;
    if (form)
        form->SetApplicationTitle(Title());
}

void TMainForm::SetVideoAddingForm(TVideoAddingForm* form)
{
    FVideoAddingForm = form;
    if (form)
        connect(form, &TVideoAddingForm::AbortRequested, this, [this] { FStopAddingLink = true; });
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
    if (FLogForm)
        FLogForm->SaveEncoderLogs();
}

void TMainForm::SaveDownloadLogs()
{
    if (FLogForm)
        FLogForm->SaveDownloadLogs();
}

int TMainForm::TimeToInt(const QString& text)
{
    return durivo::TimeToInt(text);
}

QString TMainForm::IntegerToTime(int seconds)
{
    return durivo::IntegerToTime(seconds);
}

bool TMainForm::IsStringNumeric(const QString& text)
{
    return durivo::IsStringNumeric(text);
}

void TMainForm::SetFont(QWidget* form, const QString& fontName)
{
    durivo::SetFont(form, fontName);
}

void TMainForm::SaveSettings()
{
    // The player volume is written by FormClose.
    SaveMainSettings();
}

// ---------------------------------------------------------------- shut-down

bool TMainForm::FormCloseQuery()
{
    OptionsCloseQuery();
    FStopAddingLink = true;
    return true;
}

void TMainForm::FormClose()
{
    // 1. Player volume.
    TIniFile info(FAppDataFolder + QStringLiteral("info.dat"));
    if (!info.WriteInteger(QStringLiteral("Options"), QStringLiteral("Player"), FVolumeBar->value())) {
        AddToLog(liMain, QStringLiteral("Saving the player volume failed: ") + info.LastError());
        ShowMessage(this, kErrorCaption, QStringLiteral("Saving the player volume failed: ") + info.LastError(),
                    QMessageBox::Critical);
        FSettingsErrorShown = true;
    }
    // 2-4. Player and every running process.
    StopMainPlayer();
    for (TMyProcess* p : std::as_const(FEncoders))
        if (p->ProcessID() != 0)
            p->Stop();
    if (FDVDRipperProcess && FDVDRipperProcess->ProcessID() != 0)
        FDVDRipperProcess->Stop();
    for (TDownloadProcess* p : std::as_const(FVideoDownloadProcesses))
        if (p->ProcessID() != 0)
            p->Stop();
    // 6. Pictures and pass logs.
    DeleteFilesByMask(FTempFolder, QStringLiteral("*.jpg"));
    DeleteFilesByMask(FAppDataFolder, QStringLiteral("*.log"));
    // 7-9.
    SaveEncoderLogs();
    DeleteTempFiles();
    SaveSettings();
    // 10. Working files.
    QString error;
    if (!ClearTempFolder(FAppDataFolder, &error))
        AppendMainLogRaw(QStringLiteral("Error while clearing temp folder: ") + error);
    QFile::remove(FTempFolder + QStringLiteral("dvdogg.txt"));
    // 11. The temporary folder goes only when empty.
    QDir().rmdir(FTempFolder);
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
