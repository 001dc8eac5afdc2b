/*
 * Runs the show and close sequence of an option window through virtual hooks, and makes named
 * controls to fill it. Each showing calls BeforeShow, then places the window if it is the first.
 * The controls are made without a parent, so the caller must give them an owner.
 */
#include "optionwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>

namespace durivo {

TOptionWindow::TOptionWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog)
{
}

void TOptionWindow::CentreOnParent()
{
    if (QWidget* p = parentWidget()) {
        // Both the frame and move() use screen coordinates, as this is a top-level window despite
        // having a parent.
        const QRect r = p->window()->frameGeometry();
        move(r.center() - rect().center());
    }
}

void TOptionWindow::showEvent(QShowEvent* event)
{
    BeforeShow();
    if (!FPlaced) {
        FPlaced = true;
        PlaceFirstTime();
    }
    QWidget::showEvent(event);
}

void TOptionWindow::closeEvent(QCloseEvent* event)
{
    // A refusal returns early, so OnClose does not run and Closed is not emitted.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    OnClose();
    event->accept();
    emit Closed();
}

QCheckBox* OptionCheck(const QString& text, const char* name, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QCheckBox* OptionCheck(const QString& text, const char* name, const QString& hint)
{
    QCheckBox* box = OptionCheck(text, name);
    box->setToolTip(hint);
    return box;
}

QComboBox* OptionCombo(const char* name, const QStringList& items, int index, bool editable)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    // Adding items to an empty combo selects the first; an index of -1 clears that.
    combo->setCurrentIndex(index);
    if (editable) {
        // Room for a typed value, not only for the longest item.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(6);
    } else {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    return combo;
}

QLineEdit* OptionEdit(const char* name, bool readOnly)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

} // namespace durivo
