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

// One rewrite of the argv a tool gets on this system, named for what it does. Each rule stands alone:
// it finds what it rewrites in the list it is given, and a list it already rewrote stays as it is.
struct TArgumentRule {
    const char* Name;
    void (*Apply)(TAdaptedArguments& arguments);
};

// The rules of a tool, in the order they apply; none for a tool that takes its arguments as they are.
const QList<TArgumentRule>& ArgumentRules(TToolKind kind);
// Applies one named rule of a tool alone; the arguments as they are when the tool has no such rule.
TAdaptedArguments ApplyArgumentRule(TToolKind kind, const QString& name, const QStringList& arguments);

// The tool kind of an executable, from its file name (case and a trailing ".exe" ignored); Generic when unknown.
TToolKind ToolKindOf(const QString& program);

// MPlayer argv composed for the Windows build (slave mode) -> X11 video outputs and the desktop's sound.
QStringList AdaptMPlayerArguments(const QStringList& arguments);

// Turns argv composed for the Windows builds of the tools into what the Debian tools accept.
TAdaptedArguments AdaptArguments(TToolKind kind, const QStringList& arguments);

} // namespace durivo
