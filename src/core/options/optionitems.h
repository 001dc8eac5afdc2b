#pragma once
// Item lists of the option controls. The position of every item is stored in settings and profiles
// and tested by the builders, so the order of each list is part of the file formats.
#include <QString>
#include <QStringList>

namespace durivo {

// ---- Main window -------------------------------------------------------------------------------

// VideoEncoderList ("Video Codec:")
enum TVideoCodec : int {
    vcMpeg1 = 0,
    vcMpeg2 = 1,
    vcXvid = 2,
    vcMpeg4 = 3,
    vcH264 = 4,
    vcFLV = 5,
    vcWMV = 6,
    vcVP8 = 7,
    vcHuffyuv = 8,
    vcProRes = 9,
    vcDirectCopy = 10,
    vcNone = 11,
    vcX265 = 12,
    vcAV1 = 13, // SVT-AV1
    vcVP9 = 14, // libvpx-vp9
};
inline const QStringList VideoEncoderItems = {
    QStringLiteral("Mpeg 1"), QStringLiteral("Mpeg 2"), QStringLiteral("Xvid"), QStringLiteral("Mpeg 4"),
    QStringLiteral("H264"), QStringLiteral("FLV"), QStringLiteral("WMV"), QStringLiteral("VP8"),
    QStringLiteral("Huffyuv"), QStringLiteral("ProRes"), QStringLiteral("Direct Copy"), QStringLiteral("None"),
    QStringLiteral("x265"), QStringLiteral("AV1"), QStringLiteral("VP9"),
};
inline constexpr int VideoEncoderDesignIndex = vcXvid;

// AudioEncoderList ("Audio Codec:")
enum TAudioCodec : int {
    acDirectCopy = 0,
    acMp3 = 1,
    acAAC = 2,
    acOggVorbis = 3,
    acWAV = 4,
    acAC3 = 5,
    acMp2 = 6,
    acWmav2 = 7,
    acSpeex = 8,
    acOpus = 9,
    acNone = 10,
    acFlac = 11,
};
inline const QStringList AudioEncoderItems = {
    QStringLiteral("Direct Copy"), QStringLiteral("Mp3"), QStringLiteral("AAC"), QStringLiteral("Ogg Vorbis"),
    QStringLiteral("WAV"), QStringLiteral("AC3"), QStringLiteral("Mp2"), QStringLiteral("Wmav2"),
    QStringLiteral("Speex"), QStringLiteral("Opus"), QStringLiteral("None"), QStringLiteral("Flac"),
};
inline constexpr int AudioEncoderDesignIndex = acMp3;

// ContainerList ("Container:")
enum TContainer : int {
    ctAVI = 0,
    ctMPEG = 1,
    ctMP4 = 2,
    ctMOV = 3,
    ctMKV = 4,
    ctFLV = 5,
    ctWMV = 6,
    ctWEBM = 7,
    ct3GP = 8,
};
inline const QStringList ContainerItems = {
    QStringLiteral("AVI"), QStringLiteral("MPEG"), QStringLiteral("MP4"), QStringLiteral("MOV"),
    QStringLiteral("MKV"), QStringLiteral("FLV"), QStringLiteral("WMV"), QStringLiteral("WEBM"),
    QStringLiteral("3GP"),
};
inline constexpr int ContainerDesignIndex = ctAVI;

// EncoderList (never shown)
enum TEncoderKind : int {
    enMEncoder = 0,
    enFFmpeg = 1,
};
inline const QStringList EncoderItems = { QStringLiteral("Mencoder"), QStringLiteral("FFMpeg") };
inline constexpr int EncoderDesignIndex = enMEncoder;

// SubtitleTypesList ("Subtitles:")
enum TSubtitleTypeIndex : int {
    stEmbedded = 0,
    stSubtitleFile = 1,
};
inline const QStringList SubtitleTypeItems = { QStringLiteral("Embedded"), QStringLiteral("Subtitle Files") };
inline constexpr int SubtitleTypeDesignIndex = stSubtitleFile;

// ---- Codec Options window ----------------------------------------------------------------------

// VideobitrateList ("Video Bitrate:", editable, kbit/s)
inline const QStringList VideoBitrateItems = {
    QStringLiteral("64"), QStringLiteral("96"), QStringLiteral("112"), QStringLiteral("128"),
    QStringLiteral("256"), QStringLiteral("384"), QStringLiteral("512"), QStringLiteral("768"),
    QStringLiteral("1024"), QStringLiteral("2000"), QStringLiteral("4000"), QStringLiteral("8000"),
    QStringLiteral("10000"), QStringLiteral("12000"),
};
inline constexpr int VideoBitrateDesignIndex = 6;

// VideoSizeList ("Common sizes:"). Item 17 carries a trailing blank.
inline constexpr int vsOriginal = 0;
inline const QStringList VideoSizeItems = {
    QStringLiteral("Original"), QStringLiteral("160x112"), QStringLiteral("176x144"), QStringLiteral("220x176"),
    QStringLiteral("320x240"), QStringLiteral("352x240"), QStringLiteral("352x288"), QStringLiteral("368x208"),
    QStringLiteral("480x272"), QStringLiteral("480x320"), QStringLiteral("480x360"), QStringLiteral("480x480"),
    QStringLiteral("480x576"), QStringLiteral("512x384"), QStringLiteral("640x480"), QStringLiteral("720x480"),
    QStringLiteral("720x576"), QStringLiteral("854x480 "), QStringLiteral("960x720"), QStringLiteral("960x540"),
    QStringLiteral("1080x720"), QStringLiteral("1280x720"), QStringLiteral("1440x1080"),
    QStringLiteral("1920x1080"),
};
inline constexpr int VideoSizeDesignIndex = 6;
inline constexpr int WidthDesignValue = 352;
inline constexpr int HeightDesignValue = 288;

struct TVideoSize {
    int Width;
    int Height;
};
// Width and height an item of VideoSizeItems sets; false for "Original" and indices outside the list.
bool VideoSizeOfItem(int index, TVideoSize* size);
// Index of the item whose text equals width + "x" + height, -1 when none does (so 854 x 480 gives -1).
int VideoSizeItemOf(const QString& width, const QString& height);

// VideoFPSList ("FPS:")
inline constexpr int fpsSameAsSource = 0;
inline const QStringList FrameRateItems = {
    QStringLiteral("Same as source"), QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"),
    QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("23.976"), QStringLiteral("25"),
    QStringLiteral("29.97"), QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("59.94"),
    QStringLiteral("60"),
};
inline constexpr int FrameRateDesignIndex = 0;

// VideoAspectRatioList ("Aspect Ratio:")
inline constexpr int arKeep = 0;
inline const QStringList AspectRatioItems = {
    QStringLiteral("Keep"), QStringLiteral("4/3"), QStringLiteral("16/9"), QStringLiteral("1.85"),
    QStringLiteral("2.35"), QStringLiteral("1.3333"), QStringLiteral("1.7777"),
};
inline constexpr int AspectRatioDesignIndex = 0;

// AudioBitrateList ("Audio Bitrate:", editable, kbit/s)
inline const QStringList AudioBitrateItems = {
    QStringLiteral("12"), QStringLiteral("32"), QStringLiteral("48"), QStringLiteral("64"),
    QStringLiteral("80"), QStringLiteral("96"), QStringLiteral("112"), QStringLiteral("128"),
    QStringLiteral("160"), QStringLiteral("192"), QStringLiteral("224"), QStringLiteral("256"),
    QStringLiteral("320"), QStringLiteral("620"),
};
inline constexpr int AudioBitrateDesignIndex = 7;

// AudioChannelsList ("Channels:")
enum TChannels : int {
    chMono = 0,
    chStereo = 1,
    ch51 = 2,
    chSameAsSource = 3,
};
inline const QStringList ChannelItems = {
    QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5.1"), QStringLiteral("Same as source"),
};
inline constexpr int ChannelsDesignIndex = chSameAsSource;

// AudioSampleRateList ("S. Rate (Hz):")
enum TSampleRate : int {
    sr8000 = 0,
    sr11025 = 1,
    sr16000 = 2,
    sr22050 = 3,
    sr32000 = 4,
    sr44100 = 5,
    sr48000 = 6,
    srSameAsSource = 7,
};
inline const QStringList SampleRateItems = {
    QStringLiteral("8000"), QStringLiteral("11025"), QStringLiteral("16000"), QStringLiteral("22050"),
    QStringLiteral("32000"), QStringLiteral("44100"), QStringLiteral("48000"), QStringLiteral("Same as source"),
};
inline constexpr int SampleRateDesignIndex = srSameAsSource;

// x264 page
inline const QStringList X264ProfileItems = {
    QStringLiteral("Auto"), QStringLiteral("Baseline"), QStringLiteral("Main"), QStringLiteral("High"),
};
// Also the items of the x265 preset list.
inline const QStringList X264PresetItems = {
    QStringLiteral("Auto"), QStringLiteral("Ultrafast"), QStringLiteral("Superfast"), QStringLiteral("Veryfast"),
    QStringLiteral("Faster"), QStringLiteral("Fast"), QStringLiteral("Medium"), QStringLiteral("Slow"),
    QStringLiteral("Slower"), QStringLiteral("Veryslow"), QStringLiteral("Placebo"),
};
inline const QStringList X265PresetItems = X264PresetItems;
inline const QStringList X264LevelItems = {
    QStringLiteral("Auto"), QStringLiteral("1"), QStringLiteral("1b"), QStringLiteral("1.1"),
    QStringLiteral("1.2"), QStringLiteral("1.3"), QStringLiteral("2"), QStringLiteral("2.1"),
    QStringLiteral("2.2"), QStringLiteral("3"), QStringLiteral("3.1"), QStringLiteral("3.2"),
    QStringLiteral("4"), QStringLiteral("4.1"), QStringLiteral("4.2"), QStringLiteral("5"),
    QStringLiteral("5.1"),
};
inline const QStringList X264TuneItems = {
    QStringLiteral("Auto"), QStringLiteral("Film"), QStringLiteral("Animation"), QStringLiteral("Grain"),
    QStringLiteral("Stillimage"), QStringLiteral("PSNR"), QStringLiteral("SSIM"), QStringLiteral("Fastdecode"),
    QStringLiteral("Zerolatency"),
};
inline constexpr int X264DesignIndex = 0; // profile, preset, level and tune all start at "Auto"
inline constexpr int X264CrfMin = 0;
inline constexpr int X264CrfMax = 51;
inline constexpr int X264CrfDesignValue = 23;

// ProRes page
inline const QStringList ProresProfileItems = {
    QStringLiteral("Proxy"), QStringLiteral("LT"), QStringLiteral("Normal"), QStringLiteral("HQ"),
};
inline constexpr int ProresProfileDesignIndex = 0;
inline constexpr int ProresQualityMin = 0;  // "0 (Best quality)"
inline constexpr int ProresQualityMax = 32; // "32 (Worst quality)"

// AV1 and VP9 pages: rate control, quality (constant quality mode) and speed preset.
enum TRateControl : int {
    rcBitrate = 0,
    rcQuality = 1,
};
inline const QStringList RateControlItems = { QStringLiteral("Bitrate"), QStringLiteral("Constant quality") };
inline constexpr int QualityMin = 0; // best
inline constexpr int QualityMax = 63;
inline constexpr int Av1QualityDesignValue = 35;
inline constexpr int Vp9QualityDesignValue = 33;
// SVT-AV1 preset = index (0 slowest .. 13 fastest).
inline const QStringList Av1PresetItems = {
    QStringLiteral("0 (slowest)"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
    QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
    QStringLiteral("13 (fastest)"),
};
inline constexpr int Av1PresetDesignIndex = 10;
// libvpx-vp9 -cpu-used = index (0 slowest .. 8 fastest).
inline const QStringList Vp9SpeedItems = {
    QStringLiteral("0 (slowest)"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
    QStringLiteral("8 (fastest)"),
};
inline constexpr int Vp9SpeedDesignIndex = 4;

// Hardware page: the encoder family H264, x265, AV1 and VP9 go through.
enum THardwareMethod : int {
    hwSoftware = 0,
    hwVaapi = 1,
    hwQsv = 2,
    hwNvenc = 3,
};
inline const QStringList HardwareMethodItems = {
    QStringLiteral("Off (software encoder)"), QStringLiteral("VAAPI"), QStringLiteral("QSV"), QStringLiteral("NVENC"),
};
inline constexpr int HardwareMethodDesignIndex = hwSoftware;

// FLAC page
inline constexpr int FlacCompressionMin = 0;
inline constexpr int FlacCompressionMax = 12;
inline constexpr int FlacCompressionDesignValue = 12;

// ---- Filters window ----------------------------------------------------------------------------

inline const QStringList DeintMethodItems = {
    QStringLiteral("Yadif=0"), QStringLiteral("Yadif=1:1"), QStringLiteral("Yadif=3:1"),
    QStringLiteral("Linear Blend"), QStringLiteral("Linear Interpole"), QStringLiteral("Median Interlacer"),
    QStringLiteral("Cubic Interpole"), QStringLiteral("Kernel Deinterlace"), QStringLiteral("Lavcdeint"),
};
inline constexpr int DeintMethodDesignIndex = 0;

inline constexpr int rtNone = 0;
inline const QStringList RotateItems = {
    QStringLiteral("Do not rotate"),
    QStringLiteral("Rotate by 90 degrees clockwise and flip (default)."),
    QStringLiteral("Rotate by 90 degrees clockwise."),
    QStringLiteral("Rotate by 90 degrees counterclockwise."),
    QStringLiteral("Rotate by 90 degrees counterclockwise and flip."),
    QStringLiteral("Rotate by 180 degrees clockwise and flip (default)."),
    QStringLiteral("Rotate by 180 degrees clockwise."),
    QStringLiteral("Rotate by 180 degrees counterclockwise."),
    QStringLiteral("Rotate by 180 degrees counterclockwise and flip."),
};
inline constexpr int RotateDesignIndex = 0;

inline constexpr int VolumeMEncoderMin = -200; // dB
inline constexpr int VolumeMEncoderMax = 60;
inline constexpr int VolumeMEncoderDesignValue = 0;
inline constexpr int VolumeFFmpegMin = 0; // percent
inline constexpr int VolumeFFmpegMax = 100;
inline constexpr int VolumeFFmpegDesignValue = 100;

// ---- Settings dialog ---------------------------------------------------------------------------

// "Number of processes:": "1" to "16"; index + 1 processes.
inline constexpr int MaxProcesses = 16;
QStringList ProcessNumberItems();

// "Language:" (subtitle character encoding), index = LangID. Texts as shown, typos included.
inline constexpr int LangNone = 24;
inline const QStringList LanguageItems = {
    QStringLiteral("Unicode (Unicode)"),
    QStringLiteral("UTF-8 (UTF-8)"),
    QStringLiteral("Western European Languages (ISO-8859-1)"),
    QStringLiteral("Western European Languages with Euro (ISO-8859-15)"),
    QStringLiteral("Slavic/Central European Languages (ISO-8859-2)"),
    QStringLiteral("Turkish, Esperanto, Galician, Maltese (ISO-8859-3)"),
    QStringLiteral("Old Baltic Charset (ISO-8859-4)"),
    QStringLiteral("Cyrillic (ISO-8859-5)"),
    QStringLiteral("Arabic (ISO-8850-6)"),
    QStringLiteral("Modern Greek (ISO-8859-7)"),
    QStringLiteral("Turkish (ISO-8859-9)"),
    QStringLiteral("Baltic (ISO-8859-13)"),
    QStringLiteral("Celtic (ISO-8859-14)"),
    QStringLiteral("Herbew (ISO-8859-8)"),
    QStringLiteral("Russian (KO18-R)'"),
    QStringLiteral("Ukrainian, Belarusian (KO18-U/RU)"),
    QStringLiteral("Simplified Chinese Charset (CP936)"),
    QStringLiteral("Traditional Chinese Charset (BIG5)"),
    QStringLiteral("Japanese Charset (SHIFT-JIS)"),
    QStringLiteral("Korean Charset (CP949)"),
    QStringLiteral("Thai Charset (CP874)"),
    QStringLiteral("Cyrillic Windows (CP1251)"),
    QStringLiteral("Slavic/Central European Languages Windows (CP1250)"),
    QStringLiteral("Arabic Windows (CP1256)"),
    QStringLiteral("None"),
};

// "Auto-scale method:", index = Autoscale (the number handed to -subfont-autoscale).
inline const QStringList AutoScaleItems = {
    QStringLiteral("No Autoscale"), QStringLiteral("Proportinal to video height"),
    QStringLiteral("Proportinal to video width"), QStringLiteral("Proportinal to video diagonal"),
};

// Subtitle position track bar.
inline constexpr int SubPosMin = 0;
inline constexpr int SubPosMax = 100;

// Post-encode actions. The Settings dialog writes "Open output folder"; the conversion view, the
// download page and the DVD page write "Open Output Folder". Same indices everywhere.
enum TPostEncodeAction : int {
    paNothing = 0,
    paClose = 1,
    paOpenOutputFolder = 2,
    paShutdown = 3,
    paLogOff = 4,
    paRestart = 5,
};
inline const QStringList SettingsPostEncodeItems = {
    QStringLiteral("Nothing"), QStringLiteral("Close"), QStringLiteral("Open output folder"),
    QStringLiteral("Shutdown PC"), QStringLiteral("Log Off"), QStringLiteral("Restart"),
};
inline const QStringList PostEncodeItems = {
    QStringLiteral("Nothing"), QStringLiteral("Close"), QStringLiteral("Open Output Folder"),
    QStringLiteral("Shutdown PC"), QStringLiteral("Log Off"), QStringLiteral("Restart"),
};

// "If output file already exists:" (not stored, no effect).
inline const QStringList ExistingOutputItems = { QStringLiteral("Add index"), QStringLiteral("Skip") };

// Parallel downloads (1 to 8).
inline constexpr int MinDownloadCount = 1;
inline constexpr int MaxDownloadCount = 8;

// "Limit download speed" for a whole run, in KB/s (0: no limit).
inline constexpr int MaxDownloadLimit = 10 * 1024 * 1024;
// "SponsorBlock segments:", index = sponsorblock.
enum TSponsorBlock : int { sbOff = 0, sbMark = 1, sbRemove = 2 };
inline const QStringList SponsorBlockItems = {
    QStringLiteral("Leave them"), QStringLiteral("Mark them as chapters"), QStringLiteral("Remove them"),
};
// Browsers whose cookies the downloader reads, as it names them.
inline const QStringList CookieBrowserItems = {
    QStringLiteral("firefox"), QStringLiteral("chromium"), QStringLiteral("chrome"), QStringLiteral("brave"),
    QStringLiteral("edge"), QStringLiteral("opera"), QStringLiteral("vivaldi"), QStringLiteral("safari"),
};

// ---- Helpers -----------------------------------------------------------------------------------

// The index when it names an item of a list with `count` items, otherwise -1 (no selection).
inline int IndexOrNone(int index, int count)
{
    return index >= 0 && index < count ? index : -1;
}
// Text of item `index`, empty for -1 or an index outside the list (a list without selection).
inline QString ItemText(const QStringList& items, int index)
{
    return index >= 0 && index < items.size() ? items[index] : QString();
}

} // namespace durivo
