#pragma once
#include "probeparsers.h"
#include "probesplitter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace durivo {

class TConsoleRunner;

// Probes a file, or a group of files with one run of each tool: runs FFmpeg ("-i FILE" for each) and
// the MPlayer executable in identify mode side by side, and cuts what each printed back into one piece
// per file when it ends. Asynchronous: Start returns at once and Finished follows on this object's
// thread once both tools have ended, or once the time limit stopped them (a file alone in its run then
// counts as unreadable).
class TFileInfoExtractor : public QObject
{
    Q_OBJECT
public:
    enum TStatus { Reading, Done };

    // A probe whose tools have not both ended by then is stopped.
    static constexpr int DefaultTimeLimit = 30000; // ms

    TFileInfoExtractor(const QString& ffmpegPath, const QString& mencoderPath, QObject* parent = nullptr);
    ~TFileInfoExtractor() override;

    // The argument texts of the two tools for a file (the path is made absolute, so a name that
    // begins with "-" is never read as an option, and quoted so that it stays one argument).
    static QString FFmpegCommandLine(const QString& fileName) { return FFmpegCommandLine(QStringList { fileName }); }
    static QString MPlayerCommandLine(const QString& fileName) { return MPlayerCommandLine(QStringList { fileName }); }
    static QString FFmpegCommandLine(const QStringList& fileNames);
    static QString MPlayerCommandLine(const QStringList& fileNames);
    // A file's name as the tools receive and print it.
    static QString ToolFileName(const QString& fileName);

    // Begins a probe. False when a probe is running or a tool could not be started (ErrorString
    // tells why; nothing more is reported for that file).
    bool Start(const QString& fileName) { return Start(QStringList { fileName }); }
    // The same for a group of files, in one run of each chosen tool.
    bool Start(const QStringList& fileNames, bool runFFmpeg = true, bool runMPlayer = true);
    // Stops a running probe; no Finished follows for it.
    void Abort();

    // 0 or less: no limit.
    void SetTimeLimit(int milliseconds) { FTimeLimit = milliseconds; }
    int TimeLimit() const { return FTimeLimit; }

    bool IsBusy() const { return FFFMpegStatus == Reading || FMEncoderStatus == Reading; }
    TStatus FFMpegStatus() const { return FFFMpegStatus; }
    TStatus MEncoderStatus() const { return FMEncoderStatus; }
    QString ErrorString() const { return FErrorString; }

    // Each file's piece of each tool's output in the last probe, in the order given to Start (missing
    // for a tool that was not run, or that stopped before the file); they stay until the next Start.
    struct TPieces
    {
        std::optional<QStringList> FFmpeg;
        std::optional<QStringList> MPlayer;
    };
    const QList<TPieces>& Pieces() const { return FPieces; }
    QStringList FileNames() const { return FFileNames; }

    // The facts of the (first) file of the last probe; they stay until the next Start.
    const TProbeResult& Result() const { return FResult; }
    QString FileName() const { return FResult.FileName; }
    QStringList SubtitleFiles() const { return FResult.SubtitleFiles; }
    QStringList SubtitleTracks() const { return FResult.SubtitleTracks; }
    QList<int> SubtitleTrackIndexes() const { return FResult.SubtitleTrackIndexes; }
    QStringList AudioStreams() const { return FResult.AudioStreams; }
    QList<int> AudioIndexes() const { return FResult.AudioIndexes; }
    QList<int> AudioMencoderIndexes() const { return FResult.AudioMencoderIndexes; }
    QStringList AudioExtensions() const { return FResult.AudioExtensions; }
    QString DurationStr() const { return FResult.DurationStr; }
    int FFmpegVideoID() const { return FResult.FFmpegVideoID; }
    int MEncoderVideoID() const { return FResult.MEncoderVideoID; }
    bool TimedOut() const { return FResult.TimedOut; }

    // What really ran for the last probe (for logs).
    QString FFmpegCommandRun() const { return FFFmpegCommandRun; }
    QString MPlayerCommandRun() const { return FMPlayerCommandRun; }
    QStringList FFmpegArgumentsRun() const { return FFFmpegArgumentsRun; }
    QStringList MPlayerArgumentsRun() const { return FMPlayerArgumentsRun; }
    // The whole console output of the last probe's tools.
    QStringList FFmpegOutput() const { return FFFmpegOutput; }
    QStringList MPlayerOutput() const { return FMPlayerOutput; }

signals:
    void Finished();

private:
    TConsoleRunner* NewRunner(const QString& executable, const QString& commandLine);
    void ToolEnded(TConsoleRunner* runner, quint64 generation);
    void TimeLimitReached();
    // Lets a runner go: it is deleted once its child has ended.
    void Retire(TConsoleRunner*& runner);
    void TakeOutput(TConsoleRunner* runner, bool ended);
    void MakeResult(bool timedOut);

    QString FFFmpegPath;
    QString FMencoderPath;
    int FTimeLimit = DefaultTimeLimit;
    QTimer FLimitTimer;
    quint64 FGeneration = 0;

    TConsoleRunner* FFFMpegProcess = nullptr;
    TConsoleRunner* FMencoderProcess = nullptr;
    TStatus FFFMpegStatus = Done;
    TStatus FMEncoderStatus = Done;
    QStringList FFileNames;
    QStringList FToolFileNames;
    QList<TPieces> FPieces;
    TProbeResult FResult;
    QString FErrorString;
    QString FFFmpegCommandRun;
    QString FMPlayerCommandRun;
    QStringList FFFmpegArgumentsRun;
    QStringList FMPlayerArgumentsRun;
    QStringList FFFmpegOutput;
    QStringList FMPlayerOutput;
};

} // namespace durivo
