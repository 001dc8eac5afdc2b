#pragma once
#include "core/options/optionsummary.h"

#include <QIcon>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;
class QTreeWidget;

namespace durivo {

class TProgressListModel;

// The state images of the job lists (TProgressListModel::TStateImage), as icons of the lists' size.
// Each icon is made when it is first asked for.
class TStateIcons {
public:
    QIcon Icon(int stateImage) const;

private:
    mutable QIcon FIcons[5];
};

// What the main window shows while a conversion batch runs: a row per job, the options, the overall
// progress, the elapsed time, the post-encode action and Stop. The frame makes it the first time it
// is needed and drives it through the methods below; the buttons report through the signals.
class TConversionView : public QWidget {
    Q_OBJECT
public:
    // rows: the batch's progress rows (the processes write them; the view only shows them).
    TConversionView(TProgressListModel* rows, QWidget* parent = nullptr);

    // The option summary of the batch about to start.
    void SetSummary(const std::vector<TSummaryNode>& summary);
    // The batch's jobs run: nothing done yet, no time passed.
    void Begin(int totalJobs);
    // Jobs done so far (capped at the total). Done() answers at once; the bar and the "done/total"
    // figure show the first change at once, later ones at most every FiguresIntervalMs, the total at once.
    void SetDone(int done);
    int Done() const;
    static constexpr int FiguresIntervalMs = 250; // as the progress cells
    int Total() const;
    void SetElapsed(int seconds);
    // The batch ended: overall progress back to nothing.
    void Reset();

    int PostEncodeAction() const;
    void SetPostEncodeAction(int index);

    QTreeView* ProgressList() const { return FProgressList; }
    QTreeWidget* SummaryView() const { return FSummaryView; }
    QProgressBar* TotalProgress() const { return FTotalProgress; }
    QLabel* ProgressLabel() const { return FProgressLabel; }
    QLabel* TimeLabel() const { return FTimeLabel; }
    QComboBox* PostEncodeList() const { return FPostEncodeList; }
    QPushButton* StopButton() const { return FStopBtn; }

signals:
    void StopClicked();
    void OutputFolderClicked();
    void TrayClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFigures();

    QTreeView* FProgressList = nullptr;
    QTreeWidget* FSummaryView = nullptr;
    QProgressBar* FTotalProgress = nullptr;
    QLabel* FProgressLabel = nullptr;
    QLabel* FTimeLabel = nullptr;
    QComboBox* FPostEncodeList = nullptr;
    QPushButton* FStopBtn = nullptr;
    QTimer* FFiguresTimer = nullptr;
    int FTotal = 0;
    int FDone = 0;
};

} // namespace durivo
