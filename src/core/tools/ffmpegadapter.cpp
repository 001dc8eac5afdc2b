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

} // namespace

TAdaptedArguments AdaptFFmpegArguments(const QStringList& in)
{
    // Options after the last input belong to the output; only those are rewritten.
    int outputStart = 0;
    for (int i = 0; i + 1 < in.size(); ++i)
        if (in[i] == QLatin1String("-i"))
            outputStart = i + 2;
    const QString outputName = in.size() > outputStart ? in.last() : QString();

    QStringList head = in.mid(0, outputStart);
    QStringList tail;
    bool deinterlace = false;
    int videoFilterAt = -1;
    int audioFilterAt = -1;
    QStringList videoFilters;
    QStringList audioFilters;
    QStringList formats;
    QString audioEncoder;
    QString videoEncoder;
    bool hasProfile = false;
    bool hasPixelFormat = false;

    const int last = in.size() - 1;
    for (int i = outputStart; i < in.size(); ++i) {
        const QString& a = in[i];
        const bool hasValue = i < last;
        if (a == QLatin1String("-deinterlace")) {
            // The old option deinterlaced the decoded picture before any filter: yadif goes first.
            deinterlace = true;
            if (videoFilterAt < 0)
                videoFilterAt = tail.size();
            continue;
        }
        if (hasValue && IsVideoFilterOption(a)) {
            if (videoFilterAt < 0)
                videoFilterAt = tail.size();
            videoFilters << in[++i];
            continue;
        }
        if (hasValue && IsAudioFilterOption(a)) {
            if (audioFilterAt < 0)
                audioFilterAt = tail.size();
            audioFilters << in[++i];
            continue;
        }
        if (hasValue && a == QLatin1String("-f"))
            formats << in[i + 1];
        if (hasValue && IsAudioCodecOption(a))
            audioEncoder = in[i + 1];
        if (hasValue && IsVideoCodecOption(a))
            videoEncoder = in[i + 1];
        if (IsOneOf(a, { "-profile:v", "-profile:v:0", "-vprofile" }))
            hasProfile = true;
        if (IsOneOf(a, { "-pix_fmt", "-pix_fmt:v", "-pix_fmt:v:0" }))
            hasPixelFormat = true;
        tail << a;
    }

    // Filter chains: one option each, at the place of the first.
    if (deinterlace)
        videoFilters.prepend(QStringLiteral("yadif"));
    QList<std::pair<int, QStringList>> inserts;
    if (videoFilterAt >= 0)
        inserts.append({ videoFilterAt, { QStringLiteral("-vf"), videoFilters.join(QLatin1Char(',')) } });
    if (audioFilterAt >= 0)
        inserts.append({ audioFilterAt, { QStringLiteral("-af"), audioFilters.join(QLatin1Char(',')) } });
    std::sort(inserts.begin(), inserts.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (const auto& [at, args] : inserts) {
        tail.insert(at, args[1]);
        tail.insert(at, args[0]);
    }

    // "-f ogg" (Speex's) gives way to the container's format; alone it stands only for an Ogg output name.
    const bool dropOgg = formats.size() > 1 || !IsOggName(outputName);
    for (int i = 0; i + 1 < tail.size(); ++i) {
        if (tail[i] != QLatin1String("-f"))
            continue;
        const QString format = tail[i + 1].toLower();
        if (format == QLatin1String("ogg") && dropOgg) {
            tail.remove(i, 2);
            --i;
        } else if (format == QLatin1String("wmv")) {
            tail[i + 1] = QStringLiteral("asf");
        }
    }

    QString format;
    for (int i = 0; i + 1 < tail.size(); ++i)
        if (tail[i] == QLatin1String("-f"))
            format = tail[i + 1].toLower();
    const bool flv = format == QLatin1String("flv")
        || (format.isEmpty() && QFileInfo(outputName).suffix().compare(QLatin1String("flv"), Qt::CaseInsensitive) == 0);
    bool hasRate = false;
    for (int i = 0; i + 1 < tail.size(); ++i) {
        if (tail[i] == QLatin1String("-ar")) {
            hasRate = true;
            bool ok = false;
            const int rate = tail[i + 1].toInt(&ok);
            const int accepted = ok ? AcceptedSampleRate(audioEncoder, rate, flv) : 0;
            if (accepted > 0)
                tail[i + 1] = QString::number(accepted);
        }
    }
    if (!hasRate && !tail.isEmpty()) {
        const int needed = AcceptedSampleRate(audioEncoder, 0, flv);
        if (needed > 0) {
            tail.insert(tail.size() - 1, QString::number(needed));
            tail.insert(tail.size() - 2, QStringLiteral("-ar"));
        }
    }

    // ProRes picks 4:4:4 for RGB or 4:4:4 sources, which the 4:2:2 profiles refuse.
    if (videoEncoder == QLatin1String("prores") && hasProfile && !hasPixelFormat && !tail.isEmpty())
    {
        tail.insert(tail.size() - 1, QStringLiteral("yuv422p10le"));
        tail.insert(tail.size() - 2, QStringLiteral("-pix_fmt"));
    }

    // MPEG-1 refuses a source rate outside its table (10 or 15 fps clips) unless unofficial rates are
    // allowed; a line that sets its own rate or strictness is left alone.
    if (videoEncoder == QLatin1String("mpeg1video") && !tail.isEmpty()
        && !tail.contains(QStringLiteral("-r")) && !tail.contains(QStringLiteral("-strict"))) {
        tail.insert(tail.size() - 1, QStringLiteral("-1"));
        tail.insert(tail.size() - 2, QStringLiteral("-strict"));
    }

    // -itsoffset on the only input shifts every stream of it, so an audio delay would be lost: the audio
    // is read from a second, shifted opening of the same file.
    const int offsetAt = head.indexOf(QStringLiteral("-itsoffset"));
    bool offsetOk = false;
    const double offset = offsetAt >= 0 && offsetAt + 1 < head.size() ? head[offsetAt + 1].toDouble(&offsetOk) : 0;
    QList<int> maps;
    for (int i = 0; i + 1 < tail.size(); ++i)
        if (tail[i] == QLatin1String("-map") && tail[i + 1].startsWith(QLatin1String("0:")))
            maps << i + 1;
    if (offsetOk && offset != 0 && head.count(QStringLiteral("-i")) == 1 && maps.size() == 2 && outputStart >= 2) {
        const QString input = head.last();
        const QString value = head[offsetAt + 1];
        head.remove(offsetAt, 2);
        head << QStringLiteral("-itsoffset") << value << QStringLiteral("-i") << input;
        tail[maps[1]].replace(0, 1, QStringLiteral("1"));
    }

    TAdaptedArguments out;
    for (const QString& a : head + tail)
        out.Arguments << (IsNulDevice(a) ? NullDevice : a);
    return out;
}

} // namespace durivo
