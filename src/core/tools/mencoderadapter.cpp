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

// Options whose value the rules never read as an option or an input.
bool TakesValue(const QString& a)
{
    return TakesFileValue(a) || Is(a, "-priority") || Is(a, "-of") || Is(a, "-subcp") || Is(a, "-lavcopts");
}

// Index of the word after a[i]: its value is skipped when it has one.
qsizetype NextWord(const QStringList& a, qsizetype i)
{
    return TakesValue(a[i]) && i + 1 < a.size() ? i + 2 : i + 1;
}

// "-priority" is a Windows-only option; idle priority is set through the OS instead.
void IdlePriority(TAdaptedArguments& args)
{
    const QStringList& a = args.Arguments;
    QStringList kept;
    for (qsizetype i = 0; i < a.size();) {
        const qsizetype next = NextWord(a, i);
        if (!Is(a[i], "-priority"))
            kept << a.mid(i, next - i);
        else if (next - i == 2 && a[i + 1].compare(QLatin1String("idle"), Qt::CaseInsensitive) == 0)
            args.IdlePriority = true;
        i = next;
    }
    args.Arguments = kept;
}

// The output "NUL" (a first pass) is /dev/null here.
void NulOutputIsNullDevice(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    for (qsizetype i = 0; i < a.size(); i = NextWord(a, i))
        if (Is(a[i], "-o") && i + 1 < a.size() && IsNulDevice(a[i + 1]))
            a[i + 1] = NullDevice;
}

// An "-of" with no value would take the next option as its value: it goes (with an empty value).
void FormatWithoutValue(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    for (qsizetype i = 0; i < a.size();) {
        if (Is(a[i], "-of") && MissingValue(a, i)) {
            a.remove(i, i + 1 < a.size() && a[i + 1].isEmpty() ? 2 : 1);
            continue;
        }
        i = NextWord(a, i);
    }
}

// MEncoder's own MPEG muxer cuts the audio short: lavf writes MPEG instead.
void MpegThroughLavf(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    for (qsizetype i = 0; i < a.size(); i = NextWord(a, i))
        if (Is(a[i], "-of") && i + 1 < a.size() && a[i + 1].compare(QLatin1String("mpeg"), Qt::CaseInsensitive) == 0) {
            a[i + 1] = QStringLiteral("lavf");
            a.insert(i + 2, QStringLiteral("-lavfopts"));
            a.insert(i + 3, QStringLiteral("format=mpeg"));
        }
}

// "Unicode" garbles the first cue.
void UnicodeIsUtf8(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    for (qsizetype i = 0; i < a.size(); i = NextWord(a, i))
        if (Is(a[i], "-subcp") && i + 1 < a.size() && a[i + 1].compare(QLatin1String("Unicode"), Qt::CaseInsensitive) == 0)
            a[i + 1] = QStringLiteral("UTF-8");
}

// mpeg2video refuses a buffer size without a maximum rate.
void BufferWithMaxRate(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    for (qsizetype i = 0; i < a.size(); i = NextWord(a, i))
        if (Is(a[i], "-lavcopts") && i + 1 < a.size())
            a[i + 1] = WithMaxRate(a[i + 1]);
}

// Without a format MEncoder writes AVI whatever the name says: a WMV name gets ASF from lavf.
void WmvOutputAsAsf(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    bool wmvOutput = false;
    for (qsizetype i = 0; i < a.size(); i = NextWord(a, i)) {
        if (Is(a[i], "-of"))
            return;
        if (Is(a[i], "-o") && i + 1 < a.size())
            wmvOutput = a[i + 1].endsWith(QLatin1String(".wmv"), Qt::CaseInsensitive);
    }
    if (wmvOutput)
        a = QStringList{ QStringLiteral("-of"), QStringLiteral("lavf"), QStringLiteral("-lavfopts"),
                         QStringLiteral("format=asf") } + a;
}

// MEncoder's AVI demuxer shows MPEG-4 ASP video as one frozen frame; the lavf demuxer reads it right.
// Its audio ids count audio streams, where the AVI demuxer's count every stream (video first).
void AviInputThroughLavf(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    bool aviInput = false;
    for (qsizetype i = 0; i < a.size(); i = NextWord(a, i)) {
        if (Is(a[i], "-demuxer"))
            return;
        if (!a[i].startsWith(QLatin1Char('-')) && a[i].endsWith(QLatin1String(".avi"), Qt::CaseInsensitive))
            aviInput = true;
    }
    if (!aviInput)
        return;
    for (qsizetype i = 0; i + 1 < a.size(); ++i) {
        if (!Is(a[i], "-aid"))
            continue;
        bool ok = false;
        const int id = a[i + 1].toInt(&ok);
        if (ok && id >= 1)
            a[i + 1] = QString::number(id - 1);
    }
    a = QStringList{ QStringLiteral("-demuxer"), QStringLiteral("lavf") } + a;
}

} // namespace

const QList<TArgumentRule>& MEncoderRules()
{
    static const QList<TArgumentRule> rules = {
        { "idle priority", IdlePriority },
        { "NUL output is the null device", NulOutputIsNullDevice },
        { "format without a value", FormatWithoutValue },
        { "MPEG through lavf", MpegThroughLavf },
        { "Unicode is UTF-8", UnicodeIsUtf8 },
        { "buffer with a maximum rate", BufferWithMaxRate },
        { "WMV output as ASF", WmvOutputAsAsf },
        { "AVI input through lavf", AviInputThroughLavf },
    };
    return rules;
}

TAdaptedArguments AdaptMEncoderArguments(const QStringList& in)
{
    return AdaptArguments(TToolKind::MEncoder, in);
}

} // namespace durivo
