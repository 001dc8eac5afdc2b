/*
 * Runs the download page: links are turned into rows, the rows are downloaded in a batch, and the
 * list and a journal are kept on disk so that both survive a restart. Links from the field, menu,
 * clipboard, a file or a drop meet in Add, which feeds the link adder; each item it reports
 * becomes a row through AddItem. A new run and a resumed one both go through StartRows, and
 * RunFinished undoes what it set up. Three lists share one row index, and FRunRows maps the run's
 * own numbering onto it. The position timer is active exactly while the page treats a run as going
 * on.
 */
#include "downloadpage.h"

#include "core/app/helpers.h"
#include "core/app/inifile.h"
#include "core/app/runenvironment.h"
#include "core/download/downloadjournal.h"
#include "core/download/downloadprocess.h"
#include "core/download/downloadrun.h"
#include "core/download/downloadsetup.h"
#include "core/download/linkadder.h"
#include "core/engine/batchjournal.h"
#include "core/engine/journalrecorder.h"
#include "core/options/optionitems.h"
#include "gui/batchaddform.h"
#include "gui/controls.h"
#include "gui/logform.h"
#include "gui/pages/pageframe.h"
#include "gui/messages.h"
#include "gui/settingsform.h"
#include "gui/shellservices.h"
#include "gui/videoaddingform.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QShortcut>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QInputDialog>
#include <QPixmap>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace durivo {

// One row of the list: thumbnail, link, file name, format and subtitle choices, progress and "Remove".
class TDownloadUIItem : public QFrame {
public:
    // The thumbnail panel: thumbnails are shrunk to at most 200 pixels wide, and to the row's height.
    static constexpr int kThumbnailWidth = 200;
    static constexpr int kThumbnailHeight = 120;

