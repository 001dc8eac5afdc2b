/*
 * Builds the codec options window and moves values between its controls, a TCodecOptions and the
 * settings file. LoadSettings reads the file and passes the values to Apply, which fills the
 * controls; Gather reads them back for SaveSettings, which OnClose calls. The change handlers keep
 * dependent controls in step, such as the size list with the width and height fields, and share
 * FSizeListChanging and FVideoEnabled. The hardware encoders are checked once on a separate
 * thread, whose result returns through the GUI thread.
 */
#include "advancedoptionsform.h"

#include "gui/controls.h"
#include "gui/messages.h"
#include "gui/profileform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace durivo {

namespace {

// The index is set last because clear() drops the selection and an index means nothing until the
// new items are in.
void CopyList(QComboBox* to, const QStringList& items, int index)
{
    to->clear();
    to->addItems(items);
    SetComboIndex(to, index);
}

} // namespace

// The order matters: the Build methods create the controls, then the signals are connected, then
// LoadSettings fills the controls. Connecting earlier would use pointers that are not set yet. A
// null profileForm is allowed and just skips the copying of lists.
TAdvancedOptionsForm::TAdvancedOptionsForm(const QString& infoFile, TProfileForm* profileForm,
                                           const TMainOptions& mainChoices, QWidget* parent)
    : TOptionWindow(parent)
    , FInfoFile(infoFile)
{
    setObjectName(QStringLiteral("AdvancedOptionsForm"));
    setWindowTitle(QStringLiteral("Codec Options"));
    setWindowModality(Qt::WindowModal);

    auto* groups = new QHBoxLayout;
    groups->addWidget(BuildVideoGroup(), 3);
    groups->addWidget(BuildAudioGroup(), 2);

    // ShowPage uses a TOptionPage value directly as the tab index, so the order of the addTab
    // calls has to match that enum. A new page put in the middle shifts every page after it.
    FOptionPages = new QTabWidget;
    FOptionPages->setObjectName(QStringLiteral("OptionPages"));
    FOptionPages->addTab(BuildGeneralPage(), QStringLiteral("General"));
    FOptionPages->addTab(BuildX264Page(), QStringLiteral("x264"));
    FOptionPages->addTab(BuildProResPage(), QStringLiteral("ProRes"));
    FOptionPages->addTab(BuildFlacPage(), QStringLiteral("FLAC"));
    FOptionPages->addTab(BuildX265Page(), QStringLiteral("x265"));
    FOptionPages->addTab(BuildCustomPage(), QStringLiteral("Custom Options"));
    FOptionPages->addTab(BuildQualityPage("av1", &FAv1RateControlList, &FAv1QualityEdit, &FAv1PresetList, Av1PresetItems,
                                          Av1PresetDesignIndex, Av1QualityDesignValue, QStringLiteral("Preset:")),
                         QStringLiteral("AV1"));
    FOptionPages->addTab(BuildQualityPage("vp9", &FVp9RateControlList, &FVp9QualityEdit, &FVp9SpeedList, Vp9SpeedItems,
                                          Vp9SpeedDesignIndex, Vp9QualityDesignValue, QStringLiteral("Speed:")),
                         QStringLiteral("VP9"));
    FOptionPages->addTab(BuildHardwarePage(), QStringLiteral("Hardware"));

    FCloseBtn = Button(QStringLiteral("Close"), "CloseBtn");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(FCloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(FOptionPages, 1);
    layout->addLayout(bottom);

    // activated is emitted only when the user picks a row, not when code sets the index.
    // WidthEditChange can therefore move the list to match a typed size without this handler
    // running and replacing what was typed.
    connect(FVideoSizeList, &QComboBox::activated, this, [this] { VideoSizeListChange(); });
    connect(FWidthEdit, &QLineEdit::textChanged, this, &TAdvancedOptionsForm::WidthEditChange);
    connect(FHeightEdit, &QLineEdit::textChanged, this, &TAdvancedOptionsForm::WidthEditChange);
    // toggled also fires when setChecked changes the state, so the dependent controls follow a
    // loaded value as well as a click.
    connect(FX264Btn, &QCheckBox::toggled, this, &TAdvancedOptionsForm::X264BtnClick);
    connect(FX264CRFBtn, &QCheckBox::toggled, this, &TAdvancedOptionsForm::X264CRFBtnClick);
    connect(FX265Btn, &QCheckBox::toggled, this, &TAdvancedOptionsForm::X265BtnClick);
    for (QComboBox* list : {FAv1RateControlList, FVp9RateControlList})
        connect(list, &QComboBox::currentIndexChanged, this, &TAdvancedOptionsForm::RateControlChange);
    // The text field only mirrors the slider. Gather reads the slider, so a text set by other
    // means would not be saved.
    connect(FProresQualityBar, &QSlider::valueChanged, this,
            [this](int value) { FProresQualityEdit->setText(QString::number(value)); });
    connect(FFlacCompBar, &QSlider::valueChanged, this,
            [this](int value) { FFlacCompEdit->setText(QString::number(value)); });
    const std::pair<QCheckBox*, QLineEdit*> customs[] = {
        {FCustomFFmpegVideoBtn, FCustomFFMpegVideoEdit},
        {FCustomFFmpegAudioBtn, FCustomFFMpegAudioEdit},
        {FCustomMEncoderVideoBtn, FCustomMEncoderVideoEdit},
        {FCustomMEncoderAudioBtn, FCustomMEncoderAudioEdit},
    };
    // Each edit starts disabled and then follows its own check box. The text stays in a disabled
    // edit, so unticking a box does not lose the arguments.
    for (const auto& [box, edit] : customs) {
        edit->setEnabled(false);
        connect(box, &QCheckBox::toggled, edit, &QWidget::setEnabled);
    }
    // The button and the Cancel key both go through close(), so leaving by either takes the same
    // path.
    connect(FCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);

    // Only the lists of the profile form are filled here; this form's own lists got their items
    // when they were built.
    if (profileForm)
        CopyItemsTo(profileForm, mainChoices);
    // Loading comes after the connections so that the handlers react to the loaded values, and
    // before adjustSize so that the size is worked out for the filled controls.
    LoadSettings();
    adjustSize();
}

// Creates the video controls and stores them in the fields that Apply, Gather and ApplyEnabling
// use. The width and height start with design values, which LoadSettings replaces before the
// constructor ends.
QGroupBox* TAdvancedOptionsForm::BuildVideoGroup()
{
    FVideobitrateList = OptionCombo("VideobitrateList", VideoBitrateItems, VideoBitrateDesignIndex, true);
    FVideoCBrBtn = OptionCheck(QStringLiteral("CBR"), "VideoCBrBtn", QStringLiteral("Encoder will be force to use CBR encoding"));
    FVideoSizeList = OptionCombo("VideoSizeList", VideoSizeItems, VideoSizeDesignIndex);
    FWidthEdit = NumberEdit("WidthEdit", QString::number(WidthDesignValue));
    FHeightEdit = NumberEdit("HeightEdit", QString::number(HeightDesignValue));
    FVideoFPSList = OptionCombo("VideoFPSList", FrameRateItems, FrameRateDesignIndex);
    FVideoAspectRatioList = OptionCombo("VideoAspectRatioList", AspectRatioItems, AspectRatioDesignIndex);
    FForceASRBtn = OptionCheck(QStringLiteral("Force"), "ForceASRBtn",
                         QStringLiteral("Width will be calculated according to given aspect ratio with respect to height"));

    auto* group = new QGroupBox(QStringLiteral("Video Options"));
    group->setObjectName(QStringLiteral("VideoOptionsGroup"));
    auto* form = new QFormLayout(group);
    AddRow(form, QStringLiteral("Video Bitrate:"), {FVideobitrateList, FVideoCBrBtn});
    AddRow(form, QStringLiteral("Common sizes:"), {FVideoSizeList});
    // The "X" between the two edits names neither of them, so each gets its own name for screen
    // readers.
    FWidthEdit->setAccessibleName(QStringLiteral("Width"));
    FHeightEdit->setAccessibleName(QStringLiteral("Height"));
    AddRow(form, QStringLiteral("Size:"), {FWidthEdit, new QLabel(QStringLiteral("X")), FHeightEdit});
    AddRow(form, QStringLiteral("FPS:"), {FVideoFPSList});
    AddRow(form, QStringLiteral("Aspect Ratio:"), {FVideoAspectRatioList, FForceASRBtn});
    return group;
}

QGroupBox* TAdvancedOptionsForm::BuildAudioGroup()
{
    FAudioBitrateList = OptionCombo("AudioBitrateList", AudioBitrateItems, AudioBitrateDesignIndex, true);
    FAudioChannelsList = OptionCombo("AudioChannelsList", ChannelItems, ChannelsDesignIndex);
    FAudioSampleRateList = OptionCombo("AudioSampleRateList", SampleRateItems, SampleRateDesignIndex);

    auto* group = new QGroupBox(QStringLiteral("Audio Options"));
    group->setObjectName(QStringLiteral("AudioOptionsGroup"));
    auto* form = new QFormLayout(group);
    AddRow(form, QStringLiteral("Audio Bitrate:"), {FAudioBitrateList});
    AddRow(form, QStringLiteral("Channels:"), {FAudioChannelsList});
    AddRow(form, QStringLiteral("S. Rate (Hz):"), {FAudioSampleRateList});
    return group;
}

QWidget* TAdvancedOptionsForm::BuildGeneralPage()
{
    FMPEGAudioIDBtn = OptionCheck(QStringLiteral("No audio id option when converting from mpeg sources (mpeg, vob, dat)"),
                            "MPEGAudioIDBtn");
    // This is only the starting state; Apply overwrites it with the loaded option.
    FMPEGAudioIDBtn->setChecked(true);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FMPEGAudioIDBtn);
    layout->addStretch(1);
    return page;
}

