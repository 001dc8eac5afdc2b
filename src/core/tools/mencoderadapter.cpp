#include "mencoderadapter.h"

#include <QRegularExpression>

namespace durivo {

namespace {

const QString NullDevice = QStringLiteral("/dev/null");

bool IsNulDevice(const QString& a)
{
    return a.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0;
}

bool Is(const QString& a, const char* option)
{
    return a == QLatin1String(option);
}

// Options whose value is a file that is not the input.
bool TakesFileValue(const QString& a)
{
    static const char* const options[] = { "-o", "-passlogfile", "-sub", "-ass-styles", "-subfont", "-audiofile",
                                           "-dumpfile", "-vobsub", "-font" };
    for (const char* option : options)
        if (a == QLatin1String(option))
            return true;
    return false;
}

// An "-of" with no value would take the next option as its value.
bool MissingValue(const QStringList& in, qsizetype i)
{
    return i + 1 >= in.size() || in[i + 1].isEmpty() || in[i + 1].startsWith(QLatin1Char('-'));
}

// mpeg2video refuses a buffer size without a maximum rate: the maximum is the DVD rate, or the
// bitrate when that is higher.
QString WithMaxRate(const QString& lavcopts)
{
    if (!lavcopts.contains(QLatin1String("vrc_buf_size=")) || lavcopts.contains(QLatin1String("vrc_maxrate=")))
        return lavcopts;
    int maxRate = 9800;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(?:^|:)vbitrate=(\\d+)")).match(lavcopts);
    if (m.hasMatch())
        maxRate = qMax(maxRate, m.captured(1).toInt());
    QString result = lavcopts;
    if (!result.endsWith(QLatin1Char(':')))
        result += QLatin1Char(':');
    return result + QStringLiteral("vrc_maxrate=") + QString::number(maxRate);
}

} // namespace

TAdaptedArguments AdaptMEncoderArguments(const QStringList& in)
{
    TAdaptedArguments out;
    bool hasFormat = false;
    bool hasDemuxer = false;
    bool aviInput = false;
    bool wmvOutput = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QString& a = in[i];
        // "-priority" is a Windows-only option; idle priority is set through the OS instead.
        if (Is(a, "-priority")) {
            if (i + 1 < in.size()) {
                if (in[i + 1].compare(QLatin1String("idle"), Qt::CaseInsensitive) == 0)
                    out.IdlePriority = true;
                ++i;
            }
            continue;
        }
        if (Is(a, "-o") && i + 1 < in.size()) {
            const QString& file = in[i + 1];
            wmvOutput = file.endsWith(QLatin1String(".wmv"), Qt::CaseInsensitive);
            out.Arguments << a << (IsNulDevice(file) ? NullDevice : file);
            ++i;
            continue;
        }
        if (Is(a, "-of")) {
            if (MissingValue(in, i)) {
                if (i + 1 < in.size() && in[i + 1].isEmpty())
                    ++i;
                continue;
            }
            hasFormat = true;
            // MEncoder's own MPEG muxer cuts the audio short.
            if (in[i + 1].compare(QLatin1String("mpeg"), Qt::CaseInsensitive) == 0) {
                out.Arguments << a << QStringLiteral("lavf") << QStringLiteral("-lavfopts") << QStringLiteral("format=mpeg");
                ++i;
                continue;
            }
        }
        if (Is(a, "-subcp") && i + 1 < in.size() && in[i + 1].compare(QLatin1String("Unicode"), Qt::CaseInsensitive) == 0) {
            // "Unicode" garbles the first cue.
            out.Arguments << a << QStringLiteral("UTF-8");
            ++i;
            continue;
        }
        if (Is(a, "-lavcopts") && i + 1 < in.size()) {
            out.Arguments << a << WithMaxRate(in[i + 1]);
            ++i;
            continue;
        }
        if (Is(a, "-demuxer"))
            hasDemuxer = true;
        if (TakesFileValue(a) && i + 1 < in.size()) {
            out.Arguments << a << in[i + 1];
            ++i;
            continue;
        }
        if (!a.startsWith(QLatin1Char('-')) && a.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive))
            aviInput = true;
        out.Arguments << a;
    }

    QStringList front;
    // MEncoder's AVI demuxer shows MPEG-4 ASP video as one frozen frame; the lavf demuxer reads it right.
    // Its audio ids count audio streams, where the AVI demuxer's count every stream (video first).
    if (aviInput && !hasDemuxer) {
        front << QStringLiteral("-demuxer") << QStringLiteral("lavf");
        for (qsizetype i = 0; i + 1 < out.Arguments.size(); ++i) {
            if (out.Arguments[i] != QLatin1String("-aid"))
                continue;
            bool ok = false;
            const int id = out.Arguments[i + 1].toInt(&ok);
            if (ok && id >= 1)
                out.Arguments[i + 1] = QString::number(id - 1);
        }
    }
    // Without a format MEncoder writes AVI whatever the name says.
    if (wmvOutput && !hasFormat)
        front << QStringLiteral("-of") << QStringLiteral("lavf") << QStringLiteral("-lavfopts") << QStringLiteral("format=asf");
    out.Arguments = front + out.Arguments;
    return out;
}

} // namespace durivo