    // Takes its texts and choices from the item once. The page connects to the combo boxes only
    // after construction, so setting the first choices here does not save the list.
    explicit TDownloadUIItem(const TDownloadItem& item)
    {
        setObjectName(QStringLiteral("DownloadUIItem"));
        setFrameShape(QFrame::StyledPanel);
        PrevievImg = Named(new QLabel, "PrevievImg");
        PrevievImg->setFixedSize(kThumbnailWidth, kThumbnailHeight);
        PrevievImg->setAlignment(Qt::AlignCenter);
        // An empty path or an unreadable image gives a null pixmap, which is replaced by the play
        // icon. A picture of 480 by 360 ends up as 160 by 120, since the height is the tighter
        // limit.
        QPixmap picture(item.ImagePath);
        if (picture.isNull())
            picture = StandardIcon(style(), QStyle::SP_MediaPlay).pixmap(64, 64);
        // Shrunk into the panel, proportional; a smaller picture keeps its size.
        if (picture.width() > kThumbnailWidth || picture.height() > kThumbnailHeight)
            picture = picture.scaled(PrevievImg->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        PrevievImg->setPixmap(picture);
        LinkLabel = Named(new QLabel, "LinkLabel");
        // The "#" is only there to make the text clickable; the real address is kept in Link.
        // Escaping keeps characters such as & and < in an address from being read as markup.
        LinkLabel->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(item.Link.toHtmlEscaped()));
        LinkLabel->setTextFormat(Qt::RichText);
        LinkLabel->setCursor(Qt::PointingHandCursor);
        Link = item.Link;
        FileNameLabel = Named(new QLabel(item.OutputFileName), "FileNameLabel");
        FileNameLabel->setToolTip(item.OutputFileName);
        FormatList = Combo("FormatList", item.Formats, item.FormatIndex);
        FormatList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        FormatList->setToolTip(item.SelectedFormat());
        // The closed box may elide a long format; its list opens wide enough to read every one whole.
        int widest = 0;
        for (const QString& format : item.Formats)
            widest = qMax(widest, FormatList->fontMetrics().horizontalAdvance(format));
        // Two scroll bar widths are added as margin: a widest format of 300 pixels with a scroll
        // bar of 16 gives a list at least 332 wide.
        FormatList->view()->setMinimumWidth(widest + 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        QObject::connect(FormatList, &QComboBox::currentTextChanged, FormatList, &QWidget::setToolTip);
        // A negative SubIndex shows the first entry instead of an empty box.
        SubtitleList = Combo("SubtitleList", item.Subtitles, qMax(0, item.SubIndex));
        ProgressLabel = Named(new QLabel(QStringLiteral("Waiting...")), "ProgressLabel");
        ProgressLabel->setMinimumWidth(100);
        ProgressBar = Named(new QProgressBar, "ProgressBar");
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        ProgressBar->setFormat(QStringLiteral("%p%"));
        DeleteButton = Button(QStringLiteral("Remove"), "DeleteButton");

        auto* choices = new QHBoxLayout;
        choices->addWidget(Caption(QStringLiteral("Format:"), FormatList));
        choices->addWidget(FormatList, 3);
        choices->addWidget(Caption(QStringLiteral("Subtitles:"), SubtitleList));
        choices->addWidget(SubtitleList, 1);
        auto* progress = new QHBoxLayout;
        progress->addWidget(ProgressBar, 1);
        progress->addWidget(DeleteButton);
        auto* right = new QVBoxLayout;
        right->addWidget(LinkLabel);
        right->addWidget(FileNameLabel);
        right->addLayout(choices);
        right->addWidget(ProgressLabel);
        right->addLayout(progress);
        // The widgets were made without a parent. Setting this layout on the row makes the row
        // their parent, so deleting the row deletes them too.
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(PrevievImg);
        layout->addLayout(right, 1);
    }

    // The percent is bounded because QProgressBar ignores a value outside its range and would go
    // on showing the old one; -1 shows as 0. The tooltip carries the same text as the label.
    void SetProgress(const QString& text, int percent)
    {
        ProgressLabel->setText(text);
        ProgressLabel->setToolTip(text);
        ProgressBar->setValue(qBound(0, percent, 100));
    }
    // The name this row downloads to in the run (rows of the same title get names of their own).
    void SetFileName(const QString& name)
    {
        FileNameLabel->setText(name);
        FileNameLabel->setToolTip(name);
    }
    // The thumbnail and the progress controls are left out, so they look normal while a run has
    // the rest of the row disabled. The casts give the braced list one element type, which the
    // loop needs.
    void Enable(bool on)
    {
        for (QWidget* w : { static_cast<QWidget*>(LinkLabel), static_cast<QWidget*>(FileNameLabel),
                            static_cast<QWidget*>(FormatList), static_cast<QWidget*>(SubtitleList),
                            static_cast<QWidget*>(DeleteButton) })
            w->setEnabled(on);
    }

    // The plain address, since the label's text is markup around an escaped copy.
    QString Link;
    QLabel* PrevievImg;
    QLabel* LinkLabel;
    QLabel* FileNameLabel;
    QComboBox* FormatList;
    QComboBox* SubtitleList;
    QLabel* ProgressLabel;
    QProgressBar* ProgressBar;
    QPushButton* DeleteButton;
};

// Makes only what works without the page's controls. FAdder and FRun are made later in Connect,
// when the page is built, so methods that can be called earlier check them for null.
TDownloadPage::TDownloadPage(TPageFrame* frame, QWidget* host)
    : TPageController(frame, host)
{
    for (int i = 0; i < kProcessCount; ++i)
        FProcesses << new TDownloadProcess(this);
    FVideoDownloaderPosTimer = Named(new QTimer(this), "VideoDownloaderPosTimer");
    // The timer is more than a refresh every half second: whether it is active is how IsBusy,
    // Progress and the Stop button know that a run is on.
    FVideoDownloaderPosTimer->setInterval(500);
    connect(FVideoDownloaderPosTimer, &QTimer::timeout, this, &TDownloadPage::PosTimerTimer);
    FRecorder = new TJournalRecorder(this);
    connect(FRecorder, &TJournalRecorder::WriteFailed, this, [this](const QString& text) { Frame()->AddToLog(0, text); });
}

QList<QPushButton*> TDownloadPage::CreateBottomButtons()
{
    FStartDownloadBtn = Button(QStringLiteral("Download"), "StartDownloadBtn");
    FStopDownloadBtn = Button(QStringLiteral("Stop"), "StopDownloadBtn");
    // Stop is enabled only between SetRunning(true) and SetRunning(false).
    FStopDownloadBtn->setEnabled(false);
    connect(FStartDownloadBtn, &QPushButton::clicked, this, &TDownloadPage::StartDownloadBtnClick);
    connect(FStopDownloadBtn, &QPushButton::clicked, this, &TDownloadPage::StopDownloadBtnClick);
    return {FStopDownloadBtn, FStartDownloadBtn};
}

// Busy means either a download run or links still being looked up. Removing, clearing, dropping
// and resuming are all refused on this answer.
bool TDownloadPage::IsBusy() const
{
    return FVideoDownloaderPosTimer->isActive() || (FAdder && FAdder->IsBusy());
}

// Gives -1 when no run is on, the same figure RunFinished sends out at the end.
int TDownloadPage::Progress() const
{
    return FVideoDownloaderPosTimer->isActive() && FRun ? FRun->Progress() : -1;
}

TNamedRunners TDownloadPage::Runners() const
{
    TNamedRunners runners;
    for (int i = 0; i < FProcesses.size(); ++i)
        runners.append({TNamedRunner::rlDownloader, QStringLiteral("Download Process %1").arg(i + 1), FProcesses.at(i)});
    return runners;
}

// Settings can arrive before the page is built. The value then waits in FConvertDownloaded, from
// which BuildLinkRows sets the new check box.
void TDownloadPage::ApplySettings(const TMainOptions& options)
{
    FConvertDownloaded = options.ConvertDownloaded;
    if (FConvertDownloadedBtn)
        FConvertDownloadedBtn->setChecked(FConvertDownloaded);
}

// The counterpart of ApplySettings: a page that was never built hands back the value it was given,
// so the setting is not lost.
void TDownloadPage::GatherSettings(TMainOptions& options) const
{
    options.ConvertDownloaded = FConvertDownloadedBtn ? FConvertDownloadedBtn->isChecked() : FConvertDownloaded;
}

// Shuts down in order: link lookup, journal, run, then processes. The recorder leaves the journal
// before the run is stopped, so that stopping does not count as the end of the batch.
void TDownloadPage::Close()
{
    if (FAdder && FAdder->IsBusy())
        FAdder->Abort();
    // A run cut short by the window closing can be resumed: its journal stays.
    FRecorder->Leave();
    if (FRun)
        FRun->Stop();
    // A process ID of 0 means nothing was started there, so only processes with an ID are stopped.
    for (TDownloadProcess* p : std::as_const(FProcesses))
        if (p->ProcessID() != 0)
            p->Stop();
}

// Connect must follow both row builders: it wires up their controls and ends by restoring the
// saved rows into the list. Drops are filtered on the host, pasting on the link field.
void TDownloadPage::BuildPage()
{
    auto* layout = new QVBoxLayout(Host());
    BuildLinkRows(layout);
    BuildListRows(layout);
    Connect();
    Host()->setAcceptDrops(true);
    Host()->installEventFilter(this);
    FLinkEdit->installEventFilter(this);
    // The shortcut works only while the list or something inside it has the focus, so the text
    // fields elsewhere on the page keep their own paste.
    auto* paste = new QShortcut(QKeySequence::Paste, FVideoDownloaderList, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(paste, &QShortcut::activated, this, &TDownloadPage::PasteLinks);
}

void TDownloadPage::BuildLinkRows(QVBoxLayout* layout)
{
    FLinkEdit = Named(new QLineEdit, "LinkEdit");
    FLinkEdit->setAccessibleName(QStringLiteral("Link"));
    FLinkEdit->setPlaceholderText(QStringLiteral("Copy&paste your link here and hit Enter"));
    // The order matters: AddSingleLinkBtnClick reads index 1 as a playlist.
    FLinkTypeList = Combo("LinkTypeList", {QStringLiteral("Single video/audio"), QStringLiteral("Playlist/User")}, 0);
    FAddSingleLinkBtn = Button(QStringLiteral("Add"), "AddSingleLinkBtn");
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(FLinkEdit, 1);
    linkRow->addWidget(Caption(QStringLiteral("Link type:"), FLinkTypeList));
    linkRow->addWidget(FLinkTypeList);
    linkRow->addWidget(FAddSingleLinkBtn);

    FAddLinkBtn = Button(QStringLiteral("Add Link"), "AddLinkBtn");
    // The position of each entry is its command number in AddLinkMenuClick, so a new or moved
    // entry needs the switch there changed as well.
    FAddLinkMenu = Named(new QMenu(FAddLinkBtn), "AddLinkMenu");
    FAddLinkMenu->addAction(QStringLiteral("Add a link"));
    FAddLinkMenu->addAction(QStringLiteral("Add links in batch"));
    FAddLinkMenu->addAction(QStringLiteral("Add playlist/user"));
    FAddLinkMenu->addAction(QStringLiteral("Add playlists/users in batch"));
    FAddLinkMenu->addAction(QStringLiteral("Paste links"));
    FAddLinkMenu->addAction(QStringLiteral("Add links from a text file..."));
    FAddLinkBtn->setMenu(FAddLinkMenu);
    FClearLinksBtn = Button(QStringLiteral("Clear All"), "ClearLinksBtn");
    FPassBtn = Button(QStringLiteral("Password"), "PassBtn");
    FPassBtn->setCheckable(true);
    FDownloadSettingsBtn = Button(QStringLiteral("Settings"), "DownloadSettingsBtn");
    FConvertDownloadedBtn = Named(new QCheckBox(QStringLiteral("Convert downloaded videos")), "ConvertDownloadedBtn");
    FConvertDownloadedBtn->setChecked(FConvertDownloaded);
    auto* commandRow = Row({FAddLinkBtn, FClearLinksBtn, FPassBtn, FDownloadSettingsBtn});
    commandRow->addStretch();
    commandRow->addWidget(FConvertDownloadedBtn);

    FPassPnl = Named(new QFrame, "PassPnl");
    FUserEdit = Named(new QLineEdit, "UserEdit");
    FPassEdit = Named(new QLineEdit, "PassEdit");
    FPassEdit->setEchoMode(QLineEdit::Password);
    auto* passLayout = new QHBoxLayout(FPassPnl);
    passLayout->setContentsMargins(0, 0, 0, 0);
    passLayout->addWidget(Caption(QStringLiteral("User name:"), FUserEdit));
    passLayout->addWidget(FUserEdit);
    passLayout->addWidget(Caption(QStringLiteral("Password:"), FPassEdit));
    passLayout->addWidget(FPassEdit);
    passLayout->addWidget(new QLabel(QStringLiteral("User name and password aren't saved for security reasons.")), 1);
    // Matches the Password button, which starts unchecked; from then on its toggled signal shows
    // and hides the panel.
    FPassPnl->hide();

    layout->addLayout(linkRow);
    layout->addLayout(commandRow);
    layout->addWidget(FPassPnl);
}

void TDownloadPage::BuildListRows(QVBoxLayout* layout)
{
    FVideoDownloaderList = Named(new QScrollArea, "VideoDownloaderList");
    FVideoDownloaderList->setWidgetResizable(true);
    FVideoDownloaderList->setBackgroundRole(QPalette::Base);
    FVideoDownloaderRows = Named(new QWidget, "VideoDownloaderRows");
    auto* rowsLayout = new QVBoxLayout(FVideoDownloaderRows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // The stretch stays the last layout item and pushes the rows to the top; AddRow inserts in
    // front of it.
    rowsLayout->addStretch();
    FVideoDownloaderList->setWidget(FVideoDownloaderRows);

    FVideoDownloaderProgressLabel = Named(new QLabel(QStringLiteral("Progress: 0/0")), "VideoDownloaderProgressLabel");
    FTotalBar = Named(new QProgressBar, "TotalBar");
    FTotalBar->setValue(0);
    FPostEncodeList2 = Combo("PostEncodeList2", PostEncodeItems, paNothing);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(FVideoDownloaderProgressLabel);
    progressRow->addWidget(FTotalBar, 1);
    progressRow->addSpacing(8);
    progressRow->addWidget(Caption(QStringLiteral("Post-encode action:"), FPostEncodeList2));
    progressRow->addWidget(FPostEncodeList2);

    layout->addWidget(FVideoDownloaderList, 1);
    layout->addLayout(progressRow);
}

// Makes the link adder and the run, and joins their signals to the page. Runs once, as part of
// building the page, and needs the controls of both row builders.
void TDownloadPage::Connect()
{
    connect(FLinkEdit, &QLineEdit::returnPressed, this, &TDownloadPage::AddSingleLinkBtnClick);
    connect(FAddSingleLinkBtn, &QPushButton::clicked, this, &TDownloadPage::AddSingleLinkBtnClick);
    const QList<QAction*> menu = FAddLinkMenu->actions();
    // Each lambda holds its own copy of i, the entry's position in the menu.
    for (int i = 0; i < menu.size(); ++i)
        connect(menu.at(i), &QAction::triggered, this, [this, i] { AddLinkMenuClick(i); });
    connect(FClearLinksBtn, &QPushButton::clicked, this, &TDownloadPage::ClearLinksBtnClick);
    connect(FPassBtn, &QPushButton::toggled, FPassPnl, &QWidget::setVisible);
    connect(FDownloadSettingsBtn, &QPushButton::clicked, this, [this] {
        TPageFrame* frame = Frame();
        frame->SettingsBtnClick();
        // The form is asked for only after SettingsBtnClick, and may still be null.
        if (TSettingsForm* settings = frame->SettingsForm())
            settings->SetPage(TSettingsForm::spVideoDownloader);
    });

    TPageFrame* frame = Frame();
    FAdder = new TLinkAdder(frame->ToolPaths().YoutubedlPath, frame->Folders().TempFolder, this);
    connect(FAdder, &TLinkAdder::ItemAdded, this, &TDownloadPage::AddItem);
    connect(FAdder, &TLinkAdder::LogLine, this, [frame](const QString& line) { frame->AddToLog(0, line); });
    connect(FAdder, &TLinkAdder::Error, this, [frame](const QString& text) {
        ShowMessage(frame->FrameWindow(), QStringLiteral("Error"), text, QMessageBox::Critical);
    });
    connect(FAdder, &TLinkAdder::Busy, this, [frame](const QString& text) {
        if (TVideoAddingForm* form = frame->VideoAddingForm())
            form->InfoLabel()->setText(text);
    });
    connect(FAdder, &TLinkAdder::Finished, this, &TDownloadPage::AddingFinished);
    if (TVideoAddingForm* form = frame->VideoAddingForm())
        connect(form, &TVideoAddingForm::AbortRequested, FAdder, &TLinkAdder::Abort);

    FRun = new TDownloadRun(FProcesses, this);
    // The run numbers its rows from 0 within its own batch. With FRunRows holding 2 and 5, run row
    // 1 is list row 5. An unknown number gives -1 and is ignored.
    connect(FRun, &TDownloadRun::RowProgress, this, [this](int runRow, const QString& text, int percent) {
        const int row = FRunRows.value(runRow, -1);
        if (row >= 0 && row < FVideoDownloadListItems.size())
            FVideoDownloadListItems.at(row)->SetProgress(text, percent);
    });
    // A status other than isDone, whatever its cause, leaves the row marked as not done.
    connect(FRun, &TTaskRunner::ItemFinished, this,
            [this](const TItemResult& result) { RowFinished(result.Item, result.Status == TItemStatus::isDone); });
    connect(FRun, &TTaskRunner::LogLine, this, [frame](const QString& line) { frame->AddToLog(0, line); });
    connect(FRun, &TTaskRunner::Finished, this, &TDownloadPage::RunFinished);
    RestoreList();
}

// Before the page is built there are no fields and the login is empty. Both fields are made
// together in BuildLinkRows, so testing one is enough.
TUserPass TDownloadPage::Login() const
{
    // Typed for this session only; never written anywhere.
    return FUserEdit ? TUserPass{FUserEdit->text(), FPassEdit->text()} : TUserPass{};
}

void TDownloadPage::AddSingleLinkBtnClick()
{
    const QString link = FLinkEdit->text().trimmed();
    if (link.isEmpty())
        return;
    if (FLinkTypeList->currentIndex() == 1)
        AddLinks({link}, true);
    else
        AddLink(link);
}

// The item is the entry's position in the Add Link menu. Entries 0 and 2 ask for one address,
// where Cancel leaves ok false and adds nothing; 4 and 5 collect links from the clipboard or a
// file.
void TDownloadPage::AddLinkMenuClick(int item)
{
    bool ok = false;
    switch (item) {
    case 0: { // the link is taken as typed: an https link stays https
        const QString text = QInputDialog::getText(Frame()->FrameWindow(), QStringLiteral("Enter URL"), QStringLiteral("Enter URL:"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok)
            AddLink(text);
        break;
    }
    case 2: {
        const QString text = QInputDialog::getText(Frame()->FrameWindow(), QStringLiteral("Playlist"), QStringLiteral("Enter the URL:"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok)
            AddLinks({text}, true);
        break;
    }
    case 4:
        PasteLinks();
        break;
    case 5: {
        const QString path = QFileDialog::getOpenFileName(Frame()->FrameWindow(), QStringLiteral("Links"), QString(),
                                                          QStringLiteral("Text files (*.txt);;All files (*)"));
        if (!path.isEmpty())
            AddLinksFromFile(path);
        break;
    }
    // Entries 1 and 3 arrive here and differ only in the mode the batch form opens in.
    default:
        BatchAddForm()->Open(item == 1 ? TBatchAddForm::singlelink : TBatchAddForm::playlist);
        break;
    }
}

// The form is made at the first use and then kept. Connecting it only at that moment matters: a
// second connection would add each batch twice.
TBatchAddForm* TDownloadPage::BatchAddForm()
{
    if (!FBatchAddForm) {
        FBatchAddForm = new TBatchAddForm(Frame()->FrameWindow());
        // The form reports whether the links are single ones, while AddLinks asks whether they are
        // playlists, hence the negation.
        connect(FBatchAddForm, &TBatchAddForm::BatchAdd, this,
                [this](const QStringList& links, bool singleLink) { AddLinks(links, !singleLink); });
    }
    return FBatchAddForm;
}

void TDownloadPage::AddLinks(const QStringList& links, bool playlists)
{
    Add([&] {
        if (playlists)
            FAdder->AddPlaylists(links);
        else
            FAdder->AddLinks(links);
    });
}

// Refused entries do not hold up the good ones. With three good links and one refused, the refused
// one is logged and shown in a single warning, then the three are added.
void TDownloadPage::AddFoundLinks(const TFoundLinks& found)
{
    if (!found.Refused.isEmpty()) {
        for (const QString& line : found.Refused)
            Frame()->AddToLog(0, QStringLiteral("Not added: ") + line);
        ShowMessage(Frame()->FrameWindow(), QStringLiteral("Warning"),
                    QStringLiteral("Not added:\n") + found.Refused.join(QLatin1Char('\n')), QMessageBox::Warning);
    }
    if (!found.Links.isEmpty())
        AddLinks(found.Links, false);
}

void TDownloadPage::PasteLinks()
{
    // The clipboard can answer with null, in which case there is nothing to paste.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data)
        AddFoundLinks(FindLinks(data->urls(), data->text()));
}

void TDownloadPage::AddLinksFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(Frame()->FrameWindow(), QStringLiteral("Error"),
                    QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()), QMessageBox::Critical);
        return;
    }
    AddFoundLinks(FindLinks(QString::fromUtf8(file.readAll())));
}

// Does two jobs: it takes over a paste of several lines into the link field, and it accepts links
// dropped on the page. Returning true keeps the event from its usual receiver.
bool TDownloadPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == FLinkEdit && type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        // One line is the field's; several are links to add.
        const QString text = QGuiApplication::clipboard()->text().trimmed();
        if (!text.contains(QLatin1Char('\n')))
            return false;
        PasteLinks();
        return true;
    }
    // During a run or a lookup, drags get no acceptance here and go to the base class.
    if (watched != Host() || IsBusy())
        return TPageController::eventFilter(watched, event);
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
        // A drag enter event derives from the drag move event, so one cast serves both types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasUrls() || drag->mimeData()->hasText()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->acceptProposedAction();
        AddFoundLinks(FindLinks(drop->mimeData()->urls(), drop->mimeData()->text()));
        return true;
    }
    return TPageController::eventFilter(watched, event);
}

