#pragma once
#include "fileinfoitem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace durivo {

// A source list entry as a JSON object: every field of the item, dates as UTC ISO 8601 text.
QJsonObject FileInfoItemToJson(const TFileInfoItem& item);
// The item of an object; false when the object is no entry (it names no file). Keys the object lacks
// keep the item's defaults and unknown keys are ignored, so lists of other versions still read.
bool FileInfoItemFromJson(const QJsonObject& object, TFileInfoItem* item);

QJsonArray FileInfoListToJson(const TFileInfoList& items);
// The entries of an array; elements that are no entry are left out.
TFileInfoList FileInfoListFromJson(const QJsonArray& array);

// A list file: a JSON array of entries. Writing replaces the file only once the whole text is out,
// creating its folder when missing; false with the reason in *error.
bool WriteFileInfoListFile(const QString& path, const TFileInfoList& items, QString* error = nullptr);
// Reads a list file; a missing file is an empty list. False (and an empty list) when the file
// cannot be read or holds no JSON array.
bool ReadFileInfoListFile(const QString& path, TFileInfoList* items, QString* error = nullptr);

} // namespace durivo
