#pragma once
// Plain values of the option controls, gathered by the windows right before a builder, a check or
// the summary needs them. Item indices are those of optionitems.h; -1 means a list without selection.
// Each struct has one load and one save over info.dat; the comment beside a field is its
// "Section/Key" (sections and keys compare without case).
#include "core/app/inifile.h"
#include "core/options/optionitems.h"

#include <QString>

namespace durivo {

// Main-window choices (converter page).
struct TMainOptions {
    int VideoCodec = vcXvid;       // Options/VEncoder       VideoEncoderList index
    int Container = ctAVI;         // Options/Container      ContainerList index
    int AudioCodec = acMp3;        // Options/AEncoder       AudioEncoderList index
    bool EnableSubtitles = false;  // Options/Sub            "Enable subtitles"
    bool ExportScript = false;     // Options/Script         "Export to script" (hidden)
    bool TwoPass = false;          // Options/TwoPass        "Do two pass encoding"
    QString OutputFolder;          // Options/Out            DirectoryEdit (default: FMyDocFolder)
    QString LastDir;               // Options/LastDir        FLastOpenedDir (default: documents folder)
    int Encoder = enMEncoder;      // Options/Encoder        EncoderList index
    int Profile = 866;             // Options/Profile        ProfileList index; the range is the list's
    bool SameAsSource = false;     // Options/Source         "Same as source"
    bool ConvertDownloaded = true; // options/convertdownloaded
    int DvdPostEncode = paNothing; // dvd/postencode         DVD page post-encode index

    friend bool operator==(const TMainOptions&, const TMainOptions&) = default;
};

// Codec Options window. Editable lists (the two bitrates) are kept as text, the others by index;
// the *Text() helpers give the displayed item text the builders and the summary use.
struct TCodecOptions {
    QString VideoBitrate = QStringLiteral("512");  // Options/VBitrateStr   VideobitrateList text
    int VideoSize = 6;                             // Options/VSize         VideoSizeList index
    QString Width = QStringLiteral("352");         // Options/Width         WidthEdit
    QString Height = QStringLiteral("288");        // Options/Height        HeightEdit
    int FrameRate = fpsSameAsSource;               // Options/VFPS          VideoFPSList index
    int AspectRatio = 1;                           // Options/VAR           VideoAspectRatioList index
    bool ForceAspect = false;                      // Options/ForceASR      "Force"
    bool VideoCBR = false;                         // Options/CBRVideo      "CBR"
    QString AudioBitrate = QStringLiteral("128");  // Options/ABitrateStr   AudioBitrateList text
    int SampleRate = sr44100;                      // Options/ASR           AudioSampleRateList index
    int Channels = chStereo;                       // Options/AChan         AudioChannelsList index

    bool X264Enabled = false;                      // x264/Enabled          "Use advanced x264 options"
    int X264Profile = 0;                           // x264/Profile
    int X264Preset = 0;                            // x264/Preset
    int X264Level = 0;                             // x264/Level
    int X264Tune = 0;                              // x264/Tune
    bool X264Crf = false;                          // x264/crf              "Use CRF instead of bitrate"
    QString X264CrfValue = QStringLiteral("23");   // x264/crf2             x264CRFEdit text

    bool X265Enabled = false;                      // x265/Enabled          "Use advanced x265 options"
    int X265Preset = 0;                            // x265/Preset           (used even when not enabled)

    int ProresProfile = 0;                         // prores/Profile
    int ProresQuality = 13;                        // prores/Quality        track bar 0..32

    bool MpegNoAudioId = true;                     // mpeg/audioid2         MPEGAudioIDBtn

    bool FFmpegCustomVideo = false;                // Options/FCustom
    QString FFmpegCustomVideoText;                 // Options/FCustom2
    bool FFmpegCustomAudio = false;                // Options/FCustomA
    QString FFmpegCustomAudioText;                 // Options/FCustomA2
    bool MEncoderCustomVideo = false;              // Options/MCustom
    QString MEncoderCustomVideoText;               // Options/MCustom2
    bool MEncoderCustomAudio = false;              // Options/MCustomA
    QString MEncoderCustomAudioText;               // Options/MCustomA2
    QString MEncoderGlobal;                        // Options/Men           "MEncoder:" edit
    QString FFmpegGlobal;                          // Options/FF            "FFMpeg:" edit

