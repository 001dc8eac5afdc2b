#pragma once
#include <QString>
#include <QStringList>

namespace durivo {

// The command-line arguments read when the main window is first shown.
struct TStartArguments {
    QString ListFile;      // argument 1 when it names an existing file with the extension .txt (any case)
    bool RunAsap = false;  // argument 2 is "runasap" in any case
    // Without a list file: the arguments that name an existing file or folder (a file manager's
    // "Open with", a file: URL too), made absolute, in the order given.
    QStringList OpenedPaths;
};
// arguments as QCoreApplication::arguments(): [0] is the program itself.
TStartArguments ParseStartArguments(const QStringList& arguments);

// Whether a start with these arguments hands its files to a running window instead of opening one:
// files or folders to open, and no list file or "runasap" (those make a batch of their own).
bool HandsOverToRunningInstance(const TStartArguments& arguments);

} // namespace durivo
