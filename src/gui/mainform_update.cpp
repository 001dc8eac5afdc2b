// The update check of the main window: started by the settings load, asks only when a newer version exists.
#include "mainform.h"

#include "messages.h"
#include "ondemandmodule.h"

#include "core/app/log.h"
#include "core/app/updatecheckbase.h"

namespace durivo {

bool TMainForm::StartUpdateCheck()
{
    // A home page that is no web address (a local help page) has no version file to ask for, and then the
    // module with the checker is not even loaded.
    const QUrl address(VersionFileAddress(FEnv.Branding.HelpHomePageLink, Title()));
    if (!IsVersionFileAddress(address))
        return false;
    if (!FUpdateChecker) {
        QString error;
        FUpdateChecker = NewUpdateChecker(FPaths.ProgramFolder, this, &error);
        if (!FUpdateChecker) {
            AddToLog(liMain, QStringLiteral("The update check cannot run: ") + error);
            return false;
        }
        FUpdateChecker->SetUserAgent((Title() + u'/' + FEnv.Branding.Version).toUtf8());
        connect(FUpdateChecker, &TUpdateCheckerBase::NewVersionAvailable, this, [this] { NewVersionAvailable(); });
    }
    return FUpdateChecker->Start(address);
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