// Everything below the first check box starts disabled. X264BtnClick unlocks the lists and the CRF
// box, while the CRF value also needs the CRF box ticked.
QWidget* TAdvancedOptionsForm::BuildX264Page()
{
    FX264Btn = OptionCheck(QStringLiteral("Use advanced x264 options"), "x264Btn");
    FX264ProfileList = OptionCombo("x264ProfileList", X264ProfileItems, X264DesignIndex);
    FX264PresetList = OptionCombo("x264PresetList", X264PresetItems, X264DesignIndex);
    FX264LevelList = OptionCombo("x264LevelList", X264LevelItems, X264DesignIndex);
    FX264TuneList = OptionCombo("x264TuneList", X264TuneItems, X264DesignIndex);
    FX264CRFBtn = OptionCheck(QStringLiteral("Use CRF instead of bitrate"), "x264CRFBtn");
    FX264CRFEdit = new QSpinBox;
    FX264CRFEdit->setObjectName(QStringLiteral("x264CRFEdit"));
    // The range is set before the value because a spin box limits a value to the range it has at
    // that moment; the default range ends at 99.
    FX264CRFEdit->setRange(X264CrfMin, X264CrfMax);
    FX264CRFEdit->setValue(X264CrfDesignValue);
    FX264CRFEdit->setAccessibleName(QStringLiteral("CRF"));
    for (QWidget* w : std::initializer_list<QWidget*>{FX264ProfileList, FX264PresetList, FX264LevelList,
                                                     FX264TuneList, FX264CRFBtn, FX264CRFEdit})
        w->setEnabled(false);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FX264Btn);
    auto* grid = new QGridLayout;
    grid->addWidget(Caption(QStringLiteral("Profile:"), FX264ProfileList), 0, 0);
    grid->addWidget(FX264ProfileList, 0, 1);
    grid->addWidget(Caption(QStringLiteral("Preset:"), FX264PresetList), 0, 3);
    grid->addWidget(FX264PresetList, 0, 4);
    grid->addWidget(Caption(QStringLiteral("Level:"), FX264LevelList), 1, 0);
    grid->addWidget(FX264LevelList, 1, 1);
    grid->addWidget(Caption(QStringLiteral("Tune:"), FX264TuneList), 1, 3);
    grid->addWidget(FX264TuneList, 1, 4);
    // Column 2 holds no widget and is just the gap between the two pairs of lists. Column 5 is
    // empty too and takes the spare width, which keeps the lists at the left.
    grid->setColumnMinimumWidth(2, 16);
    grid->setColumnStretch(5, 1);
    layout->addLayout(grid);
    layout->addLayout(LeftRow({FX264CRFBtn, FX264CRFEdit}));
    layout->addStretch(1);
    return page;
}

