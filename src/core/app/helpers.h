#pragma once
#include <QString>

namespace durivo {

// Seconds of an "hh:mm:ss" text; 0 unless it is exactly 8 characters in three ":" parts.
int TimeToInt(const QString& text);
// "hh:mm:ss" with at least two digits a part; "00:00:00" for 0 or less.
QString IntegerToTime(int seconds);
// Non-empty and only the digits 0-9.
bool IsStringNumeric(const QString& text);

} // namespace durivo
