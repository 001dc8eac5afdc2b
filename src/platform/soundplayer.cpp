/*
 * Plays a sound file by starting the first command-line player found on the search path, without
 * waiting for it to finish.
 */
#include "soundplayer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace durivo {

bool PlaySoundFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    struct Player {
        const char* Name;
        QStringList Options;
    };
    // The order is the preference. Only a player that is not installed leads on to the next; one
    // that is found but fails to start ends the search with false.
    const Player players[] = { { "pw-play", {} }, { "paplay", {} }, { "aplay", { QStringLiteral("-q") } } };
    for (const Player& player : players) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player.Name));
        if (program.isEmpty())
            continue;
        QProcess process;
        process.setProgram(program);
        // The absolute path starts with a slash, so a file name beginning with a dash cannot be
        // taken for an option.
        process.setArguments(player.Options + QStringList { QFileInfo(path).absoluteFilePath() });
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // The player runs on its own, so the local QProcess may go away at once. True means that
        // it started, not that the sound was heard.
        return process.startDetached();
    }
    return false;
}

} // namespace durivo