void TDownloadPage::AddLink(const QString& link)
{
    Add([&] { FAdder->AddLink(link); });
}

// The common way in for new links. The adder is set up again before each call, so links queued now
// use the current settings and login. The enqueue function is called before Add returns, which is
// why callers may capture their arguments by reference.
void TDownloadPage::Add(const std::function<void()>& enqueue)
{
    EnsureBuilt();
    const TSettingsOptions settings = Frame()->GatherOptions().Settings;
    SetUpLinkAdder(FAdder, SharedRunEnvironment(Frame()->ToolPaths(), Frame()->Folders()), settings, Login(),
                   !settings.NoThumbnails);
    const bool wasBusy = FAdder->IsBusy();
    enqueue();
    // If the adder was already busy, the waiting state is in place. If it is still idle after
    // enqueue, there is nothing to wait for, and disabling the window could leave it without a
    // Finished signal to enable it again.
    if (wasBusy || !FAdder->IsBusy())
        return;
    if (TVideoAddingForm* form = Frame()->VideoAddingForm()) {
        form->InfoLabel()->setText(QStringLiteral("Please wait..."));
        form->show();
    }
    // AddingFinished enables the window again, so the two must stay a pair.
    Frame()->FrameWindow()->setEnabled(false);
    emit BusyChanged(true);
}

