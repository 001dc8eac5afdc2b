/*
 * Builds ready-made widgets and rows for the windows and pages, and sets values in lists. The
 * builders return widgets without a parent, so the caller has to put them into a layout or give
 * them a parent, which then owns them. Most start from Named, which sets the object name, and the
 * larger builders are made of the smaller ones, as AddRow is of Caption and LeftRow.
 */
#include "controls.h"

#include "core/options/optionitems.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSlider>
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
    // Removes each "&" that is not followed by another, so "&Output" becomes "Output" and a
    // doubled "A && B", which stands for a literal sign, becomes "A & B".
    name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    // Colons and spaces go in whatever order they end the text, so "Size : " becomes "Size".
    while (name.endsWith(u':') || name.endsWith(u' '))
        name.chop(1);
    return name;
}

QComboBox* Combo(const char* name, const QStringList& items, int index)
{
    auto* c = Named(new QComboBox, name);
    c->addItems(items);
    // Adding items to an empty box selects the first one, so the index is set afterwards; this is
    // what lets -1 leave nothing selected.
    c->setCurrentIndex(index);
    if (items.isEmpty()) {
        // A box that starts empty keeps this width however long the items added later are.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(10);
    } else {
        // Setting this policy builds the popup list at once (about as costly as the rest of the box);
        // until the event loop turns, the default policy measures the same items when first shown.
        QMetaObject::invokeMethod(
            c,
            [c] {
                // A policy the caller has set in the meantime is left alone. The box is also the
                // context object of the call, so the call is dropped if the box is deleted first.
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
    // With stretching off the last column keeps its given width, which FitFirstColumn relies on
    // when it works out column 0.
    t->header()->setStretchLastSection(false);
    t->header()->setSectionsMovable(false);
    // Widths are shifted by one: widths[0] belongs to column 1, and column 0 is left to
    // FitFirstColumn.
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

QHBoxLayout* LeftRow(std::initializer_list<QWidget*> widgets)
{
    QHBoxLayout* l = Row(widgets);
    l->addStretch(1);
    return l;
}

void AddRow(QFormLayout* form, const QString& caption, std::initializer_list<QWidget*> widgets)
{
    // The list must not be empty, as its first widget is read to become the buddy of the caption.
    form->addRow(Caption(caption, *widgets.begin()), LeftRow(widgets));
}

QSlider* Bar(const char* name, int min, int max)
{
    auto* bar = Named(new QSlider(Qt::Horizontal), name);
    bar->setRange(min, max);
    return bar;
}

QSlider* StepBar(const char* name, int min, int max)
{
    QSlider* bar = Bar(name, min, max);
    bar->setPageStep(1);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

QLineEdit* ValueEdit(const char* name)
{
    auto* edit = Named(new QLineEdit, name);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    return edit;
}

QLineEdit* NumberEdit(const char* name, const QString& text)
{
    auto* edit = Named(new QLineEdit, name);
    // The pattern also matches empty text, so a reader has to expect none. It sets no limit on
    // length; the six digits below only concern the visible width. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    edit->setText(text);
    return edit;
}

void SetComboText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    // Has to come after the index is set, since selecting -1 clears the text of an editable box.
    if (index < 0 && combo->isEditable())
        combo->setEditText(text);
}

void SetComboIndex(QComboBox* combo, int index)
{
    combo->setCurrentIndex(IndexOrNone(index, combo->count()));
}

// Works out the width once, so it has to be called again when the view or another column changes
// size. A viewport of 600 with other columns of 100 and 80 leaves 420; below 120 the floor applies
// and the columns overflow the view. A null list is ignored.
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
