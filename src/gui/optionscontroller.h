#pragma once
#include "core/options/optionrules.h"
#include "core/options/profiles.h"

#include <QObject>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace durivo {

class TAdvancedOptionsForm;
class TEffectForm;
class TMainForm;
class TProfileForm;
class TSettingsForm;
class TIniDocument;

// The main window's option controls: the option panel, the summary, the option windows, profiles, the
// codec rules and the settings store (info.dat).
class TOptionsController : public QObject {
    Q_OBJECT
public:
    explicit TOptionsController(TMainForm& frame);
    ~TOptionsController() override;

    // The controls, made in the window's layout order: the summary, the option panel, the Settings button.
    QTreeWidget* BuildSummaryList();
    QWidget* BuildPanel();
    QPushButton* BuildSettingsButton();
    // Wires the controls, the menu entries and the converter page's buttons (end of construction).
    void Connect();
    QWidget* Panel() const { return FOptionsPanel; }
    QPushButton* SettingsButton() const { return FSettingsBtn; }
    // The controls only the converter uses (enabled on its page only).
    void SetConverterControlsEnabled(bool enabled);

    // The option windows, made with the late windows in the order Profile Editor, Settings, Filters.
    // Without Settings or Filters, their values are read from info.dat. Without a Codec Options window
    // the controller holds its values (read from info.dat when first needed) and builds the window on
    // first use (CodecOptionsWindow); one given here is the source from then on.
    void SetOptionWindows(TProfileForm* profileForm, TSettingsForm* settingsForm, TEffectForm* effectForm,
                          TAdvancedOptionsForm* advancedOptionsForm);
    // These three make the late windows first.
    TProfileForm* ProfileForm();
    TSettingsForm* SettingsForm();
    TEffectForm* EffectForm();
    // Null until built or given.
    TAdvancedOptionsForm* AdvancedOptionsForm() const { return FAdvancedOptionsForm; }
    // The Codec Options window, built with the held values and enabling when not there yet.
    TAdvancedOptionsForm* CodecOptionsWindow();

    // The options of the next conversion as the controls of every window show them now.
    TOptionsSnapshot GatherOptions() const;
    TMainOptions GatherMainOptions() const;
    // Writes main-window choices into the controls; no option rule runs.
    void ApplyMainOptions(const TMainOptions& options);

    // Fills ProfileList with the profile names and selects none. Without the built-in folder the list
    // stays as it is ("Cannot load profiles!" when asked to report) and the result is false.
    bool LoadProfiles(bool reportMissingFolder = true);
    // "Apply", "Subtitle Options" and a pick in ProfileList: applies the selected profile, then the summary.
    void ProfileListChange();
    // The selected profile into the main and Codec Options controls; false when its file is missing.
    bool ApplyProfile();
    void VideoEncoderListChange();
    void AudioEncoderListChange();
    void EncoderListChange();
    void ContainerListChange();
    void EnableSubBtnClick();
    // Enabled state of the Codec Options controls by the current choices.
    void ApplyCodecOptionsEnabling();
    // Rebuilds MainSummaryList from the current options.
    void UpdateSummary();
    // Profile search: entering the edit remembers the profile; each change selects and applies.
    void EditSearchEnter();
    void EditSearchChange();
    int ProfileIndexBeforeSearch() const { return FProfileIndexBeforeSearch; }
    void VideoSettingsBtnClick();
    void CustomOptionsClick();
    void NewProfileBtnClick();
    void EffectsBtnClick();
    void SettingsBtnClick();
    // "Same as source" decides whether the output folder controls are enabled.
    void UseSourceChkBtnClick();
    void SelectBtnClick();
    void OpenOutDirBtnClick();
    // "Do not use trimming" unchecked: the Trim button and Tools > "Trim" may be enabled.
    void SetTrimAllowed(bool allowed);
    bool TrimAllowed() const { return FTrimAllowed; }
    // The codec compatibility checks of a conversion start, with their boxes. The options they adjust
    // are written back to the controls, also when a check refuses. True when the start may go on.
    bool RunCompatibilityChecks();

    // The window's settings from info.dat (the restored profile last); true when the update check is wanted.
    bool LoadMainSettings();
    bool SaveMainSettings();
    // The window closes: the Codec Options values are kept.
    void CloseQuery();
    // An unwritable info.dat was already reported during this close.
    void SetSettingsErrorShown() { FSettingsErrorShown = true; }

private:
    void ConnectButtons();
    void ReloadProfiles(const QString& selectName);
    TProfileFolders ProfileFolders() const;
    const TCodecOptions& HeldCodecOptions(const TIniDocument* ini = nullptr) const;

    TMainForm& FFrame;
    TProfileForm* FProfileForm = nullptr;
    TSettingsForm* FSettingsForm = nullptr;
    TEffectForm* FEffectForm = nullptr;
    TAdvancedOptionsForm* FAdvancedOptionsForm = nullptr;
    TAdvancedOptionsForm* FBuiltCodecWindow = nullptr; // built by CodecOptionsWindow, a child of the window
    // Codec Options values and the last enabling while no window is there.
    mutable std::optional<TCodecOptions> FHeldCodecOptions;
    std::optional<TCodecOptionsEnabling> FHeldCodecEnabling;

    QWidget* FOptionsPanel = nullptr;
    QTreeWidget* FMainSummaryList = nullptr;
    QComboBox* FVideoEncoderList = nullptr;
    QComboBox* FAudioEncoderList = nullptr;
    QComboBox* FContainerList = nullptr;
    QComboBox* FEncoderList = nullptr;
    QCheckBox* FDoTwoPassBtn = nullptr;
    QCheckBox* FEnableSubBtn = nullptr;
    QCheckBox* FExportScriptBtn = nullptr;
    QComboBox* FProfileList = nullptr;
    QPushButton* FApplyProfileBtn = nullptr;
    QPushButton* FNewProfileBtn = nullptr;
    QLineEdit* FEditSearch = nullptr;
    QPushButton* FVideoSettingsBtn = nullptr;
    QPushButton* FSubOptionsBtn = nullptr;
    QLineEdit* FDirectoryEdit = nullptr;
    QPushButton* FSelectBtn = nullptr;
    QPushButton* FOpenOutDirBtn = nullptr;
    QCheckBox* FUseSourceChkBtn = nullptr;
    QPushButton* FSettingsBtn = nullptr;
    QWidget* FTrimBtn = nullptr;
    int FProfileIndexBeforeSearch = -1;
    bool FTrimAllowed = true;
    bool FSettingsErrorShown = false;
};

} // namespace durivo
