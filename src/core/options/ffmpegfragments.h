#pragma once
// The option fragments of a single FFmpeg output, shared by the converter's line and the tools' lines.
#include "core/options/optionsnapshot.h"

#include <QString>

namespace durivo {

// Codecs whose encoder takes 4:2:0 pictures (Huffyuv and ProRes choose their own formats).
bool TakesYuv420(int videoCodec);

// A decimal number with "." and no trailing zeros: 0.5, 1, -1.5.
QString DecimalText(double value);

// Container name after " -f " ("avi ", "matroska ", ...; empty for WMV, whose muxer the adapter names)
// and the extension (".avi"); an index outside ContainerList gives empty texts.
QString FFmpegContainerFormat(int container);
QString FFmpegContainerExtension(int container);

// The audio part of the chosen AudioEncoderList codec (" -c:a libmp3lame -ab 128k ..."): bitrate,
// sample rate, channels, volume and the custom audio options.
QString FFmpegAudioPart(const TOptionsSnapshot& options);

// Crop, scale and rotation as one " -vf a,b,c" option; empty when none is chosen.
QString FFmpegFilterPart(const TOptionsSnapshot& options);

// The codec-specific extras: x264 profile, preset, tune and level; the ProRes profile and quality;
// the x265 and SVT-AV1 presets; the VP9 speed. Empty for other codecs.
QString CreateAdvancedOptions(const TOptionsSnapshot& options);

// FFmpeg's software encoder of a VideoEncoderList codec ("libx264", "libsvtav1"); empty for Direct Copy and None.
QString FFmpegVideoEncoderName(int videoCodec);

// Facts of the source picture that decide how the output treats it.
struct TSourcePicture {
    QString Transfer; // ffmpeg's name: "smpte2084" (PQ), "arib-std-b67" (HLG), "bt709"; empty when untold
    int BitDepth = 8;
    bool Hdr() const
    {
        return Transfer == QLatin1String("smpte2084") || Transfer == QLatin1String("arib-std-b67");
    }
};

enum TPictureHandling {
    phAsSource,   // no HDR source, or no video encoding
    phToneMapped, // an HDR source into an 8-bit codec or a container without HDR: tone-mapped to SDR BT.709
    phHdrKept,    // x265, AV1 or VP9 in MKV, MP4 or WEBM: 10-bit 4:2:0, the source's HDR transfer kept
};
TPictureHandling PictureHandlingOf(int videoCodec, int container, const TSourcePicture& source);

// The video part of an encoded VideoEncoderList codec (not Direct Copy or None: empty for those):
// codec, bitrate or CRF, aspect, frame rate, filterPart, the advanced and the custom video options.
// An HDR source adds its tone mapping or its 10-bit HDR tags; a hardware method replaces the codec and
// its rate control with the hardware encoder's and ends the filter chain with its upload.
QString FFmpegEncodedVideoPart(const TOptionsSnapshot& options, const QString& filterPart,
                               const TSourcePicture& source = {});

} // namespace durivo
