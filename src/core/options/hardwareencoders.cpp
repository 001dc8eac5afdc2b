/*
 * Turns a hardware method and a video codec into the FFmpeg arguments that open the device, upload
 * the pictures and set the rate. HardwareEncoderName decides whether a pair is possible, and both
 * UsesHardwareEncoder and HardwareArguments rely on its empty answer for "no". HardwareRateOf
 * reads the options into a THardwareRate, which HardwareArguments then translates for the method.
 * Nothing is kept between calls.
 */
#include "hardwareencoders.h"

#include <QDir>

namespace durivo {

namespace {

QString FamilyName(int videoCodec)
{
    switch (videoCodec) {
    case vcH264: return QStringLiteral("h264");
    case vcX265: return QStringLiteral("hevc");
    case vcAV1: return QStringLiteral("av1");
    case vcVP9: return QStringLiteral("vp9");
    default: return {};
    }
}

QString MethodSuffix(int method)
{
    switch (method) {
    case hwVaapi: return QStringLiteral("_vaapi");
    case hwQsv: return QStringLiteral("_qsv");
    case hwNvenc: return QStringLiteral("_nvenc");
    default: return {};
    }
}

QStringList RateControl(int method, const THardwareRate& rate)
{
    // The bitrate is kbit/s as text, and the zeros make it bit/s: "2500" becomes "2500000". This
    // works on whole numbers only, as no arithmetic is done.
    const QString bits = rate.Bitrate.trimmed() + QStringLiteral("000");
    switch (method) {
    case hwVaapi:
        return rate.Quality ? QStringList{ "-rc_mode", "CQP", "-qp", rate.QualityValue }
                            : QStringList{ "-rc_mode", "VBR", "-b:v", bits };
    case hwQsv:
        return rate.Quality ? QStringList{ "-global_quality", rate.QualityValue } : QStringList{ "-b:v", bits };
    case hwNvenc:
        // NVENC would otherwise hold the quality mode to its default bitrate; "-b:v 0" lifts that
        // limit so that -cq decides.
        return rate.Quality ? QStringList{ "-rc", "vbr", "-cq", rate.QualityValue, "-b:v", "0" }
                            : QStringList{ "-rc", "vbr", "-b:v", bits };
    default: return {};
    }
}

} // namespace

QString FirstRenderDevice(const QString& folder)
{
    // Device nodes are not regular files, so QDir::System is needed to list them. Sorting by name
    // puts renderD128 before renderD129.
    const QStringList nodes = QDir(folder).entryList({ QStringLiteral("renderD*") }, QDir::System | QDir::Files, QDir::Name);
    return QDir(folder).filePath(nodes.isEmpty() ? QStringLiteral("renderD128") : nodes.first());
}

bool HasHardwareFamily(int videoCodec)
{
    return !FamilyName(videoCodec).isEmpty();
}

QString HardwareEncoderName(int method, int videoCodec)
{
    const QString family = FamilyName(videoCodec);
    const QString suffix = MethodSuffix(method);
    if (family.isEmpty() || suffix.isEmpty() || (videoCodec == vcVP9 && method == hwNvenc))
        return {};
    return family + suffix;
}

bool UsesHardwareEncoder(const TOptionsSnapshot& options)
{
    return options.Main.Encoder == enFFmpeg
        && !HardwareEncoderName(options.Codec.HardwareMethod, options.Main.VideoCodec).isEmpty();
}

THardwareRate HardwareRateOf(const TOptionsSnapshot& options, bool tenBit)
{
    THardwareRate rate;
    rate.Bitrate = options.Codec.VideoBitrate;
    rate.TenBit = tenBit;
    // CRF is asked first and wins over the quality mode. Bitrate stays filled in either way, but
    // RateControl ignores it once Quality is set.
    if (options.UsesCrf()) {
        rate.Quality = true;
        // FFmpeg needs a decimal point, so "22,5" becomes "22.5". The replacement works on a copy
        // because the options are const.
        rate.QualityValue = QString(options.Codec.X264CrfValue).replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (options.UsesQuality()) {
        rate.Quality = true;
        rate.QualityValue = QString::number(options.Main.VideoCodec == vcAV1 ? options.Codec.Av1Quality
                                                                             : options.Codec.Vp9Quality);
    }
    return rate;
}

THardwareArguments HardwareArguments(int method, int videoCodec, const QString& renderDevice, const THardwareRate& rate)
{
    THardwareArguments args;
    const QString name = HardwareEncoderName(method, videoCodec);
    // An impossible pair returns before the switch, so its default branch is reached by NVENC
    // alone.
    if (name.isEmpty())
        return args;
    const QString format = rate.TenBit ? QStringLiteral("p010le") : QStringLiteral("nv12");
    switch (method) {
    case hwVaapi:
        args.Device = { "-vaapi_device", renderDevice };
        args.UploadFilter = QStringLiteral("format=") + format + QStringLiteral(",hwupload");
        break;
    case hwQsv:
        // The QSV device "hw" is derived from the VAAPI device "va" opened on the render node.
        // -filter_hw_device then names "hw" as the device hwupload uses.
        args.Device = { "-init_hw_device", QStringLiteral("vaapi=va:") + renderDevice, "-init_hw_device", "qsv=hw@va",
                        "-filter_hw_device", "hw" };
        // The extra frames enlarge the pool of hardware surfaces, which has a fixed size and is
        // shared by the filter and the encoder.
        args.UploadFilter = QStringLiteral("format=") + format + QStringLiteral(",hwupload=extra_hw_frames=64");
        break;
    default: // NVENC takes system-memory pictures and uploads them itself
        args.UploadFilter = QStringLiteral("format=") + format;
        break;
    }
    // x265 through VAAPI at 4000 kbit/s gives "-c:v hevc_vaapi -rc_mode VBR -b:v 4000000".
    args.Encoder = QStringList{ "-c:v", name } + RateControl(method, rate);
    return args;
}

} // namespace durivo
