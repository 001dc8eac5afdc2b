#include "tooladapter.h"

#include <QFileInfo>

namespace durivo {

namespace {

const QString NullDevice = QStringLiteral("/dev/null");

bool IsNulDevice(const QString& a)
{
    return a.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0;
}

TAdaptedArguments AdaptMEncoder(const QStringList& in)
{
    TAdaptedArguments out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QString& a = in[i];
        // "-priority" is a Windows-only option; idle priority is set through the OS instead.
        if (a == QLatin1String("-priority")) {
            if (i + 1 < in.size()) {
                if (in[i + 1].compare(QLatin1String("idle"), Qt::CaseInsensitive) == 0)
                    out.IdlePriority = true;
                ++i;
            }
            continue;
        }
        if (a == QLatin1String("-o") && i + 1 < in.size() && IsNulDevice(in[i + 1])) {
            out.Arguments << a << NullDevice;
            ++i;
            continue;
        }
        out.Arguments << a;
    }
    return out;
}

TAdaptedArguments AdaptFFmpeg(const QStringList& in)
{
    TAdaptedArguments out;
    for (const QString& a : in)
        out.Arguments << (IsNulDevice(a) ? NullDevice : a);
    return out;
}

} // namespace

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
        return AdaptMEncoder(arguments);
    case TToolKind::FFmpeg:
        return AdaptFFmpeg(arguments);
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
