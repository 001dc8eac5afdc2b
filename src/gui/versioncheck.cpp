#include "versioncheck.h"

#include "mainform.h"
#include "messages.h"
#include "ondemandmodule.h"

#include "core/app/log.h"
#include "core/app/updatecheckbase.h"

namespace durivo {

TVersionCheck::TVersionCheck(TMainForm& frame)
    : QObject(&frame)
    , FFrame(frame)
{
}

bool TVersionCheck::Start()
{
    // A home page that is no web address (a local help page) has no version file to ask for, and then the
    // module with the checker is not even loaded.
    const TBranding& branding = FFrame.Branding();
    const QUrl address(VersionFileAddress(branding.HelpHomePageLink, FFrame.Title()));
    if (!IsVersionFileAddress(address))
        return false;
    if (!FChecker) {
        QString error;
        FChecker = NewUpdateChecker(FFrame.ProgramFolder(), &FFrame, &error);
        if (!FChecker) {
            FFrame.AddToLog(liMain, QStringLiteral("The update check cannot run: ") + error);
            return false;
        }
        FChecker->SetUserAgent((FFrame.Title() + u'/' + branding.Version).toUtf8());
        connect(FChecker, &TUpdateCheckerBase::NewVersionAvailable, this, [this] { NewVersionAvailable(); });
    }
    return FChecker->Start(address);
}

void TVersionCheck::NewVersionAvailable()
{
    if (FFrame.IsClosing() || FFrame.TerminationRequested())
        return;
    if (ShowMessage(&FFrame, QStringLiteral("New Version"),
                    QStringLiteral("There is a new version. Would you like to download it?"), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        FFrame.OpenHelpLink(FFrame.Branding().HelpCheckForUpdatesLink);
}

void TVersionCheck::Stop()
{
    if (FChecker)
        FChecker->Abort();
}

} // namespace durivo
