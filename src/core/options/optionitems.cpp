/*
 * Translates between size list positions and dimensions, and builds the process count texts.
 */
#include "optionitems.h"

namespace durivo {

bool VideoSizeOfItem(int index, TVideoSize* size)
{
    // On false, size is left untouched.
    if (index <= vsOriginal || index >= VideoSizeItems.size())
        return false;
    const QStringList parts = VideoSizeItems[index].trimmed().split(u'x');
    // With a null size the call only tests whether the index names a size.
    if (size) {
        size->Width = parts.value(0).toInt();
        size->Height = parts.value(1).toInt();
    }
    return true;
}

int VideoSizeItemOf(const QString& width, const QString& height)
{
    return VideoSizeItems.indexOf(width + u'x' + height);
}

QStringList ProcessNumberItems()
{
    QStringList items;
    for (int i = 1; i <= MaxProcesses; ++i)
        items << QString::number(i);
    return items;
}

} // namespace durivo
