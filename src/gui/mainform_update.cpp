// The update check of the main window: started by the settings load, asks only when a newer version exists.
#include "mainform.h"

#include "messages.h"

#include "core/app/log.h"
#include "core/app/updatecheck.h"

namespace durivo {

bool TMainForm::StartUpdateCheck()
{
    if (!FUpdateChecker) {
        FUpdateChecker = new TUpdateChecker(this);
        FUpdateChecker->SetUserAgent((Title() + u'/' + FEnv.Branding.Version).toUtf8());
        connect(FUpdateChecker, &TUpdateChecker::NewVersionAvailable, this, [this] { NewVersionAvailable(); });
    }
    // A home page that is no web address (a local help page) has no version file to ask for.
    return FUpdateChecker->Start(QUrl(VersionFileAddress(FEnv.Branding.HelpHomePageLink, Title())));
}

void TMainForm::NewVersionAvailable()
{
    if (FClosed || FTerminationRequested)
        return;
    if (ShowMessage(this, QStringLiteral("New Version"),
                    QStringLiteral("There is a new version. Would you like to download it?"), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        OpenHelpLink(FEnv.Branding.HelpCheckForUpdatesLink);
}

void TMainForm::StopUpdateCheck()
{
    if (FUpdateChecker)
        FUpdateChecker->Abort();
}

} // namespace durivo
