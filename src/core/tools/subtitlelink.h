#pragma once
#include <QString>

namespace durivo {

// MPlayer and MEncoder split a -sub value at commas. For an existing file whose path holds one, makes a
// symbolic link folder/name + "." + suffix (commas dropped, "sub" when none; an older link replaced) and returns its path;
// returns the file itself when it needs no link, when folder is empty or when the link cannot be made.
QString CommaFreeSubtitlePath(const QString& file, const QString& folder, const QString& name);

} // namespace durivo
