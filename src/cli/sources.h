#pragma once
// The files a command was given, and their probe as the window's source list does it.
#include "command.h"

#include "core/media/fileinfoitem.h"

#include <QList>
#include <QStringList>

namespace durivo::cli {

// FILE, FOLDER (its media files; the whole tree with recursive) or LIST.txt (one path a line), in the
// order given. False with the message naming the argument that names nothing usable.
bool CollectSources(const QStringList& arguments, bool recursive, QStringList* files, QString* error);

struct TProbed {
    QString Path;
    bool Added = false;
    TFileInfoItem Item; // when Added
    QString Reason;     // when not
};

// Probes every file (in order, several at once); warnings go to the reporter as notes.
QList<TProbed> ProbeFiles(const TCliEnvironment& env, const QStringList& files, TCliReporter& reporter,
                          bool* interrupted);

} // namespace durivo::cli
