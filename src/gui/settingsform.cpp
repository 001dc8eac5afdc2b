/*
 * Builds the tabbed settings window, fills its controls from the INI file and writes them back.
 * Loading goes from the file through LoadSettings into Apply; saving goes the other way, from
 * Gather through SaveSettings, which also stores the machines page and then announces the trim
 * option. The controls hold the current values, so there is no second copy of the options to keep
 * in step. The font is the exception: its list may come after the window is made, and until then
 * FPendingFontIndex carries the choice. The pages must exist before the first load, because Apply
 * writes to their controls without null checks.
 */
#include "settingsform.h"

#include "core/app/cleanup.h"
#include "gui/controls.h"
#include "gui/downloadextrasbox.h"
#include "gui/machinespage.h"
#include "gui/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace durivo {

namespace {

const QString kErrorCaption = QStringLiteral("Error");

} // namespace

// The order matters here: processor count, pages, fonts unless they come later, then the stored
// values. Widgets are created without a parent where addTab or the layout takes them over, so the
// form ends up owning them and deletes them with itself.
TSettingsForm::TSettingsForm(TSettingsFormEnvironment environment, QWidget* parent)
    : TOptionWindow(parent)
    , FEnv(std::move(environment))
{
    // Done before LoadSettings and ResetProcessBtnClick can use the count. A caller's positive
    // number is kept; zero or less is replaced by the machine's, with 1 as the floor.
    if (FEnv.LogicalProcessors <= 0)
        FEnv.LogicalProcessors = std::max(1, QThread::idealThreadCount());
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowModality(Qt::WindowModal);

    // The tabs must be added in the order of the TPage values, because SetPage and the constructor
    // use those values directly as tab indexes. A new page in the middle needs its enum value in
    // the same place.
    FPages = new QTabWidget;
    FPages->setObjectName(QStringLiteral("SettingsPages"));
    FPages->addTab(BuildGeneralPage(), QStringLiteral("General"));
    FPages->addTab(BuildSubtitlePage(), QStringLiteral("Subtitle"));
    FPages->addTab(BuildEncodingPage(), QStringLiteral("Encoding"));
    FPages->addTab(BuildDownloaderPage(), QStringLiteral("Video Downloader"));
    FMachinesPage = new TMachinesPage(MachineListFile(FEnv.AppDataFolder));
    FPages->addTab(FMachinesPage, QStringLiteral("Other machines"));

    FResetBtn = Button(QStringLiteral("Reset"), "ResetBtn");
    FCloseBtn = Button(QStringLiteral("Close"), "CloseBtn");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FResetBtn);
    bottom->addStretch(1);
    bottom->addWidget(FCloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPages);
    layout->addLayout(bottom);

    connect(FResetBtn, &QPushButton::clicked, this, &TSettingsForm::ResetBtnClick);
    connect(FCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // Escape goes through close() like the Close button, so both send the same close event and
    // neither needs saving code of its own.
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);

    // With the list read now, Apply can select the stored font straight away. With FontsLater the
    // list is still empty at this point and Apply can only note the index.
    if (!FEnv.FontsLater)
        EnsureFonts();

    // Comes after the pages because Apply touches controls from four of them, including the
    // download extras box. The size is adjusted afterwards, with the values already in place.
    LoadSettings();
    FPages->setCurrentIndex(spGeneral);
    adjustSize();
}

// The child controls are still alive here: QWidget deletes them after this body has run, so Gather
// and the machines page can still be read.
TSettingsForm::~TSettingsForm()
{
    // Program end: the last save. No signals: the receivers may be going away too.
    blockSignals(true);
    SaveSettings();
}

QWidget* TSettingsForm::BuildGeneralPage()
{
    FCheckUpdatesChckBtn = OptionCheck(QStringLiteral("Check updates on startup"), "CheckUpdatesChckBtn", true);
    FPlaySoundBtn = OptionCheck(QStringLiteral("Play a sound after encoding"), "PlaySoundBtn", true);
    FCopyDateBtn = OptionCheck(QStringLiteral("Copy date info from source"), "CopyDateBtn");
    FDeleteUnfinishedBtn = OptionCheck(QStringLiteral("Delete unfinished files"), "DeleteUnfinishedBtn", true);
    FDefAudEdit = OptionEdit("DefAudEdit");
    FDefSubEdit = OptionEdit("DefSubEdit");
    FClearTempBtn = Button(QStringLiteral("Clear temporary files folder"), "ClearTempBtn");
    connect(FClearTempBtn, &QPushButton::clicked, this, &TSettingsForm::ClearTempBtnClick);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FCheckUpdatesChckBtn);
    layout->addWidget(FPlaySoundBtn);
    layout->addWidget(FCopyDateBtn);
    layout->addWidget(FDeleteUnfinishedBtn);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Default audio track language:"), FDefAudEdit);
    form->addRow(QStringLiteral("Default subtitle track language:"), FDefSubEdit);
    layout->addLayout(form);
    layout->addLayout(LeftRow({FClearTempBtn}));
    layout->addStretch(1);
    return page;
}

