#pragma once
// The shared frame of the media tool windows: one run at a time on a checked tool run, a 500 ms
// progress timer, the idle and running states, the "Others" log block and honest endings.
#include "core/options/optionsnapshot.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace durivo {

class TToolRun;
struct TJob;
using TEncodeJob = TJob;
struct TToolResultCheck;

// What the tool windows take from the main window, read when they need it.
struct TToolContext {
    std::function<QString()> FFmpegPath;
    std::function<QString()> ImageMagickPath;
    std::function<QString()> TempFolder;            // the application's temporary folder
    std::function<TOptionsSnapshot()> Options;      // the main window's options now
    std::function<void(const QStringList&)> AddOthersLog;
    std::function<void(bool)> SetMainEnabled;       // the main window is disabled while a tool is shown
    QString InfoFile;                               // settings file
};

// File-dialog filters of the tools' inputs.
inline const QString kVideoFilesFilter = QStringLiteral(
    "Video Files (*.flv *.m2v *.avi *.mkv *.mpeg *.mpg *.mov *.wmv *.mp4 *.m4v *.dat *.vob *.rmvb *.mts *.mxf)");
inline const QString kImageFilesFilter = QStringLiteral("Image Files (*.jpeg *.jpg *.bmp *.gif *.png)");
inline const QString kAudioFilesFilter = QStringLiteral(
    "Audio Files (*.mp3 *.wav *.aac *.m4a *.m4b *.ac3 *.ogg *.flac *.mp2 *.opus *.spx)");

// An input file of a tool and what it must hold.
struct TToolInput {
    enum TNeed { inVideo, inAudio, inPicture };
    QString Path;
    TNeed Need;
    QString MissingMessage; // "Cannot find the video file."
};

// A line edit with a "..." button that opens a file dialog.
struct TFilePicker {
    QLabel* Label = nullptr; // names the edit: the row's caption in a form
    QLineEdit* Edit = nullptr;
    QPushButton* Button = nullptr;
    QWidget* Row = nullptr;
};

class TToolWindow : public QWidget {
    Q_OBJECT
public:
    TToolWindow(const QString& caption, TToolContext context, QWidget* parent = nullptr);

    TToolRun* Run() const { return FRun; }
    QTimer* PosTimer() const { return FPosTimer; }
    bool IsRunning() const;
    QPushButton* StartBtn() const { return FStartBtn; }
    QPushButton* StopBtn() const { return FStopBtn; }

    void StartBtnClick();
    void StopBtnClick();

protected:
    // The window's own checks and jobs; false when nothing should run (a message was shown).
    virtual bool PrepareRun(QList<TEncodeJob>* jobs, TToolResultCheck* check, QStringList* tempFiles) = 0;
    // The inputs enabled in the idle state only.
    virtual void SetInputsEnabled(bool enabled) = 0;
    // Every 500 ms while running.
    virtual void UpdateProgress() = 0;
    // Back to idle looks (progress 0).
    virtual void ResetProgress() = 0;
    virtual QString SuccessMessage() const = 0;
    virtual QString LogHeading() const = 0;
    // Closing while running: stop the run (true) or refuse to close (false).
    virtual bool StopOnClose() const { return true; }
    // On show when idle: the inputs start empty.
    virtual void ClearInputs() {}
    // After every ending (done, failed or stopped), before the log block and the message.
    virtual void RunEnded() {}

    // caption is the row's label and the edit's name; picked runs after the dialog gave a file (the edit
    // already holds it).
    TFilePicker MakeFilePicker(const char* name, const QString& caption, const QString& filter, bool save = false,
                               std::function<void()> picked = {});
    QPushButton* MakeButton(const QString& text, const char* name);
    void Error(const QString& text);
    void Warning(const QString& text);
    // The checks before a run, each with its message, in this order: every input exists, an output name
    // is typed, the main window's codecs can make the line (gateOnly: only that a video and an audio
    // codec are chosen), every input holds what it must. Fills options.
    bool CheckInputs(const QList<TToolInput>& inputs, const QString& outputName, bool gateOnly,
                     TOptionsSnapshot* options);
    // Start and Stop at the right, after `left` when given.
    QLayout* ButtonRow(QWidget* left = nullptr);
    // The output path for the name typed in the window (CreateFileName in the main window's output
    // folder); empty after a message when there is none or the folder cannot be written.
    QString ChooseOutput(const QString& name, const QString& extension, const TOptionsSnapshot& options);

    TToolContext FContext;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RunFinished();
    void SetRunning(bool running);

    TToolRun* FRun;
    QTimer* FPosTimer;
    QPushButton* FStartBtn;
    QPushButton* FStopBtn;
};

// A tool of one FFmpeg job whose progress is a percentage of a known length.
class TPercentToolWindow : public TToolWindow {
    Q_OBJECT
public:
    TPercentToolWindow(const QString& caption, TToolContext context, QWidget* parent = nullptr);

    QProgressBar* ProgressBar() const { return FProgressBar; }
    QLabel* ProgressLabel() const { return FProgressLabel; }
    // The length of the run in whole seconds ("0" when unknown).
    const QString& Duration() const { return FDuration; }

protected:
    void SetDuration(const QString& seconds) { FDuration = seconds; }
    void UpdateProgress() override;
    void ResetProgress() override;
    // The note, the progress row and the buttons below the window's own rows.
    void FinishLayout(QLayout* rows);

private:
    QString FDuration = QStringLiteral("0");
    QProgressBar* FProgressBar;
    QLabel* FProgressLabel;
};

} // namespace durivo
