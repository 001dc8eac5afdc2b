#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace durivo {

// The conversion progress list: one row per started job, columns "File name", "State", "Progress (%)".
// The state image index is given by Qt::DecorationRole as an int under StateImageRole.
class TProgressListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TStateImage { siRunning = 0, siDone = 2, siStopped = 3, siFailed = 4 };
    static constexpr int StateImageRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int AddRow(const QString& caption, const QString& state);
    QString Caption(int row) const;
    QString State(int row) const;
    QString Progress(int row) const;
    int StateImage(int row) const;
    void SetProgress(int row, const QString& progress);
    void SetRow(int row, const QString& state, const QString& progress, int stateImage);
    void Clear();
    int Count() const { return int(FRows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A row was added: views bring it into view.
    void RowAdded(int row);

private:
    struct TRow {
        QString Caption, State, Progress;
        int StateImage = siRunning;
    };
    QList<TRow> FRows;
};

} // namespace durivo
