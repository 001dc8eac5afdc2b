#pragma once
#include <QObject>
#include <QStringList>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QPushButton;
class QSlider;
class QTimer;
class QWidget;

namespace durivo {

class TPageFrame;
class TSourceListModel;
struct TFileInfoItem;
class TPlayer;
class TPreviewForm;
class TRangeEditorForm;
class TVideoSurface;

// The main window's commands that open the preview, the trim editor and the effects.
struct TPlayerCommands {
    QAbstractItemView* FileList = nullptr; // a double-click previews; its selection is the file played
    TSourceListModel* SourceList = nullptr; // the list FileList shows
    QPushButton* PreviewBtn = nullptr;
    QPushButton* DelaysBtn = nullptr;
    QAction* DelaysAction = nullptr;
    QAction* PreviewAction = nullptr;
    QPushButton* EffectsBtn = nullptr;
    QPushButton* TrimBtn = nullptr;
    QAction* TrimAction = nullptr;
};

// The main window's small player: builds its player area (screen, position, volume, buttons), drives it
// with one TPlayer and opens the trim editor ("Trim" button, Tools > "Trim", "Clip this item").
class TPlayerPanel : public QObject
{
    Q_OBJECT
public:
    // positionTimer: the window's player position timer (it ticks while the player plays).
    TPlayerPanel(TPageFrame* frame, QTimer* positionTimer);
    ~TPlayerPanel() override;

    // The player area, to be laid out by the window.
    QWidget* Area() const { return FArea; }
    QSlider* VolumeBar() const { return FVolumeBar; }
    // Wires the window's commands once they exist; the volume restored by then is the one to unmute to.
    void ConnectCommands(const TPlayerCommands& commands);

    TPlayer* Player() const { return FPlayer; }
    TVideoSurface* Surface() const { return FSurface; }
    TRangeEditorForm* RangeEditor() const { return FRangeEditor; }
    TPreviewForm* Preview() const { return FPreview; }

    void PlayBtnClick();
    // "Stop"; also when the page changes, the window closes or another window opens from the strip.
    void PlayStopBtnClick();
    // The file list's chosen row changed: a player showing another file stops.
    void StopForOtherFile(int row, const TFileInfoItem* item);
    void VolumeDownBtnClick();
    // Trim editor for the selected file; nothing without one.
    void EditRangeBtnClick();
    void CutBtnClick();
    // The preview window for the selected file ("Preview", "Delays", a double-click on the list).
    void Preview1Click();
    // The preview window for file list row `row` with the current options; nothing for a row not in the list.
    void OpenPreview(int row);
    // "Go fullscreen" and a double-click on the video: stop here, play in the preview.
    void FullscreenBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QString& MPlayerPath() const;
    int SelectedFileIndex() const;
    bool CheckPlayer();
    void PositionTimerPlayerTimer();
    void ShowVolumeIcon(bool on);
    void AppendLog(const QStringList& lines);

    TPageFrame* FFrame;
    QAbstractItemView* FFileList = nullptr;
    TSourceListModel* FSourceList = nullptr;
    QWidget* FArea = nullptr;
    QAbstractButton* FEffectsBtn = nullptr;
    TPlayer* FPlayer = nullptr;
    TVideoSurface* FSurface = nullptr;
    QSlider* FPositionBar = nullptr;
    QSlider* FVolumeBar = nullptr;
    QAbstractButton* FMuteBtn = nullptr;
    QTimer* FTimer;
    TRangeEditorForm* FRangeEditor = nullptr;
    TPreviewForm* FPreview = nullptr;
    int VolumeBeforeMute = 20;
};

} // namespace durivo
