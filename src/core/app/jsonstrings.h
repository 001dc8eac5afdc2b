#pragma once
// String lists in the JSON files the program writes (journals, manifests).
#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace durivo {

inline QJsonArray JsonStrings(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

// The strings of an array; anything else gives an empty list.
inline QStringList JsonStrings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

} // namespace durivo
