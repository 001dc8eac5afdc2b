#pragma once
#include "core/playback/player.h"

#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QTimer;
class QToolButton;

namespace durivo {

class TGauge;
class TSourceListModel;
class TVideoSurface;

// "Trim": plays one source file and edits the part of it a conversion encodes (whole seconds).
// Saving writes the item's StartPosition/EndPosition; closing asks about unsaved changes and shows
// the range's length in the list's "Duration" column.
class TRangeEditorForm : public QDialog
{
    Q_OBJECT
public:
    TRangeEditorForm(const QString& mplayerPath, QWidget* parent = nullptr);
    ~TRangeEditorForm() override;

    // Refuses ("Invalid range values!") an item whose start is not below its end; otherwise shows the
    // window (modal to the application) and starts the preview. options: the window options for the player.
    bool Open(TSourceListModel* list, int index, const TOptionsSnapshot& options);

    TPlayer* Player() const { return FPlayer; }
    int StartValue() const { return FStartValue; }
    int EndValue() const { return FEndValue; }
    int PositionValue() const;

    void PlayBtnClick();
    void StartBtnClick();
    void EndBtnClick();
    void StartBackBtnClick();
    void StartForwardBtnClick();
    void EndBackBtnClick();
    void EndForwardBtnClick();
    void StepSecondBackBtnClick();
    void StepSecondForwardBtnClick();
    void ClearBtnClick();
    void SaveBtnClick();
    void StartBarClicked(int second);
    void EndBarClicked(int second);
    void PositionBarClicked(int second);
    void VolumeBarClicked(int value);
    void VolumeDownBtnClick();
    void VolumeUpBtnClick();

signals:
    // The player's console lines when the window closes, for the MPlayer log page.
    void PlayerLog(const QStringList& lines);

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    struct TTools;
    TTools CreateControls();
    QGridLayout* BuildRangeGrid(const TTools& tools);
    QHBoxLayout* BuildButtonRow(const TTools& tools);
    void ConnectControls(const TTools& tools);
    TFileInfoItem* Item() const;
    void SetStart(int value);
    void SetEnd(int value);
    void ShowPosition(int position);
    void PositionTimerTimer();
    void ShowPlaying(bool playing);
    void FinishClose();

    TPlayer* FPlayer = nullptr;
    TSourceListModel* FList = nullptr;
    QString VideoName;
    int VideoIndex = -1;
    int SubtitleIndex = -1;
    int FStartValue = 0;
    int FEndValue = 0;
    int ConstStartValue = 0;
    int ConstEndValue = 0;
    TOptionsSnapshot FOptions;
    bool FClosing = false;

    TVideoSurface* DisplayPanel = nullptr;
    TGauge* PositionBar = nullptr;
    QLineEdit* PositionEdit = nullptr;
    TGauge* StartBar = nullptr;
    QLineEdit* StartEdit = nullptr;
    TGauge* EndBar = nullptr;
    QLineEdit* EndEdit = nullptr;
    QToolButton* PlayBtn = nullptr;
    TGauge* VolumeBar = nullptr;
    QTimer* PositionTimer = nullptr;
};

} // namespace durivo
