/*
 * Recognises a tool by its file name and rewrites its argument list with the rules kept for that
 * tool. AdaptArguments copies the list and passes the copy through the rules in order, so each
 * rule sees what the earlier ones left. The MPlayer rules live here, while those of FFmpeg and
 * MEncoder come from their own adapters.
 */
#include "tooladapter.h"
#include "ffmpegadapter.h"
#include "mencoderadapter.h"

#include <QFileInfo>

#include <algorithm>

namespace durivo {

TToolKind ToolKindOf(const QString& program)
{
    // Lower case comes first, so "/opt/FFmpeg.EXE" becomes "ffmpeg.exe", loses four characters and
    // matches "ffmpeg".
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

namespace {

// X11 outputs draw into -wid; xv needs an adaptor (none under Xvfb) and falls through to x11, which
// scales the picture to the window only with -zoom.
void X11VideoOutput(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    for (qsizetype i = 0; i + 1 < a.size(); ++i)
        if (a[i] == QLatin1String("-vo") && a[i + 1] == QLatin1String("direct3d")) {
            // "-vo direct3d a.avi" becomes "-vo xv,x11, -zoom a.avi". The trailing comma lets
            // MPlayer go on to its other drivers when both fail. The new value no longer matches,
            // so a second pass adds nothing.
            a[i + 1] = QStringLiteral("xv,x11,");
            a.insert(i + 2, QStringLiteral("-zoom"));
        }
}

// The desktop's sound server when there is one; without any sound device the video still plays.
void DesktopSound(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    // An output the caller chose is kept; this also stops a second pass from adding another.
    for (qsizetype i = 0; i + 1 < a.size(); ++i)
        if (a[i] == QLatin1String("-ao"))
            return;
    if (!a.contains(QLatin1String("-slave")))
        return;
    // The pair goes before the last argument: in "-slave -wid 5 a.avi" the index is 3, giving
    // "-slave -wid 5 -ao pulse,alsa,null, a.avi".
    const qsizetype at = std::max(qsizetype(0), a.size() - 1);
    a.insert(at, QStringLiteral("-ao"));
    a.insert(at + 1, QStringLiteral("pulse,alsa,null,"));
}

const QList<TArgumentRule>& MPlayerRules()
{
    static const QList<TArgumentRule> rules = {
        { "X11 video output", X11VideoOutput },
        { "desktop sound", DesktopSound },
    };
    return rules;
}

} // namespace

const QList<TArgumentRule>& ArgumentRules(TToolKind kind)
{
    // Static because a reference to it is returned.
    static const QList<TArgumentRule> none;
    switch (kind) {
    case TToolKind::MEncoder:
        return MEncoderRules();
    case TToolKind::FFmpeg:
        return FFmpegRules();
    case TToolKind::MPlayer:
        return MPlayerRules();
    // The other tools take their arguments as they are.
    case TToolKind::Generic:
    case TToolKind::MP4Box:
    case TToolKind::YoutubeDl:
    case TToolKind::Convert:
    case TToolKind::RenameTool:
        break;
    }
    return none;
}

TAdaptedArguments ApplyArgumentRule(TToolKind kind, const QString& name, const QStringList& arguments)
{
    TAdaptedArguments out { arguments, false };
    for (const TArgumentRule& rule : ArgumentRules(kind))
        if (name == QLatin1String(rule.Name))
            rule.Apply(out);
    return out;
}

QStringList AdaptMPlayerArguments(const QStringList& arguments)
{
    // Only the list is returned: no MPlayer rule sets the idle priority flag.
    return AdaptArguments(TToolKind::MPlayer, arguments).Arguments;
}

TAdaptedArguments AdaptArguments(TToolKind kind, const QStringList& arguments)
{
    TAdaptedArguments out { arguments, false };
    for (const TArgumentRule& rule : ArgumentRules(kind))
        rule.Apply(out);
    return out;
}

} // namespace durivo
