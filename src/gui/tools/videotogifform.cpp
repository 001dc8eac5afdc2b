/*
 * Makes a GIF from a chosen stretch of a video in two jobs: FFmpeg extracts an image sequence into
 * a temporary folder and ImageMagick joins it. Choosing a source reads its length and sets the
 * range of the two sliders, whose values UpdateRange copies into FStart, FEnd and FDuration for
 * PrepareRun. The base window runs the jobs and calls back for progress and for the ending, when
 * the images are deleted. The sizes and rates are loaded from the settings file at construction
 * and saved on an accepted close.
 */
#include "videotogifform.h"
#include "gui/controls.h"

#include "core/app/inifile.h"
#include "core/engine/encodejob.h"
#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolfragments.h"
#include "core/mediatools/toolrun.h"
#include "core/options/commandfragments.h"

#include <QCheckBox>
#include <climits>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace durivo {

namespace {

const QString kSection = QStringLiteral("gif");

// The validator limits typing only: a field can still be empty, and text set by code, such as a
// value from the settings file, is not held to 1 to 100000. PrepareRun therefore has the whole
// request checked by GifRequestRefusal.
QLineEdit* NumberEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setValidator(new QIntValidator(1, 100000, e));
    e->setMaximumWidth(90);
    return e;
}

// Read-only because the times follow the sliders; UpdateRange writes them.
QLineEdit* TimeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(QStringLiteral("00:00:00.000"), parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setMaximumWidth(110);
    return e;
}

} // namespace

TVideoToGIFForm::TVideoToGIFForm(TToolContext context, QWidget* parent)
    : TToolWindow(QStringLiteral("Video to GIF"), std::move(context), parent)
{
    setObjectName(QStringLiteral("VideoToGIFForm"));
    // The callback runs once the dialog has put the path in the edit, which is where SourceChosen
    // reads it.
    FSource = MakeFilePicker("SourceEdit", QStringLiteral("Source:"), kVideoFilesFilter, false,
                             [this] { SourceChosen(); });
    FDest = MakeFilePicker("DestEdit", QStringLiteral("Destination:"), QStringLiteral("GIF (*.gif)"), true);
    FWidthEdit = NumberEdit(this, "WidthEdit");
    FHeightEdit = NumberEdit(this, "HeightEdit");
    FKeepAspectBtn = new QCheckBox(QStringLiteral("Keep aspect ratio"), this);
    FKeepAspectBtn->setObjectName(QStringLiteral("KeepAspectBtn"));
    FDelayEdit = NumberEdit(this, "DelayEdit");
    FMemoryEdit = NumberEdit(this, "MemoryEdit");
    FFPSEdit = NumberEdit(this, "FPSEdit");
    FStartBar = new QSlider(Qt::Horizontal, this);
    FStartBar->setObjectName(QStringLiteral("StartBar"));
    FEndBar = new QSlider(Qt::Horizontal, this);
    FEndBar->setObjectName(QStringLiteral("EndBar"));
    // Until a source is read both sliders have a single place, 0, and cannot be moved.
    for (QSlider* bar : { FStartBar, FEndBar })
        bar->setRange(0, 0);
    FStartEdit = TimeEdit(this, "StartEdit");
    FStartEdit->setAccessibleName(QStringLiteral("Start time"));
    FEndEdit = TimeEdit(this, "EndEdit");
    FEndEdit->setAccessibleName(QStringLiteral("End time"));
    FDurationEdit = TimeEdit(this, "DurationEdit");
    FConsoleEdit = new QLineEdit(this);
    FConsoleEdit->setObjectName(QStringLiteral("ConsoleEdit"));
    FConsoleEdit->setReadOnly(true);
    FConsoleEdit->setAccessibleName(QStringLiteral("Tool output"));
    FInfoEdit = new QLineEdit(this);
    FInfoEdit->setObjectName(QStringLiteral("InfoEdit"));
    FInfoEdit->setReadOnly(true);
    FInfoEdit->setAccessibleName(QStringLiteral("Source information"));
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 makes Qt draw a busy bar, as this tool shows no percentage. It is hidden
    // here and shown by SetInputsEnabled while a run is on.
    FProgressBar->setRange(0, 0);
    FProgressBar->setTextVisible(false);
    FProgressBar->hide();
    FResetBtn = MakeButton(QStringLiteral("Reset"), "ResetBtn");

    auto* files = new QFormLayout;
    files->addRow(FSource.Label, FSource.Row);
    files->addRow(FDest.Label, FDest.Row);

    auto* size = new QHBoxLayout;
    size->addWidget(Caption(QStringLiteral("Width:"), FWidthEdit));
    size->addWidget(FWidthEdit);
    size->addSpacing(12);
    size->addWidget(Caption(QStringLiteral("Height:"), FHeightEdit));
    size->addWidget(FHeightEdit);
    size->addSpacing(12);
    size->addWidget(FKeepAspectBtn);
    size->addStretch();

    auto* numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Number of frames per second to be extracted from video:"), FFPSEdit);
    numbers->addRow(QStringLiteral("Delay between GIF frames (ms):"), FDelayEdit);
    numbers->addRow(QStringLiteral("Max Memory Usage (MB):"), FMemoryEdit);

    auto* range = new QGridLayout;
    range->addWidget(Caption(QStringLiteral("Start:"), FStartBar), 0, 0);
    range->addWidget(FStartBar, 0, 1);
    range->addWidget(FStartEdit, 0, 2);
    range->addWidget(Caption(QStringLiteral("End:"), FEndBar), 1, 0);
    range->addWidget(FEndBar, 1, 1);
    range->addWidget(FEndEdit, 1, 2);
    range->addWidget(Caption(QStringLiteral("Duration of selected part:"), FDurationEdit), 2, 0, 1, 2, Qt::AlignRight);
    range->addWidget(FDurationEdit, 2, 2);
    range->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addLayout(size);
    layout->addLayout(numbers);
    layout->addLayout(range);
    layout->addWidget(FInfoEdit);
    layout->addWidget(FConsoleEdit);
    layout->addWidget(FProgressBar);
    layout->addStretch();
    layout->addLayout(ButtonRow(FResetBtn));
    resize(620, 440);

    // With the aspect ratio kept the height is not the user's to set, so its field is locked.
    connect(FKeepAspectBtn, &QCheckBox::toggled, this, [this](bool on) { FHeightEdit->setEnabled(!on); });
    connect(FStartBar, &QSlider::valueChanged, this, &TVideoToGIFForm::StartBarChange);
    connect(FEndBar, &QSlider::valueChanged, this, &TVideoToGIFForm::EndBarChange);
    connect(FResetBtn, &QPushButton::clicked, this, &TVideoToGIFForm::ResetBtnClick);
    // Comes last because it writes into the fields made above.
    LoadSettings();
}

