#pragma once
#include "fileinfoitem.h"

#include <QAbstractTableModel>
#include <QList>

class QItemSelectionModel;

namespace durivo {

// The source list: FMasterFileInfoList and the rows that show it, kept aligned by construction
// (row i is item i). Columns "File Name", "Duration", "Audio Delay", "Subtitle Delay".
// The list commands work on a selection model over this model (rows are selected whole).
class TSourceListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { clFileName, clDuration, clAudioDelay, clSubtitleDelay, clColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const TFileInfoList& FMasterFileInfoList() const { return FItems; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Null outside the list.
    TFileInfoItem* Item(int row);
    const TFileInfoItem* Item(int row) const;

    void Append(const TFileInfoItem& item);
    // After an item's fields changed (delays): its row is shown again.
    void ItemChanged(int row);
    // "Remove All" (the question is the window's).
    void Clear();

    // Row operations; each returns the rows to select afterwards.
    // Removes the rows (any order, duplicates ignored); the row now at the first removed place is selected.
    QList<int> RemoveRows(const QList<int>& rows);
    // Each selected row goes one place up (top to bottom). A row at the top, or below a selected row
    // that could not move, stays: the selected rows never change their order among themselves.
    QList<int> MoveRowsUp(const QList<int>& rows);
    // The same downwards (bottom to top).
    QList<int> MoveRowsDown(const QList<int>& rows);

    // The list commands on a selection model over this model.
    static QList<int> SelectedRows(const QItemSelectionModel* selection);
    // The first selected row (the one the pickers and Properties show), -1 when none.
    static int SelectedRow(const QItemSelectionModel* selection);
    void RemoveSelected(QItemSelectionModel* selection);
    void MoveSelectedUp(QItemSelectionModel* selection);
    void MoveSelectedDown(QItemSelectionModel* selection);
    void SelectAll(QItemSelectionModel* selection) const;
    static void SelectNone(QItemSelectionModel* selection);
    void ReverseSelection(QItemSelectionModel* selection) const;
    void SelectRows(QItemSelectionModel* selection, const QList<int>& rows) const;

    // A delay as the list shows it (general number format).
    static QString DelayText(double seconds);

private:
    void MoveRow(int from, int to);

    TFileInfoList FItems;
};

} // namespace durivo
