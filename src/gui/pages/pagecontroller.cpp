#include "pagecontroller.h"

#include "core/engine/taskrunner.h"
#include "gui/mainform.h"
#include "platform/soundplayer.h"

#include <QFileInfo>

#include <QPushButton>
#include <QWidget>

namespace durivo {

TPageController::TPageController(TMainForm* frame, QWidget* host)
    : QObject(frame)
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

void TPageController::Close()
{
    for (TTaskRunner* r : Runners())
        if (r && r->ProcessID() != 0)
            r->Stop();
}

void TPageController::PlayDoneSound(bool wanted) const
{
    const QString sound = FFrame->ProgramFolder() + QStringLiteral("/done.wav");
    if (wanted && QFileInfo(sound).isFile())
        PlaySoundFile(sound);
}

} // namespace durivo
