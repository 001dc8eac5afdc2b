#pragma once
#include <QObject>

namespace durivo {

class TMainForm;
class TUpdateCheckerBase;

// The main window's update check: started by the settings load, it asks the user only when a newer
// version exists.
class TVersionCheck : public QObject {
    Q_OBJECT
public:
    explicit TVersionCheck(TMainForm& frame);

    // Asks the web server of the branding's home page whether a newer version exists; a newer one brings
    // the "New Version" question. False when a check runs already, the home page is no web address or the
    // on-demand module that holds the checker cannot be loaded (a main log line says why).
    bool Start();
    // The window closes: a running check ends without a result.
    void Stop();
    TUpdateCheckerBase* Checker() const { return FChecker; }

private:
    void NewVersionAvailable();

    TMainForm& FFrame;
    TUpdateCheckerBase* FChecker = nullptr; // a child of the window
};

} // namespace durivo
