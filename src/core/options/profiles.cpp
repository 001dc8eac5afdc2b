/*
 * Moves profile values between INI documents, TProfile and the options snapshot, and finds
 * profiles by folder and by search text. To load one, ProfileFileName turns a display name into a
 * path, ReadProfileFile parses it and ApplyProfile lays the values over a copy of the options;
 * saving goes through ProfileFromOptions and WriteProfileFile. Some choices are stored as list
 * indexes and others as item texts, so reordering an item list changes what existing files mean.
 * Indexes are range-checked when applied, not when read.
 */
#include "profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace durivo {

namespace {

// Longest file name the file systems take, in bytes.
constexpr int MaxFileNameBytes = 255;

// Private-profile reads drop one pair of double quotes around a value.
QString Unquote(const QString& value)
{
    // The length test stops a single quote character from counting as both the opening and the
    // closing one. Only the outer pair goes: ""a"" becomes "a", still quoted.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// Counterpart of Unquote. A value that already has quotes at both ends gets a second pair, so
// reading strips the added pair and returns the original. Empty text leaves early because front()
// and back() need at least one character.
QString QuoteIfNeeded(const QString& value)
{
    if (value.isEmpty())
        return value;
    const bool edgeBlank = value.front().isSpace() || value.back().isSpace();
    const bool looksQuoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    return edgeBlank || looksQuoted ? u'"' + value + u'"' : value;
}

// Blanks beside the marker stay: "720x576 (PAL)" becomes "720x576 " with its trailing blank.
QString RemovePal(QString value)
{
    return value.remove(QStringLiteral("(PAL)"), Qt::CaseInsensitive);
}

bool HasControlCharacter(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QStringList ProfileNamesIn(const QString& folder)
{
    QDir dir(folder);
    QStringList names;
    // Hidden and system files are listed as well. Sorting is left to the code below, which needs
    // its own order.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        const QString file = fi.fileName();
        // The strict size test skips a file called just ".pdo", which would give an empty name.
        // The extension must match in case, so "a.PDO" is not listed.
        if (file.size() > ProfileExtension.size() && file.endsWith(ProfileExtension))
            names << file.left(file.size() - ProfileExtension.size());
    }
    // Names that differ only in case compare equal at first; the case-sensitive second test gives
    // them a fixed order, "Film" before "film", whatever order the directory returned.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

TProfile ReadProfile(const TIniDocument& ini)
{
    TProfile p;
    const QString& s = ProfileSection;
    // Testing for the key separates a missing value from an empty one: a missing key takes the
    // default, while a key present with no text yields an empty string. The defaults passed below
    // are the member initializers of TProfile.
    const auto text = [&](const char* key, const QString& def) {
        const QString k = QString::fromLatin1(key);
        return ini.HasKey(s, k) ? Unquote(ini.ReadString(s, k)) : def;
    };
    const auto integer = [&](const char* key, int def) {
        return ini.ReadInteger(s, QString::fromLatin1(key), def);
    };
    p.VCodec = integer("VCodec", p.VCodec);
    p.VBitrate = text("VBitrate", p.VBitrate);
    p.VideoSize = RemovePal(text("VideoSize", p.VideoSize));
    p.Width = RemovePal(text("Width", p.Width));
    p.Height = RemovePal(text("Height", p.Height));
    p.FPS = text("FPS", p.FPS);
    p.VAR = integer("VAR", p.VAR);
    p.ACodec = integer("ACodec", p.ACodec);
    p.ABitrate = text("ABitrate", p.ABitrate);
    p.ASR = integer("ASR", p.ASR);
    p.AChan = integer("AChan", p.AChan);
    p.Encoder = integer("Encoder", p.Encoder);
    p.Container = integer("Container", p.Container);
    p.CustomAudio = text("CustomAudio", p.CustomAudio);
    p.CustomVideo = text("CustomVideo", p.CustomVideo);
    return p;
}

// A null profile turns this into a plain test that the file opens. Contents are not validated: a
// file without the section still returns true and yields the defaults.
bool ReadProfileFile(const QString& fileName, TProfile* profile)
{
    QFile f(fileName);
    if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    if (profile)
        *profile = ReadProfile(TIniDocument(QString::fromUtf8(f.readAll())));
    return true;
}

// The key names must stay the same as in ReadProfile; a key renamed on one side only would come
// back as its default.
void WriteProfile(TIniDocument& ini, const TProfile& p)
{
    const QString& s = ProfileSection;
    const auto text = [&](const char* key, const QString& value) {
        ini.WriteString(s, QString::fromLatin1(key), QuoteIfNeeded(value));
    };
    const auto integer = [&](const char* key, int value) {
        ini.WriteString(s, QString::fromLatin1(key), QString::number(value));
    };
    integer("VCodec", p.VCodec);
    text("VBitrate", p.VBitrate);
    text("VideoSize", p.VideoSize);
    text("Width", p.Width);
    text("Height", p.Height);
    text("FPS", p.FPS);
    integer("VAR", p.VAR);
    integer("ACodec", p.ACodec);
    text("ABitrate", p.ABitrate);
    integer("ASR", p.ASR);
    integer("AChan", p.AChan);
    integer("Encoder", p.Encoder);
    integer("Container", p.Container);
    text("CustomAudio", p.CustomAudio);
    text("CustomVideo", p.CustomVideo);
}

bool WriteProfileFile(const QString& fileName, const TProfile& profile, QString* error)
{
    if (fileName.isEmpty()) {
        if (error)
            *error = QStringLiteral("No profile file name");
        return false;
    }
    TIniFile file(fileName);
    // The existing document is loaded first and then updated, since saving a fresh one would drop
    // its other sections and keys. *error is written only on failure.
    TIniDocument doc = file.Load();
    WriteProfile(doc, profile);
    const bool ok = file.Save(doc);
    if (!ok && error)
        *error = file.LastError();
    return ok;
}

TProfile ProfileFromOptions(const TOptionsSnapshot& o)
{
    TProfile p;
    p.VCodec = o.Main.VideoCodec;
    p.VBitrate = o.Codec.VideoBitrate;
    p.VideoSize = o.Codec.VideoSizeText();
    p.Width = o.Codec.Width;
    p.Height = o.Codec.Height;
    p.FPS = o.Codec.FrameRateText();
    p.VAR = o.Codec.AspectRatio;
    p.ACodec = o.Main.AudioCodec;
    p.ABitrate = o.Codec.AudioBitrate;
    p.ASR = o.Codec.SampleRate;
    p.AChan = o.Codec.Channels;
    p.Encoder = o.Main.Encoder;
    p.Container = o.Main.Container;
    // ApplyProfile makes the same test, so custom texts return to the pair of edits they came
    // from. An encoder without a selection counts as FFmpeg in both places.
    const bool ffmpeg = o.Main.Encoder != enMEncoder;
    p.CustomAudio = ffmpeg ? o.Codec.FFmpegCustomAudioText : o.Codec.MEncoderCustomAudioText;
    p.CustomVideo = ffmpeg ? o.Codec.FFmpegCustomVideoText : o.Codec.MEncoderCustomVideoText;
    return p;
}

// These choices are not the TProfile defaults: the reset picks acAAC and enMEncoder, where a new
// TProfile has acMp3 and enFFmpeg. The bitrates and size are taken by position, so inserting an
// item earlier in those lists changes the reset result.
TProfile ResetProfileValues(const TProfile& profile)
{
    TProfile p = profile;
    p.VCodec = vcXvid;
    p.VBitrate = VideoBitrateItems[6];
    p.VideoSize = VideoSizeItems[6];
    p.FPS = FrameRateItems[fpsSameAsSource];
    p.VAR = 1;
    p.ACodec = acAAC;
    p.ABitrate = AudioBitrateItems[7];
    p.ASR = sr44100;
    p.AChan = chStereo;
    p.Encoder = enMEncoder;
    return p;
}

TOptionsSnapshot ApplyProfile(const TOptionsSnapshot& options, const TProfile& p)
{
    TOptionsSnapshot o = options;
    o.Main.VideoCodec = IndexOrNone(p.VCodec, VideoEncoderItems.size());
    o.Codec.VideoBitrate = p.VBitrate;
    // indexOf needs an exact match, including case and blanks, so "854x480" does not find the item
    // "854x480 " and gives -1.
    o.Codec.VideoSize = VideoSizeItems.indexOf(p.VideoSize);
    o.Codec.Width = p.Width;
    o.Codec.Height = p.Height;
    o.Codec.FrameRate = FrameRateItems.indexOf(p.FPS);
    o.Codec.AspectRatio = IndexOrNone(p.VAR, AspectRatioItems.size());
    o.Main.AudioCodec = IndexOrNone(p.ACodec, AudioEncoderItems.size());
    o.Codec.AudioBitrate = p.ABitrate;
    o.Codec.SampleRate = IndexOrNone(p.ASR, SampleRateItems.size());
    o.Codec.Channels = IndexOrNone(p.AChan, ChannelItems.size());
    o.Main.Encoder = IndexOrNone(p.Encoder, EncoderItems.size());
    o.Main.Container = IndexOrNone(p.Container, ContainerItems.size());
    // This reads the encoder assigned just above, not the one in the incoming options, so it must
    // stay after that assignment. The custom texts of the other encoder keep their previous
    // values.
    if (o.Main.Encoder != enMEncoder) {
        o.Codec.FFmpegCustomAudioText = p.CustomAudio;
        o.Codec.FFmpegCustomVideoText = p.CustomVideo;
    } else {
        o.Codec.MEncoderCustomAudioText = p.CustomAudio;
        o.Codec.MEncoderCustomVideoText = p.CustomVideo;
    }
    return o;
}

// The blank after the prefix is not required: "[User]Film" counts as a user profile, "[user] Film"
// does not.
bool IsUserProfile(const QString& name)
{
    return name.startsWith(UserProfilePrefix, Qt::CaseSensitive);
}

QString UserProfileName(const QString& typedName)
{
    return UserProfilePrefix + u' ' + typedName;
}

QString BuiltInProfileFolder(const TProfileFolders& folders)
{
    return WithTrailingSlash(folders.ProgramFolder) + QStringLiteral("Profiles");
}

QString ProfileFileName(const QString& name, const TProfileFolders& folders)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || HasControlCharacter(name))
        return {};
    if (IsUserProfile(name))
        return WithTrailingSlash(folders.AppDataFolder) + name + ProfileExtension;
    return BuiltInProfileFolder(folders) + u'/' + name + ProfileExtension;
}

TProfileListing LoadProfiles(const TProfileFolders& folders)
{
    TProfileListing listing;
    const QString builtIn = BuiltInProfileFolder(folders);
    // Without the built-in folder the user profiles are not listed either. An existing but empty
    // folder still sets FolderFound.
    if (!QFileInfo(builtIn).isDir())
        return listing;
    listing.FolderFound = true;
    QStringList names = ProfileNamesIn(builtIn);
    // QDir treats an empty path as the current directory, so without this test profiles from the
    // working directory would be listed.
    if (!folders.AppDataFolder.isEmpty())
        names += ProfileNamesIn(folders.AppDataFolder);
    for (const QString& n : names)
        if (!ProfileFileName(n, folders).isEmpty())
            listing.Names << n;
    return listing;
}

bool IsValidFileName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || HasControlCharacter(name))
        return false;
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    for (const QChar c : name)
        if (forbidden.contains(c))
            return false;
    // The limit counts UTF-8 bytes, not characters. "[User] " takes 7 and ".pdo" 4, leaving 244
    // for the name: 244 ASCII letters, but only 122 letters of two bytes each.
    return (UserProfileName(name) + ProfileExtension).toUtf8().size() <= MaxFileNameBytes;
}