void TDownloadPage::AddingFinished()
{
    if (TVideoAddingForm* form = Frame()->VideoAddingForm())
        form->close();
    Frame()->FrameWindow()->setEnabled(true);
    // Asks IsBusy instead of sending false, since the end of the lookup says nothing about a
    // download run.
    emit BusyChanged(IsBusy());
}

void TDownloadPage::AddItem(const TDownloadItem& item)
{
    AddRow(item, false);
    SaveList();
}

// Appends to the three parallel lists, which must keep the same length and order because the same
// index is used in all of them. It does not save; the caller does so where needed, which spares
// RestoreList and Resume a write per row.
void TDownloadPage::AddRow(const TDownloadItem& item, bool done)
{
    auto* row = new TDownloadUIItem(item);
    if (done)
        row->SetProgress(QStringLiteral("Done"), 100);
    FDownloadItems << item;
    FVideoDownloadListItems << row;
    FDoneRows << done;
    // The lambdas hold the row's pointer, not its index, because indexes shift when an earlier row
    // is removed.
    connect(row->DeleteButton, &QPushButton::clicked, this, [this, row] { RemoveRow(row); });
    connect(row->FormatList, &QComboBox::currentIndexChanged, this, [this, row](int index) {
        // The position is looked up at the time of the change; -1 means the row has already left
        // the list and only its widget remains.
        const int at = int(FVideoDownloadListItems.indexOf(row));
        if (at >= 0)
            FDownloadItems[at].FormatIndex = index;
        SaveList();
    });
    connect(row->SubtitleList, &QComboBox::currentIndexChanged, this, [this, row](int index) {
        const int at = int(FVideoDownloadListItems.indexOf(row));
        if (at >= 0)
            FDownloadItems[at].SubIndex = index;
        SaveList();
    });
    // The label reports only its "#", so the address is taken from the row, and it is opened only
    // if IsDownloadableLink accepts it.
    connect(row->LinkLabel, &QLabel::linkActivated, this, [row] {
        if (IsDownloadableLink(row->Link))
            QDesktopServices::openUrl(QUrl(row->Link));
    });
    auto* layout = static_cast<QVBoxLayout*>(FVideoDownloaderRows->layout());
    // Inserts before the closing stretch: with two rows the layout counts 3, and the new row goes
    // in at 2. The layout also gives the row its parent.
    layout->insertWidget(layout->count() - 1, row);
}

