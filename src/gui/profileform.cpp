/*
 * Edits profile files through a window of combo boxes and text fields. The constructor creates the
 * controls, lays them out, connects them and then fills the profile list. Picking a profile reads
 * its file and Apply puts the values into the controls; saving takes them out again with Gather.
 * Two flags steer the change handlers: FLoading keeps Apply from counting as a user's change, and
 * FSizeListChanging keeps the size list and the width and height fields from answering each other.
 * The enabled state of the Save button is the record of unsaved changes, which closing consults.
 */
#include "profileform.h"

#include "gui/controls.h"
#include "gui/messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace durivo {

namespace {

const QString kErrorCaption = QStringLiteral("Error");

// A value list as wide as its items; an editable one takes typed values too.
QComboBox* ValueList(const char* name, bool editable = false)
{
    // Starts with no items and no selection (-1). Items arrive later, so the policy below lets the
    // box grow with its contents at that time.
    QComboBox* combo = OptionCombo(name, {}, -1, editable);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

} // namespace

TProfileForm::TProfileForm(const TWorkingFolders& folders, const QString& programFolder, QWidget* parent)
    : TOptionWindow(parent)
    , FFolders{programFolder, folders.AppDataFolder}
{
    setObjectName(QStringLiteral("ProfileForm"));
    setWindowTitle(QStringLiteral("Profile Editor"));
    setWindowModality(Qt::WindowModal);

    // The order matters: the Build methods place controls that must exist by then, and
    // ConnectControls dereferences the same pointers.
    CreateControls();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(BuildProfileRow());
    layout->addLayout(BuildCodecGroups());
    layout->addLayout(BuildOutputRow());
    layout->addWidget(BuildCustomPanel());
    layout->addLayout(BuildButtonRow());
    ConnectControls();

    // Fills the names only. No profile is selected or read yet, and without the built-in folder
    // the window still opens, with an empty list.
    LoadProfileList();
}

void TProfileForm::CreateControls()
{
    FProfileList = ValueList("ProfileList");
    // Replaces the policy set by ValueList: the width follows a minimum of 32 characters, so a
    // long profile name does not stretch the window.
    FProfileList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FProfileList->setMinimumContentsLength(32);
    FRefreshBtn = ToolButton(TDrawnIcon::Refresh, "RefreshBtn", QStringLiteral("Refresh"));
    FRefreshBtn->setAutoRaise(false); // framed, as the list beside it

    // Bitrates and frame rates take typed values too.
    const std::tuple<QComboBox**, const char*, bool> lists[] = {
        {&FVCodecList, "VCodecList", false},         {&FVBitrateList, "VBitrateList", true},
        {&FVSizeList, "VSizeList", false},           {&FVASRList, "VASRList", false},
        {&FVFPSList, "VFPSList", true},              {&FACodecList, "ACodecList", false},
        {&FABitrateList, "ABitrateList", true},      {&FASampleRateList, "ASampleRateList", false},
        {&FAChanList, "AChanList", false},           {&FEncoderList, "EncoderList", false},
        {&FLContainerList, "LContainerList", false},
    };
    // Each entry holds the address of a member, so writing through it sets that member to the new
    // box.
    for (const auto& [list, name, editable] : lists)
        *list = ValueList(name, editable);
    FWidthEdit = NumberEdit("WidthEdit");
    FHeightEdit = NumberEdit("HeightEdit");
    FCustomVideoEdit = OptionEdit("CustomVideoEdit");
    FCustomAudioEdit = OptionEdit("CustomAudioEdit");

    FResetBtn = Button(QStringLiteral("Reset Values"), "ResetBtn");
    FNewProfileBtn = Button(QStringLiteral("New"), "NewProfileBtn");
    FDeleteBtn = Button(QStringLiteral("Delete"), "DeleteBtn");
    FSaveProfileBtn = Button(QStringLiteral("Save"), "SaveProfileBtn");
    // Nothing has been changed yet, and an enabled button here would make Modified() true from the
    // start.
    FSaveProfileBtn->setEnabled(false);
    FCloseBtn = Button(QStringLiteral("Close"), "CloseBtn");
}

// The row has no parent until the constructor adds it to the window's layout, which then also
// makes its widgets children of the window.
QLayout* TProfileForm::BuildProfileRow()
{
    auto* top = new QHBoxLayout;
    top->addWidget(Caption(QStringLiteral("Profile:"), FProfileList));
    top->addWidget(FProfileList, 1);
    top->addWidget(FRefreshBtn);
    return top;
}

QLayout* TProfileForm::BuildCodecGroups()
{
    auto* video = new QGroupBox(QStringLiteral("Video Options"));
    auto* videoForm = new QFormLayout(video);
    videoForm->addRow(QStringLiteral("Codec:"), FVCodecList);
    videoForm->addRow(QStringLiteral("Bitrate (kbps):"), FVBitrateList);
    videoForm->addRow(QStringLiteral("Common sizes:"), FVSizeList);
    // The row label "Size:" stands for two fields, so each gets a name of its own for screen
    // readers.
    FWidthEdit->setAccessibleName(QStringLiteral("Width"));
    FHeightEdit->setAccessibleName(QStringLiteral("Height"));
    AddRow(videoForm, QStringLiteral("Size:"), {FWidthEdit, new QLabel(QStringLiteral("X")), FHeightEdit});
    videoForm->addRow(QStringLiteral("Aspect Ratio:"), FVASRList);
    videoForm->addRow(QStringLiteral("FPS:"), FVFPSList);

    auto* audio = new QGroupBox(QStringLiteral("Audio Options"));
    auto* audioForm = new QFormLayout(audio);
    audioForm->addRow(QStringLiteral("Codec:"), FACodecList);
    audioForm->addRow(QStringLiteral("Bitrate (kbps):"), FABitrateList);
    audioForm->addRow(QStringLiteral("Sample Rate:"), FASampleRateList);
    audioForm->addRow(QStringLiteral("Channels:"), FAChanList);

    auto* groups = new QHBoxLayout;
    // Equal stretch factors share spare width evenly between the two groups.
    groups->addWidget(video, 1);
    groups->addWidget(audio, 1);
    return groups;
}

QLayout* TProfileForm::BuildOutputRow()
{
    auto* output = new QHBoxLayout;
    output->addWidget(Caption(QStringLiteral("Encoder:"), FEncoderList));
    output->addWidget(FEncoderList);
    output->addSpacing(16);
    output->addWidget(Caption(QStringLiteral("Container:"), FLContainerList));
    output->addWidget(FLContainerList);
    output->addStretch(1);
    return output;
}

QWidget* TProfileForm::BuildCustomPanel()
{
    // Custom texts travel with the profile but are not shown.
    auto* custom = new QWidget;
    custom->setObjectName(QStringLiteral("CustomPanel"));
    auto* customForm = new QFormLayout(custom);
    customForm->addRow(QStringLiteral("Custom video options:"), FCustomVideoEdit);
    customForm->addRow(QStringLiteral("Custom audio options:"), FCustomAudioEdit);
    // An explicit hide is needed, as showing the window would otherwise show this child too. The
    // hidden fields still take part in Apply and Gather, so saving writes back the texts that were
    // loaded.
    custom->hide();
    return custom;
}

QLayout* TProfileForm::BuildButtonRow()
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FResetBtn);
    buttons->addWidget(FNewProfileBtn);
    buttons->addWidget(FDeleteBtn);
    buttons->addWidget(FSaveProfileBtn);
    buttons->addStretch(1);
    buttons->addWidget(FCloseBtn);
    return buttons;
}

