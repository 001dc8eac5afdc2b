#pragma once
#include "core/media/fileinfoitem.h"
#include "core/options/optionsnapshot.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace durivo {

class TConsoleRunner;

enum TPlayerStatus { psPlaying, psPaused, psStopped, psFontCache };

// Subtitle rendering options of one playback.
struct TSubtitleInfo
{
    bool UseSSAStyle = false;
    bool EnableSubtitle = false;
    int EncodingIndex = 0; // index into PlayerCodePage
    QString FontPath; // font file for rendered subtitles
    QString FontAutoScale; // "0" to "3", passed unchanged
    QString TextScale;
    QString SubtilePosition; // 0 to 100
    double Delay = 0; // seconds
};

// Everything one playback needs. The owner fills the subtitle choice of the source item
// (Subtitle*) and whether MEncoder is the chosen encoder; the composer reads nothing else.
struct TPlayerOptions
{
    QString FileName;
    int FileIndex = -1;
    QString VWidth;
    QString VHeight;
    int VideoSizeIndex = 0; // 0: source size, no video filter
    int VideoAspectIndex = 0;
    bool ForceAspect = false;
    int VideoVolumeLevel = 20;
    bool EnableDeint = false;
    int DeintMethodIndex = 0;
    bool Crop = false;
    QString CropW, CropH, CropX, Cropy;
    double AudioDelay = 0; // seconds
    QString _AudioStream; // MPlayer audio id; empty or "-1": default stream
    TSubtitleInfo SubtitleOptions;
    int StartTime = 0; // seconds
    int EndTime = 0; // seconds
    int RotateMode = 0; // 0 none, n > 0: rotate filter mode n - 1

    // From the main window and the source item at FileIndex.
    bool MEncoderChosen = true;
    TSubtitleType SubtitleType = TSubtitleType::embedded;
    int SubtitleTrackIndex = -1;
    QString SubtitleTrack; // MPlayer subtitle id of the chosen embedded track
    QString SubtitleFile; // the chosen subtitle file
};

// Fills the subtitle choice of options from a source item.
void SetPlayerSubtitleChoice(TPlayerOptions& options, const TFileInfoItem& item);

// The options every player surface builds for source item fileIndex from the window options.
TPlayerOptions BuildPlayerOptions(const TFileInfoItem& item, int fileIndex, const TOptionsSnapshot& options,
                                  int volume);

// Code page for text subtitles by the stored index: empty for index 24 (none), "Unicode" outside 0..24.
QString PlayerCodePage(int index);
// Shortest decimal form, up to 15 significant digits, always with a point.
QString PlayerNumber(double value);
// The position in whole seconds cut out of one MPlayer status line; false when the line holds none
// (or a negative or unreadable time).
bool ParsePlayerProgress(const QString& line, int* seconds);

// The argument line for MPlayer (Windows-style text: begins with a blank, paths quoted by QuotedPath).
// subtitleFile replaces options.SubtitleFile (a comma-free name for it); empty: use the options' own.
QString ComposePlayerArguments(const TPlayerOptions& options, quint64 displayHandle,
                               const QString& subtitleFile = QString());

// Plays one file at a time in a host window with MPlayer in slave mode. Everything runs on the
// thread that owns it; commands are written to MPlayer's standard input and never wait.
class TPlayer : public QObject
{
    Q_OBJECT
public:
    // Grace time for "quit" before MPlayer is killed.
    static constexpr int QuitGraceMs = 2000;
    // How often MPlayer's output is read while it plays.
    static constexpr int ReadIntervalMs = 250;

    TPlayer(quint64 displayHandle, const QString& mplayerPath, QObject* parent = nullptr);
    ~TPlayer() override; // a player still running is killed

    void SetDisplayHandle(quint64 handle) { FDisplayHandle = handle; }
    quint64 DisplayHandle() const { return FDisplayHandle; }
    void SetMplayerPath(const QString& path);

    TPlayerOptions Options() const { return FPlayerOptions; }
    void SetOptions(const TPlayerOptions& options) { FPlayerOptions = options; }
    bool KeepMplayerOutput() const { return FKeepMplayerOutput; }
    void SetKeepMplayerOutput(bool keep) { FKeepMplayerOutput = keep; }
    TPlayerStatus MplayerStatus() const { return FPlayerStatus; }
    int MplayerProgress() const { return FProgress; }
    QStringList MplayerConsoleOutput() const { return FConsoleOutput; }
    void ClearConsoleOutput() { FConsoleOutput.clear(); }
    QString MplayerOutput() const { return FMplayerOutput; }
    // Process id of the running MPlayer, 0 when none.
    qint64 ProcessID() const;
    bool IsRunning() const;

    // Nothing while MPlayer runs, except after Stop: then it starts once the old process has ended.
    void StartPlaying();
    QString GetCommandLine() const { return FCommandLine; }
    // The argument line for the current options; empty when MPlayer is missing.
    QString CreateCommandLine();

    void Pause();
    void Stop();
    bool Seek(int position);
    void SeekForward(int sec);
    void SeekBack(int sec);
    bool SetVolume(int level);
    bool VolumeUp();
    bool VolumeDown();
    bool SubtitleDelayUp();
    bool SubtitleDelaYDown();
    bool AudioDelayUp(); // sends -0.1
    bool AudioDelayDown(); // sends +0.1
    bool SetAudioDelay(int count); // count x 0.5 s

signals:
    void StatusChanged(TPlayerStatus status);
    // The process has ended (on its own, by quit or by a kill).
    void PlayingEnded();

private:
    bool Send(const QString& text);
    bool SendKeepingPause(const QString& text);
    void SetStatus(TPlayerStatus status);
    void MPlayerRead(const QString& text, bool newLine);
    void MPlayerTerminate();
    QString SubtitleFileForPlayer(const QString& file);

    QStringList FConsoleOutput;
    TPlayerOptions FPlayerOptions;
    quint64 FDisplayHandle = 0;
    TConsoleRunner* FMPlayer = nullptr;
    TPlayerStatus FPlayerStatus = psStopped;
    bool FKeepMplayerOutput = false;
    QString FMplayerOutput;
    int FProgress = 0;

    QString FCommandLine;
    bool FQuitting = false; // quit was sent; the process has not ended yet
    bool FStartWhenEnded = false;
    quint64 FRunSerial = 0;
    std::unique_ptr<QTemporaryDir> FLinkDir; // comma-free names for subtitle files
};

} // namespace durivo
