#pragma once
#include "icons.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;

namespace durivo {

// Small builders the windows and pages share: a control with its object name and the usual settings.
template <typename T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A push button; one that shows a sign instead of words is named by its hint.
QPushButton* Button(const QString& text, const char* name, const QString& hint = {});
// An icon-only button; its hint is also its accessible name.
QToolButton* ToolButton(TDrawnIcon icon, const char* name, const QString& hint);
// A list of items with index selected (-1: none); without items it keeps a minimum width.
QComboBox* Combo(const char* name, const QStringList& items = {}, int index = -1);
// A label that names buddy (and gives a list, which takes no name from a label, its accessible name).
QLabel* Caption(const QString& text, QWidget* buddy = nullptr);
// A caption as a name: without mnemonic marks and the closing colon ("&Output Path:" -> "Output Path").
QString CaptionName(const QString& caption);
// A flat list with columns; widths are those of the columns after the first.
QTreeWidget* ReportList(const char* name, const QStringList& columns, const QList<int>& widths);
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets);
// Column 0 takes what the other columns leave of the visible width.
void FitFirstColumn(QTreeView* list);

} // namespace durivo