QWidget* TAdvancedOptionsForm::BuildProResPage()
{
    FProresProfileList = OptionCombo("ProresProfileList", ProresProfileItems, ProresProfileDesignIndex);
    FProresQualityBar = StepBar("ProresQualityBar", ProresQualityMin, ProresQualityMax);
    // The slider is not connected yet, so this does not fill the text field. Apply writes the
    // field itself at its end.
    FProresQualityBar->setValue(13);
    FProresQualityEdit = ValueEdit("ProresQualityEdit");

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("Profile:"), {FProresProfileList});
    auto* quality = new QGridLayout;
    // The slider spans two columns so that the two captions in the row below can sit under its
    // left and right ends, with the value in the third column.
    quality->addWidget(FProresQualityBar, 0, 0, 1, 2);
    quality->addWidget(FProresQualityEdit, 0, 2);
    quality->addWidget(new QLabel(QStringLiteral("0 (Best quality)")), 1, 0, Qt::AlignLeft);
    quality->addWidget(new QLabel(QStringLiteral("32 (Worst quality)")), 1, 1, Qt::AlignRight);
    FProresQualityEdit->setAccessibleName(QStringLiteral("Quality value"));
    form->addRow(Caption(QStringLiteral("Quality:"), FProresQualityBar), quality);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

// The slider and its value field are set up as on the ProRes page: the field shows the slider's
// number and Apply gives it its first text.
QWidget* TAdvancedOptionsForm::BuildFlacPage()
{
    FFlacCompBar = StepBar("FlacCompBar", FlacCompressionMin, FlacCompressionMax);
    FFlacCompBar->setValue(FlacCompressionDesignValue);
    FFlacCompEdit = ValueEdit("FlacCompEdit");

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("Compression level:"), {FFlacCompEdit});
    layout->addLayout(form);
    FFlacCompBar->setAccessibleName(QStringLiteral("Compression level"));
    layout->addWidget(FFlacCompBar);
    layout->addStretch(1);
    return page;
}

QWidget* TAdvancedOptionsForm::BuildX265Page()
{
    FX265Btn = OptionCheck(QStringLiteral("Use advanced x265 options"), "x265Btn");
    FX265PresetsList = OptionCombo("x265PresetsList", X265PresetItems, X264DesignIndex);
    FX265PresetsList->setEnabled(false);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FX265Btn);
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("Preset:"), {FX265PresetsList});
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

