#pragma once
#include "conversionview.h"
#include "pagecontroller.h"

#include "core/dvd/dvdjob.h"
#include "core/dvd/dvdtitle.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace durivo {

class TBatchJournal;
class TDVDReader;
class TDVDRipProcess;
class TJournalRecorder;
struct TJournalRecord;

// The DVD ripper page: the title choices, the DVD jobs list and the rip's progress.
class TDVDPage : public TPageController {
    Q_OBJECT
public:
    TDVDPage(TPageFrame* frame, QWidget* host);

    bool IsBusy() const override;
    void ApplySettings(const TMainOptions& options) override;
    void GatherSettings(TMainOptions& options) const override;
    void Close() override;
    void Resized() override;
    int Progress() const override;
    TNamedRunners Runners() const override;

    // The "DVD" tab's handlers.
    void ReadDVDBtnClick();
    void OpenDVDBtnClick();
    void TitlesListChange();
    void DVDAddtoBatchBtnClick();
    // The "DVD Jobs" tab and the bottom buttons.
    void DVDBatchStartBtnClick();
    void DVDStopBtnClick();
    void DVDBatchRemoveBtnClick();
    void DVDBatchClearBtnClick();
    // An interrupted job list (its journal claimed): the list becomes its jobs that are not done, which
    // start at once, recorded in the same journal.
    void Resume(std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record);
    // The titles of the folder last read, and the queued jobs (row i of the job list is job i).
    const QList<TTitle>& Titles() const { return FTitles; }
    const QList<TDVDJob>& DVDJobs() const { return FDVDJobs; }

    TDVDRipProcess* RipProcess() const { return FRip; }
    TJournalRecorder* Recorder() const { return FRecorder; }
    // Ticks while a rip runs (progress of the rip's tool).
    QTimer* PositionTimer() const { return FDVDPosTimer; }
    QPushButton* StartButton() const { return FDVDBatchStartBtn; }
    QPushButton* StopButton() const { return FDVDBatchStopBtn; }
    // Controls; null until the page is built.
    QTreeWidget* JobList() const { return FDVDJobList; }
    QComboBox* PostEncodeList() const { return FPostEncodeList3; }

protected:
    QList<QPushButton*> CreateBottomButtons() override;
    void BuildPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildDVDTab();
    QWidget* BuildJobsTab();
    void BuildLoadPanel();
    void Connect();
    void ReadFinished();
    void ClearTitles();
    void SetOutputName();
    void StartChaperListChange();
    void EndChapterListChange();
    void StepTitle(int delta);
    void DVDPosTimerTimer();
    void JobChanged(int job);
    void RipFinished(int failures);
    void LockDVDControls(bool locked);
    void AddJobRow(const TDVDJob& job);
    // Runs FDVDJobs, record just before the first starts; false (record not called) when there is nothing to run.
    bool StartJobs(const std::function<void()>& record);
    void PostEncodeAction(int failures);

    QList<TTitle> FTitles;
    QList<TDVDJob> FDVDJobs;
    int FJobSerial = 0;
    TDVDReader* FReader = nullptr;
    TDVDRipProcess* FRip;
    TJournalRecorder* FRecorder;
    QElapsedTimer FElapsed;
    int FTotalShown = 0;
    TStateIcons FStateIcons;
    QTimer* FDVDPosTimer = nullptr;
    QPushButton* FDVDBatchStartBtn = nullptr;
    QPushButton* FDVDBatchStopBtn = nullptr;
    int FPostEncode = 0; // until built

    QTabWidget* FDVDPages = nullptr;
    QLineEdit* FDVDFolderEdit = nullptr;
    QPushButton* FOpenDVDBtn = nullptr;
    QPushButton* FReadDVDBtn = nullptr;
    QPushButton* FDVDStopBtn = nullptr;
    QComboBox* FTitlesList = nullptr;
    QPushButton* FDVDPreTitleBtn = nullptr;
    QPushButton* FDVDNextTitleBtn = nullptr;
    QComboBox* FDVDAudioTracksList = nullptr;
    QCheckBox* FDisableAudioBtn = nullptr;
    QComboBox* FDVDSubtitleTracksList = nullptr;
    QCheckBox* FDisableSubBtn = nullptr;
    QComboBox* FStartChaperList = nullptr;
    QComboBox* FEndChapterList = nullptr;
    QLineEdit* FOutputFileNameEdit = nullptr;
    QComboBox* FPostEncodeList3 = nullptr;
    QPushButton* FDVDFilterBtn = nullptr;
    QPushButton* FDVDAddtoBatchBtn = nullptr;
    QTreeWidget* FDVDJobList = nullptr;
    QPushButton* FDVDBatchRemoveBtn = nullptr;
    QPushButton* FDVDBatchClearBtn = nullptr;
    QLabel* FDVDInfoLabel = nullptr;
    QProgressBar* FDVDProgressBar = nullptr;
    QProgressBar* FDVDTotalProgressBar = nullptr;
    QLineEdit* FDVDConsoleEdit = nullptr;
    QFrame* FDVDLoadPnl = nullptr;
    QLabel* FDVDLoadLabel = nullptr;
    QProgressBar* FProgressBar1 = nullptr;
};

} // namespace durivo
