#pragma once
#include "probeparsers.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace durivo {

class TConsoleRunner;

// Probes one file at a time: runs FFmpeg ("-i FILE") and the MPlayer executable in identify mode
// side by side, and parses what each printed when it ends. Asynchronous: Start returns at once and
// Finished follows on this object's thread once both tools have ended and been parsed, or once the
// time limit stopped them (the result then counts as unreadable).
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
    static QString FFmpegCommandLine(const QString& fileName);
    static QString MPlayerCommandLine(const QString& fileName);

    // Begins a probe. False when a probe is running or a tool could not be started (ErrorString
    // tells why; nothing more is reported for that file).
    bool Start(const QString& fileName);
    // Stops a running probe; no Finished follows for it.
    void Abort();

    // 0 or less: no limit.
    void SetTimeLimit(int milliseconds) { FTimeLimit = milliseconds; }
    int TimeLimit() const { return FTimeLimit; }

    bool IsBusy() const { return FFFMpegStatus == Reading || FMEncoderStatus == Reading; }
    TStatus FFMpegStatus() const { return FFFMpegStatus; }
    TStatus MEncoderStatus() const { return FMEncoderStatus; }
    QString ErrorString() const { return FErrorString; }

    // The results of the last probe; they stay until the next Start.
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
    // The console output of the last probe's tools, as parsed.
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

    QString FFFmpegPath;
    QString FMencoderPath;
    int FTimeLimit = DefaultTimeLimit;
    QTimer FLimitTimer;
    quint64 FGeneration = 0;

    TConsoleRunner* FFFMpegProcess = nullptr;
    TConsoleRunner* FMencoderProcess = nullptr;
    TStatus FFFMpegStatus = Done;
    TStatus FMEncoderStatus = Done;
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
