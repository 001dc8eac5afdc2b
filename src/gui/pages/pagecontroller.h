#pragma once
#include "core/options/optionsnapshot.h"
#include "gui/namedrunner.h"

#include <QList>
#include <QObject>
#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace durivo {

class TPageFrame;

// One function page of the main window (converter, downloader, DVD ripper).
//
// How a page plugs in: derive from TPageController, build the bottom buttons in CreateBottomButtons (they exist
// from the start, the frame lays them out and shows them while the page is current), the page's own
// controls in BuildPage (called once, when the page is first shown or first needed; keep typed pointers,
// never look controls up by name), and keep values that arrive before that (settings) in plain fields
// that BuildPage writes into the controls. The frame makes the page in its constructor, adds it to its
// list, and from then on drives it only through this class: the page switch calls Activate,
// settings go through ApplySettings/GatherSettings, the close goes through CloseQuery/Close, and the
// busy state and progress a page reports (signals below) drive the page switch, tray and taskbar.
class TPageController : public QObject {
    Q_OBJECT
public:
    // frame: the main window (its window is the QObject parent); host: the page's widget in FuncPages,
    // empty until the page is built.
    TPageController(TPageFrame* frame, QWidget* host);
    ~TPageController() override;

    TPageFrame* Frame() const { return FFrame; }
    QWidget* Host() const { return FHost; }

    // The buttons this page puts into the bottom bar, in their order (made once, on the first call).
    const QList<QPushButton*>& BottomButtons();
    // The page's controls exist; BuildPage ran.
    bool IsBuilt() const { return FBuilt; }
    // Builds the page's controls now unless built.
    void EnsureBuilt();

    // The page became current (true) or another did (false): builds on first show, shows or hides the
    // bottom buttons.
    virtual void Activate(bool active);
    // Work of this page runs; while any page is busy the frame keeps the current page's rules.
    virtual bool IsBusy() const { return false; }
    // Progress of the page's work, 0 to 100; -1 when it shows none.
    virtual int Progress() const { return -1; }
    // The long jobs this page owns (the frame's close stops any that still runs; the log window shows them).
    virtual TNamedRunners Runners() const { return {}; }
    // Another page's work runs: this page and its bottom buttons are disabled. Unlocked, each button gets
    // back the state it had.
    void SetLocked(bool locked);
    bool IsLocked() const { return FLocked; }

    // Restored settings (info.dat) into the page; called before and after the page is built.
    virtual void ApplySettings(const TMainOptions& options) { Q_UNUSED(options); }
    // The page's part of the settings (its controls if built, else what ApplySettings gave).
    virtual void GatherSettings(TMainOptions& options) const { Q_UNUSED(options); }

    // The window is asked to close; false keeps it open (a question the user answered with No).
    virtual bool CloseQuery() { return true; }
    // The window closes: stop the page's work, keep what must be kept. The default stops the runners.
    virtual void Close();

    // Column widths and the like after the window changed size (only when built).
    virtual void Resized() {}

signals:
    // IsBusy changed.
    void BusyChanged(bool busy);
    // Progress changed (percent; -1: no progress to show any more).
    void ProgressChanged(int percent);

protected:
    virtual QList<QPushButton*> CreateBottomButtons() = 0;
    // Builds the controls into Host() (which has no layout yet).
    virtual void BuildPage() = 0;
    // The end of a finished run: "done.wav" of the program folder, without waiting, when wanted
    // ("Play a sound after encoding").
    void PlayDoneSound(bool wanted) const;

private:
    TPageFrame* FFrame;
    QWidget* FHost;
    QList<QPushButton*> FBottomButtons;
    bool FBottomButtonsMade = false;
    bool FBuilt = false;
    bool FLocked = false;
    QList<bool> FUnlockedButtons; // enabled state of each bottom button before the lock
};

} // namespace durivo
