#pragma once
#include <QString>
#include <QStringList>

namespace durivo {

// Paths of the programs in the program folder.
struct TToolPaths {
    QString ProgramFolder;  // without trailing "/"
    QString FFMpegPath;
    QString MencoderPath;
    QString MEncoder64Path;
    QString MPlayerPath;
    QString Mp4BoxPath;
    QString MpeCreatorPath;  // kept, never run or checked
    QString YoutubedlPath;
    QString RenamePath;
    QString DVDRenamePath;
    QString ConvertPath;
    QString MediaInfoPath;
    QString GoupPath;
    QString IconPath;
    QString ProfilesFolder;

    static TToolPaths ForProgramFolder(const QString& programFolder);
};

// The start-up messages for the missing programs, in the order they are checked.
QStringList MissingToolMessages(const TToolPaths& paths);

} // namespace durivo
