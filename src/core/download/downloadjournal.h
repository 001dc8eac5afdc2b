#pragma once
// What a download run keeps so that it can run again: each row as JSON (the journal's item data and
// the downloader's saved list) and the run's options as the journal's settings. A login is never kept.
#include "downloaditem.h"
#include "downloadsetup.h"

#include "core/engine/batchjournal.h"

#include <QJsonObject>
#include <QList>

namespace durivo {

// A row's link, its formats and choices, its file name; no login.
QJsonObject DownloadItemToJson(const TDownloadItem& item);
TDownloadItem DownloadItemFromJson(const QJsonObject& object);

// The journal's settings text: the options (as ini text) and the downloader's own choices, without the
// login and the log folder.
QString DownloadJournalSettings(const TOptionsSnapshot& options, const TDownloadChoices& choices);
// Back from DownloadJournalSettings; defaults for what the text lacks. False when it is no such text.
bool ReadDownloadJournalSettings(const QString& text, const TOptionsSnapshot& defaults, TOptionsSnapshot* options,
                                 TDownloadChoices* choices);

// One journal item a row: Source = the link, Output = the planned download, Data = the row.
QList<TJournalItem> DownloadJournalItems(const QList<TDownloadItem>& items, const QString& outputFolder);

class TJournalRecorder;
// A run that never started: its recorder lets go of the journal and the file goes.
void DropJournal(TJournalRecorder* recorder);

// The rows of an interrupted run to run again: those not done, and those done whose output is gone.
// ItemMap[i] is the journal item of Items[i].
struct TDownloadResume {
    QList<TDownloadItem> Items;
    QList<int> ItemMap;
};
TDownloadResume DownloadRowsToResume(const TJournalRecord& record);

// The downloader's saved list: each row and whether it was downloaded.
struct TSavedDownload {
    TDownloadItem Item;
    bool Done = false;

    friend bool operator==(const TSavedDownload& a, const TSavedDownload& b)
    {
        return a.Done == b.Done && DownloadItemToJson(a.Item) == DownloadItemToJson(b.Item);
    }
};
// "lists/downloads.json" in the application-data folder.
QString DownloadListPath(const QString& appDataFolder);
// Written whole or not at all (the earlier list stays); false with *error on failure.
bool SaveDownloadList(const QString& path, const QList<TSavedDownload>& rows, QString* error = nullptr);
// An empty list when the file is missing or unreadable.
QList<TSavedDownload> LoadDownloadList(const QString& path);

} // namespace durivo
