#pragma once
// One run of a media tool: its jobs on an encoder process, then a check of what it wrote.
#include "core/engine/taskrunner.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace durivo {

class TMyProcess;
struct TJob;
using TEncodeJob = TJob;
struct TGifRequest;

// One FFmpeg job of a tool: its command, the information text, the source it reads (and its length in
// seconds, for the percentage) and the file it writes.
TEncodeJob ToolFFmpegJob(const QString& ffmpegPath, const QString& command, const QString& info, const QString& source,
                         const QString& output, int seconds = 0);

// What a GIF file's blocks tell, read without decoding its pictures.
struct TGifFacts {
    bool Complete = false; // every block is whole and the trailer is there
    int Width = 0;         // the logical screen
    int Height = 0;
    int Frames = 0;
    qint64 DelayCs = 0;    // the frames' delays added up, in hundredths of a second
};
TGifFacts ReadGifFacts(const QString& path);
// Frames of a GIF file; -1 when the file is no complete GIF.
int CountGifFrames(const QString& path);

// What a GIF must be. A still stretch becomes few frames (convert merges equal ones and adds their
// delays up), so the play time is judged, not the number of frames.
struct TGifExpectation {
    int Width = 0;       // 0: not judged
    int Height = 0;      // 0: not judged (the height follows the width)
    qint64 PlayCs = 0;   // the frames' delays must add up to this, within one frame's delay; 0: no GIF
    qint64 FrameCs = 0;
    bool IsSet() const { return PlayCs > 0; }
};

// What a finished run must have written.
struct TToolResultCheck {
    QString Output;
    qint64 ExpectedMs = 0;   // the output must last at least half of it; 0: not judged
    TGifExpectation Gif;
    bool NeedsVideo = false; // the output must hold these streams (when the media library can tell)
    bool NeedsAudio = false;
    QString FFmpegPath;      // reads lengths the media library cannot
};

// The check of the GIF a request makes: its size, and the extracted frames at the request's delay.
TToolResultCheck GifResultCheck(const TGifRequest& request);

class TToolRun : public TTaskRunner {
    Q_OBJECT
public:
    explicit TToolRun(QObject* parent = nullptr);

    // Runs the jobs one after the other (a job whose tool fails ends the run). tempFiles are deleted
    // whatever the ending. The jobs write check.Output under its unfinished name; when the check passes
    // there it moves to check.Output (or a free name beside it: nothing is replaced). Otherwise it is
    // deleted, or kept under KeptUnfinishedName when the process keeps unfinished files. The run is one
    // item: done with the name the output got, failed (with FailureText) or stopped.
    void Start(const QList<TEncodeJob>& jobs, const TToolResultCheck& check, const QStringList& tempFiles = {});
    bool IsRunning() const;
    // "Delete unfinished files" (on by default): a failed or stopped run's output is deleted, else kept.
    void SetDeleteUnfinished(bool on);

    QStringList GetConsoleOutput() const override;
    qint64 ProcessID() const override;
    void Stop() override;
    TEncoderStatus EncoderStatus() const override;
    int Progress() const override;
    int FailureCount() const override { return FFailed ? 1 : 0; }

    // The last console line of the running job and its information text.
    QString ConsoleLine() const;
    QString Info() const;
    // The name the output got; empty until the run is done.
    QString Output() const { return FOutput; }
    // The command lines of the run, in order.
    QStringList CommandLines() const;
    // After a run that was neither stopped nor successful: why, naming the output, and the tool's last lines.
    QString FailureText() const { return FFailureText; }
    QStringList LastLines() const { return FLastLines; }
    bool StoppedByUser() const;

    TMyProcess* Process() const { return FProcess; }

private:
    void OnRunFinished();
    QString CheckResult() const;
    QString MoveToFinal();
    void DropUnfinished();

    TMyProcess* FProcess;
    TToolResultCheck FCheck;
    QString FUnfinished; // where the jobs write FCheck.Output
    QString FOutput;
    bool FDeleteUnfinished = true;
    QStringList FTempFiles;
    bool FFailed = false;
    QString FFailureText;
    QStringList FLastLines;
};

} // namespace durivo