// One builder serves the AV1 and VP9 pages. The created controls are returned through the pointer
// arguments, which must not be null, and go straight into the form's fields. With the prefix "av1"
// the object names become "av1RateControlList", "av1QualityEdit" and "av1SpeedList", so the third
// list is named after speed even where its caption says preset.
QWidget* TAdvancedOptionsForm::BuildQualityPage(const char* prefix, QComboBox** rateControl, QSpinBox** quality,
                                                QComboBox** speed, const QStringList& speedItems, int speedIndex,
                                                int qualityValue, const QString& speedCaption)
{
    // The names joined from p are temporaries that live until the end of their statement, so the
    // pointers from constData() are valid during the calls but must not be kept.
    const QByteArray p(prefix);
    *rateControl = OptionCombo((p + "RateControlList").constData(), RateControlItems, rcBitrate);
    *quality = new QSpinBox;
    (*quality)->setObjectName(QString::fromLatin1(p + "QualityEdit"));
    (*quality)->setRange(QualityMin, QualityMax);
    (*quality)->setValue(qualityValue);
    (*quality)->setEnabled(false);
    *speed = OptionCombo((p + "SpeedList").constData(), speedItems, speedIndex);

    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    AddRow(form, QStringLiteral("Rate control:"), {*rateControl});
    AddRow(form, QStringLiteral("Quality (0 best, 63 smallest):"), {*quality});
    AddRow(form, speedCaption, {*speed});
    return page;
}

// The method list can be used at once. ShowHardwareStatus later disables the rows that do not work
// and replaces the text of the status label.
QWidget* TAdvancedOptionsForm::BuildHardwarePage()
{
    FHardwareMethodList = OptionCombo("HardwareMethodList", HardwareMethodItems, HardwareMethodDesignIndex);
    FHardwareStatusLabel = new QLabel(QStringLiteral("The hardware encoders are checked when this window is first shown."));
    FHardwareStatusLabel->setObjectName(QStringLiteral("HardwareStatusLabel"));
    FHardwareStatusLabel->setWordWrap(true);
    // Selectable text lets the user copy the reasons the check gives for an encoder.
    FHardwareStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("Encoder for H264, x265, AV1 and VP9:"), {FHardwareMethodList});
    layout->addLayout(form);
    layout->addWidget(FHardwareStatusLabel);
    layout->addStretch(1);
    return page;
}