// Built anew at each call, so it follows the context's current temporary folder. cleanPath removes
// a doubled slash: /tmp/ gives /tmp//gif and then /tmp/gif.
QString TVideoToGIFForm::FramesFolder() const
{
    return QDir::cleanPath(FContext.TempFolder() + QStringLiteral("/gif"));
}

void TVideoToGIFForm::SourceChosen()
{
    setWindowTitle(QStringLiteral("Reading file duration..."));
    // Keeps the user from starting a run or moving a slider while the length of the new source is
    // being read.
    setEnabled(false);
    const QString ffmpeg = FContext.FFmpegPath ? FContext.FFmpegPath() : QString();
    const TToolDuration length = ReadToolDuration(FSource.Edit->text(), ffmpeg);
    // A negative length counts as 0, which leaves both sliders fixed at 0.
    FSourceLength = qMax<qint64>(0, length.Milliseconds);
    // Sliders hold an int, so the range ends at 2147483647 ms, a little under 25 days;
    // FSourceLength itself is not cut.
    const int max = int(qMin<qint64>(FSourceLength, INT_MAX));
    // Without the blockers the range and value changes would call StartBarChange and EndBarChange
    // while only one slider fits the new file. They last to the end of the function, so
    // UpdateRange is called by hand.
    const QSignalBlocker a(FStartBar), b(FEndBar);
    FStartBar->setRange(0, max);
    FEndBar->setRange(0, max);
    FStartBar->setValue(0);
    FEndBar->setValue(max);
    UpdateRange();
    const QString source = FSource.Edit->text();
    if (!source.isEmpty()) {
        const QFileInfo info(source);
        // Proposes a GIF beside the source. completeBaseName drops the last suffix only, so
        // /v/a.b.mp4 leads to /v/a.b.gif as the name given to FreeFileName.
        FDest.Edit->setText(FreeFileName(info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                                         + QStringLiteral(".gif")));
    }
    setWindowTitle(QStringLiteral("Video to GIF"));
    setEnabled(true);
}

// The stretch shown and kept: start, end and the length between them.
void TVideoToGIFForm::UpdateRange()
{
    // All three are in milliseconds and are what the run uses; the time fields are only for
    // display. Sliders at 2000 and 5000 give a duration of 3000.
    FStart = FStartBar->value();
    FEnd = FEndBar->value();
    FDuration = FEnd - FStart;
    FStartEdit->setText(MillisecondsToTimeText(FStart));
    FEndEdit->setText(MillisecondsToTimeText(FEnd));
    FDurationEdit->setText(MillisecondsToTimeText(FDuration));
}

