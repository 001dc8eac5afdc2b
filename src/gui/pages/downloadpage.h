#pragma once
#include "pagecontroller.h"

#include "core/download/downloaditem.h"
#include "core/download/downloadsetup.h"
#include "core/download/linkadder.h"
#include "core/options/optionitems.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace durivo {

class TBatchAddForm;
class TBatchJournal;
class TDownloadProcess;
class TJournalRecorder;
struct TJournalRecord;
class TDownloadRun;
class TDownloadUIItem;
class TLinkAdder;

// The downloader page: the link entry, the list of links and the download queues' progress.
// The list (each row's link, choices and whether it was downloaded) is kept in the application-data
// folder whenever it changes and comes back when the page is built; downloaded rows come back shown
// as done until the user removes them. Every run keeps a journal so that a run cut short can resume.
class TDownloadPage : public TPageController {
    Q_OBJECT
public:
    static constexpr int kProcessCount = MaxDownloadCount;

    TDownloadPage(TPageFrame* frame, QWidget* host);

    bool IsBusy() const override;
    int Progress() const override;
    TNamedRunners Runners() const override;
    void ApplySettings(const TMainOptions& options) override;
    void GatherSettings(TMainOptions& options) const override;
    void Close() override;

    // Ticks while downloads run.
    QTimer* PositionTimer() const { return FVideoDownloaderPosTimer; }
    QPushButton* StartButton() const { return FStartDownloadBtn; }
    QPushButton* StopButton() const { return FStopDownloadBtn; }
    // Controls; null until the page is built.
    QCheckBox* ConvertDownloadedBtn() const { return FConvertDownloadedBtn; }
    QLineEdit* LinkEdit() const { return FLinkEdit; }
    QComboBox* LinkTypeList() const { return FLinkTypeList; }
    QLabel* ProgressLabel() const { return FVideoDownloaderProgressLabel; }

    // The rows of an interrupted run come back (in place of the list) and those not done run again,
    // recorded in the same journal; the downloads continue from their partial files.
    void Resume(std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record);

    // The list: entry i is shown by row i.
    const QList<TDownloadItem>& DownloadItems() const { return FDownloadItems; }
    // Row i was downloaded (in this or an earlier run).
    bool RowDone(int row) const { return FDoneRows.value(row); }
    TJournalRecorder* Recorder() const { return FRecorder; }
    const QList<TDownloadUIItem*>& Rows() const { return FVideoDownloadListItems; }
    TLinkAdder* LinkAdder() const { return FAdder; }
    TDownloadRun* DownloadRun() const { return FRun; }
    // The download processes the runs share (made with the page).
    const QList<TDownloadProcess*>& Processes() const { return FProcesses; }

    // Queues links (single videos) or playlists for adding.
    void AddLinks(const QStringList& links, bool playlists);
    // Queues one link given on its own (the link field, "Add a link").
    void AddLink(const QString& link);
    // Links from a drop, a paste of several lines or a text file: the http(s) links are queued as single
    // videos, every other text is refused with the reason (one message for all).
    void AddFoundLinks(const TFoundLinks& found);
    // The clipboard's links ("Paste links", Ctrl+V on the list or the link field with several lines).
    void PasteLinks();
    // The links of a text file, one a line.
    void AddLinksFromFile(const QString& path);
    // "Add links in batch" and "Add playlists/users in batch" (made on first use).
    TBatchAddForm* BatchAddForm();
    void StartDownloadBtnClick();
    void StopDownloadBtnClick();
    void ClearLinksBtnClick();
    void RemoveRow(TDownloadUIItem* row);

protected:
    QList<QPushButton*> CreateBottomButtons() override;
    // Drops of links on the page; a paste of several lines into the link field.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void BuildPage() override;

private:
    void BuildLinkRows(QVBoxLayout* layout);
    void BuildListRows(QVBoxLayout* layout);
    void Connect();
    void AddSingleLinkBtnClick();
    void AddLinkMenuClick(int item);
    // Hands links to the adder through enqueue and shows the wait window while it works.
    void Add(const std::function<void()>& enqueue);
    void AddItem(const TDownloadItem& item);
    void AddRow(const TDownloadItem& item, bool done);
    // Puts the run of items under its journal before it starts; true for a resumed journal.
    using TRecordRun = std::function<bool(const QList<TDownloadItem>& items, const TDownloadRunOptions& options)>;
    // Starts the rows (page rows) with the options and choices (the login and log folder are the
    // page's). False when nothing started.
    bool StartRows(const QList<int>& rows, const TOptionsSnapshot& snapshot, const TDownloadChoices& choices,
                   const TRecordRun& record);
    void RowFinished(int runRow, bool done);
    void SaveList();
    void RestoreList();
    void AddingFinished();
    void SetRunning(bool running);
    void PosTimerTimer();
    void RunFinished(int failures);
    TUserPass Login() const;

    TLinkAdder* FAdder = nullptr;
    TBatchAddForm* FBatchAddForm = nullptr;
    TDownloadRun* FRun = nullptr;
    QList<TDownloadProcess*> FProcesses;
    QList<TDownloadItem> FDownloadItems;
    QList<TDownloadUIItem*> FVideoDownloadListItems;
    QList<bool> FDoneRows;
    QList<int> FRunRows; // the page row of each row of the run
    TJournalRecorder* FRecorder = nullptr;
    QElapsedTimer FRunTime;
    QTimer* FVideoDownloaderPosTimer = nullptr;
    QPushButton* FStartDownloadBtn = nullptr;
    QPushButton* FStopDownloadBtn = nullptr;
    bool FConvertDownloaded = true; // until built
    bool FPlaySound = true; // "Play a sound after encoding" as the run started

    QLineEdit* FLinkEdit = nullptr;
    QComboBox* FLinkTypeList = nullptr;
    QPushButton* FAddSingleLinkBtn = nullptr;
    QPushButton* FAddLinkBtn = nullptr;
    QMenu* FAddLinkMenu = nullptr;
    QPushButton* FClearLinksBtn = nullptr;
    QPushButton* FPassBtn = nullptr;
    QPushButton* FDownloadSettingsBtn = nullptr;
    QCheckBox* FConvertDownloadedBtn = nullptr;
    QFrame* FPassPnl = nullptr;
    QLineEdit* FUserEdit = nullptr;
    QLineEdit* FPassEdit = nullptr;
    QScrollArea* FVideoDownloaderList = nullptr;
    QWidget* FVideoDownloaderRows = nullptr;
    QLabel* FVideoDownloaderProgressLabel = nullptr;
    QProgressBar* FTotalBar = nullptr;
    QComboBox* FPostEncodeList2 = nullptr;
};

} // namespace durivo
