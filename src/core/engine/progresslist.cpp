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

QString TProgressListModel::Caption(int row) const { return Valid(row) ? FRows[row].Caption : QString(); }
QString TProgressListModel::State(int row) const { return Valid(row) ? FRows[row].State : QString(); }
QString TProgressListModel::Progress(int row) const { return Valid(row) ? FRows[row].Progress : QString(); }
int TProgressListModel::StateImage(int row) const { return Valid(row) ? FRows[row].StateImage : -1; }

void TProgressListModel::SetProgress(int row, const QString& progress)
{
    if (!Valid(row) || FRows[row].Progress == progress)
        return;
    FRows[row].Progress = progress;
    emit dataChanged(index(row, colProgress), index(row, colProgress), { Qt::DisplayRole });
}

void TProgressListModel::SetRow(int row, const QString& state, const QString& progress, int stateImage)
{
    if (!Valid(row))
        return;
    TRow& r = FRows[row];
    r.State = state;
    r.Progress = progress;
    r.StateImage = stateImage;
    emit dataChanged(index(row, colFileName), index(row, colProgress));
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
    if (!index.isValid() || !Valid(index.row()))
        return {};
    const TRow& r = FRows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case colFileName: return r.Caption;
        case colState: return r.State;
        case colProgress: return r.Progress;
        }
        break;
    case StateImageRole:
        if (index.column() == colFileName)
            return r.StateImage;
        break;
    }
    return {};
}

QVariant TProgressListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colFileName: return QStringLiteral("File name");
    case colState: return QStringLiteral("State");
    case colProgress: return QStringLiteral("Progress (%)");
    }
    return {};
}

} // namespace durivo
