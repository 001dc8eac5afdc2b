/*
 * Sorts the command line into a list file, the runasap flag and paths to open, and decides from
 * that result whether a running window takes the files over. A list file ends the parsing early,
 * so OpenedPaths stays empty beside it.
 */
#include "startarguments.h"

#include <QFileInfo>
#include <QUrl>

namespace durivo {

namespace {

bool IsRunAsap(const QString& argument)
{
    return argument.toLower() == QLatin1String("runasap");
}

} // namespace

TStartArguments ParseStartArguments(const QStringList& arguments)
{
    TStartArguments a;
    if (arguments.size() > 1) {
        const QFileInfo fi(arguments[1]);
        if (fi.isFile() && fi.suffix().toLower() == QLatin1String("txt"))
            a.ListFile = fi.absoluteFilePath();
    }
    a.RunAsap = arguments.size() > 2 && IsRunAsap(arguments[2]);
    if (!a.ListFile.isEmpty())
        return a;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString path = arguments[i];
        // Argument 2 is dropped only when it was read as the flag: "a.mkv runasap b.mkv" yields
        // both files if they exist.
        if (path.isEmpty() || (i == 2 && a.RunAsap))
            continue;
        if (path.startsWith(QLatin1String("file:"))) {
            const QUrl url(path);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        }
        const QFileInfo fi(path);
        if (fi.exists())
            a.OpenedPaths << fi.absoluteFilePath();
    }
    return a;
}

bool HandsOverToRunningInstance(const TStartArguments& arguments)
{
    return !arguments.OpenedPaths.isEmpty() && arguments.ListFile.isEmpty() && !arguments.RunAsap;
}

} // namespace durivo
