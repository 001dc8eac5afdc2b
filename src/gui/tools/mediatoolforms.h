/*
 * Three top-level windows that each collect input paths and an output name and hand a run to the
 * shared TToolWindow frame. Start in the base calls PrepareRun to fill a plan, SetInputsEnabled
 * locks the fields while the jobs run, and the ending uses LogHeading and SuccessMessage for the
 * log and the message. Two of the forms take their percentage bar from TPercentToolWindow, while
 * the dubbing form derives from TToolWindow directly and supplies its own progress.
 */
#pragma once
// The watermark, dub and image-and-audio tool windows.
#include "gui/tools/toolwindow.h"

class QComboBox;

namespace durivo {

// "Watermark": a picture burnt into a video at one of nine places or at an offset.
class TWatermarkForm : public TPercentToolWindow {
    Q_OBJECT
public:
    explicit TWatermarkForm(TToolContext context, QWidget* parent = nullptr);

    QLineEdit* VideoPathEdit() const { return FVideo.Edit; }
    QLineEdit* ImagePathEdit() const { return FImage.Edit; }
    QLineEdit* OutputEdit() const { return FOutputEdit; }
    QComboBox* PositionList() const { return FPositionList; }
    QLineEdit* XEdit() const { return FXEdit; }
    QLineEdit* YEdit() const { return FYEdit; }

protected:
    // Called on Start before the window enters the running state, so returning false leaves it
    // idle; true with an empty job list gives the base's command line error.
    bool PrepareRun(TToolPlan* plan) override;
    void SetInputsEnabled(bool enabled) override;
    // Runs when the idle window is shown by the program, not when the window system restores it,
    // so typed values survive a minimise.
    void ClearInputs() override;
    QString SuccessMessage() const override { return QStringLiteral("Finished adding watermark."); }
    QString LogHeading() const override { return QStringLiteral("Watermark"); }

private:
    void PositionListChange();

    TFilePicker FVideo;
    TFilePicker FImage;
    QLineEdit* FOutputEdit;
    QComboBox* FPositionList;
    QLineEdit* FXEdit;
    QLineEdit* FYEdit;
};

// "Dub": the video's pictures with another audio file's sound, both copied.
class TDubForm : public TToolWindow {
    Q_OBJECT
public:
    explicit TDubForm(TToolContext context, QWidget* parent = nullptr);

    QLineEdit* VideoEdit() const { return FVideo.Edit; }
    QLineEdit* AudioEdit() const { return FAudio.Edit; }
    QLineEdit* OutputEdit() const { return FOutputEdit; }
    QComboBox* ContainerList() const { return FContainerList; }
    QLabel* ProgressLabel() const { return FProgressLabel; }

protected:
    bool PrepareRun(TToolPlan* plan) override;
    void SetInputsEnabled(bool enabled) override;
    // TToolWindow leaves both progress methods pure virtual, so this form must fill its own label
    // on the 500 ms timer and set it back before and after a run.
    void UpdateProgress() override;
    void ResetProgress() override;
    void ClearInputs() override;
    QString SuccessMessage() const override { return QStringLiteral("Finished dubbing."); }
    QString LogHeading() const override { return QStringLiteral("Dubbing:"); }

private:
    TFilePicker FVideo;
    TFilePicker FAudio;
    QLineEdit* FOutputEdit;
    QComboBox* FContainerList;
    QLabel* FProgressLabel;
};

// "Image&Audio to Video": a still picture for the length of an audio file.
class TImageAudiotoVideoForm : public TPercentToolWindow {
    Q_OBJECT
public:
    explicit TImageAudiotoVideoForm(TToolContext context, QWidget* parent = nullptr);

    QLineEdit* AudioEdit() const { return FAudio.Edit; }
    QLineEdit* ImageEdit() const { return FImage.Edit; }
    QLineEdit* OutputEdit() const { return FOutputEdit; }

protected:
    bool PrepareRun(TToolPlan* plan) override;
    void SetInputsEnabled(bool enabled) override;
    void ClearInputs() override;
    QString SuccessMessage() const override { return QStringLiteral("Finished creating video from image and audio."); }
    QString LogHeading() const override { return QStringLiteral("Image+Audio=Video"); }

private:
    TFilePicker FAudio;
    TFilePicker FImage;
    QLineEdit* FOutputEdit;
};

} // namespace durivo
