// The main window's option controls: settings load and save, profiles, the codec rules, the option
// windows and the option summary.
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
#include "core/options/optionrules.h"
#include "core/options/optionsummary.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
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
const QString kPlacementSection = QStringLiteral("FormStore");
const QString kPlacementKey = QStringLiteral("Geometry");

// Runs a function when the watched widget receives the focus.
class TFocusInFilter : public QObject {
public:
    TFocusInFilter(QObject* parent, std::function<void()> onFocusIn)
        : QObject(parent)
        , FOnFocusIn(std::move(onFocusIn))
    {
    }

protected:
    // The event is only observed: the base class result lets it go on to the widget, which still
    // gets its focus.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            FOnFocusIn();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnFocusIn;
};

// Checks the index against the current item count, because a stored one may no longer fit: index 5
// is out of range in a list of 3.
void SetIndex(QComboBox* combo, int index)
{
    combo->setCurrentIndex(IndexOrNone(index, combo->count()));
}

// Adds one tree level for each level of nodes and ends where Children is empty. Constructing an
// item with a parent attaches it, and the parent then owns it.
void AddSummaryNodes(QTreeWidgetItem* parent, const std::vector<TSummaryNode>& nodes)
{
    for (const TSummaryNode& node : nodes)
        AddSummaryNodes(new QTreeWidgetItem(parent, QStringList{node.Caption}), node.Children);
}

QMessageBox::Icon IconOf(const TCheckMessage& message)
{
    return message.Kind == mkError ? QMessageBox::Critical : QMessageBox::Warning;
}

} // namespace

// ---------------------------------------------------------------- controls and windows

void TMainForm::CreateOptions()
{
    // This object is the receiver context of the option connections, so they can be cut as a group
    // without touching others. SetOptionWindows and CodecOptionsWindow connect through it and
    // therefore need this method to have run.
    FOptionsContext = std::make_unique<QObject>();
    QObject* ctx = FOptionsContext.get();
    FTrimBtn = FConverterPage->TrimButton();

    // activated() is emitted for a choice by the user, not for setCurrentIndex(). Code can
    // therefore set these lists without running the handlers, and must call the follow-up work
    // itself.
    connect(FVideoEncoderList, &QComboBox::activated, ctx, [this] { VideoEncoderListChange(); });
    connect(FAudioEncoderList, &QComboBox::activated, ctx, [this] { AudioEncoderListChange(); });
    connect(FContainerList, &QComboBox::activated, ctx, [this] { ContainerListChange(); });
    connect(FEncoderList, &QComboBox::activated, ctx, [this] { EncoderListChange(); });
    connect(FEnableSubBtn, &QCheckBox::clicked, ctx, [this] { EnableSubBtnClick(); });
    connect(FProfileList, &QComboBox::activated, ctx, [this] { ProfileListChange(); });
    connect(FEditSearch, &QLineEdit::textChanged, ctx, [this] { EditSearchChange(); });
    // Gaining the focus marks the start of a search, when the current profile is remembered.
    FEditSearch->installEventFilter(new TFocusInFilter(ctx, [this] { EditSearchEnter(); }));

    // Two of these buttons run ProfileListChange, which reads the selected profile file again and
    // lays it over values changed since.
    const std::pair<QPushButton*, void (TMainForm::*)()> buttons[] = {
        {FApplyProfileBtn, &TMainForm::ProfileListChange},
        {FSubOptionsBtn, &TMainForm::ProfileListChange},
        {FNewProfileBtn, &TMainForm::NewProfileBtnClick},
        {FVideoSettingsBtn, &TMainForm::VideoSettingsBtnClick},
        {FConverterPage->EffectsButton(), &TMainForm::EffectsBtnClick},
        {FSettingsBtn, &TMainForm::SettingsBtnClick},
    };
    // The handler is copied into the lambda under a new name, because C++17 does not allow a
    // structured binding to be captured directly.
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, ctx, [this, h = handler] { (this->*h)(); });
    const std::pair<QAction*, void (TMainForm::*)()> actions[] = {
        {FMenu.Settings, &TMainForm::SettingsBtnClick},
        {FMenu.CustomOptions, &TMainForm::CustomOptionsClick},
        {FMenu.Effects, &TMainForm::EffectsBtnClick},
    };
    for (const auto& [action, handler] : actions)
        connect(action, &QAction::triggered, ctx, [this, h = handler] { (this->*h)(); });

    RestorePlacement();
}

