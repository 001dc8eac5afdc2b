#pragma once
#include "core/options/optionsnapshot.h"

#include <QString>
#include <QStringList>
#include "optionwindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace durivo {

// The "Filters" window: deinterlacing, cropping, rotation and volume for every file of a conversion.
// Created once; loads info.dat at creation and saves on close.
class TEffectForm : public TOptionWindow {
    Q_OBJECT
public:
    enum TEffectPage { epDeinterlace, epCrop, epRotate, epVolume };

    explicit TEffectForm(const QString& infoFile, QWidget* parent = nullptr);

    // The values of the controls.
    TFilterOptions Gather() const;
    // Writes the values into the controls and enables the edits as their "Enable" boxes.
    void Apply(const TFilterOptions& options);

    // Writes the eleven keys; a failed write is shown in an "Error" box.
    bool SaveSettings();

    // Fills "Select file:" with the file names (without folder) and selects the first, then shows the window.
    void ShowFilters(const QStringList& fileNames);
    QStringList PreviewFiles() const;

signals:
    // "Preview": the file list row chosen under "Select file:".
    void PreviewRequested(int index);

public:

    // Enable handlers.
    void DeintEnblBtnClick();
    void CropEnableClick();
    void VolumeEnableBtnClick();

protected:
    void OnClose() override;

private:
    QWidget* BuildDeinterlacePage();
    QWidget* BuildCropPage();
    QWidget* BuildRotatePage();
    QWidget* BuildVolumePage();

    QString FInfoFile;

    QTabWidget* FEffectPages = nullptr;
    QCheckBox* FDeintEnblBtn = nullptr;
    QComboBox* FDeintMethodList = nullptr;
    QCheckBox* FCropEnable = nullptr;
    QSpinBox* FCropWidthEdit = nullptr;
    QSpinBox* FCropHeightEdit = nullptr;
    QSpinBox* FCropXEdit = nullptr;
    QSpinBox* FCropYEdit = nullptr;
    QComboBox* FRotateList = nullptr;
    QCheckBox* FVolumeEnableBtn = nullptr;
    QSpinBox* FVolumeMencoderEdit = nullptr;
    QSpinBox* FVolumeFFMpegEdit = nullptr;
    QPushButton* FPreviewBtn = nullptr;
    QComboBox* FPreviewList = nullptr;
    QPushButton* FCloseBtn = nullptr;
};

} // namespace durivo
