/*
 * Drives a tool window through one run: Start asks the derived form for a plan, locks the inputs,
 * starts the TToolRun and polls progress by timer. The run's Finished signal leads to RunFinished,
 * which brings the window back to idle, logs the run and then reports the result. Showing and
 * closing the window switch the main window off and on. The derived forms supply the checks,
 * fields and texts through virtual methods, and the percentage variant adds a bar that reads its
 * position from FFmpeg's console line.
 */
#include "toolwindow.h"

#include "gui/controls.h"

#include "core/engine/encodejob.h"
#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolfragments.h"
#include "core/mediatools/toolrun.h"
#include "gui/messages.h"
#include "gui/shellservices.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace durivo {

// The run, timer and buttons are children of this window and die with it. The buttons are only
// made here; a derived form places them by adding ButtonRow to its layout.
TToolWindow::TToolWindow(const QString& caption, TToolContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), FContext(std::move(context)), FRun(new TToolRun(this)),
      FPosTimer(new QTimer(this)), FStartBtn(MakeButton(QStringLiteral("Start"), "StartBtn")),
      FStopBtn(MakeButton(QStringLiteral("Stop"), "StopBtn"))
{
    setWindowTitle(caption);
    FPosTimer->setObjectName(QStringLiteral("PosTimer"));
    FPosTimer->setInterval(500);
    FStopBtn->setEnabled(false);
    connect(FPosTimer, &QTimer::timeout, this, [this] { UpdateProgress(); });
    connect(FStartBtn, &QPushButton::clicked, this, &TToolWindow::StartBtnClick);
    connect(FStopBtn, &QPushButton::clicked, this, &TToolWindow::StopBtnClick);
    // The signal's number is ignored: RunFinished asks FRun for the failures and for a stop by the
    // user.
    connect(FRun, &TToolRun::Finished, this, [this](int) { RunFinished(); });
    connect(FRun, &TToolRun::LogLine, this, [this](const QString& line) {
        if (FContext.AddOthersLog)
            FContext.AddOthersLog({ line });
    });
}

bool TToolWindow::IsRunning() const
{
    return FRun->IsRunning();
}

QPushButton* TToolWindow::MakeButton(const QString& text, const char* name)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    return b;
}

TFilePicker TToolWindow::MakeFilePicker(const char* name, const QString& caption, const QString& filter, bool save,
                                        std::function<void()> picked)
{
    TFilePicker p;
    p.Row = new QWidget(this);
    p.Edit = new QLineEdit(p.Row);
    p.Edit->setObjectName(QLatin1String(name));
    p.Button = new QPushButton(QStringLiteral("..."), p.Row);
    p.Button->setObjectName(QLatin1String(name) + QStringLiteral("Btn"));
    p.Button->setFixedWidth(32);
    p.Label = new QLabel(caption, this);
    p.Label->setBuddy(p.Edit);
    // The label is not beside the edit (the row holds it), so the name is given here.
    p.Edit->setAccessibleName(CaptionName(caption));
    p.Button->setAccessibleName(QStringLiteral("Browse for ") + CaptionName(caption));
    auto* row = new QHBoxLayout(p.Row);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(p.Edit, 1);
    row->addWidget(p.Button);
    // The handler outlives the local p, so it captures the edit's pointer rather than the picker.
    QLineEdit* edit = p.Edit;
    connect(p.Button, &QPushButton::clicked, this, [this, edit, filter, save, picked] {
        // Opening starts in the folder of the current path, so /v/a.mp4 gives /v. Saving passes
        // the whole text instead, which also proposes the file name.
        const QString start = edit->text().isEmpty() ? QString() : QFileInfo(edit->text()).absolutePath();
        const QString file = save ? QFileDialog::getSaveFileName(this, QString(), edit->text(), filter)
                                  : QFileDialog::getOpenFileName(this, QString(), start, filter);
        // A cancelled dialog returns an empty name: the old path stays and picked is not called.
        if (file.isEmpty())
            return;
        edit->setText(file);
        if (picked)
            picked();
    });
    return p;
}