QWidget* TSettingsForm::BuildSubtitlePage()
{
    FLangIdList = OptionCombo("LangIdList", LanguageItems, 0);
    FFontList = OptionCombo("FontList", {}, 0);
    // The width comes from a fixed number of characters instead of the longest entry. Long font
    // names, or a list that arrives after the window was sized, therefore don't change the layout.
    FFontList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FFontList->setMinimumContentsLength(28);
    FAutoScaleList = OptionCombo("AutoScaleList", AutoScaleItems, 0);
    FDefScaleEdit = OptionEdit("DefScaleEdit");
    FDefScaleEdit->setMaximumWidth(80);
    FSubposBar = Bar("SubposBar", SubPosMin, SubPosMax);
    FSubposEdit = ValueEdit("SubposEdit");
    FSubSSABtn = OptionCheck(QStringLiteral("Don't override SSA or ASS subtitle styles"), "SubSSABtn", true);
    // The edit only mirrors the slider; Gather reads the slider, so text in the edit has no effect
    // on what is saved.
    connect(FSubposBar, &QSlider::valueChanged, this,
            [this](int value) { FSubposEdit->setText(QString::number(value)); });
    // valueChanged is not sent for the value the slider already had before the connection, so the
    // first text is set by hand.
    FSubposEdit->setText(QString::number(FSubposBar->value()));

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Language:"), FLangIdList);
    form->addRow(QStringLiteral("Fonts:"), FFontList);
    form->addRow(QStringLiteral("Auto-scale method:"), FAutoScaleList);
    form->addRow(QStringLiteral("Default scale:"), FDefScaleEdit);
    auto* position = new QHBoxLayout;
    position->addWidget(FSubposBar, 1);
    position->addWidget(FSubposEdit);
    FSubposEdit->setAccessibleName(QStringLiteral("Subtitle position value"));
    // The field is a layout, and QFormLayout gives a text label no buddy for a layout. The caption
    // is therefore made separately, with the slider passed to it.
    form->addRow(Caption(QStringLiteral("Subtitle position:"), FSubposBar), position);
    layout->addLayout(form);
    layout->addWidget(FSubSSABtn);
    layout->addStretch(1);
    return page;
}

QWidget* TSettingsForm::BuildEncodingPage()
{
    FNumberOfThreadsList = OptionCombo("NumberOfThreadsList", ProcessNumberItems(), 0);
    FResetProcessBtn = Button(QStringLiteral("Reset"), "ResetProcessBtn");
    FHelpLabel = new QLabel(QStringLiteral("<a href=\"help\">?</a>"));
    FHelpLabel->setObjectName(QStringLiteral("HelpLabel"));
    FHelpLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    FHelpLabel->setCursor(Qt::PointingHandCursor);
    FSingleX264Btn = OptionCheck(QStringLiteral("Use single process for x264 (recommended)"), "SingleX264Btn", true);
    FUseThreadsBtn = OptionCheck(QStringLiteral("Use extra threads options"), "UseThreadsBtn");
    FFolderStructBtn = OptionCheck(QStringLiteral("Do not create folder structure in output"), "FolderStructBtn");
    FDontTrimBtn = OptionCheck(QStringLiteral("Do not use trimming"), "DontTrimBtn");
    FPostEncodeList = OptionCombo("PostEncodeList", SettingsPostEncodeItems, 0);
    FPostEncodeList->setCurrentIndex(paNothing);
    FExistingFileList = OptionCombo("ExistingFileList", ExistingOutputItems, 0);
    FExistingFileList->setCurrentIndex(0);
    connect(FResetProcessBtn, &QPushButton::clicked, this, &TSettingsForm::ResetProcessBtnClick);
    connect(FHelpLabel, &QLabel::linkActivated, this, [this] { HelpLabelClick(); });
    // Signal to signal: a tick by the user and a change made by Apply are both passed on at once,
    // without waiting for a save.
    connect(FDontTrimBtn, &QCheckBox::toggled, this, &TSettingsForm::DontTrimChanged);
    // activated is sent for a choice by the user, not for setCurrentIndex. SetPostEncodeAction and
    // Reset can therefore change this list without sending the choice back to the conversion view;
    // currentIndexChanged would break that.
    connect(FPostEncodeList, &QComboBox::activated, this, &TSettingsForm::PostEncodeActionChanged);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("Number of processes:"), {FNumberOfThreadsList, FResetProcessBtn, FHelpLabel});
    layout->addLayout(form);
    layout->addWidget(FSingleX264Btn);
    layout->addWidget(FUseThreadsBtn);
    layout->addWidget(FFolderStructBtn);
    layout->addWidget(FDontTrimBtn);
    auto* after = new QFormLayout;
    AddRow(after, QStringLiteral("Post-encode action:"), {FPostEncodeList});
    AddRow(after, QStringLiteral("If output file already exists:"), {FExistingFileList});
    layout->addLayout(after);
    layout->addStretch(1);
    return page;
}