void TProfileForm::ConnectControls()
{
    // The signal activated comes from a user's choice only, not from setCurrentIndex. Code that
    // selects a profile must therefore call ProfileListChange itself when it wants the file shown,
    // as ShowEditor does.
    connect(FProfileList, &QComboBox::activated, this, [this] { ProfileListChange(); });
    connect(FRefreshBtn, &QToolButton::clicked, this, &TProfileForm::RefreshBtnClick);
    connect(FVSizeList, &QComboBox::activated, this, [this] { VSizeListChange(); });
    // Both fields share one handler, because finding the matching size item takes both texts.
    connect(FWidthEdit, &QLineEdit::textChanged, this, &TProfileForm::WidthEditChange);
    connect(FHeightEdit, &QLineEdit::textChanged, this, &TProfileForm::WidthEditChange);
    // The size list is left out here: its own handler already calls Changed.
    for (QComboBox* combo : {FVCodecList, FVBitrateList, FVASRList, FVFPSList, FACodecList, FABitrateList,
                             FASampleRateList, FAChanList, FEncoderList, FLContainerList}) {
        connect(combo, &QComboBox::activated, this, &TProfileForm::Changed);
        // Typing in an editable box does not raise activated at each keystroke, so its line edit
        // is watched as well. The signal textEdited skips text set by code.
        if (combo->isEditable())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, &TProfileForm::Changed);
    }
    // Unlike textEdited, textChanged also fires on setText, so these two rely on FLoading to stay
    // quiet while Apply runs.
    for (QLineEdit* edit : {FCustomVideoEdit, FCustomAudioEdit})
        connect(edit, &QLineEdit::textChanged, this, &TProfileForm::Changed);
    connect(FNewProfileBtn, &QPushButton::clicked, this, &TProfileForm::NewProfileBtnClick);
    connect(FSaveProfileBtn, &QPushButton::clicked, this, &TProfileForm::SaveProfileBtnClick);
    connect(FDeleteBtn, &QPushButton::clicked, this, &TProfileForm::DeleteBtnClick);
    connect(FResetBtn, &QPushButton::clicked, this, &TProfileForm::ResetBtnClick);
    connect(FCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // The cancel key (Escape on most desktops) goes through close() like the Close button, so both
    // meet the same question about unsaved changes.
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);
}

