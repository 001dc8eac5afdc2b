#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace durivo {

// Names of the entries of a zip archive in their stored order; empty with a message when it cannot be read.
QStringList ZipEntryNames(const QString& zipPath, QString* error = nullptr);

// The uncompressed content of one entry; false with a message when the archive or the entry cannot be read.
bool ZipEntryData(const QString& zipPath, const QString& entryName, QByteArray* data, QString* error = nullptr);

} // namespace durivo
