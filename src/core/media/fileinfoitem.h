#pragma once
#include "probeparsers.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

namespace durivo {

// Whether a file's subtitle choice is an embedded track or a subtitle file beside it.
enum class TSubtitleType { embedded, subfile };

struct TFileDatePair
{
    QDateTime CreateDate; // local time
    QDateTime ModifiedDate; // local time

    friend bool operator==(const TFileDatePair&, const TFileDatePair&) = default;
};

// One file of the source list: what the probe learned and the user's per-file choices.
// Builders and players receive an index into the list of these.
struct TFileInfoItem
{
    int FFMmpegVideoID = -1; // FFmpeg stream number of the video stream; -1 without video
    int MEncoderVideoID = -1; // MPlayer video id; -1 without video
    QString VideoTransfer; // transfer of the video ("smpte2084", "arib-std-b67", ...); empty when untold
    int VideoBitDepth = 8; // bits per sample of the video's pixel format
    QStringList SubtitleFiles; // subtitle files beside the source
    int SubtitleIndex = -1; // chosen entry of SubtitleFiles
    double SubtitleDelay = 0; // seconds
    QStringList SubtitleTracks; // embedded subtitle tracks, display texts
    int SubtitleTrackIndex = -1; // chosen entry of SubtitleTracks
    QList<int> SubtitleTrackIndexes; // MPlayer subtitle id of each entry of SubtitleTracks
    TSubtitleType SelectedSubtitleType = TSubtitleType::embedded;
    QStringList AudioTracks; // display texts (from FFmpeg)
    int AudioIndex = -1; // chosen audio track
    QList<int> AudioIDs; // FFmpeg stream number of each audio track
    QList<int> AudioMencoderIDs; // MPlayer audio ids, position by position
    QStringList AudioExtensions; // extension for extracting each track unchanged (may be empty)
    double AudioDelay = 0; // seconds
    int StartPosition = 0; // trim start, seconds
    int EndPosition = 0; // trim end, seconds
    int ConstDuration = 0; // full duration, seconds; never changed after adding
    QString FilePath;
    TFileDatePair FileDate;
    QString DurationText; // what the list's "Duration" column shows

    // FFmpeg stream number of the chosen audio track; "1" when AudioIndex is outside the list.
    QString SelectedAudio() const;
    // MPlayer audio id of the chosen track; "1" when outside.
    QString SelectedMEncoderAudio() const;
    // Extension of the chosen track; ".wav" when AudioIndex is outside the list.
    QString SelectedAudioExt() const;
    // The chosen subtitle file; empty when SubtitleIndex is outside.
    QString SelectedSubtitleFile() const;
    // MPlayer id of the chosen embedded track; empty when outside.
    QString SelectedSubtitleTrack() const;

    friend bool operator==(const TFileInfoItem&, const TFileInfoItem&) = default;
};

using TFileInfoList = QList<TFileInfoItem>;

// The track whose display text contains the first matching key of a ";"-separated language
// setting ("ger;eng": keys are tried in order, each against the tracks in order, upper-cased,
// with no trimming; empty keys are skipped). 0 when no key matches; -1 when there are no tracks.
int ChooseDefaultTrack(const QStringList& tracks, const QString& languageSetting);

// The two Settings values "Default audio track language" and "Default subtitle track language".
struct TDefaultLanguages
{
    QString Audio;
    QString Subtitle;
};

// The outcome of adding one probed file.
struct TAddOutcome
{
    bool Added = false;
    TFileInfoItem Item; // valid when Added
    QString LogLine; // for the main log when the file is dropped ("Duration is zero: " + path)
    QStringList Warnings; // the probe's parse errors: shown to the user, the file is still added
};

// Builds the list item of a probed file (result.FileName is its path). The duration is the probe's
// text; when FFmpeg printed a duration that is no time, the MediaInfo duration (ms) is asked instead.
// A file with no duration of at least one second, or whose probe ran out of time, is dropped.
TAddOutcome MakeFileInfoItem(const TProbeResult& result, const TDefaultLanguages& languages,
                             const std::function<int(const QString&)>& mediaInfoDuration = {});

// What the three track pickers show for a row (a null item: the row is not selected, all empty).
enum TSubtitlePickerKind { spEmbedded = 0, spSubtitleFiles = 1 };
struct TTrackPickers
{
    QStringList AudioEntries; // FFmpeg id + ". " + track text
    int AudioSelected = -1; // -1 selects nothing
    int SubtitleType = spEmbedded; // index of "Embedded" / "Subtitle Files"
    QStringList SubtitleEntries; // tracks or files, after SubtitleType
    int SubtitleSelected = -1;
};
TTrackPickers TrackPickersOf(const TFileInfoItem* item);
// The subtitle picker's entries and selection for a kind.
QStringList SubtitlePickerEntries(const TFileInfoItem& item, int kind);
int SubtitlePickerSelection(const TFileInfoItem& item, int kind);

// The user's choices in the pickers, applied to the selected row's item.
// Audio: the chosen entry becomes AudioIndex; "1. No audio" and an empty picker give -1.
void ApplyAudioPick(TFileInfoItem& item, int selectedIndex, int entryCount, const QString& text);
// Subtitle kind: sets SelectedSubtitleType; the caller refills the subtitle picker (SubtitlePickerEntries).
void ApplySubtitleTypePick(TFileInfoItem& item, int kind);
// Subtitle entry: SubtitleTrackIndex (embedded) or SubtitleIndex (files); -1 when the picker is empty.
void ApplySubtitlePick(TFileInfoItem& item, int kind, int selectedIndex, int entryCount);

} // namespace durivo

Q_DECLARE_METATYPE(durivo::TFileInfoItem)
