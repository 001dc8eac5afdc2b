#include "consolerunner.h"

#include "commandline.h"
#include "core/app/processguard.h"

#include <QProcess>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace durivo {

// A stateful UTF-8 decoder that can tell whether it holds the start of an unfinished sequence.
class TOutputDecoder : public QStringDecoder
{
public:
    TOutputDecoder() : QStringDecoder(QStringDecoder::Utf8) {}
    // The decoded text of everything left: an unfinished sequence becomes U+FFFD.
    QString Finish()
    {
        const bool pending = state.remainingChars > 0;
        resetState();
        return pending ? QString(QChar::ReplacementCharacter) : QString();
    }
};

TConsoleRunner::TConsoleRunner(QObject* parent)
    : QObject(parent)
    , FOutputDecoder(std::make_unique<TOutputDecoder>())
    , FErrorDecoder(std::make_unique<TOutputDecoder>())
{
    FReadTimer = new QTimer(this);
    FReadTimer->setSingleShot(true);
    FReadTimer->setInterval(ReadIntervalMs);
    connect(FReadTimer, &QTimer::timeout, this, &TConsoleRunner::OnReadTimer);
}

TConsoleRunner::~TConsoleRunner()
{
    if (FProcess) {
        FProcess->disconnect(this);
        if (FRunning) {
            KillChild();
            FProcess->waitForFinished(5000);
        }
        delete FProcess;
    }
    CloseOutputPipe();
}

void TConsoleRunner::SetExecutable(const QString& executable)
{
    FExecutable = executable;
}

void TConsoleRunner::SetCommandLine(const QString& commandLine)
{
    FCommandLine = commandLine;
    FArguments.reset();
    FIdleRequested = false;
}

void TConsoleRunner::SetCommand(const QString& program, const QStringList& arguments, bool idle)
{
    FExecutable = program;
    FCommandLine.clear();
    FArguments = arguments;
    FIdleRequested = idle;
}

void TConsoleRunner::SetMergedOutput(bool merged)
{
    FMergedOutput = merged;
}

void TConsoleRunner::SetIdlePriority(bool idle)
{
    FIdlePriority = idle;
}

void TConsoleRunner::SetEnvironment(const QProcessEnvironment& environment)
{
    FEnvironment = environment;
}

void TConsoleRunner::SetToolKind(TToolKind kind)
{
    FToolKind = kind;
}

void TConsoleRunner::SetToolKindFromProgram()
{
    FToolKind.reset();
}

qint64 TConsoleRunner::ProcessID() const
{
    return FRunning ? FProcessID : 0;
}

void TConsoleRunner::ClearConsoleOutput()
{
    FConsoleOutput.clear();
    FLineListed = false;
}

QString TConsoleRunner::CommandRunText() const
{
    if (FProgramRun.isEmpty())
        return QString();
    return ShellQuote(QStringList{ FProgramRun } + FArgumentsRun);
}

void TConsoleRunner::SetReadInterval(int ms)
{
    FReadTimer->setInterval(ms);
}

TConsoleRunner::TRunCommand TConsoleRunner::CommandToRun() const
{
    if (FArguments)
        return { FExecutable, *FArguments, FIdlePriority || FIdleRequested };
    QStringList arguments;
    const QString firstToken = SplitProgramCommandLine(FCommandLine, &arguments);
    const QString program = FExecutable.isEmpty() ? firstToken : FExecutable;
    const TAdaptedArguments adapted = AdaptArguments(FToolKind.value_or(ToolKindOf(program)), arguments);
    return { program, adapted.Arguments, FIdlePriority || adapted.IdlePriority };
}

bool TConsoleRunner::FailRun(const QString& message)
{
    FErrorString = message;
    const quint64 serial = FRunSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial == FRunSerial && !FRunning)
                emit Terminated(-1, true);
        },
        Qt::QueuedConnection);
    return false;
}

