#pragma once
#include "icons.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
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
// A row whose controls keep to the left.
QHBoxLayout* LeftRow(std::initializer_list<QWidget*> widgets);
// A form row whose caption names the first of its controls; the controls keep to the left.
void AddRow(QFormLayout* form, const QString& caption, std::initializer_list<QWidget*> widgets);
// A horizontal track bar.
QSlider* Bar(const char* name, int min, int max);
// A track bar that moves one step a page, with ticks below.
QSlider* StepBar(const char* name, int min, int max);
// A read-only edit beside a track bar, wide enough for the bar's longest value.
QLineEdit* ValueEdit(const char* name);
// An edit that takes digits only, six wide.
QLineEdit* NumberEdit(const char* name, const QString& text = {});
// The item the text names; otherwise no selection and, in an editable list, the text as typed.
void SetComboText(QComboBox* combo, const QString& text);
// The item at index; no selection when the list has none there.
void SetComboIndex(QComboBox* combo, int index);
// Column 0 takes what the other columns leave of the visible width.
void FitFirstColumn(QTreeView* list);

} // namespace durivo
