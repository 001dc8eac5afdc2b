#include "ffmpegadapter.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace durivo {

namespace {

const QString NullDevice = QStringLiteral("/dev/null");

bool IsNulDevice(const QString& a)
{
    return a.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0;
}

bool IsOneOf(const QString& a, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return a == QLatin1String(n); });
}

bool IsVideoFilterOption(const QString& a)
{
    return IsOneOf(a, { "-vf", "-filter:v", "-filter:v:0" });
}

bool IsAudioFilterOption(const QString& a)
{
    return IsOneOf(a, { "-af", "-filter:a", "-filter:a:0" });
}

bool IsAudioCodecOption(const QString& a)
{
    return IsOneOf(a, { "-c:a", "-acodec", "-codec:a", "-c:a:0", "-codec:a:0" });
}

bool IsVideoCodecOption(const QString& a)
{
    return IsOneOf(a, { "-c:v", "-vcodec", "-codec:v", "-c:v:0", "-codec:v:0" });
}

bool IsOggName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return IsOneOf(suffix, { "ogg", "oga", "ogv", "spx", "opus" });
}

// The rate nearest to `rate` among `accepted` (the higher one on a tie).
int NearestRate(int rate, std::initializer_list<int> accepted)
{
    int best = *accepted.begin();
    for (int r : accepted)
        if (std::abs(r - rate) <= std::abs(best - rate))
            best = r;
    return best;
}

// A sample rate the encoder (and FLV, which takes MP3 only at 11025/22050/44100 Hz and Speex only at
// 16000 Hz) accepts; 0 when any rate will do. rate 0: none asked for.
int AcceptedSampleRate(const QString& encoder, int rate, bool flv)
{
    if (flv && encoder == QLatin1String("libmp3lame"))
        return NearestRate(rate > 0 ? rate : 44100, { 11025, 22050, 44100 });
    if (flv && encoder == QLatin1String("libspeex"))
        return 16000;
    if (rate <= 0)
        return 0;
    if (encoder == QLatin1String("libopus"))
        return IsOneOf(QString::number(rate), { "8000", "12000", "16000", "24000", "48000" }) ? rate : 48000;
    if (encoder == QLatin1String("libspeex"))
        return NearestRate(rate, { 8000, 16000, 32000 });
    return 0;
}

// Options after the last input belong to the output: where they start.
int OutputStart(const QStringList& a)
{
    int start = 0;
    for (int i = 0; i + 1 < a.size(); ++i)
        if (a[i] == QLatin1String("-i"))
            start = i + 2;
    return start;
}

QString OutputName(const QStringList& a)
{
    return a.size() > OutputStart(a) ? a.last() : QString();
}

// The value of the last output option that `is` accepts; empty when none.
QString LastOutputValue(const QStringList& a, bool (*is)(const QString&))
{
    QString value;
    for (int i = OutputStart(a); i + 1 < a.size(); ++i)
        if (is(a[i]))
            value = a[i + 1];
    return value;
}

bool IsFormatOption(const QString& a) { return a == QLatin1String("-f"); }

// Puts option and value in front of the output name.
void InsertBeforeOutput(QStringList& a, const QString& option, const QString& value)
{
    a.insert(a.size() - 1, value);
    a.insert(a.size() - 2, option);
}

bool HasOutputOptions(const QStringList& a) { return a.size() > OutputStart(a); }

