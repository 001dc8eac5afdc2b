#pragma once
// An output gets its final name only when its check passes. Until then the tool writes it under a hidden
// name beside the final one (same folder, so same file system; same extension, which the tools read the
// format from); a rename that never replaces a file makes it final.
#include <QString>

namespace durivo {

// "/out/clip.avi" -> "/out/.clip.unfinished.avi"; "/out/clip" -> "/out/.clip.unfinished".
QString UnfinishedName(const QString& finalPath);
// What is kept of a failed or stopped output when unfinished files are not deleted:
// "/out/clip.avi" -> "/out/clip.unfinished.avi".
QString KeptUnfinishedName(const QString& finalPath);
// A name made by UnfinishedName.
bool IsUnfinishedName(const QString& path);

// Moves from to the first free name of to, "to", then "to_1", "to_2", ... before its extension, never
// replacing a file that is there (a file the user made meanwhile stays). Returns the name it got, empty
// when the move failed (*error says why).
QString MoveToFreeName(const QString& from, const QString& to, QString* error = nullptr);

} // namespace durivo