// Removes the same index from all three lists, which must stay in step. Refused while busy,
// because FRunRows holds list positions that would then point at other rows.
void TDownloadPage::RemoveRow(TDownloadUIItem* row)
{
    const int at = int(FVideoDownloadListItems.indexOf(row));
    if (at < 0 || IsBusy())
        return;
    FVideoDownloadListItems.removeAt(at);
    FDownloadItems.removeAt(at);
    FDoneRows.removeAt(at);
    // The call comes from a click on the row's own button, so the row cannot be deleted on the
    // spot. It is hidden at once and deleted when control is back in the event loop.
    row->hide();
    row->deleteLater();
    SaveList();
}

// Refused while busy, like RemoveRow. Resume also uses it to empty the list, after making sure
// that nothing runs.
void TDownloadPage::ClearLinksBtnClick()
{
    if (IsBusy())
        return;
    for (TDownloadUIItem* row : std::as_const(FVideoDownloadListItems)) {
        row->hide();
        row->deleteLater();
    }
    FVideoDownloadListItems.clear();
    FDownloadItems.clear();
    FDoneRows.clear();
    SaveList();
}

// Writes the whole list, with each item's done mark, after every change. A failed write is only
// logged, and the list in memory stays as it is.
void TDownloadPage::SaveList()
{
    QList<TSavedDownload> rows;
    for (int i = 0; i < FDownloadItems.size(); ++i)
        rows << TSavedDownload { FDownloadItems.at(i), FDoneRows.value(i) };
    QString error;
    if (!SaveDownloadList(DownloadListPath(Frame()->Folders().AppDataFolder), rows, &error))
        Frame()->AddToLog(0, QStringLiteral("Cannot save the download list: ") + error);
}

