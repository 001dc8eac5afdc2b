#pragma once
#include <QString>

namespace durivo {

// Progress on the launcher/taskbar button.
class TTaskbarProgress {
public:
    virtual ~TTaskbarProgress() = default;
    virtual void SetProgress(qint64 done, qint64 total) = 0;
    virtual void Clear() = 0;
};

// The freedesktop launcher-entry signal on the session bus; does nothing without a bus.
class TLauncherEntryProgress : public TTaskbarProgress {
public:
    explicit TLauncherEntryProgress(QString desktopFileName);
    // False when there is no session bus (progress calls then do nothing).
    bool Init(QString* error);
    void SetProgress(qint64 done, qint64 total) override;
    void Clear() override;

private:
    void Emit(double progress, bool visible);
    QString FAppUri;
    bool FReady = false;
};

} // namespace durivo
