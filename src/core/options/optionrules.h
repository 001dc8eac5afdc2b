#pragma once
// Option rules without widgets: what choosing a video codec changes, which Codec Options controls are
// enabled, and the codec compatibility checks run when a conversion starts.
#include "core/options/hardwareencoders.h"
#include "core/options/optionsnapshot.h"

#include <QList>
#include <QString>

#include <functional>

namespace durivo {

// What choosing a video codec in VideoEncoderList does to the container and the encoder.
struct TVideoCodecRule {
    bool Changes = false; // false for "Direct Copy", "None" and indices outside the list
    int Container = -1;
    int Encoder = -1;
};
TVideoCodecRule VideoCodecRule(int videoCodec);
// The user picks a video codec: the codec is set and its rule applied. (Setting the codec from a
// profile or the settings does not run the rule.)
TMainOptions ChooseVideoCodec(const TMainOptions& options, int videoCodec);

// Enabled state of the Codec Options controls.
struct TCodecOptionsEnabling {
    bool VideoBitrate = true;
    bool VideoSize = true;   // size list
    bool FrameRate = true;
    bool AspectRatio = true;
    bool Width = true;       // width and height edits
    bool Height = true;
    bool ForceAspect = true; // "Force"
    bool VideoCBR = true;    // "CBR"
    bool AudioBitrate = true;
    bool SampleRate = true;
    bool Channels = true;
    bool X264Lists = false;  // profile, preset, level and tune lists and "Use CRF instead of bitrate"
    bool X264CrfEdit = false;
    bool X265Preset = false;
    bool Av1Quality = false; // the quality spin boxes follow their rate control lists
    bool Vp9Quality = false;
    bool FFmpegCustomVideo = false; // each custom edit follows its check box
    bool FFmpegCustomAudio = false;
    bool MEncoderCustomVideo = false;
    bool MEncoderCustomAudio = false;

    friend bool operator==(const TCodecOptionsEnabling&, const TCodecOptionsEnabling&) = default;
};
// By the codec indices of the main window; the size "Original" disables width and height last.
TCodecOptionsEnabling CodecOptionsEnabling(const TOptionsSnapshot& options);

// ---- Codec compatibility checks ----------------------------------------------------------------

enum TCompatibilityOutcome {
    coAccepted, // nothing to say or change
    coAdjusted, // options were changed silently (or by the answer to the VP8 question)
    coWarned,   // warning box(es) shown, the start continues (options may be adjusted too)
    coRefused,  // the message is shown and no conversion starts
};

enum TCheckMessageKind {
    mkError,   // caption "Error", error icon
    mkWarning, // caption "Warning", warning icon
};

// The compatibility checks, in the order they run.
enum TCompatibilityCheck {
    ckNone,
    ckNoCodec = 1,            // neither a video nor an audio codec
    ckMEncoderSpeex,          // MEncoder cannot encode these four
    ckMEncoderOpus,
    ckMEncoderProRes,
    ckMEncoderX265,
    ckSpeexSampleRate,        // Speex takes 8000, 16000 or 32000 Hz
    ckVideoBitrate,           // warning: the video bitrate is not a number
    ckAudioBitrate,           // warning: the audio bitrate is not a number
    ckCrfTwoPass,             // CRF with two pass
    ckNoVideoEncoding,        // video "None" or "Direct Copy": FFmpeg, single pass
    ckAudioCopy,              // audio "Direct Copy" with MEncoder: FFmpeg
    ckVp8TwoPass,             // the VP8 two-pass question
    ckVp8Container,           // VP8 only with Vorbis in WebM
    ckSubtitles,              // subtitles are burnt in by MEncoder
    ckMEncoderAv1Vp9,         // runs right after ckMEncoderX265
    ckSinglePassEncoder,      // SVT-AV1 and the hardware encoders run one pass: two-pass is unchecked
};

struct TCheckMessage {
    TCompatibilityCheck Check = ckNone;
    QString Text;
    TCheckMessageKind Kind = mkError;

    QString Caption() const { return Kind == mkError ? QStringLiteral("Error") : QStringLiteral("Warning"); }
    friend bool operator==(const TCheckMessage&, const TCheckMessage&) = default;
};

struct TCompatibilityResult {
    TCompatibilityOutcome Outcome = coAccepted;
    TCheckMessage Refusal;        // when refused
    QList<TCheckMessage> Warnings; // shown in this order; the start continues
    QList<TCompatibilityCheck> Adjustments; // checks that changed an option, in order
    // The options after the checks that ran. The window takes them over also when a later check
    // refuses: adjustments made before the refusal stay, as they do on the controls.
    TOptionsSnapshot Options;

    bool Refused() const { return Outcome == coRefused; }
};

// False for the encoders FFmpeg drives in one pass only (SVT-AV1, the hardware encoders).
bool FFmpegHasTwoPass(const TOptionsSnapshot& options);

// Asked with the question text (caption "Warning", Yes/No); true for Yes.
using TQuestionFunction = std::function<bool(const QString& question)>;

inline const QString Vp8TwoPassQuestion = QStringLiteral(
    "Two pass VP8 encoding with Mencoder is problematic at the moment. Would you like to do a single pass?");

// The checks in their order. ckVp8TwoPass asks `ask` (no function counts as "No"). When the
// subtitle rule (ckSubtitles) hands the work to MEncoder, the codecs MEncoder cannot encode are refused
// with the messages of the ckMEncoder* checks, and video "None" stays with FFmpeg (there is no picture to
// burn subtitles into).
TCompatibilityResult CheckCompatibility(const TOptionsSnapshot& options, const TQuestionFunction& ask = {});

} // namespace durivo