int TConsoleRunner::OpenOutputPipe(QString* error)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = tr("Unable to create a pipe: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
        return -1;
    }
    // Room for about a second of a fast tool's status between two reads (the system's limit for a
    // user's pipe; the default is 64 KiB): a full pipe would hold the tool up.
    ::fcntl(pipeEnds[0], F_SETPIPE_SZ, 1 << 20);
    // Only the reading end is non-blocking; the tool writes as usual.
    ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) & ~O_NONBLOCK);
    // The child's standard channels are set up before the writing end is copied onto them: it must
    // not be one of them (a program started with its own standard output closed).
    if (pipeEnds[1] <= STDERR_FILENO) {
        const int moved = ::fcntl(pipeEnds[1], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(pipeEnds[1]);
        pipeEnds[1] = moved;
    }
    FOutputPipe = pipeEnds[0];
    if (pipeEnds[1] < 0) {
        CloseOutputPipe();
        *error = tr("Unable to create a pipe: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
    }
    return pipeEnds[1];
}

bool TConsoleRunner::StartProcess(const TRunCommand& command, int writeEnd, QString* error)
{
    const bool merged = FMergedOutput;
    const bool idle = command.Idle;
    FProcess = new QProcess(this);
    // The channels the pipe replaces in the child are left to it as they are (opening the null device
    // for them would cost a call per start).
    FProcess->setProcessChannelMode(merged ? QProcess::ForwardedChannels : QProcess::ForwardedOutputChannel);
    if (FEnvironment)
        FProcess->setProcessEnvironment(*FEnvironment);
    // Runs in the child between fork and exec, after QProcess set up the standard channels:
    // only async-signal-safe calls.
    FProcess->setChildProcessModifier([idle, writeEnd, merged] {
        ::dup2(writeEnd, STDOUT_FILENO);
        if (merged)
            ::dup2(writeEnd, STDERR_FILENO);
        // Its own process group, so Stop reaches whatever the tool starts, and so does the guard when
        // the program dies.
        ::setpgid(0, 0);
        GuardChildGroup();
        if (idle) {
            ::setpriority(PRIO_PROCESS, 0, 19);
            sched_param param {};
            param.sched_priority = 0;
            ::sched_setscheduler(0, SCHED_IDLE, &param);
        }
    });
    connect(FProcess, &QProcess::readyReadStandardError, this, &TConsoleRunner::ReadStandardError);
    connect(FProcess, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) { ProcessFinished(exitCode, status); });

    FProcess->start(command.Program, command.Arguments, QIODevice::ReadWrite);
    // Returns as soon as exec succeeded or failed.
    const bool started = FProcess->waitForStarted(-1);
    ::close(writeEnd); // the child holds its own copy
    if (!started) {
        *error = FProcess->errorString();
        FProcess->disconnect(this);
        FProcess->deleteLater();
        FProcess = nullptr;
        CloseOutputPipe();
    }
    return started;
}

bool TConsoleRunner::Run()
{
    ++FRunSerial;
    FErrorString.clear();
    if (FRunning) {
        FErrorString = tr("A program is still running.");
        return false;
    }

    const TRunCommand command = CommandToRun();
    FProgramRun = command.Program;
    FArgumentsRun = command.Arguments;
    FIdleRun = command.Idle;
    FStandardError.clear();
    FOutputDecoder->resetState();
    FErrorDecoder->resetState();
    ResetLineState();

    if (FProcess) {
        FProcess->disconnect(this);
        FProcess->deleteLater();
        FProcess = nullptr;
    }
    CloseOutputPipe();

    if (command.Program.isEmpty())
        return FailRun(tr("No program to run."));
    QString error;
    const int writeEnd = OpenOutputPipe(&error);
    if (writeEnd < 0)
        return FailRun(error);
    if (!StartProcess(command, writeEnd, &error))
        return FailRun(error);
    FOutputNotifier = new QSocketNotifier(FOutputPipe, QSocketNotifier::Read, this);
    connect(FOutputNotifier, &QSocketNotifier::activated, this, &TConsoleRunner::OnOutputReady);
    FRunning = true;
    FProcessID = FProcess->processId();
    return true;
}

void TConsoleRunner::KillChild()
{
    if (FProcessID > 0)
        ::kill(-static_cast<pid_t>(FProcessID), SIGKILL);
    FProcess->kill();
}

void TConsoleRunner::Stop()
{
    if (!FRunning || !FProcess)
        return;
    KillChild();
}

