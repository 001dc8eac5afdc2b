#pragma once
#include <QString>
#include <QStringList>

namespace durivo {

enum class TToolKind { Generic, FFmpeg, MEncoder, MPlayer, MP4Box, YoutubeDl, Convert, RenameTool };

// What really runs after adaptation.
struct TAdaptedArguments
{
    QStringList Arguments;
    bool IdlePriority = false; // the tool asked for idle priority in its arguments; the runner applies it
};

// The tool kind of an executable, from its file name (case and a trailing ".exe" ignored); Generic when unknown.
TToolKind ToolKindOf(const QString& program);

// MPlayer argv composed for the Windows build (slave mode) -> X11 video outputs and the desktop's sound.
QStringList AdaptMPlayerArguments(const QStringList& arguments);

// Turns argv composed for the Windows builds of the tools into what the Debian tools accept.
TAdaptedArguments AdaptArguments(TToolKind kind, const QStringList& arguments);

} // namespace durivo
