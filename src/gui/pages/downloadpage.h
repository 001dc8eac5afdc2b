#pragma once
#include "pagecontroller.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QScrollArea;
class QTimer;

namespace durivo {

// The downloader page: the link entry, the list of links and the download queues' progress.
class TDownloadPage : public TPageController {
    Q_OBJECT
public:
    TDownloadPage(TMainForm* frame, QWidget* host);

    bool IsBusy() const override;
    void ApplySettings(const TMainOptions& options) override;
    void GatherSettings(TMainOptions& options) const override;
    bool CloseQuery() override;
    void Close() override;

    // Ticks while downloads run.
    QTimer* PositionTimer() const { return FVideoDownloaderPosTimer; }
    QPushButton* StartButton() const { return FStartDownloadBtn; }
    QPushButton* StopButton() const { return FStopDownloadBtn; }
    // Controls; null until the page is built.
    QCheckBox* ConvertDownloadedBtn() const { return FConvertDownloadedBtn; }

protected:
    QList<QPushButton*> CreateBottomButtons() override;
    void BuildPage() override;

private:
    QTimer* FVideoDownloaderPosTimer = nullptr;
    QPushButton* FStartDownloadBtn = nullptr;
    QPushButton* FStopDownloadBtn = nullptr;
    bool FConvertDownloaded = true; // until built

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
