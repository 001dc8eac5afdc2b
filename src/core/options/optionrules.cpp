#include "optionrules.h"

#include "core/app/helpers.h"

namespace durivo {

TVideoCodecRule VideoCodecRule(int videoCodec)
{
    const auto rule = [](int container, int encoder) { return TVideoCodecRule{ true, container, encoder }; };
    switch (videoCodec) {
    case vcMpeg1:
    case vcMpeg2:
        return rule(ctMPEG, enMEncoder);
    case vcXvid:
        return rule(ctAVI, enMEncoder);
    case vcMpeg4:
    case vcH264:
    case vcX265:
        return rule(ctMP4, enFFmpeg);
    case vcFLV:
        return rule(ctFLV, enFFmpeg);
    case vcWMV:
        return rule(ctWMV, enFFmpeg);
    case vcVP8:
        return rule(ctWEBM, enFFmpeg);
    case vcAV1:
    case vcVP9:
        return rule(ctMKV, enFFmpeg); // holds every audio codec
    case vcHuffyuv:
        return rule(ctAVI, enFFmpeg);
    case vcProRes:
        return rule(ctMOV, enFFmpeg);
    default:
        return {};
    }
}

TMainOptions ChooseVideoCodec(const TMainOptions& options, int videoCodec)
{
    TMainOptions o = options;
    o.VideoCodec = IndexOrNone(videoCodec, VideoEncoderItems.size());
    const TVideoCodecRule rule = VideoCodecRule(o.VideoCodec);
    if (rule.Changes) {
        o.Container = rule.Container;
        o.Encoder = rule.Encoder;
    }
    return o;
}

TCodecOptionsEnabling CodecOptionsEnabling(const TOptionsSnapshot& options)
{
    TCodecOptionsEnabling e;
    const int vc = options.Main.VideoCodec;
    const bool noVideoEncoding = vc == vcDirectCopy || vc == vcNone;
    const bool noBitrate = vc == vcHuffyuv || vc == vcProRes;
    e.VideoBitrate = !noVideoEncoding && !noBitrate;
    e.VideoSize = e.FrameRate = e.AspectRatio = e.Width = e.Height = e.ForceAspect = e.VideoCBR = !noVideoEncoding;

    const int ac = options.Main.AudioCodec;
    e.AudioBitrate = e.SampleRate = e.Channels = !(ac == acDirectCopy || ac == acNone);

    if (options.Codec.VideoSize == vsOriginal)
        e.Width = e.Height = false;

    const TCodecOptions& c = options.Codec;
    e.X264Lists = c.X264Enabled;
    e.X264CrfEdit = c.X264Enabled && c.X264Crf;
    e.X265Preset = c.X265Enabled;
    e.Av1Quality = c.Av1RateControl == rcQuality;
    e.Vp9Quality = c.Vp9RateControl == rcQuality;
    if (options.UsesQuality())
        e.VideoBitrate = e.VideoCBR = false;
    e.FFmpegCustomVideo = c.FFmpegCustomVideo;
    e.FFmpegCustomAudio = c.FFmpegCustomAudio;
    e.MEncoderCustomVideo = c.MEncoderCustomVideo;
    e.MEncoderCustomAudio = c.MEncoderCustomAudio;
    return e;
}

namespace {

const QString MsgNoCodec = QStringLiteral("Please select at a video or audio codec!");
const QString MsgSpeex = QStringLiteral("Mencoder does not support encoding audio with Speex codec!");
const QString MsgOpus = QStringLiteral("Mencoder does not support encoding audio with Opus codec!");
const QString MsgProRes = QStringLiteral("Mencoder does not support encoding video with ProRes codec!");
const QString MsgX265 = QStringLiteral("Mencoder does not support encoding video with x265 codec!");
const QString MsgAV1 = QStringLiteral("Mencoder does not support encoding video with AV1 codec!");
const QString MsgVP9 = QStringLiteral("Mencoder does not support encoding video with VP9 codec!");
const QString MsgSpeexRate = QStringLiteral(
    "Selected sample rate is not supported by Speex! Speex supports 8000Hz, 16000Hz and 32000Hz sampling rates.");
const QString MsgVideoBitrate = QStringLiteral("Please enter a valid video bitrate value!");
const QString MsgAudioBitrate = QStringLiteral("Please enter a valid audio bitrate value!");
const QString MsgCrfTwoPass = QStringLiteral("CRF is incompatible with two pass!");
const QString MsgVp8 =
    QStringLiteral("VP8 video codec works with only OggVorbis as audio codec and Webm as container.");

// The message of the ckMEncoder* checks for options MEncoder cannot encode, empty when it can.
QString MEncoderRefusal(const TMainOptions& m)
{
    if (m.AudioCodec == acSpeex)
        return MsgSpeex;
    if (m.AudioCodec == acOpus)
        return MsgOpus;
    if (m.VideoCodec == vcProRes)
        return MsgProRes;
    if (m.VideoCodec == vcX265)
        return MsgX265;
    if (m.VideoCodec == vcAV1)
        return MsgAV1;
    if (m.VideoCodec == vcVP9)
        return MsgVP9;
    return {};
}

} // namespace

bool FFmpegHasTwoPass(const TOptionsSnapshot& options)
{
    return options.Main.VideoCodec != vcAV1 && !UsesHardwareEncoder(options);
}

TCompatibilityResult CheckCompatibility(const TOptionsSnapshot& options, const TQuestionFunction& ask)
{
    TCompatibilityResult r;
    r.Options = options;
    TMainOptions& m = r.Options.Main;

    const auto finish = [&r]() {
        if (r.Outcome != coRefused)
            r.Outcome = !r.Warnings.isEmpty() ? coWarned : !r.Adjustments.isEmpty() ? coAdjusted : coAccepted;
        return r;
    };
    const auto refuse = [&](TCompatibilityCheck check, const QString& text, TCheckMessageKind kind = mkError) {
        r.Outcome = coRefused;
        r.Refusal = TCheckMessage{ check, text, kind };
        return r;
    };
    const auto adjusted = [&r](TCompatibilityCheck check) {
        if (!r.Adjustments.contains(check))
            r.Adjustments << check;
    };

    if (m.VideoCodec == vcNone && m.AudioCodec == acNone)
        return refuse(ckNoCodec, MsgNoCodec);
    if (m.Encoder == enMEncoder && m.AudioCodec == acSpeex)
        return refuse(ckMEncoderSpeex, MsgSpeex);
    if (m.Encoder == enMEncoder && m.AudioCodec == acOpus)
        return refuse(ckMEncoderOpus, MsgOpus);
    if (m.Encoder == enMEncoder && m.VideoCodec == vcProRes)
        return refuse(ckMEncoderProRes, MsgProRes);
    if (m.Encoder == enMEncoder && m.VideoCodec == vcX265)
        return refuse(ckMEncoderX265, MsgX265);
    if (m.Encoder == enMEncoder && (m.VideoCodec == vcAV1 || m.VideoCodec == vcVP9))
        return refuse(ckMEncoderAv1Vp9, MEncoderRefusal(m));
    if (m.AudioCodec == acSpeex) {
        const int sr = r.Options.Codec.SampleRate;
        if (sr != sr8000 && sr != sr16000 && sr != sr32000 && sr != srSameAsSource)
            return refuse(ckSpeexSampleRate, MsgSpeexRate);
    }
    if (m.VideoCodec != vcProRes && m.VideoCodec != vcDirectCopy && !IsStringNumeric(r.Options.Codec.VideoBitrate))
        r.Warnings << TCheckMessage{ ckVideoBitrate, MsgVideoBitrate, mkError };
    if (m.AudioCodec != acOpus && m.AudioCodec != acDirectCopy && !IsStringNumeric(r.Options.Codec.AudioBitrate))
        r.Warnings << TCheckMessage{ ckAudioBitrate, MsgAudioBitrate, mkError };
    if (r.Options.UsesCrf() && m.TwoPass)
        return refuse(ckCrfTwoPass, MsgCrfTwoPass, mkWarning);
    if (m.VideoCodec == vcNone || m.VideoCodec == vcDirectCopy) {
        if (m.Encoder != enFFmpeg || m.TwoPass)
            adjusted(ckNoVideoEncoding);
        m.Encoder = enFFmpeg;
        m.TwoPass = false;
    }
    if (m.TwoPass && m.Encoder == enFFmpeg && !FFmpegHasTwoPass(r.Options)) {
        m.TwoPass = false;
        adjusted(ckSinglePassEncoder);
    }
    if (m.AudioCodec == acDirectCopy && m.Encoder == enMEncoder) {
        m.Encoder = enFFmpeg;
        adjusted(ckAudioCopy);
    }
    if (m.TwoPass && m.VideoCodec == vcVP8 && m.Encoder == enMEncoder && ask && ask(Vp8TwoPassQuestion)) {
        m.TwoPass = false;
        adjusted(ckVp8TwoPass);
    }
    if (m.VideoCodec == vcVP8 && !(m.AudioCodec == acOggVorbis && m.Container == ctWEBM))
        return refuse(ckVp8Container, MsgVp8);
    // Subtitles are burnt in by MEncoder only.
    if (m.Encoder == enFFmpeg && m.EnableSubtitles && m.VideoCodec != vcNone) {
        const QString refusal = MEncoderRefusal(m);
        if (!refusal.isEmpty())
            return refuse(ckSubtitles, refusal);
        m.Encoder = enMEncoder;
        adjusted(ckSubtitles);
    }
    return finish();
}

} // namespace durivo
