#pragma once
#include <QString>
#include <QStringList>

namespace durivo {

// The command-line arguments read when the main window is first shown.
struct TStartArguments {
    QString ListFile;      // argument 1 when it names an existing file with the extension .txt (any case)
    bool RunAsap = false;  // argument 2 is "runasap" in any case
};
// arguments as QCoreApplication::arguments(): [0] is the program itself.
TStartArguments ParseStartArguments(const QStringList& arguments);

} // namespace durivo
