#pragma once
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace durivo {

// Duration text of a file for which FFmpeg printed no "Duration:" line.
inline const QString NoDurationText = QStringLiteral("00:00:00.00");

// What one probe learned about a file: FFmpeg's stream list and duration, MPlayer's stream ids and
// subtitle tracks, and the subtitle files beside it. The audio lists of each tool are aligned among
// themselves (AudioStreams, AudioIndexes, AudioExtensions always have the same length).
struct TProbeResult
{
    QString FileName;
    QStringList SubtitleFiles;
    QStringList SubtitleTracks; // "LANGUAGE, NAME" in upper case
    QList<int> SubtitleTrackIndexes; // MPlayer subtitle id of each entry of SubtitleTracks
    QStringList AudioStreams; // "LANGUAGE, DETAILS" (language "Und" when FFmpeg names none)
    QList<int> AudioIndexes; // FFmpeg stream number of each audio stream
    QStringList AudioExtensions; // extension for extracting each stream unchanged; may be empty
    QList<int> AudioMencoderIndexes; // MPlayer audio ids in the order the player prints them
    int MEncoderVideoID = -1; // the last video id MPlayer printed
    QList<int> MEncoderVideoIndexes; // every MPlayer video id, in the order printed
    // The last video stream that is no picture: cover art ("(attached pic)") is not video.
    int FFmpegVideoID = -1;
    // Position of FFmpegVideoID among all the video streams FFmpeg printed, pictures included; -1 without.
    int FFmpegVideoOrdinal = -1;
    // Of the chosen video stream: the transfer FFmpeg names in its colour fields ("smpte2084") and the
    // bits per sample of its pixel format ("yuv420p10le" gives 10).
    QString VideoTransfer;
    int VideoBitDepth = 8;
    QList<int> AttachedPictures; // FFmpeg stream numbers of the cover pictures
    // "HH:MM:SS"; NoDurationText when FFmpeg printed none; empty when the printed one is no time.
    QString DurationStr = NoDurationText;

    bool TimedOut = false; // the tools were stopped at the time limit: the file counts as unreadable
    // A stream number that was no integer stopped that tool's parse (the entries before it stay).
    QStringList ParseErrors;
};

// Extension for extracting an audio stream of this codec unchanged; empty when there is none.
QString AudioExtensionOfCodec(const QString& codec);

// Reads FFmpeg's "-i FILE" output into result: DurationStr, the audio lists and FFmpegVideoID.
// Returns false when a stream number was no integer; the parse stopped at that line and its error
// is appended to ParseErrors.
bool ParseFFmpegOutput(const QStringList& lines, TProbeResult& result);

// Reads MPlayer's "-identify" output into result: subtitle tracks and ids, audio ids, video id.
// Same error rule as ParseFFmpegOutput.
bool ParseMPlayerOutput(const QStringList& lines, TProbeResult& result);

// The MPlayer video id of the stream FFmpeg chose. MPlayer does not tell a cover picture from video:
// -1 when FFmpeg saw pictures only; the id at the same position among the video streams when it saw
// pictures beside video; MPlayer's last id otherwise.
int ChosenMEncoderVideoID(const TProbeResult& result);

// Subtitle files beside the source, named like it, in the order .srt, .idx, .ass, .sub.
// The extension is matched without case (an exact match is preferred). Empty when the source is missing.
QStringList FindSubtitleFiles(const QString& sourceFile);

// Seconds of a probe's duration text: "HH:MM:SS" as TimeToInt reads it (never below 0), and also more than two
// hour digits ("123:04:05"). 0 for anything else ("00:00:00.00", empty).
int ProbeDurationSeconds(const QString& durationText);

} // namespace durivo

Q_DECLARE_METATYPE(durivo::TProbeResult)
