#include "subtitlelink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace durivo {

QString CommaFreeSubtitlePath(const QString& file, const QString& folder, const QString& name)
{
    if (folder.isEmpty() || !file.contains(u',') || !QFileInfo::exists(file))
        return file;
    QString suffix = QFileInfo(file).suffix().remove(u',');
    if (suffix.isEmpty()) // a name with a suffix: the temp-file clean-up takes suffix-less names for folders
        suffix = QStringLiteral("sub");
    const QString link = QDir(folder).filePath(name + u'.' + suffix);
    if (link.contains(u','))
        return file;
    QFile::remove(link);
    if (!QFile::link(QFileInfo(file).absoluteFilePath(), link))
        return file;
    return link;
}

} // namespace durivo
