/*
 * Three tool windows that collect file names and choices and turn them into a TToolPlan: placing
 * an image on a video, joining a video with an audio file, and making a video from a picture and a
 * sound. Each PrepareRun follows the same path: check the inputs and obtain the options, settle
 * the output name, then build the plan; false means that no plan was made. The watermark and
 * picture windows also set a duration for percent progress, while the dub window shows the console
 * line instead. SetInputsEnabled and ClearInputs act on each window's own fields.
 */
#include "mediatoolforms.h"
#include "gui/controls.h"

#include "core/engine/encodejob.h"
#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolfragments.h"
#include "core/mediatools/toolrun.h"
#include "core/options/optionitems.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace durivo {

namespace {

QLineEdit* NamedEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

// ---- Watermark ---------------------------------------------------------------------------------

TWatermarkForm::TWatermarkForm(TToolContext context, QWidget* parent)
    : TPercentToolWindow(QStringLiteral("Watermark"), std::move(context), parent)
{
    setObjectName(QStringLiteral("WatermarkForm"));
    FVideo = MakeFilePicker("VideoPathEdit", QStringLiteral("Video:"), kVideoFilesFilter);
    FImage = MakeFilePicker("ImagePathEdit", QStringLiteral("Image:"), kImageFilesFilter);
    FOutputEdit = NamedEdit(this, "OutputEdit");
    FPositionList = new QComboBox(this);
    FPositionList->setObjectName(QStringLiteral("PositionList"));
    // The list index is compared with wpCustom and passed on as the position, so the items must
    // stay in the order of those values.
    FPositionList->addItems(WatermarkPositionItems);
    FPositionList->setCurrentIndex(WatermarkDefaultPosition);
    FXEdit = NamedEdit(this, "XEdit");
    FYEdit = NamedEdit(this, "YEdit");
    for (QLineEdit* e : { FXEdit, FYEdit }) {
        e->setText(WatermarkDefaultOffset);
        // The edit is the validator's parent and deletes it. The validator restricts typing to
        // whole numbers, negative ones included, but still lets the field be emptied.
        e->setValidator(new QIntValidator(-100000, 100000, e));
        e->setMaximumWidth(80);
    }
    auto* place = new QHBoxLayout;
    place->addWidget(FPositionList);
    place->addSpacing(12);
    place->addWidget(Caption(QStringLiteral("X:"), FXEdit));
    place->addWidget(FXEdit);
    place->addWidget(Caption(QStringLiteral("Y:"), FYEdit));
    place->addWidget(FYEdit);
    place->addStretch();
    auto* rows = new QFormLayout;
    rows->addRow(FVideo.Label, FVideo.Row);
    rows->addRow(FImage.Label, FImage.Row);
    rows->addRow(QStringLiteral("Output:"), FOutputEdit);
    rows->addRow(Caption(QStringLiteral("Position:"), FPositionList), place);
    FinishLayout(rows);
    resize(560, 260);
    connect(FPositionList, &QComboBox::currentIndexChanged, this, &TWatermarkForm::PositionListChange);
    // The index was set before the connection was made, so the handler is called once to bring the
    // X and Y fields into their starting state.
    PositionListChange();
}

void TWatermarkForm::PositionListChange()
{
    // The offsets are open only for the custom position. The second condition closes them while
    // SetInputsEnabled has the list disabled, even if custom is selected.
    const bool custom = FPositionList->currentIndex() == wpCustom && FPositionList->isEnabled();
    FXEdit->setEnabled(custom);
    FYEdit->setEnabled(custom);
}

bool TWatermarkForm::PrepareRun(TToolPlan* plan)
{
    TWatermarkRequest request;
    request.Video = FVideo.Edit->text();
    request.Image = FImage.Edit->text();
    TOptionsSnapshot options;
    if (!CheckInputs({ { request.Video, TToolInput::inVideo }, { request.Image, TToolInput::inPicture } },
                     FOutputEdit->text(), false, &options))
        return false;
    // Must follow CheckInputs, because the extension is worked out from the options it has filled
    // in. An empty name ends the preparation before the plan is touched.
    request.Output = ChooseOutput(FOutputEdit->text(), ToolOutputExtension(options, TToolMember::tmWatermark), options);
    if (request.Output.isEmpty())
        return false;
    request.Position = FPositionList->currentIndex();
    // The offsets are handed over as text for each position, also when their fields are disabled.
    request.X = FXEdit->text();
    request.Y = FYEdit->text();
    *plan = WatermarkPlan(request, options, FContext.FFmpegPath());
    // The length comes out of the finished plan, so this cannot move above the assignment.
    SetDuration(plan->Length.Seconds());
    return true;
}

void TWatermarkForm::SetInputsEnabled(bool enabled)
{
    for (QWidget* w : { FVideo.Row, FImage.Row, static_cast<QWidget*>(FOutputEdit), static_cast<QWidget*>(FPositionList) })
        w->setEnabled(enabled);
    // The X and Y fields are left out of the loop because they depend on the list. After the list
    // has been switched on again, this call reopens them only if the custom position is selected.
    PositionListChange();
}

void TWatermarkForm::ClearInputs()
{
    // Position and offsets are kept, so the same placement can be used for the next video.
    for (QLineEdit* e : { FVideo.Edit, FImage.Edit, FOutputEdit })
        e->clear();
}

// ---- Dub ---------------------------------------------------------------------------------------

TDubForm::TDubForm(TToolContext context, QWidget* parent) : TToolWindow(QStringLiteral("Dub"), std::move(context), parent)
{
    setObjectName(QStringLiteral("DubForm"));
    FVideo = MakeFilePicker("VideoEdit", QStringLiteral("Video File:"), kVideoFilesFilter);
    FAudio = MakeFilePicker("AudioEdit", QStringLiteral("Audio File:"), kAudioFilesFilter);
    FOutputEdit = NamedEdit(this, "OutputEdit");
    FContainerList = new QComboBox(this);
    FContainerList->setObjectName(QStringLiteral("ContainerList"));
    FContainerList->addItems(ContainerItems);
    FContainerList->setCurrentIndex(DubContainerDesignIndex);
    FProgressLabel = new QLabel(QStringLiteral("Output"), this);
    FProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    FProgressLabel->setMinimumWidth(300);
    // Console lines are shown here as they come. With automatic format detection, text that looks
    // like markup would be rendered instead of shown.
    FProgressLabel->setTextFormat(Qt::PlainText);
    auto* rows = new QFormLayout;
    rows->addRow(FVideo.Label, FVideo.Row);
    rows->addRow(FAudio.Label, FAudio.Row);
    rows->addRow(QStringLiteral("Output File:"), FOutputEdit);
    rows->addRow(QStringLiteral("Format:"), FContainerList);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addStretch();
    layout->addWidget(FProgressLabel);
    layout->addLayout(ButtonRow());
    resize(560, 240);
}

bool TDubForm::PrepareRun(TToolPlan* plan)
{
    const QString video = FVideo.Edit->text();
    const QString audio = FAudio.Edit->text();
    // Both streams are copied: the main window's codecs only have to be chosen.
    TOptionsSnapshot options;
    if (!CheckInputs({ { audio, TToolInput::inAudio }, { video, TToolInput::inVideo } }, FOutputEdit->text(), true,
                     &options))
        return false;
    const int container = FContainerList->currentIndex();
    // The extension follows the container chosen in this window, unlike the other two tools, which
    // derive it from the options.
    const QString output = ChooseOutput(FOutputEdit->text(), DubExtension(container), options);
    if (output.isEmpty())
        return false;
    // The video-only step goes to a name of its own in the application's temporary folder.
    const QString tempFile = MakeDubTempFile(FContext.TempFolder());
    if (tempFile.isEmpty()) {
        Error(QStringLiteral("Cannot create temp folder."));
        return false;
    }
    *plan = DubPlan(video, audio, container, output, tempFile, FContext.FFmpegPath());
    return true;
}

void TDubForm::SetInputsEnabled(bool enabled)
{
    for (QWidget* w : { FVideo.Row, FAudio.Row, static_cast<QWidget*>(FOutputEdit), static_cast<QWidget*>(FContainerList) })
        w->setEnabled(enabled);
}

void TDubForm::UpdateProgress()
{
    // An empty line keeps the previous text, so the label doesn't flicker to blank between
    // messages.
    const QString line = Run()->ConsoleLine();
    if (!line.isEmpty())
        FProgressLabel->setText(line);
}

void TDubForm::ResetProgress()
{
    // The same word the constructor puts there, so a reset window looks like a new one.
    FProgressLabel->setText(QStringLiteral("Output"));
}

void TDubForm::ClearInputs()
{
    for (QLineEdit* e : { FVideo.Edit, FAudio.Edit, FOutputEdit })
        e->clear();
}

// ---- Image and audio to video ------------------------------------------------------------------

TImageAudiotoVideoForm::TImageAudiotoVideoForm(TToolContext context, QWidget* parent)
    : TPercentToolWindow(QStringLiteral("Image&Audio to Video"), std::move(context), parent)
{
    setObjectName(QStringLiteral("ImageAudiotoVideoForm"));
    FAudio = MakeFilePicker("AudioEdit", QStringLiteral("Audio File:"), kAudioFilesFilter);
    FImage = MakeFilePicker("ImageEdit", QStringLiteral("Image File:"), kImageFilesFilter);
    FOutputEdit = NamedEdit(this, "OutputEdit");
    auto* rows = new QFormLayout;
    rows->addRow(FAudio.Label, FAudio.Row);
    rows->addRow(FImage.Label, FImage.Row);
    rows->addRow(QStringLiteral("Output File:"), FOutputEdit);
    FinishLayout(rows);
    resize(560, 230);
}

bool TImageAudiotoVideoForm::PrepareRun(TToolPlan* plan)
{
    const QString audio = FAudio.Edit->text();
    const QString image = FImage.Edit->text();
    TOptionsSnapshot options;
    if (!CheckInputs({ { audio, TToolInput::inAudio }, { image, TToolInput::inPicture } }, FOutputEdit->text(), false,
                     &options))
        return false;
    // A still picture has no length of its own, so the sound decides how long the video is. It is
    // read before the output name is chosen: an unreadable audio file ends the run with a message
    // before that step.
    const TToolDuration length = ReadToolDuration(audio, FContext.FFmpegPath());
    if (!length.Known()) {
        Error(QStringLiteral("Cannot read the duration of the audio file."));
        return false;
    }
    const QString output = ChooseOutput(FOutputEdit->text(), ToolOutputExtension(options, TToolMember::tmImageAudio), options);
    if (output.isEmpty())
        return false;
    // The percent display and the plan get the same length, so 100 percent matches the end of the
    // sound.
    SetDuration(length.Seconds());
    *plan = ImageAudioPlan(image, audio, length, output, options, FContext.FFmpegPath());
    return true;
}

void TImageAudiotoVideoForm::SetInputsEnabled(bool enabled)
{
    // Disabling a picker's row also disables the widgets inside it, so its edit and button need no
    // entries of their own. The cast gives the braced list one common pointer type.
    for (QWidget* w : { FAudio.Row, FImage.Row, static_cast<QWidget*>(FOutputEdit) })
        w->setEnabled(enabled);
}

void TImageAudiotoVideoForm::ClearInputs()
{
    for (QLineEdit* e : { FAudio.Edit, FImage.Edit, FOutputEdit })
        e->clear();
}

} // namespace durivo
