#pragma once
// The option fragments of a single FFmpeg output, shared by the converter's line and the tools' lines.
#include "core/options/optionsnapshot.h"

#include <QString>

namespace durivo {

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
// the x265 preset. Empty for other codecs.
QString CreateAdvancedOptions(const TOptionsSnapshot& options);

// The video part of an encoded VideoEncoderList codec (not Direct Copy or None: empty for those):
// codec, bitrate or CRF, aspect, frame rate, filterPart, the advanced and the custom video options.
QString FFmpegEncodedVideoPart(const TOptionsSnapshot& options, const QString& filterPart);

} // namespace durivo