    int FlacCompression = 12;                      // Options/FlacComp      track bar 0..12

    int Av1RateControl = rcBitrate;                // av1/RateControl       RateControlItems index
    int Av1Quality = Av1QualityDesignValue;        // av1/Quality           0..63
    int Av1Preset = Av1PresetDesignIndex;          // av1/Preset            Av1PresetItems index
    int Vp9RateControl = rcBitrate;                // vp9/RateControl
    int Vp9Quality = Vp9QualityDesignValue;        // vp9/Quality           0..63
    int Vp9Speed = Vp9SpeedDesignIndex;            // vp9/Speed             Vp9SpeedItems index
    int HardwareMethod = hwSoftware;               // hardware/Method       HardwareMethodItems index

    QString VideoSizeText() const { return ItemText(VideoSizeItems, VideoSize); }
    QString FrameRateText() const { return ItemText(FrameRateItems, FrameRate); }
    QString AspectRatioText() const { return ItemText(AspectRatioItems, AspectRatio); }
    QString SampleRateText() const { return ItemText(SampleRateItems, SampleRate); }
    QString ChannelsText() const { return ItemText(ChannelItems, Channels); }
    QString X264LevelText() const { return ItemText(X264LevelItems, X264Level); }
    QString ProresQualityText() const { return QString::number(ProresQuality); }
    QString FlacCompressionText() const { return QString::number(FlacCompression); }

    friend bool operator==(const TCodecOptions&, const TCodecOptions&) = default;
};

// Filters window.
struct TFilterOptions {
    bool DeintEnabled = false;                     // Effect/Deint
    int DeintMethod = 0;                           // Effects/Deint2        DeintMethodList index
    bool CropEnabled = false;                      // Effect/Crop
    QString CropWidth = QStringLiteral("0");       // Effect/CropW
    QString CropHeight = QStringLiteral("0");      // Effect/CropH
    QString CropX = QStringLiteral("0");           // Effect/CropX
    QString CropY = QStringLiteral("0");           // Effect/CropY
    int Rotate = rtNone;                           // effect/rotate         RotateList index
    bool VolumeEnabled = false;                    // Effects/Vol
    QString VolumeMEncoder = QStringLiteral("0");  // Effects/VolM          dB, -200..60
    QString VolumeFFmpeg = QStringLiteral("100");  // Effects/VolF          percent, 0..100

    friend bool operator==(const TFilterOptions&, const TFilterOptions&) = default;
};

// Settings dialog. FontName and FontFilePath are not stored: the window fills them from the font
// list entry at FontIndex (empty when the list has no such entry).
struct TSettingsOptions {
    int ProcessNumber = 0;                         // Options/ProcessNumber "Number of processes:" index
    int LangID = 0;                                // Options/LangID        LanguageItems index
    int FontIndex = 0;                             // Options/FontIndex     font list index
    QString FontName;
    QString FontFilePath;
    int AutoScale = 3;                             // Options/Autoscale     AutoScaleItems index
    QString DefaultScale = QStringLiteral("15");   // Options/DefScale
    int SubPos = 100;                              // Options/SubPos        0..100
    bool KeepSsaStyles = true;                     // Options/SubSSA
    bool SingleProcessX264 = true;                 // Options/x264
    bool CheckUpdates = true;                      // Options/Update
    bool UseThreads = false;                       // Options/UseThreads
    bool DeleteUnfinished = true;                  // Options/Unfinished
    bool NoFolderStructure = false;                // Options/FolderStruct
    bool CopyDate = false;                         // Options/copydate
    bool DontTrim = false;                         // options/trim
    bool PlaySound = true;                         // options/playsound
    QString DownloadFormat = QStringLiteral("mp4, 1920x1080, DASH, video"); // options/downloadformat
    int DownloadCount = 1;                         // options/downloadcount 1..8
    bool DontDownloadAgain = true;                 // options/doubledownload
    bool NoThumbnails = false;                     // options/noimg
    QString DefaultAudioLanguage = QStringLiteral("english;eng;en");    // options/defaud
    QString DefaultSubtitleLanguage = QStringLiteral("english;eng;en"); // options/defsub

