#pragma once
#include "pagecontroller.h"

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

// The DVD ripper page: the title choices, the DVD jobs list and the rip's progress.
class TDVDPage : public TPageController {
    Q_OBJECT
public:
    TDVDPage(TMainForm* frame, QWidget* host);

    bool IsBusy() const override;
    void ApplySettings(const TMainOptions& options) override;
    void GatherSettings(TMainOptions& options) const override;
    void Close() override;
    void Resized() override;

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
