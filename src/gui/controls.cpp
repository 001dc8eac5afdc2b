#include "controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace durivo {

QPushButton* Button(const QString& text, const char* name, const QString& hint)
{
    auto* b = Named(new QPushButton(text), name);
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        // A button that shows a sign ("<", "...") is named by its hint.
        if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            b->setAccessibleName(hint);
    }
    return b;
}

QToolButton* ToolButton(TDrawnIcon icon, const char* name, const QString& hint)
{
    auto* b = Named(new QToolButton, name);
    b->setIcon(DrawnIcon(icon));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    return b;
}

QString CaptionName(const QString& caption)
{
    QString name = caption;
    name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    while (name.endsWith(u':') || name.endsWith(u' '))
        name.chop(1);
    return name;
}

QComboBox* Combo(const char* name, const QStringList& items, int index)
{
    auto* c = Named(new QComboBox, name);
    c->addItems(items);
    c->setCurrentIndex(index);
    if (items.isEmpty()) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(10);
    } else {
        // Setting this policy builds the popup list at once (about as costly as the rest of the box);
        // until the event loop turns, the default policy measures the same items when first shown.
        QMetaObject::invokeMethod(
            c,
            [c] {
                if (c->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow)
                    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            },
            Qt::QueuedConnection);
    }
    return c;
}

QLabel* Caption(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    if (buddy) {
        l->setBuddy(buddy);
        // A list's accessible name is its own: it does not take its label's.
        if (qobject_cast<QAbstractItemView*>(buddy) && buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(CaptionName(text));
    }
    return l;
}

QTreeWidget* ReportList(const char* name, const QStringList& columns, const QList<int>& widths)
{
    auto* t = Named(new QTreeWidget, name);
    t->setColumnCount(columns.size());
    t->setHeaderLabels(columns);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setAllColumnsShowFocus(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->header()->setStretchLastSection(false);
    t->header()->setSectionsMovable(false);
    for (int i = 0; i < widths.size(); ++i)
        t->setColumnWidth(i + 1, widths[i]);
    return t;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets)
        l->addWidget(w);
    return l;
}

void FitFirstColumn(QTreeView* list)
{
    if (!list)
        return;
    int w = list->viewport()->width();
    for (int i = 1; i < list->header()->count(); ++i)
        w -= list->columnWidth(i);
    list->setColumnWidth(0, qMax(w, 120));
}

} // namespace durivo
