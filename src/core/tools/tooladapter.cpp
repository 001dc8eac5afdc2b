#include "tooladapter.h"
#include "ffmpegadapter.h"
#include "mencoderadapter.h"

#include <QFileInfo>

#include <algorithm>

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

QStringList AdaptMPlayerArguments(const QStringList& arguments)
{
    QStringList result = arguments;
    bool audioOutput = false;
    for (int i = 0; i + 1 < result.size(); ++i) {
        // X11 outputs draw into -wid; xv needs an adaptor (none under Xvfb) and falls through to x11,
        // which scales the picture to the window only with -zoom.
        if (result[i] == QLatin1String("-vo") && result[i + 1] == QLatin1String("direct3d")) {
            result[i + 1] = QStringLiteral("xv,x11,");
            result.insert(i + 2, QStringLiteral("-zoom"));
        }
        if (result[i] == QLatin1String("-ao"))
            audioOutput = true;
    }
    // The desktop's sound server when there is one; without any sound device the video still plays.
    if (!audioOutput && result.contains(QLatin1String("-slave"))) {
        const int at = std::max(0, int(result.size()) - 1);
        result.insert(at, QStringLiteral("-ao"));
        result.insert(at + 1, QStringLiteral("pulse,alsa,null,"));
    }
    return result;
}

TAdaptedArguments AdaptArguments(TToolKind kind, const QStringList& arguments)
{
    switch (kind) {
    case TToolKind::MEncoder:
        return AdaptMEncoderArguments(arguments);
    case TToolKind::FFmpeg:
        return AdaptFFmpegArguments(arguments);
    case TToolKind::MPlayer:
        return { AdaptMPlayerArguments(arguments), false };
    // Nothing yet for the other tools.
    case TToolKind::Generic:
    case TToolKind::MP4Box:
    case TToolKind::YoutubeDl:
    case TToolKind::Convert:
    case TToolKind::RenameTool:
        break;
    }
    return { arguments, false };
}

} // namespace durivo