// Replaces the option windows; each pointer may be null, and GatherOptions then falls back to
// stored values. The old connections are cut before new ones are made, so passing the same window
// again does not make its handlers run twice.
void TMainForm::SetOptionWindows(TProfileForm* profileForm, TSettingsForm* settingsForm, TEffectForm* effectForm,
                                 TAdvancedOptionsForm* advancedOptionsForm)
{
    QObject* ctx = FOptionsContext.get();
    // Only connections whose receiver is the context object are cut; others on the same windows
    // remain. The casts give the list one common element type.
    for (QObject* old : {static_cast<QObject*>(FProfileForm), static_cast<QObject*>(FSettingsForm),
                         static_cast<QObject*>(FEffectForm), static_cast<QObject*>(FAdvancedOptionsForm)})
        if (old)
            old->disconnect(ctx);
    FProfileForm = profileForm;
    FSettingsForm = settingsForm;
    FEffectForm = effectForm;
    // Passing null while the window built here is in use, or while there is none, changes nothing,
    // so held values survive. Passing null after a given window returns to the built one, which
    // may be null; the next reader then loads the values from the file.
    if (advancedOptionsForm || FAdvancedOptionsForm != FBuiltCodecWindow) {
        // A given window is the source; without one the values come from info.dat again.
        FAdvancedOptionsForm = advancedOptionsForm ? advancedOptionsForm : FBuiltCodecWindow;
        FHeldCodecOptions.reset();
    }

    if (FSettingsForm) {
        connect(FSettingsForm, &TSettingsForm::DontTrimChanged, ctx, [this](bool dontTrim) { SetTrimAllowed(!dontTrim); });
        connect(FSettingsForm, &TSettingsForm::PostEncodeActionChanged, ctx,
                [this](int index) { FConverterPage->Conversion()->SetPostEncodeActionIndex(index); });
        connect(FSettingsForm, &TSettingsForm::Closed, ctx, [this] { UpdateSummary(); });
        connect(FSettingsForm, &TSettingsForm::FontsArrived, ctx, [this] { UpdateSummary(); });
    }
    if (FEffectForm)
        connect(FEffectForm, &TEffectForm::PreviewRequested, ctx, [this](int row) { FPlayerPanel->OpenPreview(row); });
    if (FAdvancedOptionsForm)
        connect(FAdvancedOptionsForm, &TAdvancedOptionsForm::Closed, ctx, [this] { UpdateSummary(); });
    if (FProfileForm) {
        connect(FProfileForm, &TProfileForm::ProfilesChanged, ctx,
                [this](const QString& name) { ReloadProfiles(name); });
        // Closing the editor applies the selected profile again, so edits made to it take effect.
        connect(FProfileForm, &TProfileForm::Closed, ctx, [this] { ProfileListChange(); });
    }
    // Both calls gather all options, so they are left out until the window has been shown.
    if (FShown) {
        ApplyCodecOptionsEnabling();
        UpdateSummary();
    }
}

// This and the next two accessors let EnsureLateWindows run first. The result can still be null,
// which the click handlers below test for.
TProfileForm* TMainForm::ProfileForm()
{
    EnsureLateWindows();
    return FProfileForm;
}

TSettingsForm* TMainForm::SettingsForm()
{
    EnsureLateWindows();
    return FSettingsForm;
}

TEffectForm* TMainForm::EffectForm()
{
    EnsureLateWindows();
    return FEffectForm;
}