// Keeps the start at least 1 ms before the end. With the end at 5000, dragging the start to 6000
// sets it to 4999; that fires this handler again, and the inner call updates the range, so the
// outer one returns. With the end at 0 there is no lower place and the values are taken as they
// are.
void TVideoToGIFForm::StartBarChange()
{
    if (FStartBar->value() >= FEndBar->value() && FEndBar->value() > 0) {
        FStartBar->setValue(FEndBar->value() - 1);
        return;
    }
    UpdateRange();
}

// The mirror of StartBarChange, moving the end instead: with the start at 3000, an end dragged to
// 1000 becomes 3001. At the maximum there is no room for that step, as with an unread source where
// both are 0.
void TVideoToGIFForm::EndBarChange()
{
    if (FEndBar->value() <= FStartBar->value() && FStartBar->value() < FEndBar->maximum()) {
        FEndBar->setValue(FStartBar->value() + 1);
        return;
    }
    UpdateRange();
}

void TVideoToGIFForm::ResetBtnClick()
{
    // The whole file and the designed sizes and rates.
    const TGifRequest defaults;
    FWidthEdit->setText(defaults.Width);
    FHeightEdit->setText(defaults.Height);
    // If this changes the box, its toggled signal also locks or frees the height field.
    FKeepAspectBtn->setChecked(defaults.KeepAspect);
    FDelayEdit->setText(defaults.DelayMs);
    FMemoryEdit->setText(defaults.MemoryMB);
    FFPSEdit->setText(defaults.Fps);
    // Both sliders move before the times are written once. The end goes to the range's maximum, so
    // the chosen source and its length are kept.
    const QSignalBlocker a(FStartBar), b(FEndBar);
    FStartBar->setValue(0);
    FEndBar->setValue(FEndBar->maximum());
    UpdateRange();
}

// Each check shows its own message and returns false. Probing the file for video comes after the
// simpler tests of paths and names, and the request is built only from what has passed.
bool TVideoToGIFForm::PrepareRun(QList<TEncodeJob>* jobs, TToolResultCheck* check, QStringList*)
{
    const QString frames = FramesFolder();
    if (!QDir().mkpath(frames)) {
        Error(QStringLiteral("Cannot create temp folder."));
        return false;
    }
    const QString source = FSource.Edit->text();
    if (!QFileInfo(source).isFile()) {
        Error(QStringLiteral("Cannot find source file."));
        return false;
    }
    if (FDest.Edit->text().trimmed().isEmpty()) {
        Error(QStringLiteral("Enter a valid output name."));
        return false;
    }
    // A relative name becomes absolute first, so that the folder test below and both jobs mean the
    // same place. A name without a suffix gets one: clip becomes clip.gif.
    QString dest = QFileInfo(FDest.Edit->text().trimmed()).absoluteFilePath();
    if (QFileInfo(dest).suffix().isEmpty())
        dest += QStringLiteral(".gif");
    const QString folderRefusal = OutputFolderRefusal(QFileInfo(dest).absolutePath());
    if (!folderRefusal.isEmpty()) {
        Error(folderRefusal);
        return false;
    }
    if (!ReadInputKinds(source).HasVideo) {
        Error(QStringLiteral("The source file holds no video."));
        return false;
    }
    TGifRequest request;
    request.Source = source;
    request.Destination = dest;
    request.FramesFolder = frames;
    request.Width = FWidthEdit->text();
    request.Height = FHeightEdit->text();
    request.KeepAspect = FKeepAspectBtn->isChecked();
    request.Fps = FFPSEdit->text();
    // Taken from the values UpdateRange stored, so each change to the sliders made with signals
    // blocked must be followed by UpdateRange.
    request.StartMs = FStart;
    request.DurationMs = FDuration;
    request.MemoryMB = FMemoryEdit->text();
    request.DelayMs = FDelayEdit->text();
    const QString refusal = GifRequestRefusal(request, FSourceLength);
    if (!refusal.isEmpty()) {
        Error(refusal);
        return false;
    }
    // Images of an earlier run must not mix with the new sequence: after 200 old ones, a run that
    // writes 50 could leave 150 behind. Done after the last check, when the run is certain to be
    // planned.
    DeleteFrames();

    TEncodeJob extract = PlannedJob(FContext.FFmpegPath(), GifExtractCommand(request));
    extract.ProcessType = TProcessType::ffmpeg;
    extract.EncodingInformation = QStringLiteral("Video to image sequence");
    extract.SourceFileName = source;
    // Whole seconds, rounded down: a stretch of 2500 ms gives 2, and one under a second gives 0.
    extract.SourceDuration = int(FDuration / 1000);
    // The copy carries over the source name and duration, then the command, type, text and output
    // are replaced. It must run second, as it reads the images that the first job writes.
    TEncodeJob gif = extract;
    SetCommand(&gif, FContext.ImageMagickPath(), GifConvertCommand(request));
    gif.ProcessType = TProcessType::imagemagick;
    gif.EncodingInformation = QStringLiteral("Image sequence to gif");
    gif.EncodingOutputFilePath = dest;
    *jobs = { extract, gif };
    *check = GifResultCheck(request);
    return true;
}

