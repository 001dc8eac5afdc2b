#pragma once
#include "core/playback/player.h"

#include <QRect>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;

namespace durivo {

class TGauge;
class TSourceListModel;
class TVideoSurface;

// "Preview": a resizable window that plays one source file, goes full screen, and tunes the audio and
// subtitle delays kept for the conversion. Modal to the application while open.
class TPreviewForm : public QWidget
{
    Q_OBJECT
public:
    TPreviewForm(const QString& mplayerPath, int volume, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Shows the window for source item index and starts playing it.
    void Open(TSourceListModel* list, int index, const TOptionsSnapshot& options);

    TPlayer* Player() const { return FPlayer; }
    TVideoSurface* Display() const { return DisplayPanel; }
    bool AudioOnly() const { return FAudioOnly; }
    bool IsFullScreen() const { return FFullScreen; }
    double SubDelayValue() const { return FSubDelayValue; }
    double AudioDelayValue() const { return FAudioDelayValue; }
    QString DelaysText() const;
    int Volume() const;
    // The window's volume is kept in settingsFile (info.dat): read now, written whenever the window closes.
    void KeepVolumeIn(const QString& settingsFile);

    void PlayBtnClick();
    void PauseBtnClick();
    void StopBtnClick();
    void ToggleFullScreen();
    void SubDelayUpBtnClick();
    void SubDelayDownBtnClick();
    void AudioDelayDownBtnClick(); // "+0.1 audio delay"
    void AudioDelayUpBtnClick(); // "-0.1 audio delay"
    void SaveDelaysBtnClick();
    void ResetBtnClick();
    void VolumeDownBtnClick();
    void VolumeUpBtnClick();

signals:
    // Playback position in percent; -1 when nothing plays.
    void ProgressChanged(int percent);
    // The player's console lines when the window closes, for the MPlayer log page.
    void PlayerLog(const QStringList& lines);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDisplay();
    void BuildControls(int volume);
    QHBoxLayout* BuildButtonRow();
    void BuildMenu();
    void BuildTimers();
    TFileInfoItem* Item() const;
    void PositionTimerTimer();
    void HideCursorTimerTimer();
    void SetFullScreen(bool on);
    void ShowDelays();
    void FitToVideo();
    void ResetSize();

    TPlayer* FPlayer = nullptr;
    QString FSettingsFile;
    TSourceListModel* FList = nullptr;
    TOptionsSnapshot FOptions;
    int VideoIndex = -1;
    int SubIndex = -1;
    QString VideoName;
    QString NewWidth, NewHeight;
    double FSubDelayValue = 0;
    double FAudioDelayValue = 0;
    bool FAudioOnly = false;
    QString AudioStream;
    bool FFullScreen = false;
    QRect FNormalGeometry;
    int FCursorTicks = 0;

    TVideoSurface* DisplayPanel = nullptr;
    QLabel* MusicImage = nullptr;
    QWidget* FControls = nullptr;
    TGauge* PositionBar = nullptr;
    QLineEdit* PositionEdit = nullptr;
    QLineEdit* DelaysEdit = nullptr;
    TGauge* VolumeBar = nullptr;
    QMenu* FMenu = nullptr;
    QTimer* PositionTimer = nullptr;
    QTimer* HideCursorTimer = nullptr;
};

} // namespace durivo
