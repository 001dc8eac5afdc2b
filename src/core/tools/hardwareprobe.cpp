/*
 * Finds out which hardware encoders work on this machine by running a very short FFmpeg encode and
 * remembering the verdict. Status is the centre: it finds the device, hashes device, driver and
 * FFmpeg binary into an identity, and returns the cached verdict when the stored identity matches.
 * Otherwise Try runs the encode and the result is saved under the encoder's name.
 * HardwareEncoderRefusal applies this to a set of options, using the setup last given to
 * RegisterHardwareProbe.
 */
#include "hardwareprobe.h"

#include "core/app/inifile.h"
#include "core/options/hardwareencoders.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

namespace durivo {

namespace {

// Guards Registered, which is copied in and out under the lock, so no trial encode runs while it
// is held.
QMutex RegisteredLock;
THardwareProbeSetup Registered;

QString FirstLine(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

// Changes when the file is replaced, resized or rewritten, so a new FFmpeg at the same path makes
// cached verdicts stale. The time counts in whole seconds.
QString FileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("missing");
    return info.canonicalFilePath() + u'|' + QString::number(info.size()) + u'|'
        + QString::number(info.lastModified().toSecsSinceEpoch());
}

// The last line of FFmpeg's error output that says something.
QString LastMessage(const QByteArray& output)
{
    const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    // Searched from the end, skipping FFmpeg's closing "Conversion failed" line, which would hide
    // the actual cause.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1String("Conversion failed")))
            return line;
    }
    return QStringLiteral("no message");
}

QString MethodName(int method)
{
    return method >= 0 && method < HardwareMethodItems.size() ? HardwareMethodItems[method] : QString();
}

} // namespace

QList<std::pair<int, int>> HardwareEncoderPairs()
{
    QList<std::pair<int, int>> pairs;
    for (int method : { hwVaapi, hwQsv, hwNvenc })
        for (int codec : { vcH264, vcX265, vcAV1, vcVP9 })
            if (!HardwareEncoderName(method, codec).isEmpty())
                pairs.append({ method, codec });
    return pairs;
}

