#pragma once
#include <QString>
#include <QStringList>
#include <QPair>
#include <QList>

namespace durivo {

// Deletes the two-pass statistics and scratch files (.log .mbtree .temp .tmp) directly in the folder.
// A file that cannot be deleted is skipped; false with a message when the folder cannot be scanned.
bool ClearTempFolder(const QString& appDataFolder, QString* error);

// Deletes the files matching a wildcard (e.g. "*.jpg") directly in the folder; returns how many went.
int DeleteFilesByMask(const QString& folder, const QString& mask);

// Writes a zip archive (deflate) of the given files under the given entry names. The new archive replaces
// the old one only once it is complete: a failure leaves the old one (or nothing) at zipPath.
bool WriteZipArchive(const QString& zipPath, const QList<QPair<QString, QString>>& entries, QString* error);

} // namespace durivo
