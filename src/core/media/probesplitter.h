#pragma once
#include "probeparsers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace durivo {

// One tool's output over several inputs, cut back into one piece per input, in the order of the
// inputs. A piece is missing (nullopt) when the output does not show all of that input: the tool
// stopped before it or while on it. With a single input the whole output is its piece.
using TOutputPieces = QList<std::optional<QStringList>>;

// FFmpeg run with "-i NAME" for each input (names as on its command line). It prints
// "Input #k, FORMAT, from 'NAME':" and the input's stream list for every input it opens, and stops
// at the first one it cannot open with "NAME: reason"; that input's piece is the lines from there
// on (they hold no facts, as in a run of its own), and the inputs after it are missing.
// ended: the tool ended by itself, so the last input it printed is whole.
TOutputPieces SplitFFmpegOutput(const QStringList& lines, const QStringList& inputs, bool ended);

// MPlayer identifying several files: each file's piece begins with "Playing NAME.".
TOutputPieces SplitMPlayerOutput(const QStringList& lines, const QStringList& files, bool ended);

// Whether a name can share a tool run with others: the pieces are found by the names the tools
// print, so a name holding a line break or another control character, or too long to be printed
// whole (MaxSharedNameBytes of UTF-8), is probed on its own.
constexpr int MaxSharedNameBytes = 900;
bool CanShareProbeRun(const QString& name);

// The facts of one file from its pieces of the two tools' output (a one-file probe passes the whole
// outputs), with the subtitle files beside it.
TProbeResult ProbeResultOf(const QString& fileName, const QStringList& ffmpegLines, const QStringList& mplayerLines);

} // namespace durivo