void TToolWindow::Error(const QString& text)
{
    ShowMessage(this, QStringLiteral("Error"), text, QMessageBox::Critical);
}

void TToolWindow::Warning(const QString& text)
{
    ShowMessage(this, QStringLiteral("Warning"), text, QMessageBox::Warning);
}

void TToolWindow::Refuse(const TRefusal& refusal)
{
    ShowMessage(this, refusal.Caption(), refusal.Text,
                refusal.Severity == TSeverity::Warning ? QMessageBox::Warning : QMessageBox::Critical);
}

// The first failing check shows its message and ends the test. options is filled only after the
// inputs and the name have passed, so a caller may use it only when the result is true.
bool TToolWindow::CheckInputs(const QList<TToolInput>& inputs, const QString& outputName, bool copiesStreams,
                              TOptionsSnapshot* options)
{
    // The result is an index and 0 is a valid one, hence the comparison instead of a plain truth
    // test.
    if (const int missing = MissingToolInput(inputs); missing >= 0) {
        Error(QStringLiteral("Cannot find the %1 file.").arg(inputs[missing].KindName()));
        return false;
    }
    if (outputName.trimmed().isEmpty()) {
        Error(QStringLiteral("Enter a valid output name."));
        return false;
    }
    *options = FContext.Options();
    if (const TRefusal refusal = ToolCodecGate(*options, copiesStreams); !refusal.IsEmpty()) {
        Refuse(refusal);
        return false;
    }
    if (const int unfit = UnfitToolInput(inputs); unfit >= 0) {
        const TToolInput& input = inputs[unfit];
        // arg replaces both %1 marks at once, so the kind "audio" gives "The audio file holds no
        // audio."
        Error(input.Need == TToolInput::inPicture ? QStringLiteral("The image file is no picture.")
                                                  : QStringLiteral("The %1 file holds no %1.").arg(input.KindName()));
        return false;
    }
    return true;
}

QLayout* TToolWindow::ButtonRow(QWidget* left)
{
    auto* buttons = new QHBoxLayout;
    if (left)
        buttons->addWidget(left);
    // The stretch keeps `left` at the left edge and pushes Start and Stop to the right. The caller
    // must add the returned layout to its own, which then owns it.
    buttons->addStretch();
    buttons->addWidget(FStartBtn);
    buttons->addWidget(FStopBtn);
    return buttons;
}

QString TToolWindow::ChooseOutput(const QString& name, const QString& extension, const TOptionsSnapshot& options)
{
    const TToolOutput output = ChooseToolOutput(name, extension, options.Main.OutputFolder);
    if (output.Path.isEmpty())
        Error(QStringLiteral("Enter a valid output name."));
    else if (!output.FolderRefusal.isEmpty())
        Error(output.FolderRefusal);
    // An empty string is the caller's sign to give up the run.
    return output.Usable() ? output.Path : QString();
}

void TToolWindow::StartBtnClick()
{
    if (IsRunning())
        return;
    // Nothing in the window has changed yet, so a refused plan leaves it idle with its inputs as
    // typed.
    TToolPlan plan;
    if (!PrepareRun(&plan))
        return;
    if (plan.Jobs.isEmpty()) {
        Error(QStringLiteral("Cannot create command line."));
        return;
    }
    ResetProgress();
    // Must come before Start: if the run ended inside Start, a later SetRunning(true) would undo
    // the idle state set by RunFinished and leave the window locked.
    SetRunning(true);
    if (FContext.Options)
        FRun->SetDeleteUnfinished(FContext.Options().Settings.DeleteUnfinished);
    FRun->Start(plan.Jobs, plan.Check, plan.TempFiles);
    // RunFinished is what stops the timer, so it must not be started for a run that is already
    // over.
    if (IsRunning())
        FPosTimer->start();
}

// Only asks the run to stop. The buttons and inputs change back when Finished arrives.
void TToolWindow::StopBtnClick()
{
    if (IsRunning())
        FRun->Stop();
}

void TToolWindow::SetRunning(bool running)
{
    SetInputsEnabled(!running);
    FStartBtn->setEnabled(!running);
    FStopBtn->setEnabled(running);
}

