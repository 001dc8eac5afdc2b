#include "downloadpage.h"

#include "core/download/downloadprocess.h"
#include "core/options/optionitems.h"
#include "gui/controls.h"
#include "gui/mainform.h"
#include "gui/shellservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace durivo {

TDownloadPage::TDownloadPage(TMainForm* frame, QWidget* host)
    : TPageController(frame, host)
{
    FVideoDownloaderPosTimer = Named(new QTimer(this), "VideoDownloaderPosTimer");
    FVideoDownloaderPosTimer->setInterval(500);
}

QList<QPushButton*> TDownloadPage::CreateBottomButtons()
{
    FStartDownloadBtn = Button(QStringLiteral("Download"), "StartDownloadBtn");
    FStopDownloadBtn = Button(QStringLiteral("Stop"), "StopDownloadBtn");
    for (QPushButton* b : {FStopDownloadBtn, FStartDownloadBtn})
        MarkNotAvailable(b);
    return {FStopDownloadBtn, FStartDownloadBtn};
}

bool TDownloadPage::IsBusy() const
{
    return FVideoDownloaderPosTimer->isActive();
}

void TDownloadPage::ApplySettings(const TMainOptions& options)
{
    FConvertDownloaded = options.ConvertDownloaded;
    if (FConvertDownloadedBtn)
        FConvertDownloadedBtn->setChecked(FConvertDownloaded);
}

void TDownloadPage::GatherSettings(TMainOptions& options) const
{
    options.ConvertDownloaded = FConvertDownloadedBtn ? FConvertDownloadedBtn->isChecked() : FConvertDownloaded;
}

bool TDownloadPage::CloseQuery()
{
    Frame()->FStopAddingLink = true;
    return true;
}

void TDownloadPage::Close()
{
    for (TDownloadProcess* p : std::as_const(Frame()->FVideoDownloadProcesses))
        if (p->ProcessID() != 0)
            p->Stop();
}

void TDownloadPage::BuildPage()
{
    QWidget* page = Host();

    FLinkEdit = Named(new QLineEdit, "LinkEdit");
    FLinkEdit->setPlaceholderText(QStringLiteral("Copy&paste your link here and hit Enter"));
    FLinkTypeList = Combo("LinkTypeList", {QStringLiteral("Single video/audio"), QStringLiteral("Playlist/User")}, 0);
    FAddSingleLinkBtn = Button(QStringLiteral("Add"), "AddSingleLinkBtn");
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(FLinkEdit, 1);
    linkRow->addWidget(Caption(QStringLiteral("Link type:"), FLinkTypeList));
    linkRow->addWidget(FLinkTypeList);
    linkRow->addWidget(FAddSingleLinkBtn);

    FAddLinkBtn = Button(QStringLiteral("Add Link"), "AddLinkBtn");
    FAddLinkMenu = Named(new QMenu(FAddLinkBtn), "AddLinkMenu");
    FAddLinkMenu->addAction(QStringLiteral("Add a link"));
    FAddLinkMenu->addAction(QStringLiteral("Add links in batch"));
    FAddLinkMenu->addAction(QStringLiteral("Add playlist/user"));
    FAddLinkMenu->addAction(QStringLiteral("Add playlists/users in batch"));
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
    FPassPnl->hide();

    FVideoDownloaderList = Named(new QScrollArea, "VideoDownloaderList");
    FVideoDownloaderList->setWidgetResizable(true);
    FVideoDownloaderList->setBackgroundRole(QPalette::Base);
    FVideoDownloaderRows = Named(new QWidget, "VideoDownloaderRows");
    auto* rowsLayout = new QVBoxLayout(FVideoDownloaderRows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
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

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(linkRow);
    layout->addLayout(commandRow);
    layout->addWidget(FPassPnl);
    layout->addWidget(FVideoDownloaderList, 1);
    layout->addLayout(progressRow);

    // Commands whose behaviour arrives with the downloader: shown, but disabled and saying so.
    for (QWidget* w : {static_cast<QWidget*>(FLinkEdit), static_cast<QWidget*>(FAddSingleLinkBtn),
                       static_cast<QWidget*>(FAddLinkBtn), static_cast<QWidget*>(FClearLinksBtn),
                       static_cast<QWidget*>(FPassBtn), static_cast<QWidget*>(FDownloadSettingsBtn)})
        MarkNotAvailable(w);
}

} // namespace durivo
