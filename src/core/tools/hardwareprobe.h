#pragma once
// Whether each hardware video encoder really works here: a trial encode of a fraction of a second the
// first time it is asked about, cached with the identity of the render device, its driver and FFmpeg,
// so that a change of any of them tries again. Nothing runs until a caller asks.
#include "core/options/optionsnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace durivo {

struct THardwareEncoderStatus {
    int Method = hwSoftware;
    int VideoCodec = -1;
    QString Encoder;    // "h264_vaapi"
    bool Works = false;
    QString Reason;     // why it is not offered; empty when it works
    bool Tried = false; // a trial encode ran for this answer (not read from the cache)

    QString Text() const { return Works ? QStringLiteral("works") : Reason; }
};

struct THardwareProbeSetup {
    QString FFmpegPath;
    QString CacheFile; // INI: one section per encoder
    QString DeviceFolder = QStringLiteral("/dev/dri");
    QString DrmClassFolder = QStringLiteral("/sys/class/drm");
    QString NvidiaVersionFile = QStringLiteral("/proc/driver/nvidia/version");
    int TimeoutMs = 20000;
};

// Every hardware encoder the options can name, as (method, video codec), method by method.
QList<std::pair<int, int>> HardwareEncoderPairs();
// The trial: a fraction of a second of a generated picture through the encoder, into the null muxer.
QStringList HardwareTrialArguments(int method, int videoCodec, const QString& renderDevice);

class THardwareProbe {
public:
    explicit THardwareProbe(THardwareProbeSetup setup) : FSetup(std::move(setup)) {}

    THardwareEncoderStatus Status(int method, int videoCodec);
    QList<THardwareEncoderStatus> All();
    // FFmpeg lists the encoder (its list is read once).
    bool HasEncoder(const QString& name);

private:
    // The device the method opens ("/dev/dri/renderD128", or the NVIDIA driver version) and what
    // identifies it with its driver and FFmpeg; an empty device when there is none.
    QString Device(int method) const;
    QString Identity(int method, const QString& device) const;
    THardwareEncoderStatus Try(int method, int videoCodec, const QString& device);

    THardwareProbeSetup FSetup;
    QStringList FEncoders; // FFmpeg's encoder names, read once
    bool FEncodersRead = false;
};

// The setup the window or the command line registered (FFmpeg of the program folder, cache in the
// application-data folder). Registering runs nothing.
void RegisterHardwareProbe(const THardwareProbeSetup& setup);
THardwareProbeSetup RegisteredHardwareProbe();

// Empty when the options use no hardware encoder or the one they name works; otherwise why it is not
// offered, checked now with the registered setup.
QString HardwareEncoderRefusal(const TOptionsSnapshot& options);

} // namespace durivo
