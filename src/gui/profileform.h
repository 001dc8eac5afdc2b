#pragma once
#include "core/app/folders.h"
#include "core/options/profiles.h"

#include <QString>
#include <QStringList>
#include "optionwindow.h"

#include <functional>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace durivo {

// The "Profile Editor": creates, changes and deletes profile files. User profiles live in the
// application-data folder, built-in ones in the program folder's "Profiles". Its value lists carry
// no items of their own: the Codec Options window copies them in when it is created.
class TProfileForm : public TOptionWindow {
    Q_OBJECT
public:
    TProfileForm(const TWorkingFolders& folders, const QString& programFolder, QWidget* parent = nullptr);

    // The values of the controls (what "Save" writes).
    TProfile Gather() const;
    // Writes a profile into the controls as showing a profile file does; "Save" keeps its state.
    void Apply(const TProfile& profile);

    // Shows the editor on the main window's profile index (when it is inside the list), unchanged.
    void ShowEditor(int mainProfileIndex);
    // Refills the profile list; "Cannot load profiles!" and the list stays when there is no
    // built-in folder. False then.
    bool LoadProfileList();
    QStringList ProfileNames() const;
    const TProfileFolders& Folders() const { return FFolders; }
    // "Save" enabled: the shown values differ from the file.
    bool Modified() const;
    bool SizeListChanging() const { return FSizeListChanging; }

    // Asks the name of a new profile; empty means cancelled. The default is an input box.
    using TNameAsker = std::function<QString()>;
    void SetNameAsker(TNameAsker asker) { FNameAsker = std::move(asker); }

    QComboBox* ProfileList() const { return FProfileList; }
    QComboBox* VCodecList() const { return FVCodecList; }
    QComboBox* VBitrateList() const { return FVBitrateList; }
    QComboBox* VSizeList() const { return FVSizeList; }
    QComboBox* VFPSList() const { return FVFPSList; }
    QComboBox* VASRList() const { return FVASRList; }
    QComboBox* ACodecList() const { return FACodecList; }
    QComboBox* ABitrateList() const { return FABitrateList; }
    QComboBox* ASampleRateList() const { return FASampleRateList; }
    QComboBox* AChanList() const { return FAChanList; }
    QComboBox* EncoderList() const { return FEncoderList; }
    QComboBox* LContainerList() const { return FLContainerList; }

    // Handlers, public for tests.
    void ProfileListChange();
    void NewProfileBtnClick();
    void SaveProfileBtnClick();
    void DeleteBtnClick();
    void ResetBtnClick();
    void RefreshBtnClick();
    void VSizeListChange();
    void WidthEditChange();

signals:
    // Profile files changed: the main window reloads its list and selects `selectName`
    // (empty: it keeps the profile it had selected, when that is still listed).
    void ProfilesChanged(const QString& selectName);

protected:
    void PlaceFirstTime() override;
    bool CloseQuery() override;
    void OnClose() override;

private:
    void CreateControls();
    QLayout* BuildProfileRow();
    QLayout* BuildCodecGroups();
    QLayout* BuildOutputRow();
    QWidget* BuildCustomPanel();
    QLayout* BuildButtonRow();
    void ConnectControls();
    void Changed();
    void SetModified(bool modified);
    void ShowProfile();
    // Refills the list and selects `name`, else `index` limited to the list.
    void Refill(const QString& name, int index);

    TProfileFolders FFolders;
    TNameAsker FNameAsker;
    bool FSizeListChanging = false;
    bool FLoading = false;

    QComboBox* FProfileList = nullptr;
    QToolButton* FRefreshBtn = nullptr;
    QComboBox* FVCodecList = nullptr;
    QComboBox* FVBitrateList = nullptr;
    QComboBox* FVSizeList = nullptr;
    QLineEdit* FWidthEdit = nullptr;
    QLineEdit* FHeightEdit = nullptr;
    QComboBox* FVASRList = nullptr;
    QComboBox* FVFPSList = nullptr;
    QComboBox* FACodecList = nullptr;
    QComboBox* FABitrateList = nullptr;
    QComboBox* FASampleRateList = nullptr;
    QComboBox* FAChanList = nullptr;
    QComboBox* FEncoderList = nullptr;
    QComboBox* FLContainerList = nullptr;
    QLineEdit* FCustomVideoEdit = nullptr;
    QLineEdit* FCustomAudioEdit = nullptr;
    QPushButton* FResetBtn = nullptr;
    QPushButton* FNewProfileBtn = nullptr;
    QPushButton* FDeleteBtn = nullptr;
    QPushButton* FSaveProfileBtn = nullptr;
    QPushButton* FCloseBtn = nullptr;
};

} // namespace durivo