// Fixed lists are stored as positions, with -1 for no selection, so reordering their items would
// change the meaning of saved profiles. Bitrates, FPS and the video size are stored as text.
TProfile TProfileForm::Gather() const
{
    TProfile p;
    p.VCodec = FVCodecList->currentIndex();
    p.VBitrate = FVBitrateList->currentText();
    p.VideoSize = FVSizeList->currentText();
    p.Width = FWidthEdit->text();
    p.Height = FHeightEdit->text();
    p.FPS = FVFPSList->currentText();
    p.VAR = FVASRList->currentIndex();
    p.ACodec = FACodecList->currentIndex();
    p.ABitrate = FABitrateList->currentText();
    p.ASR = FASampleRateList->currentIndex();
    p.AChan = FAChanList->currentIndex();
    p.Encoder = FEncoderList->currentIndex();
    p.Container = FLContainerList->currentIndex();
    p.CustomAudio = FCustomAudioEdit->text();
    p.CustomVideo = FCustomVideoEdit->text();
    return p;
}

void TProfileForm::Apply(const TProfile& p)
{
    // The old value is put back at the end instead of false, so a call made while loading is
    // already under way does not end it early.
    const bool wasLoading = FLoading;
    FLoading = true;
    SetComboIndex(FVCodecList, p.VCodec);
    SetComboText(FVBitrateList, p.VBitrate);
    // A size text that is not listed gives -1, which clears the selection.
    FVSizeList->setCurrentIndex(FVSizeList->findText(p.VideoSize, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Run by hand because setCurrentIndex does not raise activated; it enables or disables the
    // width and height fields for the chosen item.
    VSizeListChange();
    // VSizeListChange has just cleared the flag, so it is set again. With 640 and 480 in the
    // fields and 800 and 600 to write, the first setText would otherwise make WidthEditChange look
    // up 800 by 480 and move the size list. These writes come after the list's, so the profile's
    // own numbers win over those of the item.
    FSizeListChanging = true;
    FWidthEdit->setText(p.Width);
    FHeightEdit->setText(p.Height);
    FSizeListChanging = false;
    SetComboText(FVFPSList, p.FPS);
    SetComboIndex(FVASRList, p.VAR);
    SetComboIndex(FACodecList, p.ACodec);
    SetComboText(FABitrateList, p.ABitrate);
    SetComboIndex(FASampleRateList, p.ASR);
    SetComboIndex(FAChanList, p.AChan);
    SetComboIndex(FEncoderList, p.Encoder);
    SetComboIndex(FLContainerList, p.Container);
    FCustomAudioEdit->setText(p.CustomAudio);
    FCustomVideoEdit->setText(p.CustomVideo);
    FLoading = wasLoading;
}

// An index at or past the end of the list leaves the selection and the controls as they were; with
// 5 profiles, 5 is already outside.
void TProfileForm::ShowEditor(int mainProfileIndex)
{
    if (mainProfileIndex < FProfileList->count()) {
        FProfileList->setCurrentIndex(IndexOrNone(mainProfileIndex, FProfileList->count()));
        ProfileListChange();
    }
    SetModified(false);
    show();
    raise();
    activateWindow();
}

bool TProfileForm::LoadProfileList()
{
    // The folder is checked before the list is touched, so a failure keeps the old names and
    // selection.
    const TProfileListing listing = LoadProfiles(FFolders);
    if (!listing.FolderFound) {
        ShowMessage(this, kErrorCaption, QStringLiteral("Cannot load profiles!"), QMessageBox::Critical);
        return false;
    }
    // Clearing drops the selection too, so callers must read the current name and index
    // beforehand, as Refill's callers do by passing them in.
    FProfileList->clear();
    // Adding to an empty box makes its first item current, which the -1 below undoes.
    FProfileList->addItems(listing.Names);
    // Filling selects nothing; the caller chooses.
    FProfileList->setCurrentIndex(-1);
    return true;
}

QStringList TProfileForm::ProfileNames() const
{
    QStringList names;
    for (int i = 0; i < FProfileList->count(); ++i)
        names << FProfileList->itemText(i);
    return names;
}

bool TProfileForm::Modified() const
{
    return FSaveProfileBtn->isEnabled();
}

// Common end of the change handlers; changes written by Apply are dropped here.
void TProfileForm::Changed()
{
    if (!FLoading)
        SetModified(true);
}

void TProfileForm::SetModified(bool modified)
{
    FSaveProfileBtn->setEnabled(modified);
}

void TProfileForm::ProfileListChange()
{
    FSizeListChanging = true;
    // With no profile selected the text is empty, and there is no file to read.
    if (!FProfileList->currentText().isEmpty())
        ShowProfile();
    FSizeListChanging = false;
}

// When the file cannot be read, the controls and the Save state keep what they had; the
// half-filled profile is not applied.
void TProfileForm::ShowProfile()
{
    TProfile profile;
    if (!ReadProfileFile(ProfileFileName(FProfileList->currentText(), FFolders), &profile)) {
        ShowMessage(this, kErrorCaption, QStringLiteral("Cannot find profile file!"), QMessageBox::Critical);
        return;
    }
    Apply(profile);
    // The controls now show the file as it is.
    SetModified(false);
}

// Writes no file: the name only joins the list, and the controls keep their values as the starting
// point. The file appears with the first save.
void TProfileForm::NewProfileBtnClick()
{
    QString name;
    // A substitute asker replaces the input box, so this can run without a dialog.
    if (FNameAsker)
        name = FNameAsker();
    else
        name = QInputDialog::getText(this, QStringLiteral("Please enter a name for new profile"),
                                     QStringLiteral("Name"));
    if (name.isEmpty())
        return;
    if (!IsValidFileName(name)) {
        ShowMessage(this, kErrorCaption, QStringLiteral("Given profile name is not valid!"), QMessageBox::Critical);
        return;
    }
    const QString display = UserProfileName(name);
    // The search uses the listed form of the name, not the typed one. A name already present is
    // selected instead of being added twice.
    int index = FProfileList->findText(display, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        FProfileList->addItem(display);
        index = FProfileList->count() - 1;
    }
    FProfileList->setCurrentIndex(index);
    SetModified(true);
}

void TProfileForm::SaveProfileBtnClick()
{
    const QString name = FProfileList->currentText();
    if (name.isEmpty()) {
        ShowMessage(this, kErrorCaption,
                    QStringLiteral("Please select an existing profile or create a new one using \"New\" button."),
                    QMessageBox::Critical);
        return;
    }
    const QString file = ProfileFileName(name, FFolders);
    QString error;
    bool written = false;
    // An empty path means that no file name could be made from the profile name. The folder is
    // created for user profiles only; mkpath also succeeds when it already exists.
    if (file.isEmpty())
        error = QStringLiteral("Given profile name is not valid!");
    else if (IsUserProfile(name) && !QDir().mkpath(QFileInfo(file).absolutePath()))
        error = QStringLiteral("Cannot create folder %1").arg(QFileInfo(file).absolutePath());
    else
        written = WriteProfileFile(file, Gather(), &error);
    if (!written) {
        // The list and the changes stay as they are, so the user can retry and closing still asks.
        ShowMessage(this, kErrorCaption, QStringLiteral("Cannot save profile: ") + error, QMessageBox::Critical);
        return;
    }
    // The arguments are read before the list is cleared. Refill only selects, and the controls
    // already hold what was just written.
    Refill(name, FProfileList->currentIndex());
    emit ProfilesChanged(FProfileList->currentText());
    SetModified(false);
}

void TProfileForm::DeleteBtnClick()
{
    const QString name = FProfileList->currentText();
    const QString file = ProfileFileName(name, FFolders);
    // Also stops here for a profile added with New but not saved yet, as it has no file.
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ShowMessage(this, kErrorCaption, QStringLiteral("Selected profile somehow does not exist!"),
                    QMessageBox::Critical);
        return;
    }
    if (ShowMessage(this, QStringLiteral("Confirm"), QStringLiteral("Delete the profile \"%1\"?").arg(name),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QFile f(file);
    if (!f.remove())
        ShowMessage(this, kErrorCaption, QStringLiteral("Cannot delete the selected profile: ") + f.errorString(),
                    QMessageBox::Critical);

    const int index = FProfileList->currentIndex();
    // The disk decides what to select: if the file is still there, its name is chosen again; if it
    // is gone, the empty name makes Refill go by the old position.
    Refill(QFileInfo::exists(file) ? name : QString(), index);
    emit ProfilesChanged(FProfileList->currentText());
    SetModified(false);
}

void TProfileForm::ResetBtnClick()
{
    // Works on the current values, and only the controls written below change; the container and
    // the custom texts stay. Nothing reaches the file until Save.
    const TProfile p = ResetProfileValues(Gather());
    SetComboIndex(FVCodecList, p.VCodec);
    SetComboText(FVBitrateList, p.VBitrate);
    FVSizeList->setCurrentIndex(FVSizeList->findText(p.VideoSize, Qt::MatchExactly | Qt::MatchCaseSensitive));
    SetComboText(FVFPSList, p.FPS);
    SetComboIndex(FVASRList, p.VAR);
    SetComboIndex(FACodecList, p.ACodec);
    SetComboText(FABitrateList, p.ABitrate);
    SetComboIndex(FASampleRateList, p.ASR);
    SetComboIndex(FAChanList, p.AChan);
    SetComboIndex(FEncoderList, p.Encoder);
    SetModified(true);
}

void TProfileForm::RefreshBtnClick()
{
    Refill(FProfileList->currentText(), FProfileList->currentIndex());
    emit ProfilesChanged(QString());
}

// With the third of 5 profiles deleted, index 2 among the 4 left gives min(2, 3) = 2, the one that
// followed it. With the last deleted, min(4, 3) = 3, the new last one. An empty list gives -1, no
// selection.
void TProfileForm::Refill(const QString& name, int index)
{
    if (!LoadProfileList())
        return;
    int select = name.isEmpty() ? -1 : FProfileList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (select < 0 && index >= 0)
        select = std::min(index, FProfileList->count() - 1);
    FProfileList->setCurrentIndex(select);
}

void TProfileForm::VSizeListChange()
{
    // Keeps the two setText calls below from reaching back to the size list through
    // WidthEditChange.
    FSizeListChanging = true;
    Changed();
    const int index = FVSizeList->currentIndex();
    TVideoSize size;
    // The fields are locked for this item but keep their text, so Gather still reads it.
    if (index == vsOriginal) {
        FWidthEdit->setEnabled(false);
        FHeightEdit->setEnabled(false);
    } else {
        FWidthEdit->setEnabled(true);
        FHeightEdit->setEnabled(true);
        // An item without a size of its own leaves the fields open with the text they had.
        if (VideoSizeOfItem(index, &size)) {
            FWidthEdit->setText(QString::number(size.Width));
            FHeightEdit->setText(QString::number(size.Height));
        }
    }
    FSizeListChanging = false;
}

void TProfileForm::WidthEditChange()
{
    Changed();
    // Follows typed numbers to the matching item. Setting the index raises no activated, so
    // VSizeListChange does not run and overwrite what is being typed.
    if (!FSizeListChanging)
        FVSizeList->setCurrentIndex(VideoSizeItemOf(FWidthEdit->text(), FHeightEdit->text()));
}

void TProfileForm::PlaceFirstTime()
{
    // The size must be settled first, since the centred position depends on it.
    adjustSize();
    CentreOnParent();
}

bool TProfileForm::CloseQuery()
{
    // Unchanged values close without a question; with changes, only Yes lets the window close.
    return !Modified()
        || ShowMessage(this, QStringLiteral("Confirm"), QStringLiteral("You changed some values. Close anyway?"),
                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

// The editor was closed: the main window applies its selected profile again.
void TProfileForm::OnClose()
{
    // Changes given up at the question must not make a later close ask again.
    SetModified(false);
}

} // namespace durivo
