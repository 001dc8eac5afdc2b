#include "tooladapter.h"
#include "ffmpegadapter.h"
#include "mencoderadapter.h"

#include <QFileInfo>

namespace durivo {

TToolKind ToolKindOf(const QString& program)
{
    QString name = QFileInfo(program).fileName().toLower();
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    if (name == QLatin1String("ffmpeg"))
        return TToolKind::FFmpeg;
    if (name == QLatin1String("mencoder"))
        return TToolKind::MEncoder;
    if (name == QLatin1String("mplayer"))
        return TToolKind::MPlayer;
    if (name == QLatin1String("mp4box"))
        return TToolKind::MP4Box;
    if (name == QLatin1String("youtube-dl"))
        return TToolKind::YoutubeDl;
    if (name == QLatin1String("convert"))
        return TToolKind::Convert;
    if (name == QLatin1String("renametool") || name == QLatin1String("dvdrenametool"))
        return TToolKind::RenameTool;
    return TToolKind::Generic;
}

TAdaptedArguments AdaptArguments(TToolKind kind, const QStringList& arguments)
{
    switch (kind) {
    case TToolKind::MEncoder:
        return AdaptMEncoderArguments(arguments);
    case TToolKind::FFmpeg:
        return AdaptFFmpegArguments(arguments);
    // Nothing yet for the other tools.
    case TToolKind::Generic:
    case TToolKind::MPlayer:
    case TToolKind::MP4Box:
    case TToolKind::YoutubeDl:
    case TToolKind::Convert:
    case TToolKind::RenameTool:
        break;
    }
    return { arguments, false };
}

} // namespace durivo