QWidget* TSettingsForm::BuildDownloaderPage()
{
    FPreferedFormatEdit = OptionEdit("PreferedFormatEdit");
    FProcessCountBar = StepBar("ProcessCountBar", MinDownloadCount, MaxDownloadCount);
    FProcessCountEdit = ValueEdit("ProcessCountEdit");
    FDontDoubleDownloadBtn =
        OptionCheck(QStringLiteral("Don't download again if local file contains audio"), "DontDoubleDownloadBtn", true);
    FDontPreviewImgBtn = OptionCheck(QStringLiteral("Don't load thumbs"), "DontPreviewImgBtn");
    FDashVideoBtn = OptionCheck(QStringLiteral("When a \"DASH\" video is selected download audio too"), "DashVideoBtn", true);
    // No starting text is set here; Apply fills the edit when the constructor loads the settings.
    connect(FProcessCountBar, &QSlider::valueChanged, this,
            [this](int value) { FProcessCountEdit->setText(QString::number(value)); });

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Preferred format:"), FPreferedFormatEdit);
    auto* count = new QHBoxLayout;
    count->addWidget(FProcessCountBar, 1);
    count->addWidget(FProcessCountEdit);
    FProcessCountEdit->setAccessibleName(QStringLiteral("Parallel download count value"));
    form->addRow(Caption(QStringLiteral("Parallel download count:"), FProcessCountBar), count);
    layout->addLayout(form);
    layout->addWidget(FDontDoubleDownloadBtn);
    layout->addWidget(FDontPreviewImgBtn);
    layout->addWidget(FDashVideoBtn);
    FDownloadExtrasBox = new TDownloadExtrasBox;
    layout->addWidget(FDownloadExtrasBox);
    layout->addStretch(1);
    return page;
}

void TSettingsForm::LoadSettings()
{
    // The defaults depend on the processor count and are handed to the reader together with the
    // file's content, so Apply receives one complete set of values.
    const TIniDocument ini = TIniFile(FEnv.InfoFile).Load();
    Apply(LoadSettingsOptions(ini, DefaultSettingsOptions(FEnv.LogicalProcessors)));
}

void TSettingsForm::SetFonts(const QList<TFontInfoPair>& fonts)
{
    // The first list wins, whether it came from EnsureFonts or from outside. A second one would
    // append its names to the combo and leave it out of step with FFontInfos.
    if (FFontsFilled)
        return;
    FFontsFilled = true;
    // Entry n of the combo and element n of FFontInfos must describe the same font, because Gather
    // uses the combo index to look up the name and file. Sorting or filtering only one of them
    // would save the wrong font.
    FFontInfos = fonts;
    for (const TFontInfoPair& font : FFontInfos)
        FFontList->addItem(font.FontName);
    FFontList->setCurrentIndex(FFontInfos.isEmpty() ? -1 : 0);
    // Filling an empty combo selects an entry by itself, so the remembered choice has to be put
    // back afterwards. With a pending index of 7 and 200 fonts, entry 7 is selected. Listeners are
    // told last, when Gather can already return the name and file.
    if (FEnv.FontsLater) {
        FFontList->setCurrentIndex(IndexOrNone(FPendingFontIndex, FFontList->count()));
        emit FontsArrived();
    }
}

