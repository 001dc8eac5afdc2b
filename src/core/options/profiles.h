#pragma once
// Profiles: ".pdo" INI files with one section "Main" that fill the main-window codec choices and the
// Codec Options values in one step. Built-in ones live in the program folder's "Profiles" folder,
// user ones ("[User] " + name) in the application-data folder.
#include "core/app/inifile.h"
#include "core/options/optionsnapshot.h"

#include <QString>
#include <QStringList>

namespace durivo {

// The fifteen keys of section "Main", with the values a missing key (or an integer key holding no
// number) takes. Integer keys keep what the file says; ApplyProfile turns an index outside its list
// into "no selection".
struct TProfile {
    int VCodec = vcXvid;                           // VCodec     VideoEncoderList index
    QString VBitrate = QStringLiteral("1024");     // VBitrate   video bitrate text (kbit/s)
    QString VideoSize = QStringLiteral("512x384"); // VideoSize  VideoSizeList item text
    QString Width = QStringLiteral("512");         // Width
    QString Height = QStringLiteral("320");        // Height
    QString FPS = QStringLiteral("25");            // FPS        VideoFPSList item text
    int VAR = 1;                                   // VAR        VideoAspectRatioList index
    int ACodec = acMp3;                            // ACodec     AudioEncoderList index
    QString ABitrate = QStringLiteral("128");      // ABitrate   audio bitrate text (kbit/s)
    int ASR = sr44100;                             // ASR        AudioSampleRateList index
    int AChan = chStereo;                          // AChan      AudioChannelsList index
    int Encoder = enFFmpeg;                        // Encoder    EncoderList index
    int Container = ctMP4;                         // Container  ContainerList index
    QString CustomAudio;                           // CustomAudio
    QString CustomVideo;                           // CustomVideo

    friend bool operator==(const TProfile&, const TProfile&) = default;
};

inline const QString ProfileSection = QStringLiteral("Main");
inline const QString ProfileExtension = QStringLiteral(".pdo");
inline const QString UserProfilePrefix = QStringLiteral("[User]");

// Reads section "Main". "(PAL)" is removed from VideoSize, Width and Height wherever it occurs, in any
// case. A text value written between double quotes loses the quotes, so blanks at its ends survive
// (the size item "854x480 " keeps its trailing blank).
TProfile ReadProfile(const TIniDocument& ini);
// False when the file does not exist or cannot be read.
bool ReadProfileFile(const QString& fileName, TProfile* profile);
// Writes all fifteen keys to section "Main", keeping the rest of the document. Texts with blanks at an
// end are written between double quotes.
void WriteProfile(TIniDocument& ini, const TProfile& profile);
// Creates the file when missing; false (with the reason in *error) when it cannot be written.
bool WriteProfileFile(const QString& fileName, const TProfile& profile, QString* error = nullptr);

// The profile values of the current options (what the Profile Editor starts from).
TProfile ProfileFromOptions(const TOptionsSnapshot& options);
// "Reset Values" of the Profile Editor: fixed item choices; container, width, height and the custom
// texts stay.
TProfile ResetProfileValues(const TProfile& profile);

// A restored or chosen profile applied to the options: codecs, container, encoder and the Codec
// Options values it carries. A text naming no item leaves that list without a selection (-1); the
// custom texts go to the FFmpeg custom edits unless the encoder is now MEncoder (0).
TOptionsSnapshot ApplyProfile(const TOptionsSnapshot& options, const TProfile& profile);

struct TProfileFolders {
    QString ProgramFolder; // folder of the executable
    QString AppDataFolder; // FAppDataFolder
};

// A display name beginning with the six characters "[User]" (case as written).
bool IsUserProfile(const QString& name);
// Display name of a new profile: "[User] " + the typed name.
QString UserProfileName(const QString& typedName);
// Program folder + "/Profiles".
QString BuiltInProfileFolder(const TProfileFolders& folders);
// The file of a display name: user profiles in the application-data folder, the others in the
// built-in folder. Empty when the name is empty, "." or "..", or holds a path separator or a
// control character, so no name can reach a file outside the two folders.
QString ProfileFileName(const QString& name, const TProfileFolders& folders);

struct TProfileListing {
    bool FolderFound = false; // false: "Cannot load profiles!" and the list stays as it was
    QStringList Names;        // built-in names, then user names
};
// Names of the "*.pdo" files (without extension) of the built-in folder and then of the
// application-data folder, each group in name order without regard to case. Names whose file
// ProfileFileName would refuse are left out.
TProfileListing LoadProfiles(const TProfileFolders& folders);

// A name typed for a new profile: not empty, not "." or "..", no character of  " * / : < > ? \ |
// and no control character, and short enough that "[User] " + name + ".pdo" is a legal file name.
bool IsValidFileName(const QString& name);

// Search box: the mask "*" + text + "*" with every blank of the text turned into "*", matched
// against the whole name without regard to case; "*" is any run of characters, "?" any one
// character, everything else stands for itself.
bool ProfileSearchMatches(const QString& name, const QString& text);

struct TProfileSearch {
    bool Select = false; // false: leave the selection as it is
    int Index = -1;      // index to select and apply when Select is true
};
// A change of the search text: an empty (trimmed) text selects the index remembered when the search
// box was entered; otherwise the first matching name. Nothing happens for an empty list or when no
// name matches.
TProfileSearch SearchProfiles(const QStringList& names, const QString& text, int indexBeforeSearch);

} // namespace durivo