bool TConsoleRunner::WriteLine(const QString& text)
{
    if (!FRunning || !FProcess)
        return false;
    const QByteArray data = text.toUtf8() + '\n';
    return FProcess->write(data) == data.size();
}

void TConsoleRunner::CloseOutputPipe()
{
    FReadTimer->stop();
    delete FOutputNotifier;
    FOutputNotifier = nullptr;
    if (FOutputPipe >= 0)
        ::close(FOutputPipe);
    FOutputPipe = -1;
}

bool TConsoleRunner::DrainOutput()
{
    if (FOutputPipe < 0)
        return false;
    char buffer[65536];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(FOutputPipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // drained (EAGAIN), or every writer has gone
            break;
        FeedText(FOutputDecoder->decode(QByteArrayView(buffer, n)));
        any = true;
    }
    return any;
}

void TConsoleRunner::ReadStandardOutput()
{
    if (DrainOutput())
        EndOfChunk();
}

void TConsoleRunner::OnOutputReady()
{
    // Read now, then let the pipe fill for an interval before the next wake-up.
    FOutputNotifier->setEnabled(false);
    ReadStandardOutput();
    FReadTimer->start();
}

void TConsoleRunner::OnReadTimer()
{
    if (!FOutputNotifier)
        return;
    if (DrainOutput()) {
        EndOfChunk();
        FReadTimer->start();
    } else {
        FOutputNotifier->setEnabled(true);
    }
}

void TConsoleRunner::ReadStandardError()
{
    // Merged: standard error goes to the output pipe and QProcess has nothing to read.
    if (!FProcess || !FProcess->isReadable())
        return;
    FStandardError += FErrorDecoder->decode(FProcess->readAllStandardError());
}

void TConsoleRunner::ProcessFinished(int exitCode, int exitStatus)
{
    ReadStandardOutput();
    ReadStandardError();
    FeedText(FOutputDecoder->Finish());
    EndOfChunk();
    FStandardError += FErrorDecoder->Finish();
    // Whatever a left-over grandchild writes later belongs to no run.
    CloseOutputPipe();

    ReleaseChildGroup(FProcessID);
    FRunning = false;
    FProcessID = 0;
    const bool crashed = exitStatus == QProcess::CrashExit;
    // A child ended by a signal reports 128 + the signal, as a shell does; never 0.
    emit Terminated(crashed ? 128 + exitCode : exitCode, crashed);
}

void TConsoleRunner::ResetLineState()
{
    FLine.clear();
    FPosition = 0;
    FLineChanged = false;
    FLineListed = false;
}

void TConsoleRunner::FeedText(const QString& text)
{
    const auto write = [this](char32_t c) {
        if (FPosition < FLine.size())
            FLine[FPosition] = c;
        else
            FLine.push_back(c);
        ++FPosition;
        FLineChanged = true;
    };
    const QChar* units = text.constData();
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        char32_t c = units[i].unicode();
        if (units[i].isHighSurrogate() && i + 1 < count && units[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
        }
        switch (c) {
        case U'\n':
            DeliverLine();
            ResetLineState();
            break;
        case U'\r':
            FPosition = 0;
            break;
        case U'\b':
            if (FPosition > 0)
                --FPosition;
            break;
        case U'\t':
            for (int i = 0; i < 8; ++i)
                write(U' ');
            break;
        case U'\0':
        case U'\a':
            write(U' ');
            break;
        default:
            write(c);
        }
    }
}

void TConsoleRunner::EndOfChunk()
{
    if (FLineChanged)
        DeliverLine();
}

void TConsoleRunner::DeliverLine()
{
    // Code points to UTF-16 by hand: the general converter costs several times more per line, and a
    // tool writes thousands of lines.
    QString text;
    text.reserve(static_cast<qsizetype>(FLine.size()));
    for (char32_t c : FLine) {
        if (c > 0x10FFFF || QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(static_cast<char16_t>(c));
        }
    }
    const bool newLine = !FLineListed || FConsoleOutput.isEmpty();
    if (newLine)
        FConsoleOutput.append(text);
    else
        FConsoleOutput.last() = text;
    FLineListed = true;
    FLineChanged = false;
    emit TextRead(text, newLine);
}

} // namespace durivo