void TSettingsForm::EnsureFonts()
{
    // A font function that returns an empty list still counts as filled, so it is not asked again
    // on the next show.
    if (!FFontsFilled)
        SetFonts(FEnv.Fonts ? FEnv.Fonts() : InstalledFonts());
}

void TSettingsForm::BeforeShow()
{
    EnsureFonts();
}

void TSettingsForm::WaitForFonts()
{
    // There is no waiting loop: if SetFonts has not delivered the list yet, it is read here before
    // the call returns, so a following Gather sees a filled list.
    EnsureFonts();
}

TSettingsOptions TSettingsForm::Gather() const
{
    // Reads the controls and changes nothing, and it does not fetch a missing font list either.
    // The post-encode action and the DASH checkbox have their own getters and are not part of the
    // result.
    TSettingsOptions o;
    o.ProcessNumber = FNumberOfThreadsList->currentIndex();
    o.LangID = FLangIdList->currentIndex();
    // Until the font list is there the choice is kept, without the font's name and file.
    o.FontIndex = FFontsFilled ? FFontList->currentIndex() : FPendingFontIndex;
    // The index can be -1 when nothing is selected, so the range is checked before the lookup. In
    // that case name and file stay as TSettingsOptions creates them.
    if (FFontsFilled && o.FontIndex >= 0 && o.FontIndex < FFontInfos.size()) {
        o.FontName = FFontInfos[o.FontIndex].FontName;
        o.FontFilePath = FFontInfos[o.FontIndex].FontFilePath;
    }
    o.AutoScale = FAutoScaleList->currentIndex();
    o.DefaultScale = FDefScaleEdit->text();
    o.SubPos = FSubposBar->value();
    o.KeepSsaStyles = FSubSSABtn->isChecked();
    o.SingleProcessX264 = FSingleX264Btn->isChecked();
    o.CheckUpdates = FCheckUpdatesChckBtn->isChecked();
    o.UseThreads = FUseThreadsBtn->isChecked();
    o.DeleteUnfinished = FDeleteUnfinishedBtn->isChecked();
    o.NoFolderStructure = FFolderStructBtn->isChecked();
    o.CopyDate = FCopyDateBtn->isChecked();
    o.DontTrim = FDontTrimBtn->isChecked();
    o.PlaySound = FPlaySoundBtn->isChecked();
    o.DownloadFormat = FPreferedFormatEdit->text();
    o.DownloadCount = FProcessCountBar->value();
    o.DontDownloadAgain = FDontDoubleDownloadBtn->isChecked();
    o.NoThumbnails = FDontPreviewImgBtn->isChecked();
    o.DefaultAudioLanguage = FDefAudEdit->text();
    o.DefaultSubtitleLanguage = FDefSubEdit->text();
    FDownloadExtrasBox->Gather(o);
    return o;
}

void TSettingsForm::Apply(const TSettingsOptions& o)
{
    FNumberOfThreadsList->setCurrentIndex(IndexOrNone(o.ProcessNumber, FNumberOfThreadsList->count()));
    FLangIdList->setCurrentIndex(IndexOrNone(o.LangID, FLangIdList->count()));
    // Kept as given, before the combo is touched. If 12 is stored and the list is still empty, the
    // combo cannot show it, but Gather returns 12 from here and a save in the meantime does not
    // lose the choice.
    FPendingFontIndex = o.FontIndex;
    FFontList->setCurrentIndex(IndexOrNone(o.FontIndex, FFontList->count()));
    FAutoScaleList->setCurrentIndex(IndexOrNone(o.AutoScale, FAutoScaleList->count()));
    FDefScaleEdit->setText(o.DefaultScale);
    FSubposBar->setValue(o.SubPos);
    // Read back from the slider, not from the options: the slider limits values to its range, so a
    // stored number above SubPosMax appears as SubPosMax. The explicit call is also needed because
    // an unchanged value sends no valueChanged.
    FSubposEdit->setText(QString::number(FSubposBar->value()));
    FSubSSABtn->setChecked(o.KeepSsaStyles);
    FSingleX264Btn->setChecked(o.SingleProcessX264);
    FCheckUpdatesChckBtn->setChecked(o.CheckUpdates);
    FUseThreadsBtn->setChecked(o.UseThreads);
    FDeleteUnfinishedBtn->setChecked(o.DeleteUnfinished);
    FFolderStructBtn->setChecked(o.NoFolderStructure);
    FCopyDateBtn->setChecked(o.CopyDate);
    FDontTrimBtn->setChecked(o.DontTrim);
    FPlaySoundBtn->setChecked(o.PlaySound);
    FPreferedFormatEdit->setText(o.DownloadFormat);
    FProcessCountBar->setValue(o.DownloadCount);
    FDontDoubleDownloadBtn->setChecked(o.DontDownloadAgain);
    FDontPreviewImgBtn->setChecked(o.NoThumbnails);
    FDefAudEdit->setText(o.DefaultAudioLanguage);
    FDefSubEdit->setText(o.DefaultSubtitleLanguage);
    FDownloadExtrasBox->Apply(o);
    // Same reason as for the subtitle position: when the stored count equals the slider's current
    // value no signal comes, and the edit would stay empty after creation.
    FProcessCountEdit->setText(QString::number(FProcessCountBar->value()));
}

