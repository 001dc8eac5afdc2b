#include "updatecheckbase.h"

namespace durivo {

QString VersionFileAddress(const QString& baseAddress, const QString& title)
{
    QString address = baseAddress.trimmed();
    if (!address.endsWith(u'/'))
        address += u'/';
    return address + title + QStringLiteral("_Version.txt");
}

bool IsVersionFileAddress(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace durivo

// Its meta-object code here rather than in the library's shared moc unit: the on-demand module links this
// unit alone, not every class of the core.
#include "moc_updatecheckbase.cpp"
