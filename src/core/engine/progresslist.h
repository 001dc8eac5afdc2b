#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>

class QTimer;

namespace durivo {

// The conversion progress list: one row per started job, columns "File name", "State", "Progress (%)".
// The view draws the state image whose index StateImageRole gives on column 0.
class TProgressListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Image indexes: 0 running, 2 done, 3 stopped (also a job skipped after an earlier job of its file
    // failed), 4 failed. Index 1 (waiting) is not used by these rows; the DVD job list shows it.
    enum TStateImage { siRunning = 0, siWaiting = 1, siDone = 2, siStopped = 3, siFailed = 4 };
    enum TColumn { colFileName = 0, colState = 1, colProgress = 2 };
    static constexpr int StateImageRole = Qt::UserRole + 1;

    // Progress changes reach the views at most this often; the values read back at once.
    static constexpr int ProgressSignalIntervalMs = 250;

    explicit TProgressListModel(QObject* parent = nullptr);

    // Adds a row with progress "0" and image 0; returns its index.
    int AddRow(const QString& caption, const QString& state);
    QString Caption(int row) const;
    QString State(int row) const;
    QString Progress(int row) const;
    int StateImage(int row) const; // -1 for a row that does not exist
    // Rows outside the list are ignored by the setters.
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
    bool Valid(int row) const { return row >= 0 && row < FRows.size(); }
    void EmitProgressChanged();
    QList<TRow> FRows;
    QTimer* FProgressTimer = nullptr;
    int FChangedFirst = -1, FChangedLast = -1; // rows whose progress change is not yet signalled
};

} // namespace durivo