void TVideoToGIFForm::SetInputsEnabled(bool enabled)
{
    // The casts give the list's elements one common type, which the loop needs to deduce it.
    for (QWidget* w : { static_cast<QWidget*>(FSource.Row), static_cast<QWidget*>(FDest.Row),
                        static_cast<QWidget*>(FWidthEdit), static_cast<QWidget*>(FDelayEdit),
                        static_cast<QWidget*>(FMemoryEdit), static_cast<QWidget*>(FFPSEdit),
                        static_cast<QWidget*>(FStartBar), static_cast<QWidget*>(FEndBar),
                        static_cast<QWidget*>(FKeepAspectBtn), static_cast<QWidget*>(FResetBtn) })
        w->setEnabled(enabled);
    // The height has two conditions: after a run it must stay locked if the aspect ratio is kept.
    FHeightEdit->setEnabled(enabled && !FKeepAspectBtn->isChecked());
    FProgressBar->setVisible(!enabled);
}

// Shows the tool's latest console line and the run's information text in place of a percentage.
void TVideoToGIFForm::UpdateProgress()
{
    FConsoleEdit->setText(Run()->ConsoleLine());
    FInfoEdit->setText(Run()->Info());
}

void TVideoToGIFForm::ResetProgress()
{
    FConsoleEdit->clear();
    FInfoEdit->clear();
}

// Reached after success, failure and stop alike, so the images do not outlive the run.
void TVideoToGIFForm::RunEnded()
{
    DeleteFrames();
}

// Removes the PNG files directly in the folder and leaves the folder and other files. A folder not
// made yet lists nothing, so the call then has no effect. The list is read before the first
// removal, so deleting does not disturb the loop.
void TVideoToGIFForm::DeleteFrames()
{
    QDir dir(FramesFolder());
    for (const QString& name : dir.entryList({ QStringLiteral("*.png") }, QDir::Files))
        dir.remove(name);
}

void TVideoToGIFForm::LoadSettings()
{
    const TIniFile ini(FContext.InfoFile);
    // A fresh request supplies the value for each key that is absent, the same defaults that Reset
    // uses.
    const TGifRequest defaults;
    FWidthEdit->setText(ini.ReadString(kSection, QStringLiteral("width"), defaults.Width));
    FHeightEdit->setText(ini.ReadString(kSection, QStringLiteral("height"), defaults.Height));
    FKeepAspectBtn->setChecked(ini.ReadBool(kSection, QStringLiteral("AR"), defaults.KeepAspect));
    // Set by hand because toggled is not sent when the stored state equals the box's present one.
    FHeightEdit->setEnabled(!FKeepAspectBtn->isChecked());
    FMemoryEdit->setText(ini.ReadString(kSection, QStringLiteral("mem"), defaults.MemoryMB));
    FDelayEdit->setText(ini.ReadString(kSection, QStringLiteral("delay"), defaults.DelayMs));
    FFPSEdit->setText(ini.ReadString(kSection, QStringLiteral("fps2"), defaults.Fps));
}

void TVideoToGIFForm::SaveSettings()
{
    // Without a settings file the values last only as long as the window.
    if (FContext.InfoFile.isEmpty())
        return;
    TIniFile ini(FContext.InfoFile);
    // The document is loaded, changed in this section's keys and saved whole, so that the other
    // tools' and the main window's entries are carried over. The key names must match those in
    // LoadSettings.
    TIniDocument doc = ini.Load();
    doc.WriteString(kSection, QStringLiteral("width"), FWidthEdit->text());
    doc.WriteString(kSection, QStringLiteral("height"), FHeightEdit->text());
    doc.WriteString(kSection, QStringLiteral("AR"), FKeepAspectBtn->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    doc.WriteString(kSection, QStringLiteral("mem"), FMemoryEdit->text());
    doc.WriteString(kSection, QStringLiteral("delay"), FDelayEdit->text());
    doc.WriteString(kSection, QStringLiteral("fps2"), FFPSEdit->text());
    ini.Save(doc);
}

void TVideoToGIFForm::showEvent(QShowEvent* event)
{
    DeleteFrames();
    TToolWindow::showEvent(event);
}

void TVideoToGIFForm::closeEvent(QCloseEvent* event)
{
    // The base decides first, since it may refuse the close, and it also stops a run still going.
    // Only an accepted close clears the images and saves the settings.
    TToolWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    DeleteFrames();
    SaveSettings();
}

} // namespace durivo
