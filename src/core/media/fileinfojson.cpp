/*
 * Stores the source list as a JSON array and reads it back. Writing goes from
 * WriteFileInfoListFile through FileInfoListToJson to one object per item, and reading takes the
 * reverse path. The small reader functions fall back to a given value, so an entry lacking some
 * keys still loads; only the path is required. The key names appear in both FileInfoItemToJson and
 * FileInfoItemFromJson and must match, or a value silently returns to its default on loading.
 */
#include "fileinfojson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace durivo {

namespace {

QJsonArray IntArray(const QList<int>& values)
{
    QJsonArray array;
    for (const int value : values)
        array.append(value);
    return array;
}

// Written in UTC, so the text does not depend on the time zone of the machine: noon at UTC+2 is
// stored as 10:00 with a "Z". An invalid date becomes an empty text, which Date reads back as an
// invalid date.
QString DateText(const QDateTime& date)
{
    return date.isValid() ? date.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// Readers: a key that is missing or of another type keeps the value given.
int Int(const QJsonObject& o, const char* key, int value)
{
    // toInt also falls back for a number that is not whole: 5.5 gives the value passed in.
    return o.value(QLatin1String(key)).toInt(value);
}

double Double(const QJsonObject& o, const char* key, double value)
{
    return o.value(QLatin1String(key)).toDouble(value);
}

QString String(const QJsonObject& o, const char* key, const QString& value)
{
    // A key that is present with an empty text gives the empty text, not the fallback.
    return o.value(QLatin1String(key)).toString(value);
}

QStringList Strings(const QJsonObject& o, const char* key, const QStringList& value)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return value;
    QStringList list;
    // An element that is not a string becomes an empty one instead of being left out, because the
    // track lists are matched by position.
    for (const QJsonValue& e : v.toArray())
        list << e.toString();
    return list;
}

QList<int> Ints(const QJsonObject& o, const char* key, const QList<int>& value)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return value;
    QList<int> list;
    // The position is kept here too: [1, "x", 3] is read as 1, -1, 3.
    for (const QJsonValue& e : v.toArray())
        list << e.toInt(-1);
    return list;
}

// A missing key or another type keeps the given value, but a text that is no date gives an invalid
// date.
QDateTime Date(const QJsonObject& o, const char* key, const QDateTime& value)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return value;
    const QDateTime date = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    // Back to local time, which is what TFileDatePair holds.
    return date.isValid() ? date.toLocalTime() : QDateTime();
}

TSubtitleType SubtitleType(const QJsonObject& o, TSubtitleType value)
{
    // The empty fallback equals neither word below, so a missing key ends at the given value, just
    // as an unknown word does.
    const QString text = String(o, "subtitleType", QString());
    if (text == QLatin1String("file"))
        return TSubtitleType::subfile;
    if (text == QLatin1String("embedded"))
        return TSubtitleType::embedded;
    return value;
}

// Returning false lets callers report and leave in one statement. The error pointer may be null.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// The order of the entries does not matter, since QJsonObject keeps its keys sorted. The subtitle
// type is stored as a word, so renumbering the enum would not change the meaning of saved lists.
QJsonObject FileInfoItemToJson(const TFileInfoItem& item)
{
    return QJsonObject{
        {QStringLiteral("path"), item.FilePath},
        {QStringLiteral("durationText"), item.DurationText},
        {QStringLiteral("duration"), item.ConstDuration},
        {QStringLiteral("start"), item.StartPosition},
        {QStringLiteral("end"), item.EndPosition},
        {QStringLiteral("created"), DateText(item.FileDate.CreateDate)},
        {QStringLiteral("modified"), DateText(item.FileDate.ModifiedDate)},
        {QStringLiteral("ffmpegVideoId"), item.FFMmpegVideoID},
        {QStringLiteral("mencoderVideoId"), item.MEncoderVideoID},
        {QStringLiteral("videoTransfer"), item.VideoTransfer},
        {QStringLiteral("videoBitDepth"), item.VideoBitDepth},
        {QStringLiteral("audioTracks"), QJsonArray::fromStringList(item.AudioTracks)},
        {QStringLiteral("audioIds"), IntArray(item.AudioIDs)},
        {QStringLiteral("audioMencoderIds"), IntArray(item.AudioMencoderIDs)},
        {QStringLiteral("audioExtensions"), QJsonArray::fromStringList(item.AudioExtensions)},
        {QStringLiteral("audioIndex"), item.AudioIndex},
        {QStringLiteral("audioDelay"), item.AudioDelay},
        {QStringLiteral("subtitleType"),
            item.SelectedSubtitleType == TSubtitleType::subfile ? QStringLiteral("file") : QStringLiteral("embedded")},
        {QStringLiteral("subtitleTracks"), QJsonArray::fromStringList(item.SubtitleTracks)},
        {QStringLiteral("subtitleTrackIds"), IntArray(item.SubtitleTrackIndexes)},
        {QStringLiteral("subtitleTrackIndex"), item.SubtitleTrackIndex},
        {QStringLiteral("subtitleFiles"), QJsonArray::fromStringList(item.SubtitleFiles)},
        {QStringLiteral("subtitleIndex"), item.SubtitleIndex},
        {QStringLiteral("subtitleDelay"), item.SubtitleDelay},
    };
}