// Order matters: the timer stops first so that no tick writes progress after the reset, and the
// window is idle again before a message opens. The log block is written for every ending,
// including a stop.
void TToolWindow::RunFinished()
{
    FPosTimer->stop();
    RunEnded();
    ResetProgress();
    SetRunning(false);
    QStringList block { LogHeading() };
    block += FRun->CommandLines();
    block += FRun->GetConsoleOutput();
    if (FRun->FailureCount() > 0)
        block << FRun->FailureText();
    if (FContext.AddOthersLog)
        FContext.AddOthersLog(block);
    // A stopped run is logged but gives no message, and the window is not raised, which also suits
    // a window closed during its run.
    if (FRun->StoppedByUser())
        return;
    raise();
    activateWindow();
    if (FRun->FailureCount() > 0) {
        QString text = FRun->FailureText();
        // At most the last four lines: of 10 lines mid(6) keeps indexes 6 to 9, and for 3 lines
        // the start is held at 0 so that all are kept.
        const QStringList last = FRun->LastLines().mid(qMax(0, int(FRun->LastLines().size()) - 4));
        if (!last.isEmpty())
            text += QStringLiteral("\n\n") + last.join(QLatin1Char('\n'));
        Error(text);
        return;
    }
    ShowMessage(this, QStringLiteral("Info"), SuccessMessage(), QMessageBox::Information);
}

void TToolWindow::showEvent(QShowEvent* event)
{
    // A spontaneous event comes from the window system, such as a restore after minimising; the
    // inputs are then kept, as they are during a run.
    if (!IsRunning() && !event->spontaneous()) {
        ClearInputs();
        ResetProgress();
    }
    if (FContext.SetMainEnabled)
        FContext.SetMainEnabled(false);
    QWidget::showEvent(event);
}

void TToolWindow::closeEvent(QCloseEvent* event)
{
    if (IsRunning()) {
        // A refused close returns before the main window is enabled, since the tool stays on
        // screen.
        if (!StopOnClose()) {
            event->ignore();
            return;
        }
        FRun->Stop();
    }
    // Pairs with the call in showEvent. An override of closeEvent must reach this line for an
    // accepted close, or the main window stays disabled.
    if (FContext.SetMainEnabled)
        FContext.SetMainEnabled(true);
    QWidget::closeEvent(event);
}

TPercentToolWindow::TPercentToolWindow(const QString& caption, TToolContext context, QWidget* parent)
    : TToolWindow(caption, std::move(context), parent), FProgressBar(new QProgressBar(this)),
      FProgressLabel(new QLabel(QStringLiteral("0%"), this))
{
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    FProgressBar->setTextVisible(false);
    FProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    // Room for the longer texts, so the bar keeps its width as 0% grows towards 100%.
    FProgressLabel->setMinimumWidth(40);
}

// Installs the window's only layout, so call it once, after the form has filled its rows.
void TPercentToolWindow::FinishLayout(QLayout* rows)
{
    auto* note = new QLabel(QStringLiteral("Video/audio options set in the main window will be used."), this);
    auto* progress = new QHBoxLayout;
    progress->addWidget(FProgressBar, 1);
    progress->addWidget(FProgressLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addWidget(note);
    layout->addStretch();
    layout->addLayout(progress);
    layout->addLayout(ButtonRow());
}

// FFMpegPosition gives text, and toInt turns what is not a number into 0. With the bar at 42, a
// line giving 40 or nothing readable leaves it at 42.
void TPercentToolWindow::UpdateProgress()
{
    // The bar never goes back within a run.
    const int percent = qMax(FProgressBar->value(), FFMpegPosition(Run()->ConsoleLine(), FDuration).toInt());
    FProgressBar->setValue(percent);
    FProgressLabel->setText(QString::number(percent) + QLatin1Char('%'));
}

// Also clears the floor that UpdateProgress builds on; without it a new run would start at the
// last run's percentage.
void TPercentToolWindow::ResetProgress()
{
    FProgressBar->setValue(0);
    FProgressLabel->setText(QStringLiteral("0%"));
}

} // namespace durivo