// The two writes are independent: a failure of the first is shown and the machine list is still
// written, but the result is then false. Either failure alone is enough for false.
bool TSettingsForm::SaveSettings()
{
    TIniFile file(FEnv.InfoFile);
    bool ok = SaveSettingsOptions(file, Gather());
    // A hidden window is not used as parent of the message box; this happens when the save runs
    // from the destructor after the window was closed.
    if (!ok)
        ShowMessage(isVisible() ? this : nullptr, kErrorCaption, file.LastError(), QMessageBox::Critical);
    QString error;
    if (!FMachinesPage->Save(&error)) {
        ShowMessage(isVisible() ? this : nullptr, kErrorCaption, error, QMessageBox::Critical);
        ok = false;
    }
    // Sent even if a write failed, since it reports the checkbox and not the file. In the
    // destructor the signals are blocked, so nobody receives it.
    emit DontTrimChanged(FDontTrimBtn->isChecked());
    return ok;
}

void TSettingsForm::SetPostEncodeAction(int index)
{
    FPostEncodeList->setCurrentIndex(IndexOrNone(index, FPostEncodeList->count()));
}

int TSettingsForm::PostEncodeAction() const
{
    return FPostEncodeList->currentIndex();
}

void TSettingsForm::SetPage(TPage page) { FPages->setCurrentIndex(page); }

bool TSettingsForm::DashPairing() const
{
    return FDashVideoBtn->isChecked();
}

void TSettingsForm::ResetProcessBtnClick()
{
    // Entry 0 stands for one process, hence the minus one: 8 processors select index 7 if
    // MaxProcesses allows 8. The clamp keeps a larger machine on the entry for MaxProcesses.
    FNumberOfThreadsList->setCurrentIndex(std::clamp(FEnv.LogicalProcessors, 1, MaxProcesses) - 1);
}

void TSettingsForm::ResetBtnClick()
{
    // An answer other than Yes returns before a control has been touched.
    if (ShowMessage(this, QStringLiteral("Reset"), QStringLiteral("Reset all settings to their default values?"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    ResetProcessBtnClick();
    FUseThreadsBtn->setChecked(false);
    FCheckUpdatesChckBtn->setChecked(true);
    FLangIdList->setCurrentIndex(0);
    FFontList->setCurrentIndex(IndexOrNone(0, FFontList->count()));
    FDefScaleEdit->setText(QStringLiteral("15"));
    FSubposBar->setValue(SubPosMax);
    FSubposEdit->setText(QString::number(FSubposBar->value()));
    // Only this list: the conversion view keeps its own choice.
    FPostEncodeList->setCurrentIndex(paNothing);
    // Written at once, so the reset values are in the file even if the window stays open.
    SaveSettings();
}

void TSettingsForm::HelpLabelClick()
{
    ShowMessage(this, QStringLiteral("Info"),
                QStringLiteral("If you select this, ") + FEnv.Title
                    + QStringLiteral(" will try to use your PC's all CPU power."),
                QMessageBox::Information);
}

void TSettingsForm::ClearTempBtnClick()
{
    QString error;
    // Success is silent; only a failure brings a message, with the reason appended.
    if (!ClearTempFolder(FEnv.AppDataFolder, &error))
        ShowMessage(this, kErrorCaption, QStringLiteral("Error while clearing temp folder: ") + error,
                    QMessageBox::Critical);
}

void TSettingsForm::OnClose()
{
    // The result is not needed here, because SaveSettings has already shown the error.
    SaveSettings();
}

} // namespace durivo
