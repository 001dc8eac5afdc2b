#pragma once
#include <QStringList>

namespace durivo {

// What a drop on the file list adds, in the order given: each folder's media files as Add Folder
// finds them, and each file with an accepted extension.
QStringList DroppedPathsToAdd(const QStringList& paths);

// What files and folders handed over by a file manager (the command line, a second start) add: each
// folder's media files as Add Folder finds them, and each file as Add File takes it.
QStringList OpenedPathsToAdd(const QStringList& paths);

} // namespace durivo
