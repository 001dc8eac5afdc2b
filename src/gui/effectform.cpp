/*
 * Lets the user set the deinterlace, crop, rotate and volume filters on four tabs and ask for a
 * preview of one file. The constructor builds the pages, connects them and loads the options from
 * the info file through Apply; OnClose writes them back through Gather. Between those points the
 * controls themselves hold the values. ShowFilters fills the file list for one showing, and
 * PreviewRequested reports a position in that list rather than a name.
 */
#include "effectform.h"

#include "gui/controls.h"
#include "gui/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace durivo {

namespace {

// Upper limit of the four crop boxes; a larger stored number is cut to it when it is loaded.
constexpr int kCropMax = 99999;

QSpinBox* Spin(const char* name, int min, int max, int value)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(QLatin1String(name));
    // The range has to be set before the value: a new spin box runs from 0 to 99 and would cut
    // anything outside that.
    spin->setRange(min, max);
    spin->setValue(value);
    // The width is measured on a fixed sample, so boxes with different ranges line up.
    spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("-000000")) + 32);
    // Starts disabled, matching an unticked "Enable" box; the click handler of the page enables
    // it.
    spin->setEnabled(false);
    return spin;
}

// A whole number of the text; `fallback` when the text is none.
void SetSpinText(QSpinBox* spin, const QString& text, int fallback)
{
    bool number = false;
    // Empty text and decimals such as "12.5" are no whole number and give the fallback, while " 12
    // " gives 12. A number outside the range of the box is then moved to the nearest limit by
    // setValue.
    const int value = text.trimmed().toInt(&number);
    spin->setValue(number ? value : fallback);
}

QString SpinText(const QSpinBox* spin)
{
    return QString::number(spin->value());
}

} // namespace

TEffectForm::TEffectForm(const QString& infoFile, QWidget* parent)
    : TOptionWindow(parent)
    , FInfoFile(infoFile)
{
    setObjectName(QStringLiteral("EffectForm"));
    setWindowTitle(QStringLiteral("Filters"));
    setWindowModality(Qt::WindowModal);

    FEffectPages = new QTabWidget;
    FEffectPages->setObjectName(QStringLiteral("EffectPages"));
    // The page builders create the check boxes and edits that the connections below and Apply use,
    // so they have to run first.
    FEffectPages->addTab(BuildDeinterlacePage(), QStringLiteral("Deinterlace"));
    FEffectPages->addTab(BuildCropPage(), QStringLiteral("Crop"));
    FEffectPages->addTab(BuildRotatePage(), QStringLiteral("Rotate"));
    FEffectPages->addTab(BuildVolumePage(), QStringLiteral("Volume"));

    FPreviewList = Combo("PreviewList");
    FPreviewList->setMinimumContentsLength(20);
    FPreviewBtn = Button(QStringLiteral("Preview"), "PreviewBtn");
    // The index sent is the position in the names last given to ShowFilters. With an empty list it
    // is -1 and nothing is sent.
    connect(FPreviewBtn, &QPushButton::clicked, this, [this] {
        if (FPreviewList->currentIndex() >= 0)
            emit PreviewRequested(FPreviewList->currentIndex());
    });
    FCloseBtn = Button(QStringLiteral("Close"), "CloseBtn");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Caption(QStringLiteral("Select file:"), FPreviewList));
    bottom->addWidget(FPreviewList, 1);
    bottom->addWidget(FPreviewBtn);
    bottom->addSpacing(16);
    bottom->addWidget(FCloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FEffectPages, 1);
    layout->addLayout(bottom);

    connect(FDeintEnblBtn, &QCheckBox::toggled, this, &TEffectForm::DeintEnblBtnClick);
    connect(FCropEnable, &QCheckBox::toggled, this, &TEffectForm::CropEnableClick);
    connect(FVolumeEnableBtn, &QCheckBox::toggled, this, &TEffectForm::VolumeEnableBtnClick);
    connect(FCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // The platform's cancel key, usually Escape, takes the same way out as the Close button.
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);

    // Comes after the pages exist, as it fills all of them. Values missing from the file are
    // settled by LoadFilterOptions, and texts that are no number by Apply.
    Apply(LoadFilterOptions(TIniFile(FInfoFile).Load()));
    adjustSize();
}