// Everything is read into a local item that is moved out at the end, so *item stays untouched when
// false is returned.
bool FileInfoItemFromJson(const QJsonObject& o, TFileInfoItem* item)
{
    // Default-constructed, so the fallbacks follow the member initializers in TFileInfoItem and
    // need no second list here.
    const TFileInfoItem d; // what a missing key stands for
    TFileInfoItem r;
    r.FilePath = String(o, "path", QString());
    // A missing path, one that is not a string and an empty one are all refused alike.
    if (r.FilePath.isEmpty())
        return false;
    r.DurationText = String(o, "durationText", d.DurationText);
    r.ConstDuration = Int(o, "duration", d.ConstDuration);
    r.StartPosition = Int(o, "start", d.StartPosition);
    r.EndPosition = Int(o, "end", d.EndPosition);
    r.FileDate.CreateDate = Date(o, "created", d.FileDate.CreateDate);
    r.FileDate.ModifiedDate = Date(o, "modified", d.FileDate.ModifiedDate);
    r.FFMmpegVideoID = Int(o, "ffmpegVideoId", d.FFMmpegVideoID);
    r.MEncoderVideoID = Int(o, "mencoderVideoId", d.MEncoderVideoID);
    r.VideoTransfer = String(o, "videoTransfer", d.VideoTransfer);
    r.VideoBitDepth = Int(o, "videoBitDepth", d.VideoBitDepth);
    r.AudioTracks = Strings(o, "audioTracks", d.AudioTracks);
    r.AudioIDs = Ints(o, "audioIds", d.AudioIDs);
    r.AudioMencoderIDs = Ints(o, "audioMencoderIds", d.AudioMencoderIDs);
    r.AudioExtensions = Strings(o, "audioExtensions", d.AudioExtensions);
    // Indexes are taken over without comparing them with the lists read above; the Selected
    // methods of the item cope with one that is out of range.
    r.AudioIndex = Int(o, "audioIndex", d.AudioIndex);
    r.AudioDelay = Double(o, "audioDelay", d.AudioDelay);
    r.SelectedSubtitleType = SubtitleType(o, d.SelectedSubtitleType);
    r.SubtitleTracks = Strings(o, "subtitleTracks", d.SubtitleTracks);
    r.SubtitleTrackIndexes = Ints(o, "subtitleTrackIds", d.SubtitleTrackIndexes);
    r.SubtitleTrackIndex = Int(o, "subtitleTrackIndex", d.SubtitleTrackIndex);
    r.SubtitleFiles = Strings(o, "subtitleFiles", d.SubtitleFiles);
    r.SubtitleIndex = Int(o, "subtitleIndex", d.SubtitleIndex);
    r.SubtitleDelay = Double(o, "subtitleDelay", d.SubtitleDelay);
    *item = std::move(r);
    return true;
}

QJsonArray FileInfoListToJson(const TFileInfoList& items)
{
    QJsonArray array;
    for (const TFileInfoItem& item : items)
        array.append(FileInfoItemToJson(item));
    return array;
}

TFileInfoList FileInfoListFromJson(const QJsonArray& array)
{
    TFileInfoList items;
    for (const QJsonValue& value : array) {
        TFileInfoItem item;
        // toObject gives an empty object for any other kind of value. It has no path, so such an
        // element is skipped, and the list can come out shorter than the array.
        if (FileInfoItemFromJson(value.toObject(), &item))
            items << item;
    }
    return items;
}

bool WriteFileInfoListFile(const QString& path, const TFileInfoList& items, QString* error)
{
    // The folder has to exist first, because QSaveFile does not create it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Fail(error, QStringLiteral("Cannot create %1.").arg(folder));
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit, so a
    // failure before that leaves an earlier list as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, file.errorString());
    const QByteArray text = QJsonDocument(FileInfoListToJson(items)).toJson(QJsonDocument::Indented);
    if (file.write(text) != text.size()) {
        // Fetched before cancelWriting, so that the text passed on is the one belonging to the
        // failed write.
        const QString reason = file.errorString();
        file.cancelWriting();
        return Fail(error, reason);
    }
    // Fail runs only when commit returns false, and its own false then becomes the result.
    return file.commit() || Fail(error, file.errorString());
}

bool ReadFileInfoListFile(const QString& path, TFileInfoList* items, QString* error)
{
    // Cleared first, so the caller has an empty list after an error as well as when there is no
    // file.
    items->clear();
    QFile file(path);
    // No file yet counts as an empty list, not as an error.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, file.errorString());
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError)
        return Fail(error, parse.errorString());
    // Valid JSON with an object at the top is refused too. Bad elements inside an array, by
    // contrast, are skipped without an error.
    if (!document.isArray())
        return Fail(error, QStringLiteral("no list of files"));
    *items = FileInfoListFromJson(document.array());
    return true;
}

} // namespace durivo
