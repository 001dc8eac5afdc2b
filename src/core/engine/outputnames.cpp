/*
 * Builds the names an output has on its way to its final one and performs the move between them.
 * PartsOf splits a path into folder, stem and extension, and the naming functions join the parts
 * again around the same marker. MoveToFreeName leaves the test for an existing file to the kernel,
 * so no other program can slip a file in between a test and the rename.
 */
#include "outputnames.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace durivo {

namespace {

const QLatin1String kUnfinished(".unfinished");

struct TNameParts {
    QString Folder;    // with its final '/', or empty
    QString Stem;
    QString Extension; // with its dot, or empty
};

TNameParts PartsOf(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    // A leading dot begins a name, not an extension.
    const int dot = name.lastIndexOf(u'.');
    TNameParts parts;
    parts.Folder = path.left(slash + 1);
    parts.Stem = dot > 0 ? name.left(dot) : name;
    parts.Extension = dot > 0 ? name.mid(dot) : QString();
    return parts;
}

} // namespace

QString UnfinishedName(const QString& finalPath)
{
    const TNameParts parts = PartsOf(finalPath);
    return parts.Folder + u'.' + parts.Stem + kUnfinished + parts.Extension;
}

QString KeptUnfinishedName(const QString& finalPath)
{
    const TNameParts parts = PartsOf(finalPath);
    return parts.Folder + parts.Stem + kUnfinished + parts.Extension;
}

bool IsUnfinishedName(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (!name.startsWith(u'.'))
        return false;
    const int mark = name.lastIndexOf(kUnfinished);
    // The stem needs at least one character, so mark must be 2 or more, and at most one extension
    // may follow the marker: ".clip.unfinished.avi" passes with mark 5, while
    // ".clip.unfinished.a.b" fails on its second dot.
    return mark > 1 && (mark + kUnfinished.size() == name.size() || name.at(mark + kUnfinished.size()) == u'.')
        && name.indexOf(u'.', mark + kUnfinished.size() + 1) < 0;
}

QString MoveToFreeName(const QString& from, const QString& to, QString* error)
{
    const TNameParts parts = PartsOf(to);
    const QByteArray source = QFile::encodeName(from);
    for (int i = 0; i < 10000; ++i) {
        const QString name =
            i == 0 ? to : parts.Folder + parts.Stem + u'_' + QString::number(i) + parts.Extension;
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                        RENAME_NOREPLACE) == 0)
            return name;
        // A taken name leads to the next number; another error, such as a target on a different
        // file system, would come back for the next name too, so it ends the search.
        if (errno != EEXIST) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(EEXIST));
    return {};
}

} // namespace durivo
