#pragma once
#include <QString>

namespace durivo {

// The per-user working folders, each ending in "/".
struct TWorkingFolders {
    QString TempFolder;     // system temp + title
    QString AppDataFolder;  // $XDG_DATA_HOME + title
    QString MyDocFolder;    // documents + title
    QString LogFolder;      // application data + "logs"
    QString SystemTempFolder;
    QString DesktopFolder;

    static TWorkingFolders ForTitle(const QString& title);
};

} // namespace durivo