// "-deinterlace" is gone: yadif goes first in the video chain. Several -vf (or -af) make one chain each,
// at the place of the first.
void JoinFilterChains(TAdaptedArguments& args)
{
    const QStringList& in = args.Arguments;
    const int outputStart = OutputStart(in);
    QStringList tail;
    bool deinterlace = false;
    int videoFilterAt = -1;
    int audioFilterAt = -1;
    QStringList videoFilters;
    QStringList audioFilters;
    const int last = int(in.size()) - 1;
    for (int i = outputStart; i < in.size(); ++i) {
        const QString& a = in[i];
        const bool hasValue = i < last;
        if (a == QLatin1String("-deinterlace")) {
            deinterlace = true;
            if (videoFilterAt < 0)
                videoFilterAt = int(tail.size());
        } else if (hasValue && IsVideoFilterOption(a)) {
            if (videoFilterAt < 0)
                videoFilterAt = int(tail.size());
            videoFilters << in[++i];
        } else if (hasValue && IsAudioFilterOption(a)) {
            if (audioFilterAt < 0)
                audioFilterAt = int(tail.size());
            audioFilters << in[++i];
        } else {
            tail << a;
        }
    }
    if (deinterlace)
        videoFilters.prepend(QStringLiteral("yadif"));
    // The later place first, so the earlier one stays where it is.
    const auto insert = [&tail](int at, const char* option, const QStringList& chain) {
        if (at < 0)
            return;
        tail.insert(at, chain.join(QLatin1Char(',')));
        tail.insert(at, QString::fromLatin1(option));
    };
    // At one place the audio chain ends up first.
    if (videoFilterAt >= audioFilterAt) {
        insert(videoFilterAt, "-vf", videoFilters);
        insert(audioFilterAt, "-af", audioFilters);
    } else {
        insert(audioFilterAt, "-af", audioFilters);
        insert(videoFilterAt, "-vf", videoFilters);
    }
    args.Arguments = in.mid(0, outputStart) + tail;
}

// "-f ogg" (Speex's) gives way to the container's format; alone it stands only for an Ogg output name.
void DropSpeexOgg(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    const int outputStart = OutputStart(a);
    int formats = 0;
    for (int i = outputStart; i + 1 < a.size(); ++i)
        if (IsFormatOption(a[i]))
            ++formats;
    if (formats <= 1 && IsOggName(OutputName(a)))
        return;
    for (int i = outputStart; i + 1 < a.size(); ++i)
        if (IsFormatOption(a[i]) && a[i + 1].toLower() == QLatin1String("ogg")) {
            a.remove(i, 2);
            --i;
        }
}

// FFmpeg's muxer for WMV files is "asf".
void WmvIsAsf(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    for (int i = OutputStart(a); i + 1 < a.size(); ++i)
        if (IsFormatOption(a[i]) && a[i + 1].toLower() == QLatin1String("wmv"))
            a[i + 1] = QStringLiteral("asf");
}

// A sample rate the audio encoder (and FLV) accepts: the rate asked for moves to the nearest accepted
// one, and one is added where the encoder takes no other.
void AcceptedSampleRates(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    const int outputStart = OutputStart(a);
    const QString encoder = LastOutputValue(a, IsAudioCodecOption);
    const QString format = LastOutputValue(a, IsFormatOption).toLower();
    const bool flv = format == QLatin1String("flv")
        || (format.isEmpty() && QFileInfo(OutputName(a)).suffix().compare(QLatin1String("flv"), Qt::CaseInsensitive) == 0);
    bool hasRate = false;
    for (int i = outputStart; i + 1 < a.size(); ++i) {
        if (a[i] != QLatin1String("-ar"))
            continue;
        hasRate = true;
        bool ok = false;
        const int rate = a[i + 1].toInt(&ok);
        const int accepted = ok ? AcceptedSampleRate(encoder, rate, flv) : 0;
        if (accepted > 0)
            a[i + 1] = QString::number(accepted);
    }
    const int needed = hasRate || !HasOutputOptions(a) ? 0 : AcceptedSampleRate(encoder, 0, flv);
    if (needed > 0)
        InsertBeforeOutput(a, QStringLiteral("-ar"), QString::number(needed));
}

bool HasOutputOption(const QStringList& a, std::initializer_list<const char*> names)
{
    for (int i = OutputStart(a); i < a.size(); ++i)
        if (IsOneOf(a[i], names))
            return true;
    return false;
}