// Builds a regular expression from the mask. "dvd pal" becomes "*dvd*pal*" and then
// ".*dvd.*pal.*", which matches "DVD (PAL)"; the words must appear in the typed order, so "pal
// dvd" does not match it.
bool ProfileSearchMatches(const QString& name, const QString& text)
{
    QString mask = u'*' + text + u'*';
    mask.replace(u' ', u'*');
    QString pattern;
    for (const QChar c : mask) {
        if (c == u'*')
            pattern += QStringLiteral(".*");
        else if (c == u'?')
            pattern += u'.';
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::DotMatchesEverythingOption);
    return re.match(name).hasMatch();
}

TProfileSearch SearchProfiles(const QStringList& names, const QString& text, int indexBeforeSearch)
{
    TProfileSearch result;
    if (names.isEmpty())
        return result;
    // Blank text needs its own branch because its mask would match the first name. A remembered
    // index outside the list gives -1 with Select true, which clears the selection instead of
    // leaving it alone.
    if (text.trimmed().isEmpty()) {
        result.Select = true;
        result.Index = IndexOrNone(indexBeforeSearch, names.size());
        return result;
    }
    for (int i = 0; i < names.size(); ++i) {
        if (ProfileSearchMatches(names[i], text)) {
            result.Select = true;
            result.Index = i;
            break;
        }
    }
    return result;
}

} // namespace durivo
