/*
 * Turns the choices behind one DVD rip into a JSON object and back, so the same job can be built
 * again later. The title's own data (streams, chapters, lengths) is stored with the choices, so
 * reading a request back needs no disc. Writer and reader meet only in the key strings: a key
 * changed on one side comes back as a default value on the other, without an error.
 */
#include "dvdjobjson.h"

#include <QJsonArray>

namespace durivo {

namespace {

// Serves both stream types, since it needs nothing but an ID and a Name. The list order is kept.
template <typename TStream>
QJsonArray StreamsToJson(const QList<TStream>& streams)
{
    QJsonArray array;
    for (const TStream& s : streams)
        array.append(QJsonObject { { QStringLiteral("id"), s.ID }, { QStringLiteral("name"), s.Name } });
    return array;
}

// TStream appears in no parameter, so the caller has to name it. A missing or non-array value
// gives an empty list.
template <typename TStream>
QList<TStream> StreamsFromJson(const QJsonValue& value)
{
    QList<TStream> streams;
    for (const QJsonValue& v : value.toArray()) {
        TStream s;
        s.ID = v.toObject().value(QStringLiteral("id")).toString();
        s.Name = v.toObject().value(QStringLiteral("name")).toString();
        streams << s;
    }
    return streams;
}

QJsonObject TitleToJson(const TTitle& title)
{
    QJsonArray durations;
    for (const int seconds : title.ChapterDurations)
        durations.append(seconds);
    return {
        { QStringLiteral("duration"), title.DurationStr },
        { QStringLiteral("audio"), StreamsToJson(title.AudioStreams) },
        { QStringLiteral("subtitles"), StreamsToJson(title.SubtitleStreams) },
        { QStringLiteral("chapters"), QJsonArray::fromStringList(title.Chapters) },
        { QStringLiteral("chapterSeconds"), durations },
    };
}

TTitle TitleFromJson(const QJsonObject& json)
{
    TTitle title;
    title.DurationStr = json.value(QStringLiteral("duration")).toString(QStringLiteral("0"));
    title.AudioStreams = StreamsFromJson<TAudioStream>(json.value(QStringLiteral("audio")));
    title.SubtitleStreams = StreamsFromJson<TSubtitleStream>(json.value(QStringLiteral("subtitles")));
    for (const QJsonValue& v : json.value(QStringLiteral("chapters")).toArray())
        title.Chapters << v.toString();
    // An entry that is no number becomes 0 instead of being dropped, so later lengths keep their
    // positions.
    for (const QJsonValue& v : json.value(QStringLiteral("chapterSeconds")).toArray())
        title.ChapterDurations << v.toInt();
    return title;
}

} // namespace

QJsonObject DVDJobRequestToJson(const TDVDRipChoices& choices, const QString& outputFolder)
{
    QJsonObject json {
        { QStringLiteral("folder"), choices.DVDFolder },
        { QStringLiteral("titleIndex"), choices.TitleIndex },
        { QStringLiteral("titleText"), choices.TitleText },
        { QStringLiteral("title"), TitleToJson(choices.Title) },
        { QStringLiteral("audioIndex"), choices.AudioIndex },
        { QStringLiteral("subtitleIndex"), choices.SubtitleIndex },
        { QStringLiteral("noAudio"), choices.DisableAudio },
        { QStringLiteral("noSubtitle"), choices.DisableSubtitle },
        { QStringLiteral("outputName"), choices.OutputName },
        { QStringLiteral("outputFolder"), outputFolder },
    };
    // With both bounds at 0 the key is left out, and the reader then keeps the default chapters.
    // Start 2 and End 5 are written as [2, 5].
    if (choices.Chapters.Start > 0 || choices.Chapters.End > 0)
        json.insert(QStringLiteral("chapters"),
                    QJsonArray { choices.Chapters.Start, choices.Chapters.End });
    return json;
}

bool DVDJobRequestFromJson(const QJsonObject& json, TDVDJobRequest* request)
{
    TDVDRipChoices& c = request->Choices;
    // The reset matters when a request is used twice: without it, chapters of an earlier job would
    // survive a json that has no "chapters" key.
    c = TDVDRipChoices();
    c.DVDFolder = json.value(QStringLiteral("folder")).toString();
    // 0 is a valid index, so a missing one has to read as -1 to fail the check at the end.
    c.TitleIndex = json.value(QStringLiteral("titleIndex")).toInt(-1);
    c.TitleText = json.value(QStringLiteral("titleText")).toString();
    c.Title = TitleFromJson(json.value(QStringLiteral("title")).toObject());
    c.AudioIndex = json.value(QStringLiteral("audioIndex")).toInt(-1);
    c.SubtitleIndex = json.value(QStringLiteral("subtitleIndex")).toInt(-1);
    c.DisableAudio = json.value(QStringLiteral("noAudio")).toBool();
    c.DisableSubtitle = json.value(QStringLiteral("noSubtitle")).toBool();
    c.OutputName = json.value(QStringLiteral("outputName")).toString();
    const QJsonArray chapters = json.value(QStringLiteral("chapters")).toArray();
    // An array of any other size is ignored as a whole, so a lone bound is not taken.
    if (chapters.size() == 2)
        c.Chapters = { chapters[0].toInt(), chapters[1].toInt() };
    request->OutputFolder = json.value(QStringLiteral("outputFolder")).toString();
    // The request has been filled in by now, even when the answer is false.
    return !c.DVDFolder.isEmpty() && c.TitleIndex >= 0;
}

} // namespace durivo
