#include "progresslist.h"

namespace durivo {

int TProgressListModel::AddRow(const QString& caption, const QString& state)
{
    const int row = int(FRows.size());
    beginInsertRows({}, row, row);
    FRows.append({ caption, state, QStringLiteral("0"), siRunning });
    endInsertRows();
    emit RowAdded(row);
    return row;
}

QString TProgressListModel::Caption(int row) const { return row >= 0 && row < FRows.size() ? FRows[row].Caption : QString(); }
QString TProgressListModel::State(int row) const { return row >= 0 && row < FRows.size() ? FRows[row].State : QString(); }
QString TProgressListModel::Progress(int row) const { return row >= 0 && row < FRows.size() ? FRows[row].Progress : QString(); }
int TProgressListModel::StateImage(int row) const { return row >= 0 && row < FRows.size() ? FRows[row].StateImage : -1; }

void TProgressListModel::SetProgress(int row, const QString& progress)
{
    if (row < 0 || row >= FRows.size())
        return;
    FRows[row].Progress = progress;
    emit dataChanged(index(row, 2), index(row, 2));
}

void TProgressListModel::SetRow(int row, const QString& state, const QString& progress, int stateImage)
{
    if (row < 0 || row >= FRows.size())
        return;
    FRows[row] = { FRows[row].Caption, state, progress, stateImage };
    emit dataChanged(index(row, 0), index(row, 2));
}

void TProgressListModel::Clear()
{
    beginResetModel();
    FRows.clear();
    endResetModel();
}

int TProgressListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FRows.size()); }
int TProgressListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TProgressListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FRows.size())
        return {};
    const TRow& r = FRows[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return r.Caption;
        case 1: return r.State;
        case 2: return r.Progress;
        }
    }
    if (role == StateImageRole && index.column() == 0)
        return r.StateImage;
    return {};
}

QVariant TProgressListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("File name");
    case 1: return QStringLiteral("State");
    case 2: return QStringLiteral("Progress (%)");
    }
    return {};
}

} // namespace durivo
