#pragma once
// The option snapshot and source item the builder tests start from.
#include "core/media/fileinfoitem.h"
#include "core/options/optionitems.h"
#include "core/options/optionsnapshot.h"

namespace durivo::testing {

// H264 at 1024 kbit/s, AAC at 128, MP4; rate, channels, size, aspect and frame rate kept; nothing else chosen.
inline TOptionsSnapshot BaseOptions()
{
    TOptionsSnapshot o;
    o.Main.VideoCodec = vcH264;
    o.Main.AudioCodec = acAAC;
    o.Main.Container = ctMP4;
    o.Codec.VideoBitrate = QStringLiteral("1024");
    o.Codec.AudioBitrate = QStringLiteral("128");
    o.Codec.SampleRate = srSameAsSource;
    o.Codec.Channels = chSameAsSource;
    o.Codec.VideoSize = vsOriginal;
    o.Codec.AspectRatio = arKeep;
    o.Codec.FrameRate = fpsSameAsSource;
    return o;
}

// A 95 s source with video stream 0 and one AAC track (stream 1), untrimmed.
inline TFileInfoItem BaseItem(const QString& path)
{
    TFileInfoItem item;
    item.FilePath = path;
    item.FFMmpegVideoID = 0;
    item.AudioTracks = { QStringLiteral("Audio: aac") };
    item.AudioIDs = { 1 };
    item.AudioExtensions = { QStringLiteral(".m4a") };
    item.AudioIndex = 0;
    item.StartPosition = 0;
    item.EndPosition = 95;
    item.ConstDuration = 95;
    return item;
}

} // namespace durivo::testing
