/*
 * Holds the source list as a Qt table model and carries out the list commands on it. Each change
 * to FItems is wrapped in the matching begin/end or reset calls, so views and persistent indexes
 * follow the items. The commands that remove or move run in three steps: SelectedRows reads the
 * rows, RemoveRows, MoveRowsUp or MoveRowsDown changes the list and returns the rows to select,
 * and SelectRows puts these into the selection model.
 */
#include "sourcelistmodel.h"

#include <QFileInfo>
#include <QItemSelectionModel>

#include <algorithm>

namespace durivo {

namespace {

// Brings rows from a caller into the form the row operations rely on: ascending, without repeats,
// all inside the list. With count 5, {5, 2, 2, -1} becomes {2}.
QList<int> SortedUnique(QList<int> rows, int count)
{
    rows.removeIf([count](int row) { return row < 0 || row >= count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

int TSourceListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : Count();
}

int TSourceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : clColumnCount;
}

QVariant TSourceListModel::data(const QModelIndex& index, int role) const
{
    const TFileInfoItem* item = index.isValid() ? Item(index.row()) : nullptr;
    if (!item || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (role == Qt::ToolTipRole)
        return item->FilePath;
    switch (index.column()) {
    case clFileName:
        return QFileInfo(item->FilePath).fileName();
    case clDuration:
        return item->DurationText;
    case clAudioDelay:
        return DelayText(item->AudioDelay);
    case clSubtitleDelay:
        return DelayText(item->SubtitleDelay);
    default:
        return {};
    }
}

QVariant TSourceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case clFileName:
        return QStringLiteral("File Name");
    case clDuration:
        return QStringLiteral("Duration");
    case clAudioDelay:
        return QStringLiteral("Audio Delay");
    case clSubtitleDelay:
        return QStringLiteral("Subtitle Delay");
    default:
        return {};
    }
}

TFileInfoItem* TSourceListModel::Item(int row)
{
    // The pointer leads into FItems, so it must not be kept across a call that adds, removes or
    // moves rows. After changing fields through it, call ItemChanged, or the views keep the old
    // text.
    return row >= 0 && row < FItems.size() ? &FItems[row] : nullptr;
}

const TFileInfoItem* TSourceListModel::Item(int row) const
{
    return row >= 0 && row < FItems.size() ? &FItems[row] : nullptr;
}

void TSourceListModel::Append(const TFileInfoItem& item)
{
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    FItems.append(item);
    endInsertRows();
}

void TSourceListModel::ItemChanged(int row)
{
    if (row >= 0 && row < Count())
        emit dataChanged(index(row, 0), index(row, clColumnCount - 1));
}

void TSourceListModel::Clear()
{
    beginResetModel();
    FItems.clear();
    endResetModel();
}

QList<int> TSourceListModel::RemoveRows(const QList<int>& rows)
{
    const QList<int> doomed = SortedUnique(rows, Count());
    if (doomed.isEmpty())
        return {};
    // From the bottom up, so that a removal does not shift the rows still to be removed.
    for (auto it = doomed.crbegin(); it != doomed.crend(); ++it) {
        beginRemoveRows(QModelIndex(), *it, *it);
        FItems.removeAt(*it);
        endRemoveRows();
    }
    if (FItems.isEmpty())
        return {};
    // Of five rows, removing {1, 3} leaves three and gives row 1; removing {3, 4} gives min(3, 2)
    // = 2, the new last row.
    return { qMin(doomed.first(), Count() - 1) };
}

// Here to is the row's final place. Both rows must lie in the list and differ; the two callers see
// to that by skipping blocked rows. Moving 2 to 3 passes 4 to Qt, since the row lands before the
// present row 4; moving 3 to 2 passes 2.
void TSourceListModel::MoveRow(int from, int to)
{
    // beginMoveRows names the place before which the row lands.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    FItems.move(from, to);
    endMoveRows();
}

QList<int> TSourceListModel::MoveRowsUp(const QList<int>& rows)
{
    QList<int> selected = SortedUnique(rows, Count());
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const int row = selected[i];
        // selected[i - 1] already holds the neighbour's new place. For {0, 1, 3}, rows 0 and 1
        // stay and 3 goes to 2; for {1, 2}, row 1 goes to 0, which frees the way for 2.
        const bool blocked = row == 0 || (i > 0 && selected[i - 1] == row - 1);
        if (blocked)
            continue;
        MoveRow(row, row - 1);
        selected[i] = row - 1;
    }
    return selected;
}

QList<int> TSourceListModel::MoveRowsDown(const QList<int>& rows)
{
    QList<int> selected = SortedUnique(rows, Count());
    // Starts at the bottom so that the lower neighbour has moved, or been found blocked, before
    // the row above it is judged. With five rows, {1, 3, 4} becomes {2, 3, 4}.
    for (qsizetype i = selected.size() - 1; i >= 0; --i) {
        const int row = selected[i];
        const bool blocked = row == Count() - 1 || (i + 1 < selected.size() && selected[i + 1] == row + 1);
        if (blocked)
            continue;
        MoveRow(row, row + 1);
        selected[i] = row + 1;
    }
    return selected;
}

QList<int> TSourceListModel::SelectedRows(const QItemSelectionModel* selection)
{
    QList<int> rows;
    if (!selection)
        return rows;
    // There is one index for each selected cell, so a whole row turns up once per column and the
    // repeats are removed below.
    for (const QModelIndex& index : selection->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int TSourceListModel::SelectedRow(const QItemSelectionModel* selection)
{
    const QList<int> rows = SelectedRows(selection);
    return rows.isEmpty() ? -1 : rows.first();
}

void TSourceListModel::SelectRows(QItemSelectionModel* selection, const QList<int>& rows) const
{
    if (!selection)
        return;
    QItemSelection items;
    for (const int row : rows)
        if (row >= 0 && row < Count())
            items.select(index(row, 0), index(row, clColumnCount - 1));
    // Replaces the old selection; an empty rows list therefore clears it.
    selection->select(items, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The focus stays on its file while that file is selected, else it goes to the first selected row.
    const QModelIndex current = selection->currentIndex();
    // NoUpdate moves only the focus; another flag could change the selection just made.
    if (!rows.isEmpty() && (!current.isValid() || !rows.contains(current.row())))
        selection->setCurrentIndex(index(rows.first(), 0), QItemSelectionModel::NoUpdate);
}

void TSourceListModel::RemoveSelected(QItemSelectionModel* selection)
{
    if (!selection)
        return;
    // The rows are read before the removal, which itself takes the removed rows out of the
    // selection.
    SelectRows(selection, RemoveRows(SelectedRows(selection)));
}

void TSourceListModel::MoveSelectedUp(QItemSelectionModel* selection)
{
    if (!selection)
        return;
    SelectRows(selection, MoveRowsUp(SelectedRows(selection)));
}

void TSourceListModel::MoveSelectedDown(QItemSelectionModel* selection)
{
    if (!selection)
        return;
    SelectRows(selection, MoveRowsDown(SelectedRows(selection)));
}

void TSourceListModel::SelectAll(QItemSelectionModel* selection) const
{
    QList<int> rows;
    for (int row = 0; row < Count(); ++row)
        rows.append(row);
    SelectRows(selection, rows);
}

void TSourceListModel::SelectNone(QItemSelectionModel* selection)
{
    if (selection)
        selection->clearSelection();
}

void TSourceListModel::ReverseSelection(QItemSelectionModel* selection) const
{
    if (!selection)
        return;
    const QList<int> selected = SelectedRows(selection);
    QList<int> rows;
    for (int row = 0; row < Count(); ++row)
        if (!selected.contains(row))
            rows.append(row);
    SelectRows(selection, rows);
}

QString TSourceListModel::DelayText(double seconds)
{
    // Catches -0 and the tiny remains of adding and subtracting steps, which would otherwise show
    // as something like 5.55e-17.
    if (qFuzzyIsNull(seconds))
        return QStringLiteral("0");
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    return QString::number(seconds, 'g', 15);
}

} // namespace durivo