QWidget* TEffectForm::BuildDeinterlacePage()
{
    FDeintEnblBtn = OptionCheck(QStringLiteral("Enable"), "DeintEnblBtn");
    FDeintMethodList = OptionCombo("DeintMethodList", DeintMethodItems, DeintMethodDesignIndex);
    FDeintMethodList->setEnabled(false);
    // Notes the window keeps hidden.
    auto* note1 = new QLabel(QStringLiteral("This options is for MEncoder. FFmpeg has only one option for deinterlacing."));
    auto* note2 = new QLabel(QStringLiteral("Preview may be different if you choose FFmpeg as encoder."));
    // An explicit hide is needed, as children that were never hidden appear together with their
    // page.
    note1->hide();
    note2->hide();

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FDeintEnblBtn);
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("Method:"), {FDeintMethodList});
    layout->addLayout(form);
    layout->addWidget(note1);
    layout->addWidget(note2);
    layout->addStretch(1);
    return page;
}

QWidget* TEffectForm::BuildCropPage()
{
    FCropEnable = OptionCheck(QStringLiteral("Enable"), "CropEnable");
    FCropWidthEdit = Spin("CropWidthEdit", 0, kCropMax, 0);
    FCropHeightEdit = Spin("CropHeightEdit", 0, kCropMax, 0);
    FCropXEdit = Spin("CropXEdit", 0, kCropMax, 0);
    FCropYEdit = Spin("CropYEdit", 0, kCropMax, 0);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FCropEnable);
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("Width:"), {FCropWidthEdit});
    AddRow(form, QStringLiteral("Heigth:"), {FCropHeightEdit});
    AddRow(form, QStringLiteral("X:"), {FCropXEdit});
    AddRow(form, QStringLiteral("Y:"), {FCropYEdit});
    layout->addLayout(form);
    auto* note = new QLabel(QStringLiteral("Make sure width and height values match with  the values from main window."));
    // Without wrapping, the length of this sentence would set the least width of the window.
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

// This page has no "Enable" box: the selected item alone says what is done, so the list is usable
// at once and no click handler belongs to it.
QWidget* TEffectForm::BuildRotatePage()
{
    FRotateList = OptionCombo("RotateList", RotateItems, RotateDesignIndex);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("Rotate:"), {FRotateList});
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

// Holds two separate levels, one for MEncoder in dB and one for FFmpeg in percent, each with its
// own range and default. One check box switches both, and neither value is converted into the
// other.
QWidget* TEffectForm::BuildVolumePage()
{
    FVolumeEnableBtn = OptionCheck(QStringLiteral("Enable"), "VolumeEnableBtn");
    FVolumeMencoderEdit = Spin("VolumeMencoderEdit", VolumeMEncoderMin, VolumeMEncoderMax, VolumeMEncoderDesignValue);
    FVolumeFFMpegEdit = Spin("VolumeFFMpegEdit", VolumeFFmpegMin, VolumeFFmpegMax, VolumeFFmpegDesignValue);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FVolumeEnableBtn);
    auto* form = new QFormLayout;
    // The range in this caption is plain text and does not follow VolumeMEncoderMin and
    // VolumeMEncoderMax, so a change to those has to be made here as well.
    AddRow(form, QStringLiteral("Volume level (-200 - 60 dB)"), {FVolumeMencoderEdit});
    AddRow(form, QStringLiteral("Volume level (%):"), {FVolumeFFMpegEdit});
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

