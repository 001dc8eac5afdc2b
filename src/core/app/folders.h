#pragma once
#include <QString>

namespace durivo {

// The per-user working folders, each ending in "/".
struct TWorkingFolders {
    QString TempFolder;     // system temp + title + "-" + user id: private to the user (see MakePrivateFolder)
    QString AppDataFolder;  // $XDG_DATA_HOME + title
    QString MyDocFolder;    // documents + title
    QString LogFolder;      // application data + "logs"
    QString SystemTempFolder;
    QString DesktopFolder;

    static TWorkingFolders ForTitle(const QString& title);
};

// Makes `path` a folder only its owner may enter (mode 0700), creating it (and its parents) when
// missing. An existing folder of this user gets mode 0700; one that belongs to someone else, or a
// symbolic link or other non-folder in its place, is refused: false with the reason in *error.
bool MakePrivateFolder(const QString& path, QString* error = nullptr);

} // namespace durivo
