#include "probesplitter.h"

#include <functional>

namespace durivo {

namespace {

// Pieces that begin at the header line of each input, found in input order. The last piece found is
// whole only when the tool ended; those after it are missing.
TOutputPieces SplitAtHeaders(const QStringList& lines, qsizetype count, bool ended,
                             const std::function<bool(qsizetype input, const QString& line)>& isHeader,
                             qsizetype* found = nullptr)
{
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < lines.size() && starts.size() < count; ++i)
        if (isHeader(starts.size(), lines[i]))
            starts.append(i);
    TOutputPieces pieces(count);
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const bool last = k + 1 == starts.size();
        if (last && !ended)
            break;
        const qsizetype end = last ? lines.size() : starts[k + 1];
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
    }, &found);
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
    });
}

bool CanShareProbeRun(const QString& name)
{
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
