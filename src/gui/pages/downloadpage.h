#pragma once
#include "pagecontroller.h"

#include "core/download/downloaditem.h"
#include "core/options/optionitems.h"

#include <QElapsedTimer>

#include <functional>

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
class TDownloadProcess;
class TDownloadRun;
class TDownloadUIItem;
class TLinkAdder;

// The downloader page: the link entry, the list of links and the download queues' progress.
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

    // The list: entry i is shown by row i.
    const QList<TDownloadItem>& DownloadItems() const { return FDownloadItems; }
    const QList<TDownloadUIItem*>& Rows() const { return FVideoDownloadListItems; }
    TLinkAdder* LinkAdder() const { return FAdder; }
    TDownloadRun* DownloadRun() const { return FRun; }
    // The download processes the runs share (made with the page).
    const QList<TDownloadProcess*>& Processes() const { return FProcesses; }

    // Queues links (single videos) or playlists for adding.
    void AddLinks(const QStringList& links, bool playlists);
    // Queues one link given on its own (the link field, "Add a link").
    void AddLink(const QString& link);
    // "Add links in batch" and "Add playlists/users in batch" (made on first use).
    TBatchAddForm* BatchAddForm();
    void StartDownloadBtnClick();
    void StopDownloadBtnClick();
    void ClearLinksBtnClick();
    void RemoveRow(TDownloadUIItem* row);

protected:
    QList<QPushButton*> CreateBottomButtons() override;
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
