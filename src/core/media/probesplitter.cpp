#include "probesplitter.h"

#include <functional>

namespace durivo {

namespace {

using THeaderTest = std::function<bool(qsizetype input, const QString& line)>;

// Pieces that begin at the header line of each input, found in input order. A piece ends at the next
// line that begins an input, recognised or not (a header cut short, a file not asked for), so another
// input's output is never taken for its own; else at the end of the output, and then it is whole only
// when the tool ended. Those after the last found are missing.
TOutputPieces SplitAtHeaders(const QStringList& lines, qsizetype count, bool ended, const THeaderTest& isHeader,
                             const std::function<bool(const QString& line)>& beginsInput, qsizetype* found = nullptr)
{
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < lines.size() && starts.size() < count; ++i)
        if (isHeader(starts.size(), lines[i]))
            starts.append(i);
    TOutputPieces pieces(count);
    for (qsizetype k = 0; k < starts.size(); ++k) {
        qsizetype end = starts[k] + 1;
        while (end < lines.size() && !beginsInput(lines[end]))
            ++end;
        if (end == lines.size() && !ended)
            break;
        pieces[k] = lines.mid(starts[k], end - starts[k]);
    }
    if (found)
        *found = starts.size();
    return pieces;
}

} // namespace

TOutputPieces SplitFFmpegOutput(const QStringList& lines, const QStringList& inputs, bool ended)
{
    if (inputs.size() == 1)
        return { ended ? std::optional<QStringList>(lines) : std::nullopt };
    qsizetype found = 0;
    TOutputPieces pieces = SplitAtHeaders(lines, inputs.size(), ended, [&](qsizetype k, const QString& line) {
        return line.startsWith(QStringLiteral("Input #%1, ").arg(k))
            && line.endsWith(QStringLiteral(", from '") + inputs[k] + QStringLiteral("':"));
    }, [](const QString& line) { return line.startsWith(QLatin1String("Input #")); }, &found);
    if (!ended || found == inputs.size())
        return pieces;
    // It stopped at the input after the last one it printed: "NAME: Invalid data found when processing input".
    const QString failure = inputs[found] + QStringLiteral(": ");
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith(failure)) {
            pieces[found] = lines.mid(i);
            break;
        }
    }
    return pieces;
}

TOutputPieces SplitMPlayerOutput(const QStringList& lines, const QStringList& files, bool ended)
{
    if (files.size() == 1)
        return { ended ? std::optional<QStringList>(lines) : std::nullopt };
    return SplitAtHeaders(lines, files.size(), ended, [&](qsizetype k, const QString& line) {
        return line.size() == files[k].size() + 9 && line.startsWith(QLatin1String("Playing "))
            && line.endsWith(u'.') && QStringView(line).mid(8, files[k].size()) == files[k];
    }, [](const QString& line) { return line.startsWith(QLatin1String("Playing ")); });
}

bool CanShareProbeRun(const QString& name)
{
    // The tools cut a message line at about 1 KB.
    if (name.toUtf8().size() > MaxSharedNameBytes)
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

TProbeResult ProbeResultOf(const QString& fileName, const QStringList& ffmpegLines, const QStringList& mplayerLines)
{
    TProbeResult result;
    result.FileName = fileName;
    result.SubtitleFiles = FindSubtitleFiles(fileName);
    ParseFFmpegOutput(ffmpegLines, result);
    ParseMPlayerOutput(mplayerLines, result);
    return result;
}

} // namespace durivo
