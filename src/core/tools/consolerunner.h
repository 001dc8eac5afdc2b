#pragma once
#include "tooladapter.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

class QProcess;
class QSocketNotifier;
class QTimer;

namespace durivo {

class TOutputDecoder;

// Runs one console program and delivers what it prints, line by line, on the thread that owns it.
//
// The argument text is split into argv by the Windows rules (SplitCommandLine). Its first token is the
// program's own name: with an executable set it is dropped (texts begin with a blank, so it is empty);
// with no executable it names the program to run. The per-tool adapter then turns argv into what the
// Linux tool accepts; ProgramRun and ArgumentsRun tell what really ran.
//
// Delivery: bytes are decoded as UTF-8 (a sequence split between reads is kept whole). A line feed
// delivers the line; at the end of every read the line is delivered if it changed since the last delivery.
// The output is read at once when it starts flowing, then at most every ReadIntervalMs while it goes on
// (a tool writing its status in many small pieces costs one wake-up per interval), and in full when the
// program ends.
// A carriage return moves back to the start of the line (later characters overwrite, older characters
// beyond them stay), a backspace moves back one character, a tab writes 8 blanks, NUL and BEL write a blank.
// TextRead's newLine is true when the text starts a new entry of GetConsoleOutput, false when it replaces
// the last one. Terminated always follows the last TextRead of a run.
class TConsoleRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReadIntervalMs = 100;

    explicit TConsoleRunner(QObject* parent = nullptr);
    // A child still running is killed.
    ~TConsoleRunner() override;

    void SetExecutable(const QString& executable);
    QString Executable() const { return FExecutable; }
    void SetCommandLine(const QString& commandLine);
    QString CommandLine() const { return FCommandLine; }
    // The program and its final argument list, run as they are: no splitting, no rewriting. idle asks
    // for idle priority for this command on top of SetIdlePriority. Replaces a command line set before;
    // SetCommandLine replaces this.
    void SetCommand(const QString& program, const QStringList& arguments, bool idle = false);
    // Standard error joined to standard output (the default); when off only standard output is
    // delivered and standard error is kept in StandardErrorText.
    void SetMergedOutput(bool merged);
    // Runs the child with SCHED_IDLE and nice 19. A tool's own idle request (MEncoder's
    // "-priority idle") has the same effect.
    void SetIdlePriority(bool idle);
    // Environment of the child; the runner's own environment when never set.
    void SetEnvironment(const QProcessEnvironment& environment);
    // The adapter to use; by default taken from the executable's file name (ToolKindOf).
    void SetToolKind(TToolKind kind);
    void SetToolKindFromProgram();
    // How often flowing output is read (ReadIntervalMs unless set).
    void SetReadInterval(int ms);

    // Starts the program. False when it could not start (ErrorString tells why); Terminated(-1, true)
    // is then still emitted from the event loop, so a caller driven by termination never waits forever.
    bool Run();
    // Kills the child and everything it started (SIGKILL to its process group) at once.
    // Terminated follows from the event loop. Nothing happens when no child runs.
    void Stop();
    // Writes text and a line feed to the child's standard input; true when the line was handed over.
    bool WriteLine(const QString& text);

    bool IsRunning() const { return FRunning; }
    // The child's process id while it runs (from Run until just before Terminated), otherwise 0.
    qint64 ProcessID() const;

    // Every line delivered so far (over all runs until cleared); a rewritten line replaces the last entry.
    QStringList GetConsoleOutput() const { return FConsoleOutput; }
    void ClearConsoleOutput();
    // Standard error of the current or last run when output is not merged.
    QString StandardErrorText() const { return FStandardError; }
    QString ErrorString() const { return FErrorString; }

    // What the last Run really started, after adaptation.
    QString ProgramRun() const { return FProgramRun; }
    QStringList ArgumentsRun() const { return FArgumentsRun; }
    bool IdlePriorityRun() const { return FIdleRun; }
    // Program and arguments quoted for a POSIX shell, for logs and scripts.
    QString CommandRunText() const;

signals:
    void TextRead(const QString& text, bool newLine);
    void Terminated(int exitCode, bool crashed);

private:
    void ReadStandardOutput();
    // Reads what the output pipe holds; true when anything came.
    bool DrainOutput();
    void OnOutputReady();
    void OnReadTimer();
    void CloseOutputPipe();
    void ReadStandardError();
    void ProcessFinished(int exitCode, int exitStatus);
    void FeedText(const QString& text);
    void EndOfChunk();
    void DeliverLine();
    void ResetLineState();
    void KillChild();
    // What Run starts: the program, its arguments and whether it runs at idle priority.
    struct TRunCommand {
        QString Program;
        QStringList Arguments;
        bool Idle = false;
    };
    TRunCommand CommandToRun() const;
    // Fails a Run: the message, then Terminated(-1, true) from the event loop.
    bool FailRun(const QString& message);
    // The output pipe's ends for the child; the writing end, or -1 with the reason in *error.
    int OpenOutputPipe(QString* error);
    // Starts the process; false with the reason in *error.
    bool StartProcess(const TRunCommand& command, int writeEnd, QString* error);

    QString FExecutable;
    QString FCommandLine;
    bool FMergedOutput = true;
    bool FIdlePriority = false;
    std::optional<QProcessEnvironment> FEnvironment;
    std::optional<TToolKind> FToolKind;
    std::optional<QStringList> FArguments; // set by SetCommand: run as they are
    bool FIdleRequested = false;

    QProcess* FProcess = nullptr;
    // The child's standard output (and error when merged) is this pipe rather than QProcess's own, so
    // the runner decides when to wake up for it.
    int FOutputPipe = -1;
    QSocketNotifier* FOutputNotifier = nullptr;
    QTimer* FReadTimer = nullptr;
    bool FRunning = false;
    qint64 FProcessID = 0;
    quint64 FRunSerial = 0;
    QString FErrorString;
    QString FProgramRun;
    QStringList FArgumentsRun;
    bool FIdleRun = false;

    std::unique_ptr<TOutputDecoder> FOutputDecoder;
    std::unique_ptr<TOutputDecoder> FErrorDecoder;
    std::u32string FLine; // the line being written, one element a code point
    size_t FPosition = 0; // write position in FLine
    bool FLineChanged = false; // written since its last delivery
    bool FLineListed = false; // FLine already has its entry at the end of FConsoleOutput
    QStringList FConsoleOutput;
    QString FStandardError;
};

} // namespace durivo