QStringList HardwareTrialArguments(int method, int videoCodec, const QString& renderDevice)
{
    THardwareRate rate;
    rate.Bitrate = QStringLiteral("500");
    const THardwareArguments hw = HardwareArguments(method, videoCodec, renderDevice, rate);
    // 0.2 s at 25 fps is 5 generated frames, sent to the null muxer, so neither an input file nor
    // an output file is needed. With "-v error" standard error holds little but the messages
    // LastMessage picks from.
    return QStringList{ "-hide_banner", "-nostdin", "-v", "error" } + hw.Device
        + QStringList{ "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "0.2", "-vf", hw.UploadFilter }
        + hw.Encoder + QStringList{ "-an", "-f", "null", "-" };
}

// For NVENC this is the first line of the driver's version file, not a device path. Empty means
// there is nothing to try.
QString THardwareProbe::Device(int method) const
{
    if (method == hwNvenc)
        return FirstLine(FSetup.NvidiaVersionFile);
    const QString node = FirstRenderDevice(FSetup.DeviceFolder);
    return QFileInfo::exists(node) ? node : QString();
}

QString THardwareProbe::Identity(int method, const QString& device) const
{
    QString driver;
    // NVENC needs no driver part: its device text already carries the version line.
    if (method != hwNvenc && !device.isEmpty()) {
        // For a node named renderD128 this is renderD128/device/driver under the class folder.
        // Resolving the link gives the driver's folder, whose last part is the module name. A
        // module without a version file leaves that part blank.
        const QString link = FSetup.DrmClassFolder + u'/' + QFileInfo(device).fileName() + QStringLiteral("/device/driver");
        const QString name = QFileInfo(QFileInfo(link).canonicalFilePath()).fileName();
        driver = name + u'|' + FirstLine(QStringLiteral("/sys/module/") + name + QStringLiteral("/version"));
    }
    const QString text = device + u'|' + driver + u'|' + FileStamp(FSetup.FFmpegPath);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool THardwareProbe::HasEncoder(const QString& name)
{
    if (!FEncodersRead) {
        // Set before the run, so a listing that fails is not repeated by this object; its encoders
        // then count as absent.
        FEncodersRead = true;
        QProcess p;
        p.start(FSetup.FFmpegPath, { "-hide_banner", "-nostdin", "-encoders" });
        p.waitForFinished(FSetup.TimeoutMs);
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
            const QStringList words = line.simplified().split(u' ');
            // A row such as "V....D libx264 ..." has six flag characters and then the name. Legend
            // rows also match but only add "=".
            if (words.size() > 1 && words[0].size() == 6)
                FEncoders << words[1];
        }
    }
    return FEncoders.contains(name);
}

THardwareEncoderStatus THardwareProbe::Try(int method, int videoCodec, const QString& device)
{
    THardwareEncoderStatus s;
    s.Method = method;
    s.VideoCodec = videoCodec;
    s.Encoder = HardwareEncoderName(method, videoCodec);
    if (device.isEmpty()) {
        s.Reason = method == hwNvenc ? QStringLiteral("no render device (no NVIDIA driver is loaded)")
                                     : QStringLiteral("no render device (") + FSetup.DeviceFolder
                + QStringLiteral(" has no renderD node)");
        return s;
    }
    if (!HasEncoder(s.Encoder)) {
        s.Reason = QStringLiteral("FFmpeg has no ") + s.Encoder + QStringLiteral(" encoder");
        return s;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(FSetup.FFmpegPath, HardwareTrialArguments(method, videoCodec, device));
    s.Tried = true;
    if (!p.waitForFinished(FSetup.TimeoutMs)) {
        p.kill();
        // Waits for the killed child to be gone before p is destroyed.
        p.waitForFinished();
        s.Reason = QStringLiteral("the trial encode did not end in %1 s").arg(FSetup.TimeoutMs / 1000);
        return s;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    s.Works = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!s.Works)
        s.Reason = QStringLiteral("the driver refused: ") + LastMessage(p.readAllStandardError());
    return s;
}

THardwareEncoderStatus THardwareProbe::Status(int method, int videoCodec)
{
    const QString encoder = HardwareEncoderName(method, videoCodec);
    if (encoder.isEmpty())
        return { method, videoCodec, {}, false, MethodName(method) + QStringLiteral(" has no encoder for this codec"), false };
    const QString device = Device(method);
    const QString identity = Identity(method, device);
    TIniFile cache(FSetup.CacheFile);
    // Refusals are cached like successes: a failed trial is not repeated until the identity
    // changes. Without a cache file each call tries afresh.
    if (!FSetup.CacheFile.isEmpty() && cache.ReadString(encoder, QStringLiteral("Identity")) == identity)
        return { method, videoCodec, encoder, cache.ReadBool(encoder, QStringLiteral("Works"), false),
                 cache.ReadString(encoder, QStringLiteral("Reason")), false };
    THardwareEncoderStatus s = Try(method, videoCodec, device);
    if (!FSetup.CacheFile.isEmpty()) {
        // The whole document is loaded and saved back, so the entries of other encoders stay.
        TIniDocument doc = cache.Load();
        doc.WriteString(encoder, QStringLiteral("Identity"), identity);
        doc.WriteString(encoder, QStringLiteral("Works"), s.Works ? QStringLiteral("1") : QStringLiteral("0"));
        doc.WriteString(encoder, QStringLiteral("Reason"), s.Reason);
        cache.Save(doc);
    }
    return s;
}

QList<THardwareEncoderStatus> THardwareProbe::All()
{
    QList<THardwareEncoderStatus> all;
    for (const auto& [method, codec] : HardwareEncoderPairs())
        all << Status(method, codec);
    return all;
}

void RegisterHardwareProbe(const THardwareProbeSetup& setup)
{
    QMutexLocker lock(&RegisteredLock);
    Registered = setup;
}

THardwareProbeSetup RegisteredHardwareProbe()
{
    QMutexLocker lock(&RegisteredLock);
    return Registered;
}

// An empty result means the encode may go ahead, either because no hardware encoder is chosen or
// because it works. On a cache miss the call blocks for the trial.
QString HardwareEncoderRefusal(const TOptionsSnapshot& options)
{
    if (!UsesHardwareEncoder(options))
        return {};
    const int method = options.Codec.HardwareMethod;
    const int codec = options.Main.VideoCodec;
    const THardwareEncoderStatus s = THardwareProbe(RegisteredHardwareProbe()).Status(method, codec);
    if (s.Works)
        return {};
    return QStringLiteral("The %1 %2 encoder (%3) is not offered: %4.")
        .arg(MethodName(method), ItemText(VideoEncoderItems, codec), s.Encoder, s.Reason);
}

} // namespace durivo
