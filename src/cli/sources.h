#pragma once
// The files a command was given, and their probe as the window's source list does it.
#include "command.h"

#include "core/media/fileinfoitem.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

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

// The probe of a command's files as the window's source list does it (several at once), told file by
// file in list order as soon as each is known, so a command can act on the first files while the rest
// are still probed. Warnings go to the reporter as notes. Ctrl-C aborts it.
class TSourceProbe {
public:
    TSourceProbe(const TCliEnvironment& env, TCliReporter& reporter);
    ~TSourceProbe();
    TSourceProbe(const TSourceProbe&) = delete;
    TSourceProbe& operator=(const TSourceProbe&) = delete;

    // each(index, outcome) for every file in order, then done() (also after Abort or Ctrl-C, when the
    // files not told yet are left out).
    void Start(const QStringList& files, std::function<void(int, const TProbed&)> each, std::function<void()> done);
    void Abort();
    bool IsBusy() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// Probes every file and waits for all of them (in order).
QList<TProbed> ProbeFiles(const TCliEnvironment& env, const QStringList& files, TCliReporter& reporter,
                          bool* interrupted);

} // namespace durivo::cli
