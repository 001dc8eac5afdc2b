/*
 * Turns a probe result into a list item and links that item to the track pickers. MakeFileInfoItem
 * drops files without a usable duration, copies the track lists and picks default tracks by
 * language. TrackPickersOf then derives what the pickers show, and the Apply functions write the
 * user's picks back as indexes. Those indexes are stored unchecked, with -1 for no choice, so the
 * code that reads them tests them against the list at hand.
 */
#include "fileinfoitem.h"

#include "core/app/helpers.h"
#include "mediainfoqueries.h"

#include <QFileInfo>

namespace durivo {

namespace {

// AudioIndex is used on three lists that may differ in length, so each lookup tests its own list.
template <typename T>
bool Inside(const QList<T>& list, int index)
{
    return index >= 0 && index < list.size();
}

} // namespace

QString TFileInfoItem::SelectedAudio() const
{
    // With AudioIDs {1, 2}, index 1 gives "2" and index -1 gives "1". The text therefore does not
    // tell that no audio was chosen; AudioIndex does.
    return Inside(AudioIDs, AudioIndex) ? QString::number(AudioIDs[AudioIndex]) : QStringLiteral("1");
}

QString TFileInfoItem::SelectedMEncoderAudio() const
{
    // There may be fewer MPlayer ids than tracks: with two ids and the third track chosen, this
    // gives "1".
    return Inside(AudioMencoderIDs, AudioIndex) ? QString::number(AudioMencoderIDs[AudioIndex])
                                                : QStringLiteral("1");
}

QString TFileInfoItem::SelectedAudioExt() const
{
    // Only an index outside the list gives ".wav"; an empty entry inside it is returned empty.
    return Inside(AudioExtensions, AudioIndex) ? AudioExtensions[AudioIndex] : QStringLiteral(".wav");
}

QString TFileInfoItem::SelectedSubtitleFile() const
{
    return Inside(SubtitleFiles, SubtitleIndex) ? SubtitleFiles[SubtitleIndex] : QString();
}

QString TFileInfoItem::SelectedSubtitleTrack() const
{
    return Inside(SubtitleTrackIndexes, SubtitleTrackIndex) ? QString::number(SubtitleTrackIndexes[SubtitleTrackIndex])
                                                            : QString();
}

// The order of the keys outranks the order of the tracks: "ger;eng" on the tracks "ENG" and "GER"
// gives 1, because "GER" is looked for in all tracks first.
int ChooseDefaultTrack(const QStringList& tracks, const QString& languageSetting)
{
    if (tracks.isEmpty())
        return -1;
    // An empty setting splits into a single empty key, which is skipped, so the first track is
    // chosen.
    const QStringList keys = languageSetting.split(u';');
    for (const QString& key : keys) {
        // An empty key would match every track and hide the keys after it.
        if (key.isEmpty())
            continue;
        // Only the key is upper-cased and the search is case-sensitive: "eng" finds a track text
        // holding "ENG" but not one holding "eng".
        const QString upper = key.toUpper();
        for (int i = 0; i < tracks.size(); ++i)
            if (tracks[i].contains(upper))
                return i;
    }
    return 0;
}

TAddOutcome MakeFileInfoItem(const TProbeResult& result, const TDefaultLanguages& languages,
                             const std::function<int(const QString&)>& mediaInfoDuration)
{
    TAddOutcome outcome;
    const QString& path = result.FileName;
    // Taken before the early returns, so a dropped file still hands over its parse errors.
    outcome.Warnings = result.ParseErrors;
    if (result.TimedOut) {
        outcome.LogLine = QStringLiteral("Probe timed out: ") + path;
        return outcome;
    }

    TFileInfoItem& item = outcome.Item;
    if (!result.DurationStr.isEmpty()) {
        item.EndPosition = ProbeDurationSeconds(result.DurationStr);
    } else {
        // An empty function object tests false, and MediaInfoDuration is then used.
        const int ms = mediaInfoDuration ? mediaInfoDuration(path) : MediaInfoDuration(path);
        // Whole seconds, rounded down: 1999 ms gives 1, while 999 ms gives 0 and the file is
        // dropped below.
        item.EndPosition = ms / 1000;
    }
    item.StartPosition = 0;
    if (item.EndPosition < 1) {
        outcome.LogLine = QStringLiteral("Duration is zero: ") + path;
        return outcome;
    }

    item.SubtitleFiles = result.SubtitleFiles;
    item.SubtitleIndex = item.SubtitleFiles.isEmpty() ? -1 : 0;
    item.SubtitleDelay = 0;
    // Tracks and ids are kept pairwise: a shorter list cuts the other.
    const qsizetype subtitleCount = qMin(result.SubtitleTracks.size(), result.SubtitleTrackIndexes.size());
    // With three texts and two ids, two of each are kept, so one index is valid for both lists.
    item.SubtitleTracks = result.SubtitleTracks.mid(0, subtitleCount);
    item.SubtitleTrackIndexes = result.SubtitleTrackIndexes.mid(0, subtitleCount);
    item.SubtitleTrackIndex = ChooseDefaultTrack(item.SubtitleTracks, languages.Subtitle);
    // A subtitle file beside the source takes precedence over embedded tracks.
    item.SelectedSubtitleType = item.SubtitleFiles.isEmpty() ? TSubtitleType::embedded : TSubtitleType::subfile;

    // Unlike the subtitle tracks, the audio lists are not cut to a common length.
    item.AudioTracks = result.AudioStreams;
    item.AudioIDs = result.AudioIndexes;
    item.AudioMencoderIDs = result.AudioMencoderIndexes;
    item.AudioExtensions = result.AudioExtensions;
    item.AudioIndex = ChooseDefaultTrack(item.AudioTracks, languages.Audio);
    item.AudioDelay = 0;

    item.ConstDuration = item.EndPosition;
    item.FilePath = path;
    const QDateTime modified = QFileInfo(path).lastModified();
    // A file whose modification time cannot be read gets the current time. Both dates receive the
    // same value; the creation time is not queried.
    const QDateTime when = modified.isValid() ? modified : QDateTime::currentDateTime();
    item.FileDate.CreateDate = when;
    item.FileDate.ModifiedDate = when;
    item.FFMmpegVideoID = result.FFmpegVideoID;
    item.VideoTransfer = result.VideoTransfer;
    item.VideoBitDepth = result.VideoBitDepth;
    item.MEncoderVideoID = ChosenMEncoderVideoID(result);
    item.DurationText = result.DurationStr.isEmpty() ? IntegerToTime(item.EndPosition) : result.DurationStr;
    outcome.Added = true;
    return outcome;
}

QStringList SubtitlePickerEntries(const TFileInfoItem& item, int kind)
{
    // Any kind other than spSubtitleFiles counts as embedded.
    return kind == spSubtitleFiles ? item.SubtitleFiles : item.SubtitleTracks;
}

int SubtitlePickerSelection(const TFileInfoItem& item, int kind)
{
    const int index = kind == spSubtitleFiles ? item.SubtitleIndex : item.SubtitleTrackIndex;
    const qsizetype count = SubtitlePickerEntries(item, kind).size();
    return index >= 0 && index < count ? index : -1;
}

TTrackPickers TrackPickersOf(const TFileInfoItem* item)
{
    TTrackPickers pickers;
    if (!item)
        return pickers;
    // An entry needs both an id and a text, so the shorter list sets the number of entries. Id 2
    // with the text "ENG" is shown as "2. ENG".
    const qsizetype count = qMin(item->AudioIDs.size(), item->AudioTracks.size());
    for (qsizetype i = 0; i < count; ++i)
        pickers.AudioEntries.append(QString::number(item->AudioIDs[i]) + QStringLiteral(". ") + item->AudioTracks[i]);
    // An index beyond the entries shows as no selection; the item itself is left as it is.
    pickers.AudioSelected = item->AudioIndex >= 0 && item->AudioIndex < pickers.AudioEntries.size() ? item->AudioIndex : -1;
    pickers.SubtitleType = item->SelectedSubtitleType == TSubtitleType::subfile ? spSubtitleFiles : spEmbedded;
    pickers.SubtitleEntries = SubtitlePickerEntries(*item, pickers.SubtitleType);
    pickers.SubtitleSelected = SubtitlePickerSelection(*item, pickers.SubtitleType);
    return pickers;
}

// The whole entry text is compared, number included, so "2. No audio" would be stored as an
// ordinary pick.
void ApplyAudioPick(TFileInfoItem& item, int selectedIndex, int entryCount, const QString& text)
{
    if (entryCount <= 0 && text.isEmpty())
        item.AudioIndex = -1;
    else if (text == QLatin1String("1. No audio"))
        item.AudioIndex = -1;
    else
        item.AudioIndex = selectedIndex;
}

// An unknown kind leaves the item unchanged.
void ApplySubtitleTypePick(TFileInfoItem& item, int kind)
{
    if (kind == spEmbedded)
        item.SelectedSubtitleType = TSubtitleType::embedded;
    else if (kind == spSubtitleFiles)
        item.SelectedSubtitleType = TSubtitleType::subfile;
}

// Only the index of the given kind changes, so the choice made for the other kind is still there
// when the user switches back.
void ApplySubtitlePick(TFileInfoItem& item, int kind, int selectedIndex, int entryCount)
{
    const int index = entryCount <= 0 ? -1 : selectedIndex;
    if (kind == spEmbedded)
        item.SubtitleTrackIndex = index;
    else if (kind == spSubtitleFiles)
        item.SubtitleIndex = index;
}

} // namespace durivo
