/*
 * Holds the rows of the progress table and limits how often changed percentages are signalled to
 * views. SetProgress stores a value at once and widens a range of changed rows, which is emitted
 * either immediately or when the single-shot timer fires. SetRow signals its row directly, since a
 * change of state should not wait.
 */
#include "progresslist.h"

#include <QTimer>

#include <algorithm>

namespace durivo {

TProgressListModel::TProgressListModel(QObject* parent) : QAbstractTableModel(parent)
{
    FProgressTimer = new QTimer(this);
    FProgressTimer->setSingleShot(true);
    FProgressTimer->setInterval(ProgressSignalIntervalMs);
    // The timer starts again only when it had something to signal. After one quiet interval it
    // rests, and the next change goes out at once.
    connect(FProgressTimer, &QTimer::timeout, this, [this] {
        if (FChangedFirst >= 0) {
            EmitProgressChanged();
            FProgressTimer->start();
        }
    });
}

void TProgressListModel::EmitProgressChanged()
{
    const int first = FChangedFirst, last = std::min(FChangedLast, int(FRows.size()) - 1);
    // The range is emptied before the signal, so a change that a receiver makes while handling it
    // is recorded as new and not wiped afterwards.
    FChangedFirst = FChangedLast = -1;
    if (first >= 0 && first <= last)
        emit dataChanged(index(first, colProgress), index(last, colProgress), { Qt::DisplayRole });
}

int TProgressListModel::AddRow(const QString& caption, const QString& state)
{
    const int row = int(FRows.size());
    // The begin and end calls must enclose the append, as Qt's model rules ask; RowAdded follows
    // them so that its receivers can already use the new index.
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
    // A tool's status comes many times a second: the first change is signalled at once, later ones
    // together once per interval.
    FChangedFirst = FChangedFirst < 0 ? row : std::min(FChangedFirst, row);
    // One range covers the changes: rows 2 and 7 make it 2 to 7, and the unchanged rows between
    // are signalled along with them.
    FChangedLast = std::max(FChangedLast, row);
    if (!FProgressTimer->isActive()) {
        EmitProgressChanged();
        FProgressTimer->start();
    }
}

void TProgressListModel::SetRow(int row, const QString& state, const QString& progress, int stateImage)
{
    if (!Valid(row))
        return;
    TRow& r = FRows[row];
    r.State = state;
    r.Progress = progress;
    r.StateImage = stateImage;
    // A pending range of just this row is dropped because the signal below covers its progress
    // column. A wider range stays, as its other rows still wait.
    if (FChangedFirst == row && FChangedLast == row)
        FChangedFirst = FChangedLast = -1; // signalled with the row
    emit dataChanged(index(row, colFileName), index(row, colProgress));
}

void TProgressListModel::Clear()
{
    beginResetModel();
    FRows.clear();
    // The old row numbers mean nothing after a reset. A timer still running finds no range and
    // stops by itself.
    FChangedFirst = FChangedLast = -1;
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
