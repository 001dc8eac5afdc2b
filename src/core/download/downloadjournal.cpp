/*
 * Turns download rows and run options into JSON and back, for the batch journal and for the saved
 * list. DownloadItemToJson and DownloadItemFromJson are the shared pair underneath: both stores go
 * through them, so a key changed in one must change in the other. For a run,
 * DownloadJournalSettings and DownloadJournalItems produce what the journal keeps, and
 * ReadDownloadJournalSettings and DownloadRowsToResume rebuild the options and rows from it. The
 * functions hold no state between calls.
 */
#include "downloadjournal.h"

#include "core/app/jsonstrings.h"
#include "core/engine/journalrecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace durivo {

// The equality of TSavedDownload compares rows through this object, so a field left out here is
// neither stored nor noticed as a difference.
QJsonObject DownloadItemToJson(const TDownloadItem& item)
{
    return QJsonObject {
        { QStringLiteral("link"), item.Link },
        { QStringLiteral("formats"), JsonStrings(item.Formats) },
        { QStringLiteral("format"), item.FormatIndex },
        { QStringLiteral("codes"), JsonStrings(item.FormatIntegers) },
        { QStringLiteral("extensions"), JsonStrings(item.OutputExtensions) },
        { QStringLiteral("extension"), item.OutputExtensionIndex },
        { QStringLiteral("subtitles"), JsonStrings(item.Subtitles) },
        { QStringLiteral("subtitle"), item.SubIndex },
        { QStringLiteral("image"), item.ImagePath },
        { QStringLiteral("name"), item.OutputFileName },
        { QStringLiteral("soundcloud"), item.LinkType == TLinkType::soundcloud },
    };
}

// A missing or wrongly typed key falls back instead of failing: -1 for the format and subtitle
// indexes, 0 for the extension index, the general link type, and "video" for the name.
TDownloadItem DownloadItemFromJson(const QJsonObject& object)
{
    TDownloadItem item;
    item.Link = object.value(QStringLiteral("link")).toString();
    item.Formats = JsonStrings(object.value(QStringLiteral("formats")));
    item.FormatIndex = object.value(QStringLiteral("format")).toInt(-1);
    item.FormatIntegers = JsonStrings(object.value(QStringLiteral("codes")));
    item.OutputExtensions = JsonStrings(object.value(QStringLiteral("extensions")));
    item.OutputExtensionIndex = object.value(QStringLiteral("extension")).toInt(0);
    item.Subtitles = JsonStrings(object.value(QStringLiteral("subtitles")));
    item.SubIndex = object.value(QStringLiteral("subtitle")).toInt(-1);
    item.ImagePath = object.value(QStringLiteral("image")).toString();
    // The name is one file name, whatever the file says.
    item.OutputFileName = SafeDownloadFileName(object.value(QStringLiteral("name")).toString());
    item.LinkType = object.value(QStringLiteral("soundcloud")).toBool() ? TLinkType::soundcloud : TLinkType::general;
    return item;
}

QString DownloadJournalSettings(const TOptionsSnapshot& options, const TDownloadChoices& choices)
{
    const QJsonObject settings {
        { QStringLiteral("options"), SnapshotIniText(options) },
        { QStringLiteral("dashPairing"), choices.DashPairing },
        { QStringLiteral("convert"), choices.ConvertDownloaded },
        { QStringLiteral("useArchive"), choices.UseArchive },
        { QStringLiteral("archive"), choices.ArchiveFile },
        { QStringLiteral("rateLimit"), double(choices.RateLimit) },
    };
    return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
}

// When this returns false, neither output has been touched. Both pointers must be non-null.
bool ReadDownloadJournalSettings(const QString& text, const TOptionsSnapshot& defaults, TOptionsSnapshot* options,
                                 TDownloadChoices* choices)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonObject settings = document.object();
    *options = SnapshotFromIniText(settings.value(QStringLiteral("options")).toString(), defaults);
    choices->DashPairing = settings.value(QStringLiteral("dashPairing")).toBool(true);
    choices->ConvertDownloaded = settings.value(QStringLiteral("convert")).toBool(false);
    choices->UseArchive = settings.value(QStringLiteral("useArchive")).toBool(true);
    choices->ArchiveFile = settings.value(QStringLiteral("archive")).toString();
    choices->RateLimit = qint64(settings.value(QStringLiteral("rateLimit")).toDouble(-1));
    return true;
}

QList<TJournalItem> DownloadJournalItems(const QList<TDownloadItem>& items, const QString& outputFolder)
{
    QList<TJournalItem> journal;
    for (const TDownloadItem& item : items) {
        TJournalItem entry;
        entry.Source = item.Link;
        // The name is cleaned once before the extension is added, so that an empty name becomes
        // "video" first: with ".mp4" that gives "video.mp4", whereas cleaning ".mp4" alone would
        // strip the dot and leave "mp4".
        entry.Output = outputFolder + QStringLiteral("/Downloaded/")
                       + SafeDownloadFileName(SafeDownloadFileName(item.OutputFileName) + item.DownloadedExtension());
        entry.Data = DownloadItemToJson(item);
        journal << entry;
    }
    return journal;
}

void DropJournal(TJournalRecorder* recorder)
{
    // Copied before Leave(), so the removal does not depend on what the recorder reports
    // afterwards.
    const QString path = recorder->Path();
    recorder->Leave();
    if (!path.isEmpty())
        QFile::remove(path);
}

// Skipped entries make the two index spaces differ: if entry 0 is done and entries 1 and 2 are
// not, Items has two rows and ItemMap is {1, 2}.
TDownloadResume DownloadRowsToResume(const TJournalRecord& record)
{
    TDownloadResume resume;
    for (int i = 0; i < record.Items.size(); ++i) {
        const TJournalItem& entry = record.Items.at(i);
        const bool done = entry.State == TJournalItemState::Done && QFileInfo(entry.Output).isFile();
        // An entry without row data cannot be rebuilt into a download, so it is left out whatever
        // its state.
        if (done || entry.Data.isEmpty())
            continue;
        resume.Items << DownloadItemFromJson(entry.Data);
        resume.ItemMap << i;
    }
    return resume;
}

QString DownloadListPath(const QString& appDataFolder)
{
    return QDir(appDataFolder).filePath(QStringLiteral("lists/downloads.json"));
}

bool SaveDownloadList(const QString& path, const QList<TSavedDownload>& rows, QString* error)
{
    QJsonArray array;
    for (const TSavedDownload& row : rows) {
        QJsonObject object = DownloadItemToJson(row.Item);
        // Sits beside the row's own keys in one object; DownloadItemFromJson ignores it and
        // LoadDownloadList reads it separately.
        object.insert(QStringLiteral("done"), row.Done);
        array << object;
    }
    QSaveFile file(path);
    // The folder has to exist before the open, as QSaveFile does not create it. The chain ends at
    // the first failure, and without commit() QSaveFile discards its temporary file.
    const bool ok = QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
                    && file.write(QJsonDocument(array).toJson()) >= 0 && file.commit();
    if (!ok && error)
        *error = path + QStringLiteral(": ") + file.errorString();
    return ok;
}

QList<TSavedDownload> LoadDownloadList(const QString& path)
{
    QFile file(path);
    QList<TSavedDownload> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // Text that is not a JSON array yields an empty array here, and an element that is not an
    // object yields a row without a link, which is dropped below.
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject object = value.toObject();
        TSavedDownload row { DownloadItemFromJson(object), object.value(QStringLiteral("done")).toBool() };
        if (!row.Item.Link.isEmpty())
            rows << row;
    }
    return rows;
}

} // namespace durivo