// Goes straight to AddRow and not through AddItem, which would write the list back after each row
// read from it.
void TDownloadPage::RestoreList()
{
    for (const TSavedDownload& row : LoadDownloadList(DownloadListPath(Frame()->Folders().AppDataFolder)))
        AddRow(row.Item, row.Done);
}

// Saves after each finished row, so the marks on disk keep up with the run. A row marked done
// earlier loses its mark when downloading it again fails.
void TDownloadPage::RowFinished(int runRow, bool done)
{
    const int row = FRunRows.value(runRow, -1);
    if (row < 0 || row >= FDoneRows.size())
        return;
    FDoneRows[row] = done;
    SaveList();
}

// Starts a new run over every row in the list, including those already marked done.
void TDownloadPage::StartDownloadBtnClick()
{
    EnsureBuilt();
    if (FDownloadItems.isEmpty()) {
        ShowMessage(Frame()->FrameWindow(), QStringLiteral("Error"), QStringLiteral("Please add links first."), QMessageBox::Critical);
        return;
    }
    TPageFrame* frame = Frame();
    frame->EnsureLateWindows(); // the options come from the Settings window
    const TOptionsSnapshot snapshot = frame->GatherOptions();
    TDownloadChoices choices;
    // Without a settings window, pairing counts as on.
    choices.DashPairing = !frame->SettingsForm() || frame->SettingsForm()->DashPairing();
    choices.ConvertDownloaded = FConvertDownloadedBtn->isChecked();
    QList<int> rows;
    for (int i = 0; i < FDownloadItems.size(); ++i)
        rows << i;
    // StartRows calls this once, before the run starts, to open a new journal. Returning false
    // tells it that the journal is new and may be dropped if the start fails.
    StartRows(rows, snapshot, choices, [&](const QList<TDownloadItem>& items, const TDownloadRunOptions& options) {
        FRecorder->Start(FRun, JournalFolder(frame->Folders().AppDataFolder), TJournalKind::Download,
                         DownloadJournalSettings(snapshot, choices), DownloadJournalItems(items, options.OutputFolder));
        return false;
    });
}

