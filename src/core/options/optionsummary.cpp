/*
 * Turns an options snapshot into a tree of caption lines: a video, an audio and a subtitle branch,
 * each with its leaf lines in display order. BuildOptionSummary calls one builder per branch, and
 * the builders read the snapshot without changing it or keeping state between calls. Only the
 * video branch depends on the kind of summary. The number of lines in a branch varies with the
 * options, so a line has no fixed position.
 */
#include "optionsummary.h"

#include "core/options/ffmpegfragments.h"
#include "core/options/hardwareencoders.h"

namespace durivo {

namespace {

TSummaryNode Line(const QString& caption)
{
    return TSummaryNode{ caption, {} };
}

// Width and Height are texts joined as they stand, so "640" and "360" give "640x360". They count
// only when VideoSize is not vsOriginal.
QString SizeText(const TCodecOptions& c)
{
    return c.VideoSize != vsOriginal ? c.Width + u'x' + c.Height : QStringLiteral(" Original ");
}

void AddRateAndSize(const TOptionsSnapshot& o, TSummaryNode& video)
{
    // Exactly one rate line is added, and CRF wins if both tests hold. In the quality case AV1 has
    // its own value and any other codec shows Vp9Quality.
    if (o.UsesCrf())
        video.Children.push_back(Line(QStringLiteral("CRF: ") + o.Codec.X264CrfValue));
    else if (o.UsesQuality())
        video.Children.push_back(Line(QStringLiteral("Quality: ")
                                      + QString::number(o.Main.VideoCodec == vcAV1 ? o.Codec.Av1Quality : o.Codec.Vp9Quality)));
    else
        video.Children.push_back(Line(QStringLiteral("Bitrate: ") + o.Codec.VideoBitrate + QStringLiteral(" kbps")));
    video.Children.push_back(Line(QStringLiteral("Size: ") + SizeText(o.Codec)));
}

void AddPicture(const TOptionsSnapshot& o, TSummaryNode& video)
{
    video.Children.push_back(Line(QStringLiteral("Aspect ratio: ") + o.Codec.AspectRatioText()));
    video.Children.push_back(Line(QStringLiteral("Force aspect ratio: ")
                                  + (o.Codec.ForceAspect ? QStringLiteral("True") : QStringLiteral("False"))));
    video.Children.push_back(Line(QStringLiteral("FPS: ") + o.Codec.FrameRateText()));
    video.Children.push_back(Line(QStringLiteral("Container: ") + ItemText(ContainerItems, o.Main.Container)));
    if (UsesHardwareEncoder(o))
        video.Children.push_back(Line(QStringLiteral("Hardware encoder: ")
                                      + HardwareEncoderName(o.Codec.HardwareMethod, o.Main.VideoCodec)));
    // No real source is examined: a sample 10-bit picture with the PQ transfer curve is passed in
    // to learn what the codec and container would do with HDR input. Any answer other than
    // phHdrKept is shown as tone-mapping.
    const TSourcePicture hdr{ QStringLiteral("smpte2084"), 10 };
    video.Children.push_back(Line(PictureHandlingOf(o.Main.VideoCodec, o.Main.Container, hdr) == phHdrKept
                                      ? QStringLiteral("HDR sources: kept as 10-bit HDR")
                                      : QStringLiteral("HDR sources: tone-mapped to 8-bit SDR")));
}

TSummaryNode VideoNode(const TOptionsSnapshot& o, TSummaryKind kind)
{
    TSummaryNode video{ QStringLiteral("Video"), {} };
    const int vc = o.Main.VideoCodec;
    video.Children.push_back(Line(QStringLiteral("Codec: ") + ItemText(VideoEncoderItems, vc)));
    // The progress summary gets rate and size even when no video is encoded. With vcDirectCopy,
    // skMain yields one line, while skProgress yields four: codec, rate, size and the copy note
    // below.
    if (kind == skProgress || (vc != vcDirectCopy && vc != vcNone))
        AddRateAndSize(o, video);
    if (vc == vcNone)
        video.Children.push_back(Line(QStringLiteral("Method: Audio-only encoding")));
    else if (vc == vcDirectCopy) {
        if (kind == skProgress)
            video.Children.push_back(Line(QStringLiteral("Codec: Direct Stream Copy")));
    } else
        AddPicture(o, video);
    return video;
}

TSummaryNode AudioNode(const TOptionsSnapshot& o)
{
    TSummaryNode audio{ QStringLiteral("Audio"), {} };
    const int ac = o.Main.AudioCodec;
    if (ac == acDirectCopy) {
        audio.Children.push_back(Line(QStringLiteral("Codec: Direct Stream Copy")));
    } else if (ac == acNone) {
        audio.Children.push_back(Line(QStringLiteral("Method: Video-only encoding")));
    } else {
        audio.Children.push_back(Line(QStringLiteral("Codec: ") + ItemText(AudioEncoderItems, ac)));
        // FLAC is lossless and has no target bitrate; its sample rate and channels are left out
        // too, so the codec line stands alone.
        if (ac != acFlac) {
            audio.Children.push_back(Line(QStringLiteral("Bitrate: ") + o.Codec.AudioBitrate + QStringLiteral(" kbps")));
            audio.Children.push_back(Line(QStringLiteral("Sample rate: ") + o.Codec.SampleRateText()));
            audio.Children.push_back(Line(QStringLiteral("Channels: ") + o.Codec.ChannelsText()));
        }
    }
    return audio;
}

TSummaryNode SubtitleNode(const TOptionsSnapshot& o)
{
    TSummaryNode sub{ QStringLiteral("Subtitle"), {} };
    // With the enFFmpeg encoder the branch reads "Disabled" even if EnableSubtitles is set, and
    // the early return keeps the font and position settings out.
    if (!o.Main.EnableSubtitles || o.Main.Encoder == enFFmpeg) {
        sub.Children.push_back(Line(QStringLiteral("Disabled")));
        return sub;
    }
    const TSettingsOptions& s = o.Settings;
    sub.Children.push_back(Line(QStringLiteral("Language: ") + s.LanguageText()));
    sub.Children.push_back(Line(QStringLiteral("Font: ") + s.FontName));
    sub.Children.push_back(Line(s.AutoScaleText()));
    sub.Children.push_back(Line(QStringLiteral("Default scale: ") + s.DefaultScale));
    sub.Children.push_back(Line(QStringLiteral("Position: ") + QString::number(s.SubPos)));
    return sub;
}

} // namespace

std::vector<TSummaryNode> BuildOptionSummary(const TOptionsSnapshot& options, TSummaryKind kind)
{
    return { VideoNode(options, kind), AudioNode(options), SubtitleNode(options) };
}

} // namespace durivo
