#pragma once
#include "core/options/optionrules.h"
#include "core/options/optionsnapshot.h"
#include "core/tools/hardwareprobe.h"

#include <QString>
#include "optionwindow.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace durivo {

class TProfileForm;

// The "Codec Options" window: bitrates, size, frame rate, aspect ratio, channels, sample rate, the
// x264, x265, ProRes and FLAC pages and the custom option texts. Created once; loads info.dat at
// creation and saves on close and when SaveSettings is called (the main window does at exit).
class TAdvancedOptionsForm : public TOptionWindow {
    Q_OBJECT
public:
    enum TOptionPage { opGeneral, opX264, opProRes, opFlac, opX265, opCustom, opAv1, opVp9, opHardware };

    // `profileForm` (may be null) receives the item lists (CopyItemsTo).
    TAdvancedOptionsForm(const QString& infoFile, TProfileForm* profileForm, const TMainOptions& mainChoices,
                         QWidget* parent = nullptr);

    // The values of the controls.
    TCodecOptions Gather() const;
    // Writes the values into the controls in the order of a load: the size item sets width and
    // height, then the stored width and height replace them without touching the size list.
    void Apply(const TCodecOptions& options);
    // Enabled state of the controls (CodecOptionsEnabling of the current options).
    void ApplyEnabling(const TCodecOptionsEnabling& enabling);

    // Writes every key of the window; a failed write is shown in an "Error" box.
    bool SaveSettings();

    // Shows the window on the given page ("Custom Options" for Tools > "Custom Options").
    void ShowPage(TOptionPage page);

    // Copies the item lists into the Profile Editor's lists: the main ones at the indices of
    // `mainChoices`, this window's at their design indices (what a new window shows before info.dat).
    static void CopyItemsTo(TProfileForm* profileForm, const TMainOptions& mainChoices);
    // The values as the controls hold them once Apply wrote them: an index outside its list selects
    // nothing, the sliders and the CRF box keep to their ranges, a CRF that is no number is the default.
    static TCodecOptions AsApplied(const TCodecOptions& options);

    bool SizeListChanging() const { return FSizeListChanging; }
    QTabWidget* OptionPages() const { return FOptionPages; }

    // Handlers, public for the main window and for tests.
    void VideoSizeListChange();
    void WidthEditChange();
    void X264BtnClick();
    void X264CRFBtnClick();
    void X265BtnClick();
    void RateControlChange();
    // What the hardware check found: methods without a working encoder are not offered, each encoder's
    // answer is shown on the Hardware page.
    void ShowHardwareStatus(const QList<THardwareEncoderStatus>& statuses);
    QComboBox* HardwareMethodList() const { return FHardwareMethodList; }
    QLabel* HardwareStatusLabel() const { return FHardwareStatusLabel; }

protected:
    void BeforeShow() override;
    void OnClose() override;

private:
    QGroupBox* BuildVideoGroup();
    QGroupBox* BuildAudioGroup();
    QWidget* BuildGeneralPage();
    QWidget* BuildX264Page();
    QWidget* BuildProResPage();
    QWidget* BuildFlacPage();
    QWidget* BuildX265Page();
    QWidget* BuildCustomPage();
    QWidget* BuildQualityPage(const char* prefix, QComboBox** rateControl, QSpinBox** quality, QComboBox** speed,
                              const QStringList& speedItems, int speedIndex, int qualityValue, const QString& speedCaption);
    QWidget* BuildHardwarePage();
    // The hardware check runs once, in the background, the first time the window is shown.
    void StartHardwareCheck();
    void LoadSettings();
    void SetSize(const QString& width, const QString& height);

    QString FInfoFile;
    bool FSizeListChanging = false;
    bool FVideoEnabled = true; // video size controls enabled by the codec

    QComboBox* FVideobitrateList = nullptr;
    QCheckBox* FVideoCBrBtn = nullptr;
    QComboBox* FVideoSizeList = nullptr;
    QLineEdit* FWidthEdit = nullptr;
    QLineEdit* FHeightEdit = nullptr;
    QComboBox* FVideoFPSList = nullptr;
    QComboBox* FVideoAspectRatioList = nullptr;
    QCheckBox* FForceASRBtn = nullptr;
    QComboBox* FAudioBitrateList = nullptr;
    QComboBox* FAudioChannelsList = nullptr;
    QComboBox* FAudioSampleRateList = nullptr;

    QTabWidget* FOptionPages = nullptr;
    QCheckBox* FMPEGAudioIDBtn = nullptr;
    QCheckBox* FX264Btn = nullptr;
    QComboBox* FX264ProfileList = nullptr;
    QComboBox* FX264PresetList = nullptr;
    QComboBox* FX264LevelList = nullptr;
    QComboBox* FX264TuneList = nullptr;
    QCheckBox* FX264CRFBtn = nullptr;
    QSpinBox* FX264CRFEdit = nullptr;
    QComboBox* FProresProfileList = nullptr;
    QSlider* FProresQualityBar = nullptr;
    QLineEdit* FProresQualityEdit = nullptr;
    QSlider* FFlacCompBar = nullptr;
    QLineEdit* FFlacCompEdit = nullptr;
    QCheckBox* FX265Btn = nullptr;
    QComboBox* FX265PresetsList = nullptr;
    QComboBox* FAv1RateControlList = nullptr;
    QSpinBox* FAv1QualityEdit = nullptr;
    QComboBox* FAv1PresetList = nullptr;
    QComboBox* FVp9RateControlList = nullptr;
    QSpinBox* FVp9QualityEdit = nullptr;
    QComboBox* FVp9SpeedList = nullptr;
    QComboBox* FHardwareMethodList = nullptr;
    QLabel* FHardwareStatusLabel = nullptr;
    bool FHardwareChecked = false;

    QCheckBox* FCustomFFmpegVideoBtn = nullptr;
    QLineEdit* FCustomFFMpegVideoEdit = nullptr;
    QCheckBox* FCustomFFmpegAudioBtn = nullptr;
    QLineEdit* FCustomFFMpegAudioEdit = nullptr;
    QCheckBox* FCustomMEncoderVideoBtn = nullptr;
    QLineEdit* FCustomMEncoderVideoEdit = nullptr;
    QCheckBox* FCustomMEncoderAudioBtn = nullptr;
    QLineEdit* FCustomMEncoderAudioEdit = nullptr;
    QLineEdit* FCustomFFmpegEdit = nullptr;
    QLineEdit* FCustomMencoderEdit = nullptr;

    QPushButton* FCloseBtn = nullptr;
};

} // namespace durivo