// The shared start of new and resumed runs; rows must be valid list positions. The record function
// connects the journal and answers whether it is a resumed one. Returns true only when the run has
// started.
bool TDownloadPage::StartRows(const QList<int>& rows, const TOptionsSnapshot& snapshot, const TDownloadChoices& chosen,
                              const TRecordRun& record)
{
    TPageFrame* frame = Frame();
    // The login and log folder go into this copy only. A new run's journal is written from the
    // caller's choices, which do not hold the login, so a resumed run uses whatever is in the
    // fields at that time.
    TDownloadChoices choices = chosen;
    choices.Login = Login();
    choices.LogFolder = frame->Folders().LogFolder;
    const TDownloadRunOptions options =
        MakeDownloadRunOptions(SharedRunEnvironment(frame->ToolPaths(), frame->Folders()), snapshot, choices);
    QList<TDownloadItem> items;
    for (int row : rows) {
        items << FDownloadItems.at(row);
        FVideoDownloadListItems.at(row)->SetProgress(QStringLiteral("Waiting..."), 0);
    }
    // Set before the run starts, because its progress and finish signals are translated through
    // this list.
    FRunRows = rows;
    const bool resuming = record(items, options);
    QString message;
    if (!FRun->Start(items, options, &message)) {
        const bool nothing = FRun->StartStatus() == TStartStatus::ssNoJobs;
        // Nothing ran: a new journal goes; a resumed one stays for another try unless nothing is left.
        if (resuming && !nothing)
            FRecorder->Leave();
        else
            DropJournal(FRecorder);
        ShowMessage(frame->FrameWindow(), nothing ? QStringLiteral("Info") : QStringLiteral("Error"), message,
                    nothing ? QMessageBox::Information : QMessageBox::Critical);
        return false;
    }
    // The plan's names follow the run's order, so name i belongs to list row rows.at(i). They are
    // read only after a successful start.
    const QStringList& names = FRun->Plan().RowNames;
    for (int i = 0; i < names.size() && i < rows.size(); ++i)
        FVideoDownloadListItems.at(rows.at(i))->SetFileName(names.at(i));
    // Kept from the snapshot, so the sound at the end follows the settings the run started with.
    FPlaySound = snapshot.Settings.PlaySound;
    FRunTime.start();
    frame->ShowTrayIcon();
    SetRunning(true);
    // The timer is started before BusyChanged goes out, so a slot that asks IsBusy gets true.
    // Calling PosTimerTimer directly shows the first figures without waiting half a second.
    FVideoDownloaderPosTimer->start();
    PosTimerTimer();
    emit BusyChanged(true);
    return true;
}