// Builds the window on first use and moves the values held so far into it. Needs CreateOptions to
// have run, for the connection context.
TAdvancedOptionsForm* TMainForm::CodecOptionsWindow()
{
    if (FAdvancedOptionsForm)
        return FAdvancedOptionsForm;
    const TCodecOptions values = HeldCodecOptions();
    // The Profile Editor got the item lists at its creation.
    FBuiltCodecWindow = new TAdvancedOptionsForm(InfoFile(), nullptr, GatherMainOptions(), this);
    FBuiltCodecWindow->Apply(values);
    // The rules may have been worked out before there was a window; ApplyCodecOptionsEnabling kept
    // their last result for this moment.
    if (FHeldCodecEnabling)
        FBuiltCodecWindow->ApplyEnabling(*FHeldCodecEnabling);
    FAdvancedOptionsForm = FBuiltCodecWindow;
    // From here the window is the only source. Held copies would go stale with the first change
    // made in it.
    FHeldCodecOptions.reset();
    FHeldCodecEnabling.reset();
    connect(FAdvancedOptionsForm, &TAdvancedOptionsForm::Closed, FOptionsContext.get(), [this] { UpdateSummary(); });
    return FAdvancedOptionsForm;
}

// Loads the codec values at the first call and keeps them, although the method is const. A caller
// that has already read the settings file can pass it to save a second read; it is ignored once
// values are held. The returned reference is valid only until FHeldCodecOptions is reset.
const TCodecOptions& TMainForm::HeldCodecOptions(const TIniDocument* ini) const
{
    if (!FHeldCodecOptions)
        FHeldCodecOptions = TAdvancedOptionsForm::AsApplied(LoadCodecOptions(ini ? *ini : TIniFile(InfoFile()).Load()));
    return *FHeldCodecOptions;
}

TProfileFolders TMainForm::ProfileFolders() const
{
    return TProfileFolders{FPaths.ProgramFolder, FFolders.AppDataFolder};
}

// ---------------------------------------------------------------- snapshot

TMainOptions TMainForm::GatherMainOptions() const
{
    TMainOptions o;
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
    // The pages add their own fields last, to the same structure; ApplyMainOptions mirrors this
    // order.
    for (const TPageController* page : FPages)
        page->GatherSettings(o);
    return o;
}

TOptionsSnapshot TMainForm::GatherOptions() const
{
    TOptionsSnapshot s;
    s.Main = GatherMainOptions();
    // A window that is not there yet would show what info.dat holds.
    TIniDocument ini;
    // The file is read only when at least one of the three sources below needs it, so this
    // condition must match their fallbacks. If codec values are held and both other windows exist,
    // the document stays empty, but HeldCodecOptions then does not look at it.
    if ((!FAdvancedOptionsForm && !FHeldCodecOptions) || !FEffectForm || !FSettingsForm)
        ini = TIniFile(InfoFile()).Load();
    s.Codec = FAdvancedOptionsForm ? FAdvancedOptionsForm->Gather() : HeldCodecOptions(&ini);
    s.Filters = FEffectForm ? FEffectForm->Gather() : LoadFilterOptions(ini);
    s.Settings = FSettingsForm ? FSettingsForm->Gather()
                               : LoadSettingsOptions(ini, DefaultSettingsOptions(QThread::idealThreadCount()));
    return s;
}

// Writes the options into the controls without running the list handlers. Callers have to refresh
// the codec rules and the summary themselves where these depend on the change.
void TMainForm::ApplyMainOptions(const TMainOptions& o)
{
    SetIndex(FVideoEncoderList, o.VideoCodec);
    SetIndex(FContainerList, o.Container);
    SetIndex(FAudioEncoderList, o.AudioCodec);
    FEnableSubBtn->setChecked(o.EnableSubtitles);
    FExportScriptBtn->setChecked(o.ExportScript);
    FDoTwoPassBtn->setChecked(o.TwoPass);
    FDirectoryEdit->setText(o.OutputFolder);
    SetIndex(FEncoderList, o.Encoder);
    SetIndex(FProfileList, o.Profile);
    FUseSourceChkBtn->setChecked(o.SameAsSource);
    // setChecked() emits no clicked(), so the handler is called directly.
    UseSourceChkBtnClick();
    for (TPageController* page : std::as_const(FPages))
        page->ApplySettings(o);
}

