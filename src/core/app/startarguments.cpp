#include "startarguments.h"

#include <QFileInfo>

namespace durivo {

TStartArguments ParseStartArguments(const QStringList& arguments)
{
    TStartArguments a;
    if (arguments.size() > 1) {
        const QFileInfo fi(arguments[1]);
        if (fi.isFile() && fi.suffix().toLower() == QLatin1String("txt"))
            a.ListFile = fi.absoluteFilePath();
    }
    a.RunAsap = arguments.size() > 2 && arguments[2].toLower() == QLatin1String("runasap");
    return a;
}

} // namespace durivo
