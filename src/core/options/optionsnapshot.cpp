#include "optionsnapshot.h"

#include <algorithm>
#include <vector>

namespace durivo {

namespace {

// One info.dat key bound to one field of an options struct.
template <class S>
struct TBinding {
    enum TKind { bkInt, bkIndex, bkRange, bkBool, bkText };
    TKind Kind;
    const char* Section;
    const char* Key;
    int S::*IntField = nullptr;
    bool S::*BoolField = nullptr;
    QString S::*TextField = nullptr;
    int Min = 0; // bkRange: lowest position
    int Max = 0; // bkIndex: number of items; bkRange: highest position
};

template <class S>
TBinding<S> Int(const char* section, const char* key, int S::*field)
{
    return { TBinding<S>::bkInt, section, key, field };
}

template <class S>
TBinding<S> Index(const char* section, const char* key, int S::*field, int count)
{
    return { TBinding<S>::bkIndex, section, key, field, nullptr, nullptr, 0, count };
}

template <class S>
TBinding<S> Range(const char* section, const char* key, int S::*field, int min, int max)
{
    return { TBinding<S>::bkRange, section, key, field, nullptr, nullptr, min, max };
}

template <class S>
TBinding<S> Bool(const char* section, const char* key, bool S::*field)
{
    return { TBinding<S>::bkBool, section, key, nullptr, field };
}

template <class S>
TBinding<S> Text(const char* section, const char* key, QString S::*field)
{
    return { TBinding<S>::bkText, section, key, nullptr, nullptr, field };
}

template <class S>
S LoadBindings(const std::vector<TBinding<S>>& table, const TIniDocument& ini, S out)
{
    for (const TBinding<S>& b : table) {
        const QString section = QString::fromLatin1(b.Section);
        const QString key = QString::fromLatin1(b.Key);
        switch (b.Kind) {
        case TBinding<S>::bkInt:
            out.*b.IntField = ini.ReadInteger(section, key, out.*b.IntField);
            break;
        case TBinding<S>::bkIndex:
            out.*b.IntField = IndexOrNone(ini.ReadInteger(section, key, out.*b.IntField), b.Max);
            break;
        case TBinding<S>::bkRange:
            out.*b.IntField = std::clamp(ini.ReadInteger(section, key, out.*b.IntField), b.Min, b.Max);
            break;
        case TBinding<S>::bkBool:
            out.*b.BoolField = ini.ReadBool(section, key, out.*b.BoolField);
            break;
        case TBinding<S>::bkText:
            out.*b.TextField = ini.ReadString(section, key, out.*b.TextField);
            break;
        }
    }
    return out;
}

template <class S>
void SaveBindings(const std::vector<TBinding<S>>& table, TIniDocument& ini, const S& in)
{
    for (const TBinding<S>& b : table) {
        const QString section = QString::fromLatin1(b.Section);
        const QString key = QString::fromLatin1(b.Key);
        switch (b.Kind) {
        case TBinding<S>::bkInt:
        case TBinding<S>::bkIndex:
        case TBinding<S>::bkRange:
            ini.WriteString(section, key, QString::number(in.*b.IntField));
            break;
        case TBinding<S>::bkBool:
            ini.WriteString(section, key, in.*b.BoolField ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case TBinding<S>::bkText:
            ini.WriteString(section, key, in.*b.TextField);
            break;
        }
    }
}

template <class S>
bool SaveBindings(const std::vector<TBinding<S>>& table, TIniFile& file, const S& in)
{
    TIniDocument doc = file.Load();
    SaveBindings(table, doc, in);
    return file.Save(doc);
}

using M = TMainOptions;
const std::vector<TBinding<M>>& MainKeys()
{
    static const std::vector<TBinding<M>> keys = {
        Index<M>("Options", "VEncoder", &M::VideoCodec, VideoEncoderItems.size()),
        Index<M>("Options", "Container", &M::Container, ContainerItems.size()),
        Index<M>("Options", "AEncoder", &M::AudioCodec, AudioEncoderItems.size()),
        Bool<M>("Options", "Sub", &M::EnableSubtitles),
        Bool<M>("Options", "Script", &M::ExportScript),
        Bool<M>("Options", "TwoPass", &M::TwoPass),
        Text<M>("Options", "Out", &M::OutputFolder),
        Text<M>("Options", "LastDir", &M::LastDir),
        Index<M>("Options", "Encoder", &M::Encoder, EncoderItems.size()),
        Int<M>("Options", "Profile", &M::Profile),
        Bool<M>("Options", "Source", &M::SameAsSource),
        Bool<M>("options", "convertdownloaded", &M::ConvertDownloaded),
        Index<M>("dvd", "postencode", &M::DvdPostEncode, PostEncodeItems.size()),
    };
    return keys;
}

using C = TCodecOptions;
const std::vector<TBinding<C>>& CodecKeys()
{
    static const std::vector<TBinding<C>> keys = {
        Text<C>("Options", "VBitrateStr", &C::VideoBitrate),
        Index<C>("Options", "VSize", &C::VideoSize, VideoSizeItems.size()),
        Index<C>("Options", "VFPS", &C::FrameRate, FrameRateItems.size()),
        Index<C>("Options", "VAR", &C::AspectRatio, AspectRatioItems.size()),
        Text<C>("Options", "Width", &C::Width),
        Text<C>("Options", "Height", &C::Height),
        Bool<C>("Options", "ForceASR", &C::ForceAspect),
        Text<C>("Options", "ABitrateStr", &C::AudioBitrate),
        Index<C>("Options", "ASR", &C::SampleRate, SampleRateItems.size()),
        Index<C>("Options", "AChan", &C::Channels, ChannelItems.size()),
        Bool<C>("Options", "CBRVideo", &C::VideoCBR),
        Index<C>("x264", "Profile", &C::X264Profile, X264ProfileItems.size()),
        Index<C>("x264", "Preset", &C::X264Preset, X264PresetItems.size()),
        Index<C>("x264", "Level", &C::X264Level, X264LevelItems.size()),
        Index<C>("x264", "Tune", &C::X264Tune, X264TuneItems.size()),
        Bool<C>("x264", "Enabled", &C::X264Enabled),
        Bool<C>("x264", "crf", &C::X264Crf),
        Text<C>("x264", "crf2", &C::X264CrfValue),
        Bool<C>("x265", "Enabled", &C::X265Enabled),
        Index<C>("x265", "Preset", &C::X265Preset, X265PresetItems.size()),
        Index<C>("prores", "Profile", &C::ProresProfile, ProresProfileItems.size()),
        Range<C>("prores", "Quality", &C::ProresQuality, ProresQualityMin, ProresQualityMax),
        Bool<C>("mpeg", "audioid2", &C::MpegNoAudioId),
        Bool<C>("Options", "FCustom", &C::FFmpegCustomVideo),
        Text<C>("Options", "FCustom2", &C::FFmpegCustomVideoText),
        Bool<C>("Options", "FCustomA", &C::FFmpegCustomAudio),
        Text<C>("Options", "FCustomA2", &C::FFmpegCustomAudioText),
        Bool<C>("Options", "MCustom", &C::MEncoderCustomVideo),
        Text<C>("Options", "MCustom2", &C::MEncoderCustomVideoText),
        Bool<C>("Options", "MCustomA", &C::MEncoderCustomAudio),
        Text<C>("Options", "MCustomA2", &C::MEncoderCustomAudioText),
        Text<C>("Options", "Men", &C::MEncoderGlobal),
        Text<C>("Options", "FF", &C::FFmpegGlobal),
        Range<C>("Options", "FlacComp", &C::FlacCompression, FlacCompressionMin, FlacCompressionMax),
        Index<C>("av1", "RateControl", &C::Av1RateControl, RateControlItems.size()),
        Range<C>("av1", "Quality", &C::Av1Quality, QualityMin, QualityMax),
        Index<C>("av1", "Preset", &C::Av1Preset, Av1PresetItems.size()),
        Index<C>("vp9", "RateControl", &C::Vp9RateControl, RateControlItems.size()),
        Range<C>("vp9", "Quality", &C::Vp9Quality, QualityMin, QualityMax),
        Index<C>("vp9", "Speed", &C::Vp9Speed, Vp9SpeedItems.size()),
        Index<C>("hardware", "Method", &C::HardwareMethod, HardwareMethodItems.size()),
    };
    return keys;
}

using F = TFilterOptions;
const std::vector<TBinding<F>>& FilterKeys()
{
    static const std::vector<TBinding<F>> keys = {
        Bool<F>("Effect", "Deint", &F::DeintEnabled),
        Index<F>("Effects", "Deint2", &F::DeintMethod, DeintMethodItems.size()),
        Bool<F>("Effect", "Crop", &F::CropEnabled),
        Text<F>("Effect", "CropW", &F::CropWidth),
        Text<F>("Effect", "CropH", &F::CropHeight),
        Text<F>("Effect", "CropX", &F::CropX),
        Text<F>("Effect", "CropY", &F::CropY),
        Bool<F>("Effects", "Vol", &F::VolumeEnabled),
        Text<F>("Effects", "VolM", &F::VolumeMEncoder),
        Text<F>("Effects", "VolF", &F::VolumeFFmpeg),
        Index<F>("effect", "rotate", &F::Rotate, RotateItems.size()),
    };
    return keys;
}

using T = TSettingsOptions;
const std::vector<TBinding<T>>& SettingsKeys()
{
    static const std::vector<TBinding<T>> keys = {
        Index<T>("Options", "ProcessNumber", &T::ProcessNumber, MaxProcesses),
        Index<T>("Options", "LangID", &T::LangID, LanguageItems.size()),
        Int<T>("Options", "FontIndex", &T::FontIndex),
        Index<T>("Options", "Autoscale", &T::AutoScale, AutoScaleItems.size()),
        Text<T>("Options", "DefScale", &T::DefaultScale),
        Range<T>("Options", "SubPos", &T::SubPos, SubPosMin, SubPosMax),
        Bool<T>("Options", "SubSSA", &T::KeepSsaStyles),
        Bool<T>("Options", "x264", &T::SingleProcessX264),
        Bool<T>("Options", "Update", &T::CheckUpdates),
        Bool<T>("Options", "UseThreads", &T::UseThreads),
        Bool<T>("Options", "Unfinished", &T::DeleteUnfinished),
        Bool<T>("Options", "FolderStruct", &T::NoFolderStructure),
        Bool<T>("Options", "copydate", &T::CopyDate),
        Bool<T>("options", "trim", &T::DontTrim),
        Bool<T>("options", "playsound", &T::PlaySound),
        Text<T>("options", "downloadformat", &T::DownloadFormat),
        Range<T>("options", "downloadcount", &T::DownloadCount, MinDownloadCount, MaxDownloadCount),
        Bool<T>("options", "doubledownload", &T::DontDownloadAgain),
        Bool<T>("options", "noimg", &T::NoThumbnails),
        Text<T>("options", "defaud", &T::DefaultAudioLanguage),
        Text<T>("options", "defsub", &T::DefaultSubtitleLanguage),
        Bool<T>("options", "downloadarchive", &T::DownloadArchive),
        Range<T>("options", "downloadlimit", &T::DownloadLimit, 0, MaxDownloadLimit),
        Bool<T>("options", "downloadlimitmb", &T::DownloadLimitInMB),
        Text<T>("options", "cookiebrowser", &T::CookieBrowser),
        Text<T>("options", "cookieprofile", &T::CookieProfile),
        Bool<T>("options", "embedmetadata", &T::EmbedMetadata),
        Bool<T>("options", "embedthumbnail", &T::EmbedThumbnail),
        Bool<T>("options", "embedsubtitles", &T::EmbedSubtitles),
        Index<T>("options", "sponsorblock", &T::SponsorBlock, SponsorBlockItems.size()),
    };
    return keys;
}

} // namespace

TMainOptions DefaultMainOptions(const QString& myDocFolder, const QString& documentsFolder)
{
    TMainOptions o;
    o.OutputFolder = myDocFolder;
    o.LastDir = documentsFolder;
    return o;
}

TSettingsOptions DefaultSettingsOptions(int logicalProcessors)
{
    TSettingsOptions o;
    o.ProcessNumber = std::clamp(logicalProcessors, 1, MaxProcesses) - 1;
    return o;
}

TMainOptions LoadMainOptions(const TIniDocument& ini, const TMainOptions& defaults)
{
    return LoadBindings(MainKeys(), ini, defaults);
}

TCodecOptions LoadCodecOptions(const TIniDocument& ini, const TCodecOptions& defaults)
{
    return LoadBindings(CodecKeys(), ini, defaults);
}

TFilterOptions LoadFilterOptions(const TIniDocument& ini, const TFilterOptions& defaults)
{
    return LoadBindings(FilterKeys(), ini, defaults);
}

TSettingsOptions LoadSettingsOptions(const TIniDocument& ini, const TSettingsOptions& defaults)
{
    return LoadBindings(SettingsKeys(), ini, defaults);
}

void SaveMainOptions(TIniDocument& ini, const TMainOptions& options)
{
    SaveBindings(MainKeys(), ini, options);
}

void SaveCodecOptions(TIniDocument& ini, const TCodecOptions& options)
{
    SaveBindings(CodecKeys(), ini, options);
}

void SaveFilterOptions(TIniDocument& ini, const TFilterOptions& options)
{
    SaveBindings(FilterKeys(), ini, options);
}

void SaveSettingsOptions(TIniDocument& ini, const TSettingsOptions& options)
{
    SaveBindings(SettingsKeys(), ini, options);
}

bool SaveMainOptions(TIniFile& file, const TMainOptions& options)
{
    return SaveBindings(MainKeys(), file, options);
}

bool SaveCodecOptions(TIniFile& file, const TCodecOptions& options)
{
    return SaveBindings(CodecKeys(), file, options);
}

bool SaveFilterOptions(TIniFile& file, const TFilterOptions& options)
{
    return SaveBindings(FilterKeys(), file, options);
}

bool SaveSettingsOptions(TIniFile& file, const TSettingsOptions& options)
{
    return SaveBindings(SettingsKeys(), file, options);
}

namespace {
const QString kRunSection = QStringLiteral("Run");
const QString kFontNameKey = QStringLiteral("FontName");
const QString kFontFileKey = QStringLiteral("FontFile");
} // namespace

QString SnapshotIniText(const TOptionsSnapshot& options)
{
    TIniDocument ini;
    SaveMainOptions(ini, options.Main);
    SaveCodecOptions(ini, options.Codec);
    SaveFilterOptions(ini, options.Filters);
    SaveSettingsOptions(ini, options.Settings);
    ini.WriteString(kRunSection, kFontNameKey, options.Settings.FontName);
    ini.WriteString(kRunSection, kFontFileKey, options.Settings.FontFilePath);
    return ini.Text();
}

TOptionsSnapshot SnapshotFromIniText(const QString& text, const TOptionsSnapshot& defaults)
{
    const TIniDocument ini(text);
    TOptionsSnapshot options;
    options.Main = LoadMainOptions(ini, defaults.Main);
    options.Codec = LoadCodecOptions(ini, defaults.Codec);
    options.Filters = LoadFilterOptions(ini, defaults.Filters);
    options.Settings = LoadSettingsOptions(ini, defaults.Settings);
    options.Settings.FontName = ini.ReadString(kRunSection, kFontNameKey, defaults.Settings.FontName);
    options.Settings.FontFilePath = ini.ReadString(kRunSection, kFontFileKey, defaults.Settings.FontFilePath);
    return options;
}

} // namespace durivo
