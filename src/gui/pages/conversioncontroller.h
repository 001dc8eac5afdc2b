#pragma once
#include "core/engine/batchplan.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace durivo {

class TBatchJournal;
class TConversionBatch;
class TJournalRecorder;
struct TJournalRecord;
class TConversionView;
class TConverterPage;
class TMyProcess;
class TPageFrame;
class TProgressListModel;
class TRemoteConversion;
struct TMachineLogin;
class TSourceListController;

// The converter's batch: Start with its checks, the jobs of every file on up to 16 processes, the
// conversion view while it runs, the finishing steps and Stop.
class TConversionController : public QObject {
    Q_OBJECT
public:
    TConversionController(TPageFrame* frame, TConverterPage* page, TSourceListController* sources,
                          const QList<TMyProcess*>& encoders);
    ~TConversionController() override;

    // Start: the checks, the jobs of every file on up to 16 processes, the conversion view.
    void StartBtnClick();
    // Runs an interrupted batch on: its files that are not done replace the list and start with the
    // options it ran with, recorded in its journal.
    void Resume(std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record);
    // Start once the files being added are in ("runasap").
    void StartWhenAdded();
    // "Stop" of the conversion view: asks, then stops the batch.
    void ConvertStopBtnClick();
    // Stops the running batch without asking (the tools, the temporary files, the normal view).
    void StopConversion();
    // The window closes: a running batch ends here, its tools already stopped; a running output check
    // is given up.
    void Abandon();
    bool IsConverting() const;
    TProgressListModel* ProgressListModel() const { return FProgressListModel; }
    // The batch the window runs (one at a time); it lives as long as the window.
    TConversionBatch* Batch() const { return FBatch; }
    // The outputs of the batch and the length each must reach.
    const QList<TFileToCheck>& OutputsToCheck() const;
    // Files (list indexes) the last finished batch counted as failed.
    const QList<int>& FailedFiles() const;
    // A finished batch's outputs are being checked (off the GUI thread); Start waits for the result.
    bool IsCheckingOutputs() const;
    // The conversion view's post-encode choice (the Settings window shows and changes it too).
    int PostEncodeActionIndex() const;
    void SetPostEncodeActionIndex(int index);
    // The conversion view, made on the first call (a batch start, or a caller that needs its controls).
    TConversionView* ConversionView();
    bool HasConversionView() const { return FConversionView != nullptr; }

signals:
    // A batch reached its finishing steps, before the post-encode action; failed = files counted as failed.
    void ConversionFinished(int failed);
    // A batch was stopped (Stop, or the window closing).
    void ConversionStopped();

private:
    struct TResumeStart;
    void StartBatch(std::unique_ptr<TResumeStart> resume);
    void StartJournal(const TOptionsSnapshot& options, std::unique_ptr<TResumeStart> resume);
    void ConnectBatch();
    bool CanStart() const;
    void RemoveMissingFiles();
    bool PrepareOutputFolder(const TMainOptions& main);
    bool RefusedCombination(const TOptionsSnapshot& options);
    void ShowWait(bool shown);
    // showTwoPass: the two-pass box shows what the last file got (a resumed batch leaves the window as it is).
    void PlanBatch(const TOptionsSnapshot& options, bool showTwoPass);
    // Runs the planned batch on the machines of the list instead of here.
    void StartRemote(const QList<TMachineLogin>& logins);
    void RemoteFinished(int failed);
    void BeginConvertingView(int total);
    void BatchChecking();
    void BatchFinished(int failed);
    // Runs the post-encode action, then shows the report.
    void FinishWithReport(int failed, const std::function<QString(const QString&)>& report);
    void PositionTimerTimer();
    void TimerTimer();
    void UpdateProgress(int done);
    void LeaveConvertingView();
    void JoinShownRepaints();

    TPageFrame* FFrame;
    TConverterPage* FPage;
    TSourceListController* FSources;
    QTimer* FPositionTimer;
    QTimer* FTimer;
    TProgressListModel* FProgressListModel;
    TConversionBatch* FBatch;
    TJournalRecorder* FJournal;
    TRemoteConversion* FRemote;
    bool FLastRemote = false; // the last batch ran on other machines
    TConversionView* FConversionView = nullptr;
    int FPostEncodeAction = 0; // paNothing; the conversion view's choice once it exists
    int FTimePassed = 0;
    bool FBuildingBatch = false;
};

} // namespace durivo