// ---------------------------------------------------------------- settings store

void TMainForm::LoadMainSettings()
{
    // The profile list has to be filled before this point: the stored profile is an index, which
    // is checked against the items present.
    const TIniDocument ini = TIniFile(InfoFile()).Load();
    const QString documents = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    ApplyMainOptions(LoadMainOptions(ini, DefaultMainOptions(FFolders.MyDocFolder, documents)));
    // The restored profile overrides the codec choices and Codec Options values just restored.
    if (FProfileList->currentIndex() >= 0)
        ApplyProfile();
    // The stored value has the opposite sense: true means that trimming is not allowed. A missing
    // key allows it.
    SetTrimAllowed(!ini.ReadBool(QStringLiteral("options"), QStringLiteral("trim"), false));
    if (ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Update"), true))
        StartUpdateCheck();
    FuncPagesChange();
}

// Returns false when writing fails. Each failure is logged, but the message box appears only while
// FSettingsErrorShown is not set; this method reads that flag and does not change it.
bool TMainForm::SaveMainSettings()
{
    TIniFile file(InfoFile());
    if (SaveMainOptions(file, GatherMainOptions()))
        return true;
    const QString text = QStringLiteral("Saving the settings failed: ") + file.LastError();
    AddToLog(liMain, text);
    if (!FSettingsErrorShown)
        ShowMessage(this, kErrorCaption, text, QMessageBox::Critical);
    return false;
}

void TMainForm::OptionsCloseQuery()
{
    if (FAdvancedOptionsForm) {
        FAdvancedOptionsForm->SaveSettings();
    } else {
        // Codec values can change without the window, when a profile is applied. Saving the held
        // ones keeps such a change.
        TIniFile file(InfoFile());
        if (!SaveCodecOptions(file, HeldCodecOptions()))
            ShowMessage(nullptr, QStringLiteral("Error"), file.LastError(), QMessageBox::Critical);
    }
    SavePlacement();
}

// With nothing stored, as on a first run, the window keeps its default placement.
void TMainForm::RestorePlacement()
{
    const QString stored = TIniFile(FPlacementFile).ReadString(kPlacementSection, kPlacementKey);
    if (!stored.isEmpty())
        restoreGeometry(QByteArray::fromBase64(stored.toLatin1()));
}

// Base64 turns the binary geometry into plain text that fits an INI value. A failure is only
// logged and returned, with no message box.
bool TMainForm::SavePlacement()
{
    TIniFile file(FPlacementFile);
    if (file.WriteString(kPlacementSection, kPlacementKey, QString::fromLatin1(saveGeometry().toBase64())))
        return true;
    AddToLog(liMain, QStringLiteral("Saving the window placement failed: ") + file.LastError());
    return false;
}

// ---------------------------------------------------------------- profiles

bool TMainForm::LoadProfiles(bool reportMissingFolder)
{
    // The qualifier is needed to reach the free function; the plain name would find this method. A
    // missing folder returns before the list is cleared, so the previous names stay.
    const TProfileListing listing = durivo::LoadProfiles(ProfileFolders());
    if (!listing.FolderFound) {
        if (reportMissingFolder)
            ShowMessage(this, kErrorCaption, QStringLiteral("Cannot load profiles!"), QMessageBox::Critical);
        return false;
    }
    FProfileList->clear();
    FProfileList->addItems(listing.Names);
    // Adding items to an empty combo box selects the first one; this takes that selection back, so
    // no profile appears chosen.
    FProfileList->setCurrentIndex(-1);
    return true;
}

void TMainForm::ReloadProfiles(const QString& selectName)
{
    // The name is read before LoadProfiles clears the list. Selecting by name matters because
    // positions shift: with a new entry ahead of it, the profile at index 2 moves to 3. A name
    // that is gone gives -1, and the profile is not applied here.
    const QString name = selectName.isEmpty() ? FProfileList->currentText() : selectName;
    // The editor has already said so when the folder is gone.
    if (!LoadProfiles(false))
        return;
    FProfileList->setCurrentIndex(
        name.isEmpty() ? -1 : FProfileList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The summary is rebuilt even when no profile is selected or its file cannot be read.
void TMainForm::ProfileListChange()
{
    if (!FProfileList->currentText().isEmpty())
        ApplyProfile();
    UpdateSummary();
}

// Lays the profile over the options as they are now. Only the main and codec parts of the result
// are written back, so the filters and settings stay untouched. On a missing or unreadable file
// nothing is changed.
bool TMainForm::ApplyProfile()
{
    const QString file = ProfileFileName(FProfileList->currentText(), ProfileFolders());
    TProfile profile;
    if (file.isEmpty() || !ReadProfileFile(file, &profile)) {
        ShowMessage(this, kErrorCaption, QStringLiteral("Cannot find profile file!"), QMessageBox::Critical);
        return false;
    }
    const TOptionsSnapshot applied = durivo::ApplyProfile(GatherOptions(), profile);
    ApplyMainOptions(applied.Main);
    // Whichever place holds the codec values must be updated before the enabling rules run,
    // because those gather the options again.
    if (FAdvancedOptionsForm)
        FAdvancedOptionsForm->Apply(applied.Codec);
    else
        FHeldCodecOptions = TAdvancedOptionsForm::AsApplied(applied.Codec);
    ApplyCodecOptionsEnabling();
    return true;
}

void TMainForm::EditSearchEnter()
{
    // Each search gets this index until the field receives the focus again, so it refers to the
    // profile from before typing began.
    FProfileIndexBeforeSearch = FProfileList->currentIndex();
}

void TMainForm::EditSearchChange()
{
    QStringList names;
    // The names are collected in list order, so the index found can be used directly in the combo
    // box.
    for (int i = 0; i < FProfileList->count(); ++i)
        names << FProfileList->itemText(i);
    const TProfileSearch found = SearchProfiles(names, FEditSearch->text(), FProfileIndexBeforeSearch);
    if (!found.Select)
        return;
    FProfileList->setCurrentIndex(found.Index);
    // Called directly because setCurrentIndex() does not emit activated().
    ProfileListChange();
}

// ---------------------------------------------------------------- option rules

void TMainForm::VideoEncoderListChange()
{
    // The list already shows the new codec, so the gathered options contain it. Of the result,
    // only the container and the encoder are taken over.
    const TMainOptions chosen = ChooseVideoCodec(GatherMainOptions(), FVideoEncoderList->currentIndex());
    SetIndex(FContainerList, chosen.Container);
    SetIndex(FEncoderList, chosen.Encoder);
    ApplyCodecOptionsEnabling();
    UpdateSummary();
}

void TMainForm::AudioEncoderListChange()
{
    ApplyCodecOptionsEnabling();
    UpdateSummary();
}

void TMainForm::EncoderListChange()
{
    UpdateSummary();
}

void TMainForm::ContainerListChange()
{
    // No rule; the summary shows the container.
    UpdateSummary();
}

void TMainForm::EnableSubBtnClick()
{
    UpdateSummary();
}

// Without a window the result is kept for CodecOptionsWindow to apply when it builds one. Call
// this after the options have been changed, since it reads them afresh.
void TMainForm::ApplyCodecOptionsEnabling()
{
    const TCodecOptionsEnabling enabling = CodecOptionsEnabling(GatherOptions());
    if (FAdvancedOptionsForm)
        FAdvancedOptionsForm->ApplyEnabling(enabling);
    else
        FHeldCodecEnabling = enabling;
}

void TMainForm::UpdateSummary()
{
    // The tree is rebuilt from scratch out of the current options. Updates are off meanwhile, so
    // the emptied and half-filled states are not painted.
    const std::vector<TSummaryNode> nodes = BuildOptionSummary(GatherOptions(), skMain);
    FMainSummaryList->setUpdatesEnabled(false);
    FMainSummaryList->clear();
    AddSummaryNodes(FMainSummaryList->invisibleRootItem(), nodes);
    FMainSummaryList->expandAll();
    FMainSummaryList->setUpdatesEnabled(true);
    FMainSummaryList->scrollToTop();
}

void TMainForm::SetTrimAllowed(bool allowed)
{
    FTrimAllowed = allowed;
    SetEnabledUnlessPending(FTrimBtn, allowed);
    // A menu entry marked as not available stays disabled even when trimming is allowed.
    FMenu.Trim->setEnabled(allowed && !IsNotAvailable(FMenu.Trim));
}

// Shows the warnings and questions and returns false when the combination is refused, which ends
// StartBtnClick. Options adjusted by the checks are written back to the controls first, so the
// snapshot taken later for the batch contains them.
bool TMainForm::RunCompatibilityChecks()
{
    const TOptionsSnapshot options = GatherOptions();
    const auto show = [this](const TCheckMessage& m) { ShowMessage(this, m.Caption(), m.Text, IconOf(m)); };
    QList<TCheckMessage> shown;
    // Runs in the middle of the check below, before its warnings have been returned. The inner
    // check therefore runs without this callback, which yields the warnings and cannot ask again.
    const auto ask = [&](const QString& question) {
        // The bitrate warnings come from earlier checks than the question, so they come first.
        for (const TCheckMessage& w : CheckCompatibility(options).Warnings) {
            show(w);
            shown << w;
        }
        return ShowMessage(this, QStringLiteral("Warning"), question, QMessageBox::Warning,
                           QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    const TCompatibilityResult result = CheckCompatibility(options, ask);
    // Warnings already shown ahead of a question are skipped, so the user sees each of them once.
    for (const TCheckMessage& w : result.Warnings)
        if (!shown.contains(w))
            show(w);
    if (result.Refused())
        show(result.Refusal);
    // Only the main options are compared and written back. The summary follows because setting the
    // controls from code does not refresh it.
    if (!(result.Options.Main == options.Main)) {
        ApplyMainOptions(result.Options.Main);
        UpdateSummary();
    }
    return !result.Refused();
}

// ---------------------------------------------------------------- option windows

void TMainForm::VideoSettingsBtnClick()
{
    TAdvancedOptionsForm* window = CodecOptionsWindow();
    const int page = window->OptionPages()->currentIndex();
    // Opens the page used last. The custom page has its own menu entry, so it leads to the general
    // page here, as does an index below 0, meaning no current page.
    window->ShowPage(page == TAdvancedOptionsForm::opCustom || page < 0
                                       ? TAdvancedOptionsForm::opGeneral
                                       : static_cast<TAdvancedOptionsForm::TOptionPage>(page));
}

void TMainForm::CustomOptionsClick()
{
    CodecOptionsWindow()->ShowPage(TAdvancedOptionsForm::opCustom);
}

void TMainForm::NewProfileBtnClick()
{
    if (TProfileForm* editor = ProfileForm())
        editor->ShowEditor(FProfileList->currentIndex());
}

void TMainForm::EffectsBtnClick()
{
    // The accessor is called first to create the window if needed; after it the field can be used
    // directly.
    if (!EffectForm())
        return;
    QStringList names;
    // Takes the names from the first column in row order, without their folders. PreviewRequested
    // also works with row numbers, which go on to the player panel.
    if (const QAbstractItemModel* model = FileList()->model())
        for (int row = 0; row < model->rowCount(); ++row)
            names << QFileInfo(model->index(row, 0).data().toString()).fileName();
    FEffectForm->ShowFilters(names);
}

void TMainForm::SettingsBtnClick()
{
    if (!SettingsForm())
        return;
    // The choice may have been changed in the conversion view since the window was last open.
    // raise() and activateWindow() bring a window that is already open to the front.
    FSettingsForm->SetPostEncodeAction(FConverterPage->Conversion()->PostEncodeActionIndex());
    FSettingsForm->show();
    FSettingsForm->raise();
    FSettingsForm->activateWindow();
}

} // namespace durivo