// Runs the encoder check at most once for each form. The probe works on its own thread so that the
// window stays usable, and the widgets are touched only on the GUI thread.
void TAdvancedOptionsForm::StartHardwareCheck()
{
    if (FHardwareChecked)
        return;
    // Set before the thread starts, so showing the window again while the check is running does
    // not start a second one.
    FHardwareChecked = true;
    FHardwareStatusLabel->setText(QStringLiteral("Checking the hardware encoders..."));
    // The form may be destroyed while the probe is still running. The guarded pointer then turns
    // null, where a captured "this" would dangle.
    QPointer<TAdvancedOptionsForm> form(this);
    // The setup is fetched here and copied into the thread's function, so the worker reads no
    // member of the form.
    const THardwareProbeSetup setup = RegisteredHardwareProbe();
    QThread* thread = QThread::create([form, setup] {
        const QList<THardwareEncoderStatus> statuses = THardwareProbe(setup).All();
        // Posting to qApp moves the call to the GUI thread, where the form is also destroyed. The
        // test of the pointer and the call after it therefore cannot be split by the form's
        // destruction. qApp is the receiver because it does not depend on the form being alive.
        QMetaObject::invokeMethod(qApp, [form, statuses] {
            if (form)
                form->ShowHardwareStatus(statuses);
        });
    });
    // The thread has no parent and no other owner here. It deletes itself once it has finished,
    // whether or not the form still exists.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Groups the results by method, since one method can cover several encoders. The index of a method
// is also its row in the list and its place in HardwareMethodItems, so the three must stay in the
// same order. Rows before hwVaapi are not checked and stay as they are.
void TAdvancedOptionsForm::ShowHardwareStatus(const QList<THardwareEncoderStatus>& statuses)
{
    // The cast gives null if the list has another kind of model. The rows are then left alone, but
    // the status label is still filled.
    auto* model = qobject_cast<QStandardItemModel*>(FHardwareMethodList->model());
    QStringList lines;
    for (int method = hwVaapi; method < HardwareMethodItems.size(); ++method) {
        QStringList reasons;
        bool works = false;
        for (const THardwareEncoderStatus& s : statuses) {
            if (s.Method != method)
                continue;
            // One working encoder is enough to offer the method. If the first of two encoders
            // works and the second fails, the row stays enabled and the tooltip shows both
            // results. A method with no result at all counts as not working.
            works = works || s.Works;
            reasons << s.Encoder + QStringLiteral(": ") + s.Text();
        }
        lines << reasons;
        if (QStandardItem* item = model ? model->item(method) : nullptr) {
            item->setEnabled(works);
            item->setToolTip(reasons.join(u'\n'));
            // The text is built from HardwareMethodItems and not from the row's current text, so
            // the suffix is not added twice if this runs again.
            item->setText(works ? HardwareMethodItems[method]
                                : HardwareMethodItems[method] + QStringLiteral(" (not offered)"));
        }
    }
    FHardwareStatusLabel->setText(lines.join(u'\n'));
}

// Both lists share this handler, which sets both quality fields afresh each time and so need not
// know which list changed. A quality value has a meaning only under rcQuality.
void TAdvancedOptionsForm::RateControlChange()
{
    FAv1QualityEdit->setEnabled(FAv1RateControlList->currentIndex() == rcQuality);
    FVp9QualityEdit->setEnabled(FVp9RateControlList->currentIndex() == rcQuality);
}

// The four upper edits are paired with check boxes and can be switched off. The last two have no
// box, stay enabled, and are stored as the global arguments of each program.
QWidget* TAdvancedOptionsForm::BuildCustomPage()
{
    FCustomFFmpegVideoBtn = OptionCheck(QStringLiteral("FFmpeg custom video options:"), "CustomFFmpegVideoBtn");
    FCustomFFMpegVideoEdit = OptionEdit("CustomFFMpegVideoEdit");
    FCustomFFmpegAudioBtn = OptionCheck(QStringLiteral("FFmpeg custom audio options"), "CustomFFmpegAudioBtn");
    FCustomFFMpegAudioEdit = OptionEdit("CustomFFMpegAudioEdit");
    FCustomMEncoderVideoBtn = OptionCheck(QStringLiteral("MEncoder custom video options:"), "CustomMEncoderVideoBtn");
    FCustomMEncoderVideoEdit = OptionEdit("CustomMEncoderVideoEdit");
    FCustomMEncoderAudioBtn = OptionCheck(QStringLiteral("MEncoder custom audio options:"), "CustomMEncoderAudioBtn");
    FCustomMEncoderAudioEdit = OptionEdit("CustomMEncoderAudioEdit");
    FCustomFFmpegEdit = OptionEdit("CustomFFmpegEdit");
    FCustomMencoderEdit = OptionEdit("CustomMencoderEdit");

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("CustomOptionsGroup"));
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    int row = 0;
    // These pairs take rows 0 to 3, and row is left at 4 for the FFMpeg edit and 5 for the
    // MEncoder edit. The constructor connects the same pairs, so a new pair belongs in both
    // places.
    for (const auto& [box, edit] : {std::pair<QCheckBox*, QLineEdit*>{FCustomFFmpegVideoBtn, FCustomFFMpegVideoEdit},
                                    {FCustomFFmpegAudioBtn, FCustomFFMpegAudioEdit},
                                    {FCustomMEncoderVideoBtn, FCustomMEncoderVideoEdit},
                                    {FCustomMEncoderAudioBtn, FCustomMEncoderAudioEdit}}) {
        grid->addWidget(box, row, 0);
        grid->addWidget(edit, row, 1);
        // An edit beside a check box has no label of its own, so it borrows the box's text without
        // the colon: "FFmpeg custom video options:" becomes "FFmpeg custom video options".
        edit->setAccessibleName(box->text().remove(u':'));
        ++row;
    }
    grid->addWidget(Caption(QStringLiteral("FFMpeg:"), FCustomFFmpegEdit), row, 0);
    grid->addWidget(FCustomFFmpegEdit, row++, 1);
    grid->addWidget(Caption(QStringLiteral("MEncoder:"), FCustomMencoderEdit), row, 0);
    grid->addWidget(FCustomMencoderEdit, row++, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* note = new QLabel(QStringLiteral("Please note that arguments above will not be checked!"));
    note->setObjectName(QStringLiteral("CustomNoteLabel"));
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

// Gives the profile form the same item lists as the main choices and this window, so that an index
// means the same in all of them. The first four lists take over the current main choices; the
// others start at their design index.
void TAdvancedOptionsForm::CopyItemsTo(TProfileForm* form, const TMainOptions& main)
{
    CopyList(form->VCodecList(), VideoEncoderItems, main.VideoCodec);
    CopyList(form->ACodecList(), AudioEncoderItems, main.AudioCodec);
    CopyList(form->EncoderList(), EncoderItems, main.Encoder);
    CopyList(form->LContainerList(), ContainerItems, main.Container);
    CopyList(form->VBitrateList(), VideoBitrateItems, VideoBitrateDesignIndex);
    CopyList(form->VSizeList(), VideoSizeItems, VideoSizeDesignIndex);
    CopyList(form->VFPSList(), FrameRateItems, FrameRateDesignIndex);
    CopyList(form->VASRList(), AspectRatioItems, AspectRatioDesignIndex);
    CopyList(form->ABitrateList(), AudioBitrateItems, AudioBitrateDesignIndex);
    CopyList(form->ASampleRateList(), SampleRateItems, SampleRateDesignIndex);
    CopyList(form->AChanList(), ChannelItems, ChannelsDesignIndex);
}

// Works out what the given options become once the controls have limited them, without needing any
// control. It has to agree with Apply and with the ranges set in the Build methods. The text
// options, apart from the CRF value, are passed through unchanged.
TCodecOptions TAdvancedOptionsForm::AsApplied(const TCodecOptions& options)
{
    TCodecOptions c = options;
    // Each index is paired with the list it points into, and its size decides whether the index is
    // valid. A new list option needs a pair here, or a stale index from the file would pass
    // through.
    for (auto [index, items] : {std::pair<int*, const QStringList*>{&c.VideoSize, &VideoSizeItems},
                                {&c.FrameRate, &FrameRateItems},
                                {&c.AspectRatio, &AspectRatioItems},
                                {&c.SampleRate, &SampleRateItems},
                                {&c.Channels, &ChannelItems},
                                {&c.X264Profile, &X264ProfileItems},
                                {&c.X264Preset, &X264PresetItems},
                                {&c.X264Level, &X264LevelItems},
                                {&c.X264Tune, &X264TuneItems},
                                {&c.X265Preset, &X265PresetItems},
                                {&c.Av1RateControl, &RateControlItems},
                                {&c.Av1Preset, &Av1PresetItems},
                                {&c.Vp9RateControl, &RateControlItems},
                                {&c.Vp9Speed, &Vp9SpeedItems},
                                {&c.HardwareMethod, &HardwareMethodItems},
                                {&c.ProresProfile, &ProresProfileItems}})
        *index = IndexOrNone(*index, items->size());
    bool number = false;
    // Text that is no whole number, or too large for an int, gives the design value, while a
    // readable number outside the range is moved to the nearest limit. So " 20 " is read as 20,
    // "abc" becomes X264CrfDesignValue, and so does "99999999999", rather than X264CrfMax.
    const int crf = c.X264CrfValue.trimmed().toInt(&number);
    c.X264CrfValue = QString::number(std::clamp(number ? crf : X264CrfDesignValue, X264CrfMin, X264CrfMax));
    c.ProresQuality = std::clamp(c.ProresQuality, ProresQualityMin, ProresQualityMax);
    c.FlacCompression = std::clamp(c.FlacCompression, FlacCompressionMin, FlacCompressionMax);
    c.Av1Quality = std::clamp(c.Av1Quality, QualityMin, QualityMax);
    c.Vp9Quality = std::clamp(c.Vp9Quality, QualityMin, QualityMax);
    return c;
}

// Replaces whatever is in the controls, so changes not yet saved are lost when it is called later.
void TAdvancedOptionsForm::LoadSettings()
{
    Apply(LoadCodecOptions(TIniFile(FInfoFile).Load()));
}

// The counterpart of Apply: an option added to one has to be added to the other, or it is lost
// between loading and saving. Disabled controls are read too, so the x264 settings are kept while
// x264 is switched off.
TCodecOptions TAdvancedOptionsForm::Gather() const
{
    TCodecOptions c;
    // The bitrates are taken as text, not as an index, so what is stored does not depend on the
    // order of the list.
    c.VideoBitrate = FVideobitrateList->currentText();
    c.VideoSize = FVideoSizeList->currentIndex();
    // Width and height are kept as typed, so an empty field is stored as empty text.
    c.Width = FWidthEdit->text();
    c.Height = FHeightEdit->text();
    c.FrameRate = FVideoFPSList->currentIndex();
    c.AspectRatio = FVideoAspectRatioList->currentIndex();
    c.ForceAspect = FForceASRBtn->isChecked();
    c.VideoCBR = FVideoCBrBtn->isChecked();
    c.AudioBitrate = FAudioBitrateList->currentText();
    c.SampleRate = FAudioSampleRateList->currentIndex();
    c.Channels = FAudioChannelsList->currentIndex();
    c.X264Enabled = FX264Btn->isChecked();
    c.X264Profile = FX264ProfileList->currentIndex();
    c.X264Preset = FX264PresetList->currentIndex();
    c.X264Level = FX264LevelList->currentIndex();
    c.X264Tune = FX264TuneList->currentIndex();
    c.X264Crf = FX264CRFBtn->isChecked();
    c.X264CrfValue = QString::number(FX264CRFEdit->value());
    c.X265Enabled = FX265Btn->isChecked();
    c.X265Preset = FX265PresetsList->currentIndex();
    c.ProresProfile = FProresProfileList->currentIndex();
    c.ProresQuality = FProresQualityBar->value();
    c.MpegNoAudioId = FMPEGAudioIDBtn->isChecked();
    c.FFmpegCustomVideo = FCustomFFmpegVideoBtn->isChecked();
    c.FFmpegCustomVideoText = FCustomFFMpegVideoEdit->text();
    c.FFmpegCustomAudio = FCustomFFmpegAudioBtn->isChecked();
    c.FFmpegCustomAudioText = FCustomFFMpegAudioEdit->text();
    c.MEncoderCustomVideo = FCustomMEncoderVideoBtn->isChecked();
    c.MEncoderCustomVideoText = FCustomMEncoderVideoEdit->text();
    c.MEncoderCustomAudio = FCustomMEncoderAudioBtn->isChecked();
    c.MEncoderCustomAudioText = FCustomMEncoderAudioEdit->text();
    c.MEncoderGlobal = FCustomMencoderEdit->text();
    c.FFmpegGlobal = FCustomFFmpegEdit->text();
    c.FlacCompression = FFlacCompBar->value();
    c.Av1RateControl = FAv1RateControlList->currentIndex();
    c.Av1Quality = FAv1QualityEdit->value();
    c.Av1Preset = FAv1PresetList->currentIndex();
    c.Vp9RateControl = FVp9RateControlList->currentIndex();
    c.Vp9Quality = FVp9QualityEdit->value();
    c.Vp9Speed = FVp9SpeedList->currentIndex();
    c.HardwareMethod = FHardwareMethodList->currentIndex();
    return c;
}

// Fills the controls from the options. Some handlers run through signals while this happens, but a
// signal is sent only when a value really changes, so the dependent states are set once more at
// the end.
void TAdvancedOptionsForm::Apply(const TCodecOptions& c)
{
    SetComboText(FVideobitrateList, c.VideoBitrate);
    SetComboIndex(FVideoSizeList, c.VideoSize);
    // Setting the index from code does not emit activated, so the handler is called by hand. It
    // sets whether the size fields are enabled and may fill in the size of the chosen row.
    VideoSizeListChange();
    SetComboIndex(FVideoFPSList, c.FrameRate);
    SetComboIndex(FVideoAspectRatioList, c.AspectRatio);
    // Has to come after VideoSizeListChange, which would otherwise overwrite the stored width and
    // height with those of the list row. SetSize keeps the list itself from moving.
    SetSize(c.Width, c.Height);
    FForceASRBtn->setChecked(c.ForceAspect);
    SetComboText(FAudioBitrateList, c.AudioBitrate);
    SetComboIndex(FAudioSampleRateList, c.SampleRate);
    SetComboIndex(FAudioChannelsList, c.Channels);
    FVideoCBrBtn->setChecked(c.VideoCBR);

    SetComboIndex(FX264ProfileList, c.X264Profile);
    SetComboIndex(FX264PresetList, c.X264Preset);
    SetComboIndex(FX264LevelList, c.X264Level);
    SetComboIndex(FX264TuneList, c.X264Tune);
    FX264Btn->setChecked(c.X264Enabled);
    FX264CRFBtn->setChecked(c.X264Crf);
    bool number = false;
    const int crf = c.X264CrfValue.trimmed().toInt(&number);
    // The spin box limits the number to its range, which matches the clamp in AsApplied.
    FX264CRFEdit->setValue(number ? crf : X264CrfDesignValue);
    FX265Btn->setChecked(c.X265Enabled);
    SetComboIndex(FX265PresetsList, c.X265Preset);
    SetComboIndex(FProresProfileList, c.ProresProfile);
    FProresQualityBar->setValue(c.ProresQuality);
    FMPEGAudioIDBtn->setChecked(c.MpegNoAudioId);

    FCustomFFmpegVideoBtn->setChecked(c.FFmpegCustomVideo);
    FCustomFFMpegVideoEdit->setText(c.FFmpegCustomVideoText);
    FCustomFFmpegAudioBtn->setChecked(c.FFmpegCustomAudio);
    FCustomFFMpegAudioEdit->setText(c.FFmpegCustomAudioText);
    FCustomMEncoderVideoBtn->setChecked(c.MEncoderCustomVideo);
    FCustomMEncoderVideoEdit->setText(c.MEncoderCustomVideoText);
    FCustomMEncoderAudioBtn->setChecked(c.MEncoderCustomAudio);
    FCustomMEncoderAudioEdit->setText(c.MEncoderCustomAudioText);
    FCustomMencoderEdit->setText(c.MEncoderGlobal);
    FCustomFFmpegEdit->setText(c.FFmpegGlobal);
    FFlacCompBar->setValue(c.FlacCompression);
    SetComboIndex(FAv1RateControlList, c.Av1RateControl);
    FAv1QualityEdit->setValue(c.Av1Quality);
    SetComboIndex(FAv1PresetList, c.Av1Preset);
    SetComboIndex(FVp9RateControlList, c.Vp9RateControl);
    FVp9QualityEdit->setValue(c.Vp9Quality);
    SetComboIndex(FVp9SpeedList, c.Vp9Speed);
    SetComboIndex(FHardwareMethodList, c.HardwareMethod);

    // These calls cover the boxes and lists that already had the loaded value and so sent no
    // signal.
    X264BtnClick();
    RateControlChange();
    X265BtnClick();
    // The slider is silent when the value stays the same. A stored quality of 13 equals the value
    // set in BuildProResPage, so without this line the field would not be given its text.
    FProresQualityEdit->setText(QString::number(FProresQualityBar->value()));
    FFlacCompEdit->setText(QString::number(FFlacCompBar->value()));
}

// Sets the enabled states from rules worked out elsewhere, without changing any value. The
// handlers apply their own rules later, so a click on a check box can change these states again.
void TAdvancedOptionsForm::ApplyEnabling(const TCodecOptionsEnabling& e)
{
    // Remembered because VideoSizeListChange runs again later, and would otherwise enable width
    // and height for a codec without video.
    FVideoEnabled = e.VideoSize;
    FVideobitrateList->setEnabled(e.VideoBitrate);
    FVideoSizeList->setEnabled(e.VideoSize);
    FVideoFPSList->setEnabled(e.FrameRate);
    FVideoAspectRatioList->setEnabled(e.AspectRatio);
    FWidthEdit->setEnabled(e.Width);
    FHeightEdit->setEnabled(e.Height);
    FForceASRBtn->setEnabled(e.ForceAspect);
    FVideoCBrBtn->setEnabled(e.VideoCBR);
    FAudioBitrateList->setEnabled(e.AudioBitrate);
    FAudioSampleRateList->setEnabled(e.SampleRate);
    FAudioChannelsList->setEnabled(e.Channels);
    for (QWidget* w : std::initializer_list<QWidget*>{FX264ProfileList, FX264PresetList, FX264LevelList,
                                                     FX264TuneList, FX264CRFBtn})
        w->setEnabled(e.X264Lists);
    // The CRF value has its own flag because it depends on the CRF box as well as on the x264 box.
    FX264CRFEdit->setEnabled(e.X264CrfEdit);
    FX265PresetsList->setEnabled(e.X265Preset);
    FAv1QualityEdit->setEnabled(e.Av1Quality);
    FVp9QualityEdit->setEnabled(e.Vp9Quality);
    FCustomFFMpegVideoEdit->setEnabled(e.FFmpegCustomVideo);
    FCustomFFMpegAudioEdit->setEnabled(e.FFmpegCustomAudio);
    FCustomMEncoderVideoEdit->setEnabled(e.MEncoderCustomVideo);
    FCustomMEncoderAudioEdit->setEnabled(e.MEncoderCustomAudio);
}

// Writes the current state of the controls to the settings file. On failure the user is told why
// and the caller gets false; the controls keep their values, so saving can be tried again.
bool TAdvancedOptionsForm::SaveSettings()
{
    TIniFile file(FInfoFile);
    if (SaveCodecOptions(file, Gather()))
        return true;
    // A hidden window is not used as the parent of the message. The error text comes from the same
    // file object that failed to save.
    ShowMessage(isVisible() ? this : nullptr, QStringLiteral("Error"), file.LastError(), QMessageBox::Critical);
    return false;
}

// show() does nothing for a window that is already open, so raise() and activateWindow() bring it
// to the front in that case.
void TAdvancedOptionsForm::ShowPage(TOptionPage page)
{
    FOptionPages->setCurrentIndex(page);
    show();
    raise();
    activateWindow();
}

// Sets both fields without moving the size list. Each setText sends its own signal, so going from
// 640 x 480 to 1280 x 720 passes through 1280 x 480. Without the flag, WidthEditChange would look
// up that mixed size and change the selected row.
void TAdvancedOptionsForm::SetSize(const QString& width, const QString& height)
{
    FSizeListChanging = true;
    FWidthEdit->setText(width);
    FHeightEdit->setText(height);
    FSizeListChanging = false;
}

// Brings the width and height fields in line with the selected row. The original size disables
// them but leaves their text. A row with a known size fills them in. For a row where
// VideoSizeOfItem returns false, nothing changes and the typed size stays.
void TAdvancedOptionsForm::VideoSizeListChange()
{
    const int index = FVideoSizeList->currentIndex();
    TVideoSize size;
    if (index == vsOriginal) {
        FWidthEdit->setEnabled(false);
        FHeightEdit->setEnabled(false);
    } else if (VideoSizeOfItem(index, &size)) {
        // A codec that encodes no video keeps them disabled.
        FWidthEdit->setEnabled(FVideoEnabled);
        FHeightEdit->setEnabled(FVideoEnabled);
        // Goes through SetSize so that the row just chosen stays selected while the two fields
        // change.
        SetSize(QString::number(size.Width), QString::number(size.Height));
    }
}

// Runs for each typed character in either field and selects the row that VideoSizeItemOf gives for
// the present pair of texts. Changes made by SetSize are skipped.
void TAdvancedOptionsForm::WidthEditChange()
{
    if (!FSizeListChanging)
        FVideoSizeList->setCurrentIndex(VideoSizeItemOf(FWidthEdit->text(), FHeightEdit->text()));
}

void TAdvancedOptionsForm::X264BtnClick()
{
    const bool on = FX264Btn->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{FX264ProfileList, FX264PresetList, FX264LevelList,
                                                     FX264TuneList, FX264CRFBtn})
        w->setEnabled(on);
    // The CRF value depends on both boxes, so it has to be worked out again when only the x264 box
    // changes.
    X264CRFBtnClick();
}

// Both boxes must be ticked. If CRF stays ticked while x264 is switched off, the value is
// disabled, and it comes back when x264 is switched on again.
void TAdvancedOptionsForm::X264CRFBtnClick()
{
    FX264CRFEdit->setEnabled(FX264Btn->isChecked() && FX264CRFBtn->isChecked());
}

void TAdvancedOptionsForm::X265BtnClick()
{
    FX265PresetsList->setEnabled(FX265Btn->isChecked());
}

// The size fields are worked out again because FVideoEnabled may have changed since the options
// were loaded. The hardware check waits until here, so that just creating the form starts no
// thread.
void TAdvancedOptionsForm::BeforeShow()
{
    VideoSizeListChange();
    StartHardwareCheck();
}

// The result is not used: SaveSettings has already reported a failure, and the window closes
// either way.
void TAdvancedOptionsForm::OnClose()
{
    SaveSettings();
}

} // namespace durivo
