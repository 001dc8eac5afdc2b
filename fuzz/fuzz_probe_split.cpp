// One tool's output over several inputs cut into one piece per input. The names are the ones the
// output itself prints ("from 'NAME':", "Playing NAME.") and those of "#name NAME" lines, which are
// taken out of the output; the input's length decides whether the tool ended by itself.
#include "fuzztext.h"

#include "core/media/probesplitter.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList lines = fuzz::Lines(data, size);
    QStringList names;
    static const QRegularExpression printed(QStringLiteral("from '(.*)':$|^Playing (.*)\\.$"));
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith(QLatin1String("#name "))) {
            names.prepend(lines[i].mid(6));
            lines.removeAt(i);
        }
    }
    for (const QString& line : std::as_const(lines)) {
        const QRegularExpressionMatch m = printed.match(line);
        if (m.hasMatch())
            names.append(m.captured(1).isNull() ? m.captured(2) : m.captured(1));
    }
    const bool ended = size % 2 == 0;

    const durivo::TOutputPieces ffmpeg = durivo::SplitFFmpegOutput(lines, names, ended);
    const durivo::TOutputPieces mplayer = durivo::SplitMPlayerOutput(lines, names, ended);
    FUZZ_CHECK(ffmpeg.size() == names.size());
    FUZZ_CHECK(mplayer.size() == names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        durivo::CanShareProbeRun(names[i]);
        // A file that does not exist: the subtitle search finds nothing and touches nothing.
        const durivo::TProbeResult result = durivo::ProbeResultOf(QStringLiteral("/nonexistent/fuzz/") + names[i],
                                                                  ffmpeg[i].value_or(QStringList()),
                                                                  mplayer[i].value_or(QStringList()));
        FUZZ_CHECK(result.AudioStreams.size() == result.AudioIndexes.size());
    }
    return 0;
}