// Rebuilds the list from a journal and runs the rows it left open. The page owns the journal from
// here, so each early return deals with it first: Release where resuming is refused, End where no
// row is left to download.
void TDownloadPage::Resume(std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record)
{
    EnsureBuilt();
    TPageFrame* frame = Frame();
    if (IsBusy()) {
        frame->AddToLog(0, QStringLiteral("The downloads cannot be resumed while others run."));
        journal->Release();
        return;
    }
    // Must come before GatherOptions, whose values come partly from the Settings window.
    frame->EnsureLateWindows();
    TOptionsSnapshot snapshot;
    TDownloadChoices choices;
    if (!ReadDownloadJournalSettings(record.Settings, frame->GatherOptions(), &snapshot, &choices)) {
        frame->AddToLog(0, QStringLiteral("The download journal cannot be read: ") + record.Path);
        journal->Release();
        return;
    }
    // Starting from an empty list makes row i the journal's item i, which is why ItemMap can serve
    // as the list of rows to run.
    ClearLinksBtnClick();
    const TDownloadResume resume = DownloadRowsToResume(record);
    // Rows missing from ItemMap need no more work and show as done. With three items and an
    // ItemMap holding only 1, rows 0 and 2 read "Done" and row 1 is downloaded.
    for (int i = 0; i < record.Items.size(); ++i)
        AddRow(DownloadItemFromJson(record.Items.at(i).Data), !resume.ItemMap.contains(i));
    SaveList();
    if (resume.ItemMap.isEmpty()) {
        journal->End();
        return;
    }
    // The journal is moved into the recorder, so this function can be called only once, as
    // StartRows does. Returning true lets a failed start keep the journal for another try.
    StartRows(resume.ItemMap, snapshot, choices, [&](const QList<TDownloadItem>&, const TDownloadRunOptions&) {
        FRecorder->Resume(FRun, std::move(journal), resume.ItemMap);
        return true;
    });
}

void TDownloadPage::StopDownloadBtnClick()
{
    if (!FVideoDownloaderPosTimer->isActive())
        return;
    if (ShowMessage(Frame()->FrameWindow(), QStringLiteral("Stop"), QStringLiteral("Stop downloading?"), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Only tells the run to stop. The controls, timer and tray icon are put back in RunFinished.
    FRun->Stop();
}

void TDownloadPage::PosTimerTimer()
{
    if (!FRun)
        return;
    const int done = FRun->Done();
    const int total = FRun->Total();
    // A maximum of 0 would turn the bar into Qt's moving busy indicator, so an empty run gets a
    // maximum of 1 and a bar at 0.
    FTotalBar->setMaximum(qMax(total, 1));
    FTotalBar->setValue(done);
    FVideoDownloaderProgressLabel->setText(QStringLiteral("Progress: %1/%2").arg(done).arg(total));
    emit ProgressChanged(FRun->Progress());
}

// Switches the page between editing and running; Stop is the one button that works the other way
// round. The casts give the braced list a single element type.
void TDownloadPage::SetRunning(bool running)
{
    for (QWidget* w : {static_cast<QWidget*>(FLinkEdit), static_cast<QWidget*>(FLinkTypeList),
                       static_cast<QWidget*>(FAddSingleLinkBtn), static_cast<QWidget*>(FAddLinkBtn),
                       static_cast<QWidget*>(FClearLinksBtn), static_cast<QWidget*>(FPassBtn),
                       static_cast<QWidget*>(FDownloadSettingsBtn),
                       static_cast<QWidget*>(FConvertDownloadedBtn), static_cast<QWidget*>(FStartDownloadBtn)})
        w->setEnabled(!running);
    FStopDownloadBtn->setEnabled(running);
    if (running) {
        // Unchecking the button hides the login panel through its toggled signal. The panel stays
        // closed after the run until the button is pressed again.
        FPassBtn->setChecked(false);
    }
    for (TDownloadUIItem* row : std::as_const(FVideoDownloadListItems))
        row->Enable(!running);
}

// Closes both completed and stopped runs. The figures are refreshed once more before the timer
// stops, and the timer stops before BusyChanged(false), because IsBusy reads it.
void TDownloadPage::RunFinished(int failures)
{
    SaveList();
    PosTimerTimer();
    FVideoDownloaderPosTimer->stop();
    SetRunning(false);
    TPageFrame* frame = Frame();
    const bool stopped = FRun->EncoderStatus() == TEncoderStatus::esStopped;
    // A run the user stopped ends without the sound, the post-encode action and the report.
    if (!stopped)
        PlayDoneSound(FPlaySound);
    if (TLogForm* logs = frame->LogForm())
        logs->SaveDownloadLogs();
    // Milliseconds are cut to whole seconds: 65900 is logged as 65 seconds.
    frame->AddToLog(0, QStringLiteral("Downloading took %1.").arg(IntegerToTime(int(FRunTime.elapsed() / 1000))));
    frame->AppendMainLogRaw(QString());
    // Has to follow the last PosTimerTimer call, which sends the run's own figure; -1 then says
    // that the run is over.
    emit ProgressChanged(-1);
    emit BusyChanged(false);
    if (stopped) {
        frame->TrayIcon()->hide();
        return;
    }
    // The report is handed over as a function for the frame to call. It holds copies of frame and
    // failures, so it does not depend on this method's variables still being there.
    frame->PostEncodeAction(FPostEncodeList2->currentIndex(), failures, [frame, failures] {
        const QString title = frame->Title();
        if (failures > 0) {
            frame->ShowReport(title, QStringLiteral("%1 failed to download %2 files. Please check logs.").arg(title).arg(failures),
                              QSystemTrayIcon::Critical);
        } else {
            frame->AddToLog(0, title + QStringLiteral(" could locate all output files."));
            frame->ShowReport(title, title + QStringLiteral(" finished downloading."), QSystemTrayIcon::Information);
        }
    });
}

} // namespace durivo
