#pragma once
#include "pagecontroller.h"

#include "core/options/optionitems.h"

class QAction;
class QComboBox;
class QMenu;
class QTreeView;

namespace durivo {

class TConversionController;
class TMyProcess;
class TSourceListController;

// The converter page: the source list with its commands and track pickers, and the conversion batch
// on the page's encoder processes. The option panel belongs to the frame.
class TConverterPage : public TPageController {
    Q_OBJECT
public:
    static constexpr int kEncoderCount = MaxProcesses;

    TConverterPage(TPageFrame* frame, QWidget* host);

    bool IsBusy() const override;
    int Progress() const override { return FProgress; }
    TNamedRunners Runners() const override;
    void ApplySettings(const TMainOptions& options) override;
    void GatherSettings(TMainOptions& options) const override;
    void Close() override;
    void Resized() override;

    TSourceListController* Sources() const { return FSources; }
    TConversionController* Conversion() const { return FConversion; }
    const QList<TMyProcess*>& Encoders() const { return FEncoders; }

    // The batch's progress for the tray and the taskbar (percent, -1 when it ended).
    void ReportProgress(int percent);
    void ReportBusy(bool busy) { emit BusyChanged(busy); }

    QPushButton* StartButton() const { return FStartBtn; }
    // Controls; the converter page is built with the window.
    QTreeView* FileList() const { return FFileList; }
    QComboBox* AudioTracksList() const { return FAudioTracksList; }
    QComboBox* SubtitleTypesList() const { return FSubtitleTypesList; }
    QComboBox* SubtitleTracksList() const { return FSubtitleTracksList; }
    QPushButton* RemoveButton() const { return FRemoveBtn; }
    QPushButton* PreviewButton() const { return FPreviewBtn; }
    QPushButton* DelaysButton() const { return FDelaysBtn; }
    QPushButton* EffectsButton() const { return FEffectsBtn; }
    QPushButton* TrimButton() const { return FButtonTrim; }
    QMenu* AddMenu() const { return FAddMenu; }
    QMenu* ToolsMenu() const { return FToolsMenu; }
    // The Add button's entries and the Tools button's "File Info".
    QAction* AddFileAction() const { return FAddFileAction; }
    QAction* AddFolderAction() const { return FAddFolderAction; }
    QAction* AddFolderTreeAction() const { return FAddFolderTreeAction; }
    QAction* FileInfoAction() const { return FFileInfoAction; }

protected:
    QList<QPushButton*> CreateBottomButtons() override;
    void BuildPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeView* BuildFileList();

    QList<TMyProcess*> FEncoders;
    TSourceListController* FSources;
    TConversionController* FConversion;
    QPushButton* FStartBtn = nullptr;
    int FProgress = -1;

    QPushButton* FAddBtn = nullptr;
    QMenu* FAddMenu = nullptr;
    QAction* FAddFileAction = nullptr;
    QAction* FAddFolderAction = nullptr;
    QAction* FAddFolderTreeAction = nullptr;
    QAction* FFileInfoAction = nullptr;
    QPushButton* FRemoveBtn = nullptr;
    QPushButton* FPreviewBtn = nullptr;
    QPushButton* FDelaysBtn = nullptr;
    QPushButton* FEffectsBtn = nullptr;
    QPushButton* FButtonTrim = nullptr;
    QPushButton* FToolsBtn = nullptr;
    QMenu* FToolsMenu = nullptr;
    QTreeView* FFileList = nullptr;
    QComboBox* FAudioTracksList = nullptr;
    QComboBox* FSubtitleTypesList = nullptr;
    QComboBox* FSubtitleTracksList = nullptr;
};

} // namespace durivo
