/*
 * Shared base behaviour of the function pages: bottom buttons and controls are made on demand
 * through the derived class's overrides, which the base constructor could not reach. Activate and
 * SetLocked both fetch the buttons through BottomButtons, so either may create them.
 */
#include "pagecontroller.h"

#include "core/engine/taskrunner.h"
#include "pageframe.h"
#include "platform/soundplayer.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QWidget>

namespace durivo {

TPageController::TPageController(TPageFrame* frame, QWidget* host)
    : QObject(frame->FrameWindow())
    , FFrame(frame)
    , FHost(host)
{
}

TPageController::~TPageController() = default;

const QList<QPushButton*>& TPageController::BottomButtons()
{
    if (!FBottomButtonsMade) {
        FBottomButtonsMade = true;
        FBottomButtons = CreateBottomButtons();
    }
    return FBottomButtons;
}

void TPageController::EnsureBuilt()
{
    if (FBuilt)
        return;
    // Set before BuildPage, so a nested EnsureBuilt returns at once instead of building twice.
    FBuilt = true;
    BuildPage();
}

void TPageController::Activate(bool active)
{
    if (active)
        EnsureBuilt();
    for (QPushButton* b : BottomButtons()) {
        b->setVisible(active);
        if (active)
            b->raise();
    }
}

void TPageController::SetLocked(bool locked)
{
    // A repeated lock would record the already disabled buttons as their state to restore.
    if (locked == FLocked)
        return;
    FLocked = locked;
    if (FHost)
        FHost->setEnabled(!locked);
    const QList<QPushButton*>& buttons = BottomButtons();
    if (locked)
        FUnlockedButtons.clear();
    for (int i = 0; i < buttons.size(); ++i) {
        if (locked)
            FUnlockedButtons << buttons.at(i)->isEnabled();
        // With buttons enabled and disabled, locking stores {true, false}; unlocking restores
        // exactly that. A missing entry counts as enabled.
        buttons.at(i)->setEnabled(!locked && FUnlockedButtons.value(i, true));
    }
}

void TPageController::Close()
{
    for (const TNamedRunner& r : Runners())
        if (r.Runner && r.Runner->ProcessID() != 0)
            r.Runner->Stop();
}

void TPageController::PlayDoneSound(bool wanted) const
{
    const QString sound = FFrame->ToolPaths().ProgramFolder + QStringLiteral("/done.wav");
    if (wanted && QFileInfo(sound).isFile())
        PlaySoundFile(sound);
}

} // namespace durivo
