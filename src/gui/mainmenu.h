#pragma once
#include "core/app/branding.h"
#include "gui/pages/pageframe.h"

#include <functional>

class QMenuBar;
class QObject;

namespace durivo {

// The menu bar: the page commands, and the entries the frame answers itself.
struct TMainMenu {
    TMainMenuActions Actions;
    QAction* UpdateVideoDownloader = nullptr; // UpdateVideoDownloaderMenu
    QAction* Logs = nullptr;                  // LogsMenu
    QAction* GenerateLogs = nullptr;          // GenerateLogsMenu
    QAction* About = nullptr;                 // AboutMenu
};

// Fills the menu bar (File, Edit, Tools, Help). The Help menu's links open through openLink while
// context lives; a link the branding leaves empty is disabled.
TMainMenu BuildMainMenu(QMenuBar* bar, const TBranding& branding, QObject* context,
                        const std::function<void(const QString&)>& openLink);

} // namespace durivo
