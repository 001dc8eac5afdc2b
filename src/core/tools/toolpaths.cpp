/*
 * Derives the tool, library and data paths from one program folder and reports which tools are
 * absent. ForProgramFolder only joins strings; the disk is first looked at in MissingToolMessages,
 * which gives one message for each checked path that is not a file.
 */
#include "toolpaths.h"

#include <QFileInfo>

namespace durivo {

TToolPaths TToolPaths::ForProgramFolder(const QString& programFolder)
{
    TToolPaths p;
    QString f = programFolder;
    // "/opt/app//" becomes "/opt/app", while a lone "/" stays because of the length check.
    while (f.length() > 1 && f.endsWith(u'/'))
        f.chop(1);
    p.ProgramFolder = f;
    p.FFMpegPath = f + QStringLiteral("/FFmpeg/ffmpeg");
    p.MencoderPath = f + QStringLiteral("/MEncoder/mencoder");
    // Both names lead to the same executable, so one check below covers them.
    p.MEncoder64Path = p.MencoderPath;
    p.MPlayerPath = f + QStringLiteral("/MEncoder/mplayer");
    p.Mp4BoxPath = f + QStringLiteral("/MP4Box");
    p.MpeCreatorPath = f + QStringLiteral("/mp4creator");
    p.YoutubedlPath = f + QStringLiteral("/youtube-dl/youtube-dl");
    p.RenamePath = f + QStringLiteral("/renametool");
    p.DVDRenamePath = f + QStringLiteral("/dvdrenametool");
    p.ConvertPath = f + QStringLiteral("/convert");
    p.MediaInfoPath = f + QStringLiteral("/libmediainfo.so.0");
    p.GoupPath = f + QStringLiteral("/goup");
    p.IconPath = f + QStringLiteral("/icon.ico");
    // Unlike ProgramFolder, this one ends with a slash.
    p.ProfilesFolder = f + QStringLiteral("/Profiles/");
    return p;
}

QStringList MissingToolMessages(const TToolPaths& p)
{
    // The pairs point into p instead of copying its strings, and their order is the order of the
    // messages.
    const std::pair<const QString*, const char*> checks[] = {
        {&p.MencoderPath, "Cannot find MEncoder/mencoder!"},
        {&p.MPlayerPath, "Cannot find MEncoder/mplayer!"},
        {&p.FFMpegPath, "Cannot find FFmpeg/ffmpeg!"},
        {&p.Mp4BoxPath, "Cannot find MP4Box!"},
        {&p.YoutubedlPath, "Cannot find youtube-dl/youtube-dl!"},
        {&p.RenamePath, "Cannot find renametool!"},
        {&p.DVDRenamePath, "Cannot find dvdrenametool!"},
        {&p.ConvertPath, "Cannot find convert!"},
    };
    QStringList out;
    for (const auto& [path, msg] : checks)
        if (!QFileInfo(*path).isFile())  // follows links: a dangling link counts as missing
            out << QString::fromLatin1(msg);
    return out;
}

} // namespace durivo
