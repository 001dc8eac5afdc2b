/*
 * Builds the option controls of the main window, connects them with the option windows, and moves
 * their state into option snapshots and back. The controls themselves hold the main options:
 * GatherOptions reads them, the rules and profiles work on that copy, and ApplyMainOptions writes
 * a result back. Codec options live in their window once there is one and in FHeldCodecOptions
 * before that, so code that touches them handles both cases. The build methods must run before
 * Connect, and Connect before LoadMainSettings, which uses the Trim button fetched there.
 */
#include "optionscontroller.h"

#include "controls.h"
#include "mainform.h"
#include "pages/conversioncontroller.h"
#include "pages/converterpage.h"

#include "advancedoptionsform.h"
#include "effectform.h"
#include "messages.h"
#include "player/playerpanel.h"
#include "profileform.h"
#include "settingsform.h"
#include "shellservices.h"

#include "core/app/inifile.h"
#include "core/app/log.h"
#include "core/options/optionitems.h"
#include "core/options/optionrules.h"
#include "core/options/optionsummary.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

namespace durivo {

namespace {

const QString kErrorCaption = QStringLiteral("Error");

// Runs a function when the watched widget receives the focus.
class TFocusInFilter : public QObject {
public:
    TFocusInFilter(QObject* parent, std::function<void()> onFocusIn)
        : QObject(parent)
        , FOnFocusIn(std::move(onFocusIn))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            FOnFocusIn();
        // Passes on the base result, which is false, so the widget still handles the focus event
        // itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnFocusIn;
};

void SetIndex(QComboBox* combo, int index)
{
    // Stored indexes come from info.dat or a profile and need not fit the list, hence the check
    // against its count. Setting the index this way does not send activated, so no handler runs.
    combo->setCurrentIndex(IndexOrNone(index, combo->count()));
}

void AddSummaryNodes(QTreeWidgetItem* parent, const std::vector<TSummaryNode>& nodes)
{
    // Each new item is attached to its parent by the constructor, then filled with its own
    // children by the recursion. The tree owns them all, so clearing it frees them.
    for (const TSummaryNode& node : nodes)
        AddSummaryNodes(new QTreeWidgetItem(parent, QStringList{node.Caption}), node.Children);
}

QMessageBox::Icon IconOf(const TCheckMessage& message)
{
    return message.Kind == mkError ? QMessageBox::Critical : QMessageBox::Warning;
}

} // namespace

// ---------------------------------------------------------------- controls and windows

TOptionsController::TOptionsController(TMainForm& frame)
    : FFrame(frame)
{
}

TOptionsController::~TOptionsController() = default;

QTreeWidget* TOptionsController::BuildSummaryList()
{
    // Created without a parent; the widget that takes it into its layout becomes the owner.
    auto* summary = FMainSummaryList = Named(new QTreeWidget, "MainSummaryList");
    summary->setHeaderHidden(true);
    summary->setColumnCount(1);
    return summary;
}

QWidget* TOptionsController::BuildPanel()
{
    auto* box = FOptionsPanel = Named(new QWidget, "OptionsPanel");

    auto* video = FVideoEncoderList = Combo("VideoEncoderList", VideoEncoderItems, VideoEncoderDesignIndex);
    auto* audio = FAudioEncoderList = Combo("AudioEncoderList", AudioEncoderItems, AudioEncoderDesignIndex);
    auto* container = FContainerList = Combo("ContainerList", ContainerItems, ContainerDesignIndex);
    // This list and the script box below are hidden but still hold state: GatherMainOptions reads
    // both. An explicitly hidden widget stays hidden when the panel is shown.
    FEncoderList = Combo("EncoderList", EncoderItems, EncoderDesignIndex);
    FEncoderList->hide();  // chosen by the codec rules, never by the user
    auto* twoPass = FDoTwoPassBtn = Named(new QCheckBox(QStringLiteral("Do two pass encoding")), "DoTwoPassBtn");
    FEnableSubBtn = Named(new QCheckBox(QStringLiteral("Enable subtitles")), "EnableSubBtn");
    FEnableSubBtn->setToolTip(QStringLiteral("Burn-in subtitles. Doesn't effect DVD subtitles"));
    FExportScriptBtn = Named(new QCheckBox(QStringLiteral("Export to script")), "ExportScriptBtn");
    FExportScriptBtn->hide();  // set from the settings only

    // Starts empty. LoadProfiles fills it, and has to do so before a stored profile index can be
    // selected.
    auto* profiles = FProfileList = Combo("ProfileList");
    auto* apply = FApplyProfileBtn = Button(QStringLiteral("Apply"), "ApplyProfileBtn");
    auto* newProfile = FNewProfileBtn = Button(QStringLiteral("New/Edit"), "NewProfileBtn");
    auto* search = FEditSearch = Named(new QLineEdit, "EditSearch");
    search->setMaximumWidth(160);
    auto* codecOptions = FVideoSettingsBtn = Button(QStringLiteral("Video and Audio Options"), "VideoSettingsBtn");
    FSubOptionsBtn = Button(QStringLiteral("Subtitle Options"), "SubOptionsBtn");

    FDirectoryEdit = Named(new QLineEdit, "DirectoryEdit");
    FSelectBtn = Button(QStringLiteral("Browse"), "SelectBtn");
    FOpenOutDirBtn = Button(QStringLiteral("Open"), "OpenOutDirBtn");
    FUseSourceChkBtn = Named(new QCheckBox(QStringLiteral("Same as source")), "UseSourceChkBtn");

    auto* codecs = new QHBoxLayout;
    codecs->addWidget(video, 1);
    codecs->addSpacing(8);
    codecs->addWidget(Caption(QStringLiteral("Audio Codec:"), audio));
    codecs->addWidget(audio, 1);
    codecs->addSpacing(8);
    codecs->addWidget(Caption(QStringLiteral("Container:"), container));
    codecs->addWidget(container, 1);
    codecs->addWidget(FEncoderList);
    codecs->addSpacing(12);
    codecs->addWidget(twoPass);
    codecs->addWidget(FEnableSubBtn);
    codecs->addWidget(FExportScriptBtn);

    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(profiles, 1);
    profileRow->addWidget(apply);
    profileRow->addWidget(newProfile);
    profileRow->addSpacing(8);
    profileRow->addWidget(Caption(QStringLiteral("Search:"), search));
    profileRow->addWidget(search);

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(FDirectoryEdit, 1);
    outputRow->addWidget(FSelectBtn);
    outputRow->addWidget(FOpenOutDirBtn);
    outputRow->addWidget(FUseSourceChkBtn);

    // The grid belongs to box, so adding the three rows makes box the parent of their widgets,
    // which had none until then.
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(Caption(QStringLiteral("Video Codec:"), video), 0, 0);
    // Spans the last two columns, since this row has no button of its own in column 2 as the next
    // two have.
    grid->addLayout(codecs, 0, 1, 1, 2);
    grid->addWidget(Caption(QStringLiteral("Profiles:"), profiles), 1, 0);
    grid->addLayout(profileRow, 1, 1);
    grid->addWidget(codecOptions, 1, 2);
    grid->addWidget(Caption(QStringLiteral("Output Path:"), FDirectoryEdit), 2, 0);
    grid->addLayout(outputRow, 2, 1);
    grid->addWidget(FSubOptionsBtn, 2, 2);
    return box;
}

QPushButton* TOptionsController::BuildSettingsButton()
{
    return FSettingsBtn = Button(QStringLiteral("Settings"), "SettingsBtn");
}

void TOptionsController::SetConverterControlsEnabled(bool enabled)
{
    // The casts give the braced list one element type, which could not be deduced from different
    // widget classes. The controls of the output path are missing here because they follow the
    // check box in UseSourceChkBtnClick.
    for (QWidget* w : {static_cast<QWidget*>(FUseSourceChkBtn), static_cast<QWidget*>(FExportScriptBtn),
                       static_cast<QWidget*>(FEnableSubBtn), static_cast<QWidget*>(FSubOptionsBtn),
                       static_cast<QWidget*>(FEncoderList)})
        SetEnabledUnlessPending(w, enabled);
}

void TOptionsController::Connect()
{
    // The button belongs to the converter page, so the page must exist by now. SetTrimAllowed
    // relies on this pointer.
    FTrimBtn = FFrame.ConverterPage()->TrimButton();
    // The clicked and activated signals used here report actions of the user, not setChecked or
    // setCurrentIndex. ApplyMainOptions can therefore set the controls without starting their
    // handlers, and calls the one it needs itself.
    connect(FUseSourceChkBtn, &QCheckBox::clicked, this, [this] { UseSourceChkBtnClick(); });
    connect(FSelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
    connect(FOpenOutDirBtn, &QPushButton::clicked, this, [this] { OpenOutDirBtnClick(); });
    connect(FVideoEncoderList, &QComboBox::activated, this, [this] { VideoEncoderListChange(); });
    connect(FAudioEncoderList, &QComboBox::activated, this, [this] { AudioEncoderListChange(); });
    connect(FContainerList, &QComboBox::activated, this, [this] { ContainerListChange(); });
    connect(FEncoderList, &QComboBox::activated, this, [this] { EncoderListChange(); });
    connect(FEnableSubBtn, &QCheckBox::clicked, this, [this] { EnableSubBtnClick(); });
    connect(FProfileList, &QComboBox::activated, this, [this] { ProfileListChange(); });
    // Unlike the signals above, textChanged is also sent when code changes the text.
    connect(FEditSearch, &QLineEdit::textChanged, this, [this] { EditSearchChange(); });
    // A line edit has no signal for receiving the focus, so an event filter reports it. This
    // controller owns the filter.
    FEditSearch->installEventFilter(new TFocusInFilter(this, [this] { EditSearchEnter(); }));
    ConnectButtons();
}

void TOptionsController::ConnectButtons()
{
    const std::pair<QPushButton*, void (TOptionsController::*)()> buttons[] = {
        {FApplyProfileBtn, &TOptionsController::ProfileListChange},
        {FSubOptionsBtn, &TOptionsController::ProfileListChange},
        {FNewProfileBtn, &TOptionsController::NewProfileBtnClick},
        {FVideoSettingsBtn, &TOptionsController::VideoSettingsBtnClick},
        {FFrame.ConverterPage()->EffectsButton(), &TOptionsController::EffectsBtnClick},
        {FSettingsBtn, &TOptionsController::SettingsBtnClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
    // The menu entries share their handlers with the buttons, so both ways do the same.
    const TMainMenuActions& menu = FFrame.MenuActions();
    const std::pair<QAction*, void (TOptionsController::*)()> actions[] = {
        {menu.Settings, &TOptionsController::SettingsBtnClick},
        {menu.CustomOptions, &TOptionsController::CustomOptionsClick},
        {menu.Effects, &TOptionsController::EffectsBtnClick},
    };
    for (const auto& [action, handler] : actions)
        connect(action, &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
}

// Takes over the option windows and may be called again with others or with null. The old ones
// must still be alive at the call, because they are disconnected first.
void TOptionsController::SetOptionWindows(TProfileForm* profileForm, TSettingsForm* settingsForm, TEffectForm* effectForm,
                                 TAdvancedOptionsForm* advancedOptionsForm)
{
    // Without this a window that is passed a second time would be connected twice and each of its
    // signals handled twice.
    for (QObject* old : {static_cast<QObject*>(FProfileForm), static_cast<QObject*>(FSettingsForm),
                         static_cast<QObject*>(FEffectForm), static_cast<QObject*>(FAdvancedOptionsForm)})
        if (old)
            old->disconnect(this);
    FProfileForm = profileForm;
    FSettingsForm = settingsForm;
    FEffectForm = effectForm;
    // False when null is passed while the window built here is in use, or while there is no codec
    // window at all; the values held so far then stay. When null replaces a window given earlier,
    // the built window takes over again if there is one.
    if (advancedOptionsForm || FAdvancedOptionsForm != FBuiltCodecWindow) {
        // A given window is the source; without one the values come from info.dat again.
        FAdvancedOptionsForm = advancedOptionsForm ? advancedOptionsForm : FBuiltCodecWindow;
        FHeldCodecOptions.reset();
    }

    if (FSettingsForm) {
        // The setting is phrased as a prohibition, so it is negated here.
        connect(FSettingsForm, &TSettingsForm::DontTrimChanged, this, [this](bool dontTrim) { SetTrimAllowed(!dontTrim); });
        connect(FSettingsForm, &TSettingsForm::PostEncodeActionChanged, this,
                [this](int index) { FFrame.ConverterPage()->Conversion()->SetPostEncodeActionIndex(index); });
        // The summary also shows values from this window, so it is rebuilt when the window closes.
        connect(FSettingsForm, &TSettingsForm::Closed, this, [this] { UpdateSummary(); });
        connect(FSettingsForm, &TSettingsForm::FontsArrived, this, [this] { UpdateSummary(); });
    }
    if (FEffectForm)
        connect(FEffectForm, &TEffectForm::PreviewRequested, this, [this](int row) { FFrame.PlayerPanel()->OpenPreview(row); });
    // Also reconnects a window built here, which the loop at the top has just disconnected.
    if (FAdvancedOptionsForm)
        connect(FAdvancedOptionsForm, &TAdvancedOptionsForm::Closed, this, [this] { UpdateSummary(); });
    if (FProfileForm) {
        connect(FProfileForm, &TProfileForm::ProfilesChanged, this,
                [this](const QString& name) { ReloadProfiles(name); });
        // Applies the selected profile again, so that changes saved in the editor reach the
        // controls.
        connect(FProfileForm, &TProfileForm::Closed, this, [this] { ProfileListChange(); });
    }
    if (FFrame.WasShown()) {
        ApplyCodecOptionsEnabling();
        UpdateSummary();
    }
}

TProfileForm* TOptionsController::ProfileForm()
{
    // Gives the frame the chance to create the windows, which arrive through SetOptionWindows. The
    // field can still be null afterwards, so callers test the result.
    FFrame.EnsureLateWindows();
    return FProfileForm;
}

TSettingsForm* TOptionsController::SettingsForm()
{
    FFrame.EnsureLateWindows();
    return FSettingsForm;
}

TEffectForm* TOptionsController::EffectForm()
{
    FFrame.EnsureLateWindows();
    return FEffectForm;
}

TAdvancedOptionsForm* TOptionsController::CodecOptionsWindow()
{
    // The codec window is built on first demand. Until then its values and enabling are held in
    // two fields, which the code below moves into the new window.
    if (FAdvancedOptionsForm)
        return FAdvancedOptionsForm;
    // Has to be a copy: the call returns a reference to FHeldCodecOptions, which is reset further
    // down.
    const TCodecOptions values = HeldCodecOptions();
    // The Profile Editor got the item lists at its creation.
    FBuiltCodecWindow = new TAdvancedOptionsForm(FFrame.InfoFile(), nullptr, GatherMainOptions(), &FFrame);
    FBuiltCodecWindow->Apply(values);
    // There is an enabling to hand over only if ApplyCodecOptionsEnabling has run while there was
    // no window.
    if (FHeldCodecEnabling)
        FBuiltCodecWindow->ApplyEnabling(*FHeldCodecEnabling);
    FAdvancedOptionsForm = FBuiltCodecWindow;
    // From here on the window is the source. A held copy left behind would go stale with the first
    // change in the window.
    FHeldCodecOptions.reset();
    FHeldCodecEnabling.reset();
    // SetOptionWindows did not know this window, so its signal is connected here.
    connect(FAdvancedOptionsForm, &TAdvancedOptionsForm::Closed, this, [this] { UpdateSummary(); });
    return FAdvancedOptionsForm;
}

const TCodecOptions& TOptionsController::HeldCodecOptions(const TIniDocument* ini) const
{
    // AsApplied puts the values into the form they would have after passing through the window, so
    // they do not depend on whether it exists.
    if (!FHeldCodecOptions)
        FHeldCodecOptions = TAdvancedOptionsForm::AsApplied(LoadCodecOptions(ini ? *ini : TIniFile(FFrame.InfoFile()).Load()));
    return *FHeldCodecOptions;
}

TProfileFolders TOptionsController::ProfileFolders() const
{
    return TProfileFolders{FFrame.ProgramFolder(), FFrame.Folders().AppDataFolder};
}

// ---------------------------------------------------------------- snapshot

TMainOptions TOptionsController::GatherMainOptions() const
{
    TMainOptions o;
    // An index of -1 means nothing is selected, as in the profile list after it has been filled. A
    // field read here needs its counterpart in ApplyMainOptions, or it is lost when a snapshot is
    // applied.
    o.VideoCodec = FVideoEncoderList->currentIndex();
    o.Container = FContainerList->currentIndex();
    o.AudioCodec = FAudioEncoderList->currentIndex();
    o.EnableSubtitles = FEnableSubBtn->isChecked();
    o.ExportScript = FExportScriptBtn->isChecked();
    o.TwoPass = FDoTwoPassBtn->isChecked();
    o.OutputFolder = FDirectoryEdit->text();
    o.Encoder = FEncoderList->currentIndex();
    o.Profile = FProfileList->currentIndex();
    o.SameAsSource = FUseSourceChkBtn->isChecked();
    // The pages add their own fields to the same struct.
    for (const TPageController* page : FFrame.Pages())
        page->GatherSettings(o);
    return o;
}

TOptionsSnapshot TOptionsController::GatherOptions() const
{
    TOptionsSnapshot s;
    s.Main = GatherMainOptions();
    // A window that is not there yet would show what info.dat holds.
    TIniDocument ini;
    // Reads info.dat once at most, and not at all when every part has a live source.
    if ((!FAdvancedOptionsForm && !FHeldCodecOptions) || !FEffectForm || !FSettingsForm)
        ini = TIniFile(FFrame.InfoFile()).Load();
    // The document handed over is empty only if the load above was skipped. In that case codec
    // options are already held and the argument is not looked at.
    s.Codec = FAdvancedOptionsForm ? FAdvancedOptionsForm->Gather() : HeldCodecOptions(&ini);
    s.Filters = FEffectForm ? FEffectForm->Gather() : LoadFilterOptions(ini);
    s.Settings = FSettingsForm ? FSettingsForm->Gather()
                               : LoadSettingsOptions(ini, DefaultSettingsOptions(QThread::idealThreadCount()));
    return s;
}

void TOptionsController::ApplyMainOptions(const TMainOptions& o)
{
    // Writes a snapshot into the controls without starting rules or rebuilding the summary, so
    // callers that need those do them afterwards.
    SetIndex(FVideoEncoderList, o.VideoCodec);
    SetIndex(FContainerList, o.Container);
    SetIndex(FAudioEncoderList, o.AudioCodec);
    FEnableSubBtn->setChecked(o.EnableSubtitles);
    FExportScriptBtn->setChecked(o.ExportScript);
    FDoTwoPassBtn->setChecked(o.TwoPass);
    FDirectoryEdit->setText(o.OutputFolder);
    SetIndex(FEncoderList, o.Encoder);
    // Works only when the profile list has been filled, as an empty list has no index to select.
    SetIndex(FProfileList, o.Profile);
    FUseSourceChkBtn->setChecked(o.SameAsSource);
    // setChecked does not send clicked, so the path controls are enabled or disabled by hand.
    UseSourceChkBtnClick();
    for (TPageController* page : FFrame.Pages())
        page->ApplySettings(o);
}

// ---------------------------------------------------------------- settings store

bool TOptionsController::LoadMainSettings()
{
    // Restores the controls in a fixed order: first the stored values, then the selected profile
    // on top of them. The profiles have to be loaded before this.
    const TIniDocument ini = TIniFile(FFrame.InfoFile()).Load();
    const QString documents = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    ApplyMainOptions(LoadMainOptions(ini, DefaultMainOptions(FFrame.Folders().MyDocFolder, documents)));
    // The restored profile overrides the codec choices and Codec Options values just restored.
    if (FProfileList->currentIndex() >= 0)
        ApplyProfile();
    // The stored value forbids trimming: true disables the Trim commands, and a missing key leaves
    // them enabled.
    SetTrimAllowed(!ini.ReadBool(QStringLiteral("options"), QStringLiteral("trim"), false));
    // Reports the update setting to the caller, with a missing key counting as true.
    return ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Update"), true);
}

bool TOptionsController::SaveMainSettings()
{
    TIniFile file(FFrame.InfoFile());
    if (SaveMainOptions(file, GatherMainOptions()))
        return true;
    // The reason is taken from the same file object that failed to save, so it has to be read
    // before that object goes away.
    const QString text = QStringLiteral("Saving the settings failed: ") + file.LastError();
    FFrame.AddToLog(liMain, text);
    if (!FSettingsErrorShown)
        ShowMessage(&FFrame, kErrorCaption, text, QMessageBox::Critical);
    return false;
}

void TOptionsController::CloseQuery()
{
    // A profile can change the codec options without their window ever being opened. The held
    // values are therefore saved too, or such a change would be lost on closing.
    if (FAdvancedOptionsForm) {
        FAdvancedOptionsForm->SaveSettings();
    } else {
        TIniFile file(FFrame.InfoFile());
        if (!SaveCodecOptions(file, HeldCodecOptions()))
            ShowMessage(nullptr, QStringLiteral("Error"), file.LastError(), QMessageBox::Critical);
    }
}

// ---------------------------------------------------------------- profiles

bool TOptionsController::LoadProfiles(bool reportMissingFolder)
{
    // The qualifier is needed because this method has the same name as the free function and hides
    // it.
    const TProfileListing listing = durivo::LoadProfiles(ProfileFolders());
    // Returns before the list is touched, so the old names and the selection survive a missing
    // folder.
    if (!listing.FolderFound) {
        if (reportMissingFolder)
            ShowMessage(&FFrame, kErrorCaption, QStringLiteral("Cannot load profiles!"), QMessageBox::Critical);
        return false;
    }
    FProfileList->clear();
    FProfileList->addItems(listing.Names);
    // Adding names to an empty combo box selects the first one. Clearing that leaves it to the
    // caller to decide which profile is chosen.
    FProfileList->setCurrentIndex(-1);
    return true;
}

void TOptionsController::ReloadProfiles(const QString& selectName)
{
    // The current name has to be read before LoadProfiles clears the list.
    const QString name = selectName.isEmpty() ? FProfileList->currentText() : selectName;
    // The editor has already said so when the folder is gone.
    if (!LoadProfiles(false))
        return;
    // Selects by name, since adding or deleting a profile shifts the indexes. A profile that is
    // gone gives -1, so nothing is selected. The profile is only selected here, not applied.
    FProfileList->setCurrentIndex(
        name.isEmpty() ? -1 : FProfileList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TOptionsController::ProfileListChange()
{
    // Empty text means no profile is chosen, and then only the summary is rebuilt. Choosing the
    // same profile again applies it again, which brings back its values after manual changes.
    if (!FProfileList->currentText().isEmpty())
        ApplyProfile();
    UpdateSummary();
}

bool TOptionsController::ApplyProfile()
{
    const QString file = ProfileFileName(FProfileList->currentText(), ProfileFolders());
    TProfile profile;
    // On a missing or unreadable file the options stay as they were.
    if (file.isEmpty() || !ReadProfileFile(file, &profile)) {
        ShowMessage(&FFrame, kErrorCaption, QStringLiteral("Cannot find profile file!"), QMessageBox::Critical);
        return false;
    }
    // The profile is laid over the present options, so the present state has to be gathered first.
    const TOptionsSnapshot applied = durivo::ApplyProfile(GatherOptions(), profile);
    ApplyMainOptions(applied.Main);
    if (FAdvancedOptionsForm)
        FAdvancedOptionsForm->Apply(applied.Codec);
    else
        FHeldCodecOptions = TAdvancedOptionsForm::AsApplied(applied.Codec);
    // Comes last because it gathers the options again and must see the values just applied.
    ApplyCodecOptionsEnabling();
    return true;
}

void TOptionsController::EditSearchEnter()
{
    // Remembers the selection from before the search, since each keystroke in the field may change
    // it.
    FProfileIndexBeforeSearch = FProfileList->currentIndex();
}

void TOptionsController::EditSearchChange()
{
    QStringList names;
    for (int i = 0; i < FProfileList->count(); ++i)
        names << FProfileList->itemText(i);
    // The search gets the index from before the field had the focus, not the match of an earlier
    // keystroke.
    const TProfileSearch found = SearchProfiles(names, FEditSearch->text(), FProfileIndexBeforeSearch);
    if (!found.Select)
        return;
    FProfileList->setCurrentIndex(found.Index);
    // Setting the index in code does not send activated, so the profile is applied by hand.
    ProfileListChange();
}

// ---------------------------------------------------------------- option rules

void TOptionsController::VideoEncoderListChange()
{
    // The combo box already shows the new codec when activated arrives, so the gathered options
    // contain it. Of the result only the container and the encoder are written back.
    const TMainOptions chosen = ChooseVideoCodec(GatherMainOptions(), FVideoEncoderList->currentIndex());
    SetIndex(FContainerList, chosen.Container);
    SetIndex(FEncoderList, chosen.Encoder);
    // Must follow the two lines above, because it gathers the encoder and container from the
    // controls.
    ApplyCodecOptionsEnabling();
    UpdateSummary();
}

void TOptionsController::AudioEncoderListChange()
{
    ApplyCodecOptionsEnabling();
    UpdateSummary();
}

void TOptionsController::EncoderListChange()
{
    UpdateSummary();
}

void TOptionsController::ContainerListChange()
{
    // No rule; the summary shows the container.
    UpdateSummary();
}

void TOptionsController::EnableSubBtnClick()
{
    UpdateSummary();
}

void TOptionsController::ApplyCodecOptionsEnabling()
{
    // Works out which codec options apply to the present choices. Without a window the result
    // waits in FHeldCodecEnabling until CodecOptionsWindow builds one.
    const TCodecOptionsEnabling enabling = CodecOptionsEnabling(GatherOptions());
    if (FAdvancedOptionsForm)
        FAdvancedOptionsForm->ApplyEnabling(enabling);
    else
        FHeldCodecEnabling = enabling;
}

void TOptionsController::UpdateSummary()
{
    const std::vector<TSummaryNode> nodes = BuildOptionSummary(GatherOptions(), skMain);
    // Repainting is off while the tree is emptied and refilled, which avoids flicker. It has to be
    // switched on again below or the list would stay frozen.
    FMainSummaryList->setUpdatesEnabled(false);
    FMainSummaryList->clear();
    AddSummaryNodes(FMainSummaryList->invisibleRootItem(), nodes);
    FMainSummaryList->expandAll();
    FMainSummaryList->setUpdatesEnabled(true);
    FMainSummaryList->scrollToTop();
}

void TOptionsController::SetTrimAllowed(bool allowed)
{
    FTrimAllowed = allowed;
    // Keeps the button and the menu entry in step. The action is no widget, so its own test for
    // being unavailable follows below.
    SetEnabledUnlessPending(FTrimBtn, allowed);
    QAction* trim = FFrame.MenuActions().Trim;
    trim->setEnabled(allowed && !IsNotAvailable(trim));
}

bool TOptionsController::RunCompatibilityChecks()
{
    // The check works on this one snapshot, so what it judges cannot change while its boxes are
    // open.
    const TOptionsSnapshot options = GatherOptions();
    const auto show = [this](const TCheckMessage& m) { ShowMessage(&FFrame, m.Caption(), m.Text, IconOf(m)); };
    QList<TCheckMessage> shown;
    const auto ask = [&](const QString& question) {
        // The bitrate warnings come from earlier checks than the question, so they come first.
        for (const TCheckMessage& w : CheckCompatibility(options).Warnings) {
            show(w);
            shown << w;
        }
        return ShowMessage(&FFrame, QStringLiteral("Warning"), question, QMessageBox::Warning,
                           QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    const TCompatibilityResult result = CheckCompatibility(options, ask);
    // Skips what was already shown ahead of the question. With one warning and a question the user
    // sees the warning once; without a question it is shown here.
    for (const TCheckMessage& w : result.Warnings)
        if (!shown.contains(w))
            show(w);
    if (result.Refused())
        show(result.Refusal);
    // The check can return changed options. Writing them back only on a difference avoids
    // rebuilding the controls and the summary for nothing.
    if (!(result.Options.Main == options.Main)) {
        ApplyMainOptions(result.Options.Main);
        UpdateSummary();
    }
    return !result.Refused();
}

// ---------------------------------------------------------------- option windows

void TOptionsController::VideoSettingsBtnClick()
{
    TAdvancedOptionsForm* window = CodecOptionsWindow();
    // Reopens the page used last. The Custom page has its own menu entry, so this button goes to
    // General instead, as it does when no page is current and the index is -1.
    const int page = window->OptionPages()->currentIndex();
    window->ShowPage(page == TAdvancedOptionsForm::opCustom || page < 0
                                       ? TAdvancedOptionsForm::opGeneral
                                       : static_cast<TAdvancedOptionsForm::TOptionPage>(page));
}

void TOptionsController::CustomOptionsClick()
{
    CodecOptionsWindow()->ShowPage(TAdvancedOptionsForm::opCustom);
}

void TOptionsController::NewProfileBtnClick()
{
    // The editor gets the index of the chosen profile, which is -1 when none is chosen.
    if (TProfileForm* editor = ProfileForm())
        editor->ShowEditor(FProfileList->currentIndex());
}

void TOptionsController::EffectsBtnClick()
{
    if (!EffectForm())
        return;
    QStringList names;
    // The names are read from the first column of the file list at each opening, with the folder
    // cut off: /media/a.mp4 becomes a.mp4. The row order is kept, so a row number means the same
    // file in both places.
    if (const QAbstractItemModel* model = FFrame.FileList()->model())
        for (int row = 0; row < model->rowCount(); ++row)
            names << QFileInfo(model->index(row, 0).data().toString()).fileName();
    FEffectForm->ShowFilters(names);
}

void TOptionsController::SettingsBtnClick()
{
    if (!SettingsForm())
        return;
    // The post-encode action is kept by the conversion controller, so the window is brought up to
    // date before it is shown. Changes made in the window travel back through
    // PostEncodeActionChanged.
    FSettingsForm->SetPostEncodeAction(FFrame.ConverterPage()->Conversion()->PostEncodeActionIndex());
    FSettingsForm->show();
    // Needed when the window is already open behind another one, where show() alone does nothing.
    FSettingsForm->raise();
    FSettingsForm->activateWindow();
}

// ---------------------------------------------------------------- output folder

void TOptionsController::UseSourceChkBtnClick()
{
    // With "Same as source" ticked the path controls have no use and are disabled. The path text
    // itself is kept.
    const bool own = !FUseSourceChkBtn->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(FDirectoryEdit), static_cast<QWidget*>(FSelectBtn),
                       static_cast<QWidget*>(FOpenOutDirBtn)})
        SetEnabledUnlessPending(w, own);
}

void TOptionsController::SelectBtnClick()
{
    const QString current = FDirectoryEdit->text().trimmed();
    // A folder that no longer exists is not offered as the start, and the dialog then picks its
    // own.
    const QString start = !current.isEmpty() && QDir(current).exists() ? current : QString();
    const QString folder = QFileDialog::getExistingDirectory(&FFrame, QStringLiteral("Select output folder"), start);
    // Cancelling gives an empty folder and leaves the path as it is. The dialog returns forward
    // slashes, so on Windows C:/Out is shown as C:\Out.
    if (!folder.isEmpty())
        FDirectoryEdit->setText(QDir::toNativeSeparators(folder));
}

void TOptionsController::OpenOutDirBtnClick()
{
    const QString folder = FDirectoryEdit->text().trimmed();
    // The path can be typed by hand, so it is checked here before it is opened.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        ShowMessage(&FFrame, kErrorCaption, QStringLiteral("Cannot open output folder because it does not exist!"),
                    QMessageBox::Critical);
        return;
    }
    if (!OpenLink(folder, {}))
        FFrame.AddToLog(liMain, QStringLiteral("Cannot open ") + folder + u'.');
}

} // namespace durivo