// ProRes picks 4:4:4 for RGB or 4:4:4 sources, which the 4:2:2 profiles refuse.
void ProResPixelFormat(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    if (LastOutputValue(a, IsVideoCodecOption) == QLatin1String("prores") && HasOutputOptions(a)
        && HasOutputOption(a, { "-profile:v", "-profile:v:0", "-vprofile" })
        && !HasOutputOption(a, { "-pix_fmt", "-pix_fmt:v", "-pix_fmt:v:0" }))
        InsertBeforeOutput(a, QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p10le"));
}

// H.264 is written 8-bit 4:2:0, the form phones, TVs and browsers decode: libx264 would keep a 10-bit or
// 4:2:2 source's format (High 10, High 4:2:2). A line that names its format or a high profile is left alone.
void H264EightBit(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    if (LastOutputValue(a, IsVideoCodecOption) != QLatin1String("libx264") || !HasOutputOptions(a)
        || HasOutputOption(a, { "-pix_fmt", "-pix_fmt:v", "-pix_fmt:v:0" }))
        return;
    const int outputStart = OutputStart(a);
    for (int i = outputStart; i + 1 < a.size(); ++i)
        if (IsOneOf(a[i], { "-profile:v", "-profile:v:0", "-vprofile" })
            && QStringList{ "high10", "high422", "high444", "high444p" }.contains(a[i + 1]))
            return;
    InsertBeforeOutput(a, QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"));
}

// MPEG-1 refuses a source rate outside its table (10 or 15 fps clips) unless unofficial rates are
// allowed; a line that sets its own rate or strictness is left alone.
void Mpeg1UnofficialRates(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    if (LastOutputValue(a, IsVideoCodecOption) == QLatin1String("mpeg1video") && HasOutputOptions(a)
        && !HasOutputOption(a, { "-r", "-strict" }))
        InsertBeforeOutput(a, QStringLiteral("-strict"), QStringLiteral("-1"));
}

// -itsoffset on the only input shifts every stream of it, so an audio delay would be lost: the audio
// is read from a second, shifted opening of the same file.
void AudioDelayOnSecondInput(TAdaptedArguments& args)
{
    QStringList& a = args.Arguments;
    const int outputStart = OutputStart(a);
    QStringList head = a.mid(0, outputStart);
    const int offsetAt = int(head.indexOf(QStringLiteral("-itsoffset")));
    bool offsetOk = false;
    const double offset = offsetAt >= 0 && offsetAt + 1 < head.size() ? head[offsetAt + 1].toDouble(&offsetOk) : 0;
    QList<int> maps;
    for (int i = outputStart; i + 1 < a.size(); ++i)
        if (a[i] == QLatin1String("-map") && a[i + 1].startsWith(QLatin1String("0:")))
            maps << i + 1 - outputStart;
    if (!offsetOk || offset == 0 || head.count(QStringLiteral("-i")) != 1 || maps.size() != 2 || outputStart < 2)
        return;
    QStringList tail = a.mid(outputStart);
    const QString input = head.last();
    const QString value = head[offsetAt + 1];
    head.remove(offsetAt, 2);
    head << QStringLiteral("-itsoffset") << value << QStringLiteral("-i") << input;
    tail[maps[1]].replace(0, 1, QStringLiteral("1"));
    a = head + tail;
}

// Windows' "NUL" is /dev/null here.
void NulIsNullDevice(TAdaptedArguments& args)
{
    for (QString& a : args.Arguments)
        if (IsNulDevice(a))
            a = NullDevice;
}

} // namespace

const QList<TArgumentRule>& FFmpegRules()
{
    static const QList<TArgumentRule> rules = {
        { "filter chains", JoinFilterChains },
        { "Speex's ogg format", DropSpeexOgg },
        { "wmv is asf", WmvIsAsf },
        { "accepted sample rates", AcceptedSampleRates },
        { "ProRes pixel format", ProResPixelFormat },
        { "H264 8-bit 4:2:0", H264EightBit },
        { "MPEG-1 unofficial rates", Mpeg1UnofficialRates },
        { "audio delay on a second input", AudioDelayOnSecondInput },
        { "NUL is the null device", NulIsNullDevice },
    };
    return rules;
}

TAdaptedArguments AdaptFFmpegArguments(const QStringList& in)
{
    return AdaptArguments(TToolKind::FFmpeg, in);
}

} // namespace durivo