// Reads disabled controls too, so the numbers of a filter that is switched off are kept for the
// next time. A list without a selection gives -1.
TFilterOptions TEffectForm::Gather() const
{
    TFilterOptions f;
    f.DeintEnabled = FDeintEnblBtn->isChecked();
    f.DeintMethod = FDeintMethodList->currentIndex();
    f.CropEnabled = FCropEnable->isChecked();
    f.CropWidth = SpinText(FCropWidthEdit);
    f.CropHeight = SpinText(FCropHeightEdit);
    f.CropX = SpinText(FCropXEdit);
    f.CropY = SpinText(FCropYEdit);
    f.Rotate = FRotateList->currentIndex();
    f.VolumeEnabled = FVolumeEnableBtn->isChecked();
    f.VolumeMEncoder = SpinText(FVolumeMencoderEdit);
    f.VolumeFFmpeg = SpinText(FVolumeFFMpegEdit);
    return f;
}

void TEffectForm::Apply(const TFilterOptions& f)
{
    FDeintEnblBtn->setChecked(f.DeintEnabled);
    SetComboIndex(FDeintMethodList, f.DeintMethod);
    // Called directly because setChecked emits toggled only on a change: loading "off" into a box
    // that is already off would otherwise leave the enabled state untouched. The crop and volume
    // handlers below are called for the same reason.
    DeintEnblBtnClick();
    FCropEnable->setChecked(f.CropEnabled);
    SetSpinText(FCropWidthEdit, f.CropWidth, 0);
    SetSpinText(FCropHeightEdit, f.CropHeight, 0);
    SetSpinText(FCropXEdit, f.CropX, 0);
    SetSpinText(FCropYEdit, f.CropY, 0);
    CropEnableClick();
    FVolumeEnableBtn->setChecked(f.VolumeEnabled);
    // Text that is no number falls back to the design value here, not to 0 as for the crop
    // numbers.
    SetSpinText(FVolumeMencoderEdit, f.VolumeMEncoder, VolumeMEncoderDesignValue);
    SetSpinText(FVolumeFFMpegEdit, f.VolumeFFmpeg, VolumeFFmpegDesignValue);
    VolumeEnableBtnClick();
    SetComboIndex(FRotateList, f.Rotate);
}

// Returns false if the write failed, after showing the reason, so a caller need not report it
// again.
bool TEffectForm::SaveSettings()
{
    TIniFile file(FInfoFile);
    if (SaveFilterOptions(file, Gather()))
        return true;
    // While the window is hidden the box gets no parent, so it does not depend on a window that is
    // not on screen.
    ShowMessage(isVisible() ? this : nullptr, QStringLiteral("Error"), file.LastError(), QMessageBox::Critical);
    return false;
}

// Replaces the names of an earlier showing and selects the first, so Preview works at once. The
// filter values are not reloaded here; the controls still hold them.
void TEffectForm::ShowFilters(const QStringList& fileNames)
{
    FPreviewList->clear();
    FPreviewList->addItems(fileNames);
    FPreviewList->setCurrentIndex(fileNames.isEmpty() ? -1 : 0);
    show();
    raise();
    activateWindow();
}

// Names come back in list order, so an index from PreviewRequested fits this list too, as long as
// the window has not been closed since.
QStringList TEffectForm::PreviewFiles() const
{
    QStringList names;
    for (int i = 0; i < FPreviewList->count(); ++i)
        names << FPreviewList->itemText(i);
    return names;
}

void TEffectForm::DeintEnblBtnClick()
{
    FDeintMethodList->setEnabled(FDeintEnblBtn->isChecked());
}

void TEffectForm::CropEnableClick()
{
    const bool on = FCropEnable->isChecked();
    for (QSpinBox* edit : {FCropWidthEdit, FCropHeightEdit, FCropXEdit, FCropYEdit})
        edit->setEnabled(on);
}

void TEffectForm::VolumeEnableBtnClick()
{
    const bool on = FVolumeEnableBtn->isChecked();
    FVolumeMencoderEdit->setEnabled(on);
    FVolumeFFMpegEdit->setEnabled(on);
}

void TEffectForm::OnClose()
{
    SaveSettings();
    // The names belong to one showing only. After closing, PreviewFiles is empty until ShowFilters
    // is called again; this happens even if the save above failed.
    FPreviewList->clear();
}

} // namespace durivo
