/*
 * Declares the tool window that turns a chosen stretch of a video into an animated GIF. It plugs
 * into TToolWindow by overriding its hooks for preparing a run, enabling the inputs, progress and
 * the end of a run, and supplies its own success text and log heading. The stretch is kept as
 * numbers beside the sliders and edits that belong to it, so code that changes one side has to
 * keep the other in step.
 */
#pragma once
#include "gui/tools/toolwindow.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QSlider;

namespace durivo {

// "Video to GIF": a stretch of a video as PNG frames (FFmpeg), then one animated GIF (convert).
class TVideoToGIFForm : public TToolWindow {
    Q_OBJECT
public:
    explicit TVideoToGIFForm(TToolContext context, QWidget* parent = nullptr);

    // The source is chosen: reads its length and resets the stretch to the whole file.
    void SourceChosen();
    void ResetBtnClick();
    // Frame files live here (no trailing separator).
    QString FramesFolder() const;

    // The accessors hand out the form's live widgets, not copies: text or positions set through
    // them change the form itself.
    QLineEdit* SourceEdit() const { return FSource.Edit; }
    QLineEdit* DestEdit() const { return FDest.Edit; }
    QLineEdit* WidthEdit() const { return FWidthEdit; }
    QLineEdit* HeightEdit() const { return FHeightEdit; }
    QCheckBox* KeepAspectBtn() const { return FKeepAspectBtn; }
    QLineEdit* FPSEdit() const { return FFPSEdit; }
    QSlider* StartBar() const { return FStartBar; }
    QSlider* EndBar() const { return FEndBar; }
    QLineEdit* StartEdit() const { return FStartEdit; }
    QLineEdit* EndEdit() const { return FEndEdit; }
    QLineEdit* DurationEdit() const { return FDurationEdit; }

protected:
    bool PrepareRun(TToolPlan* plan) override;
    void SetInputsEnabled(bool enabled) override;
    void UpdateProgress() override;
    void ResetProgress() override;
    void RunEnded() override;
    QString SuccessMessage() const override { return QStringLiteral("Finished converting to gif."); }
    QString LogHeading() const override { return QStringLiteral("Video to GIF:"); }
    bool StopOnClose() const override { return false; }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartBarChange();
    void EndBarChange();
    void UpdateRange();
    void DeleteFrames();
    void LoadSettings();
    void SaveSettings();

    // All four start at 0, so until a source has been read the stretch is empty rather than
    // undefined.
    qint64 FDuration = 0;
    qint64 FStart = 0;
    qint64 FEnd = 0;
    qint64 FSourceLength = 0;
    TFilePicker FSource;
    TFilePicker FDest;
    // These widget pointers have no initialiser, so the constructor must set each one before an
    // accessor or handler can use it.
    QLineEdit* FWidthEdit;
    QLineEdit* FHeightEdit;
    QCheckBox* FKeepAspectBtn;
    QLineEdit* FDelayEdit;
    QLineEdit* FMemoryEdit;
    QLineEdit* FFPSEdit;
    QSlider* FStartBar;
    QSlider* FEndBar;
    QLineEdit* FStartEdit;
    QLineEdit* FEndEdit;
    QLineEdit* FDurationEdit;
    QLineEdit* FConsoleEdit;
    QLineEdit* FInfoEdit;
    QProgressBar* FProgressBar;
    QPushButton* FResetBtn;
};

} // namespace durivo