    // Downloader extras.
    bool DownloadArchive = true;                   // options/downloadarchive  one archive per output folder
    int DownloadLimit = 0;                         // options/downloadlimit    whole run, KB/s; 0 = no limit
    bool DownloadLimitInMB = false;                // options/downloadlimitmb  shown in MB/s
    QString CookieBrowser;                         // options/cookiebrowser    as yt-dlp names it; "" = none
    QString CookieProfile;                         // options/cookieprofile    profile folder; "" = the default
    bool EmbedMetadata = false;                    // options/embedmetadata    tags and chapters
    bool EmbedThumbnail = false;                   // options/embedthumbnail
    bool EmbedSubtitles = false;                   // options/embedsubtitles
    int SponsorBlock = 0;                          // options/sponsorblock     SponsorBlockItems index

    QString LanguageText() const { return ItemText(LanguageItems, LangID); }
    QString AutoScaleText() const { return ItemText(AutoScaleItems, AutoScale); }
    int Processes() const { return ProcessNumber < 0 ? 1 : ProcessNumber + 1; }

    friend bool operator==(const TSettingsOptions&, const TSettingsOptions&) = default;
};

struct TOptionsSnapshot {
    TMainOptions Main;
    TCodecOptions Codec;
    TFilterOptions Filters;
    TSettingsOptions Settings;

    // H264 with "Use advanced x264 options" and "Use CRF instead of bitrate".
    bool UsesCrf() const
    {
        return Main.VideoCodec == vcH264 && Codec.X264Enabled && Codec.X264Crf;
    }
    // AV1 or VP9 in constant quality mode.
    bool UsesQuality() const
    {
        return (Main.VideoCodec == vcAV1 && Codec.Av1RateControl == rcQuality)
            || (Main.VideoCodec == vcVP9 && Codec.Vp9RateControl == rcQuality);
    }

    friend bool operator==(const TOptionsSnapshot&, const TOptionsSnapshot&) = default;
};

// Defaults that depend on the machine.
TMainOptions DefaultMainOptions(const QString& myDocFolder, const QString& documentsFolder);
// "Number of processes:" defaults to the logical processor count, limited to 1..16.
TSettingsOptions DefaultSettingsOptions(int logicalProcessors);

// Loads take the defaults for missing keys and for text that is no number. An index outside its list
// reads as -1 (no selection); track bar positions are limited to the bar's range.
TMainOptions LoadMainOptions(const TIniDocument& ini, const TMainOptions& defaults);
TCodecOptions LoadCodecOptions(const TIniDocument& ini, const TCodecOptions& defaults = {});
TFilterOptions LoadFilterOptions(const TIniDocument& ini, const TFilterOptions& defaults = {});
TSettingsOptions LoadSettingsOptions(const TIniDocument& ini, const TSettingsOptions& defaults);

// Saves write every key of the struct (integers as decimal text, booleans as "1"/"0") and keep every
// other key of the file. The TIniFile forms read the file once and write it once; false when the file
// cannot be written (TIniFile::LastError says why).
void SaveMainOptions(TIniDocument& ini, const TMainOptions& options);
void SaveCodecOptions(TIniDocument& ini, const TCodecOptions& options);
void SaveFilterOptions(TIniDocument& ini, const TFilterOptions& options);
void SaveSettingsOptions(TIniDocument& ini, const TSettingsOptions& options);
bool SaveMainOptions(TIniFile& file, const TMainOptions& options);
bool SaveCodecOptions(TIniFile& file, const TCodecOptions& options);
bool SaveFilterOptions(TIniFile& file, const TFilterOptions& options);
bool SaveSettingsOptions(TIniFile& file, const TSettingsOptions& options);

// A whole snapshot as info.dat text (a batch's journal keeps the options it runs with), the font the
// window picked included; and back, defaults for what the text lacks.
QString SnapshotIniText(const TOptionsSnapshot& options);
TOptionsSnapshot SnapshotFromIniText(const QString& text, const TOptionsSnapshot& defaults);

} // namespace durivo
