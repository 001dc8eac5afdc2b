#pragma once
// Hardware video encoders: which FFmpeg encoder a codec and a method name, and the argument lists that
// open the device, upload the picture and set the rate control.
#include "core/options/optionsnapshot.h"

#include <QString>
#include <QStringList>

namespace durivo {

// FFmpeg's encoder for a VideoEncoderList codec through a HardwareMethodItems method ("h264_vaapi",
// "hevc_qsv", "av1_nvenc"); empty for the software method, for codecs without a hardware family and for
// VP9 through NVENC, which has no encoder.
QString HardwareEncoderName(int method, int videoCodec);
// The video codecs a hardware method can take: H264, x265, AV1 and VP9.
bool HasHardwareFamily(int videoCodec);
// The options pick a hardware method for a codec that has an encoder for it.
bool UsesHardwareEncoder(const TOptionsSnapshot& options);
// The render node the VAAPI and QSV lines open: the first renderD node of folder, renderD128 when none.
QString FirstRenderDevice(const QString& folder = QStringLiteral("/dev/dri"));

struct THardwareRate {
    bool Quality = false;  // constant quality instead of a bitrate
    QString Bitrate;       // kbit/s
    QString QualityValue;  // encoder scale (lower is better)
    bool TenBit = false;   // upload 10-bit (P010) pictures
};
// Rate control the options ask for: the x264 CRF, or the AV1/VP9 quality mode, else the bitrate.
THardwareRate HardwareRateOf(const TOptionsSnapshot& options, bool tenBit);

struct THardwareArguments {
    QStringList Device;   // global options that open the device; empty for NVENC
    QString UploadFilter; // the last element of the -vf chain
    QStringList Encoder;  // "-c:v", the encoder, then the rate control
};
// Empty lists when HardwareEncoderName is empty.
THardwareArguments HardwareArguments(int method, int videoCodec, const QString& renderDevice, const THardwareRate& rate);

} // namespace durivo
