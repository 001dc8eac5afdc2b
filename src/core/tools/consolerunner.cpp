#include "consolerunner.h"

#include "commandline.h"

#include <QProcess>
#include <QStringDecoder>

#include <csignal>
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
}

void TConsoleRunner::SetExecutable(const QString& executable)
{
    FExecutable = executable;
}

void TConsoleRunner::SetCommandLine(const QString& commandLine)
{
    FCommandLine = commandLine;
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

bool TConsoleRunner::Run()
{
    ++FRunSerial;
    FErrorString.clear();
    if (FRunning) {
        FErrorString = tr("A program is still running.");
        return false;
    }

    QStringList arguments;
    const QString firstToken = SplitProgramCommandLine(FCommandLine, &arguments);
    const QString program = FExecutable.isEmpty() ? firstToken : FExecutable;
    const TAdaptedArguments adapted = AdaptArguments(FToolKind.value_or(ToolKindOf(program)), arguments);
    const bool idle = FIdlePriority || adapted.IdlePriority;

    FProgramRun = program;
    FArgumentsRun = adapted.Arguments;
    FIdleRun = idle;
    FStandardError.clear();
    FOutputDecoder->resetState();
    FErrorDecoder->resetState();
    ResetLineState();

    if (FProcess) {
        FProcess->disconnect(this);
        FProcess->deleteLater();
        FProcess = nullptr;
    }

    const auto fail = [this](const QString& message) {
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
    };

    if (program.isEmpty())
        return fail(tr("No program to run."));

    FProcess = new QProcess(this);
    FProcess->setProcessChannelMode(FMergedOutput ? QProcess::MergedChannels : QProcess::SeparateChannels);
    if (FEnvironment)
        FProcess->setProcessEnvironment(*FEnvironment);
    // Runs in the child between fork and exec: only async-signal-safe calls.
    FProcess->setChildProcessModifier([idle] {
        // Its own process group, so Stop reaches whatever the tool starts.
        ::setpgid(0, 0);
        if (idle) {
            ::setpriority(PRIO_PROCESS, 0, 19);
            sched_param param {};
            param.sched_priority = 0;
            ::sched_setscheduler(0, SCHED_IDLE, &param);
        }
    });
    connect(FProcess, &QProcess::readyReadStandardOutput, this, &TConsoleRunner::ReadStandardOutput);
    connect(FProcess, &QProcess::readyReadStandardError, this, &TConsoleRunner::ReadStandardError);
    connect(FProcess, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) { ProcessFinished(exitCode, status); });

    FProcess->start(program, adapted.Arguments, QIODevice::ReadWrite);
    // Returns as soon as exec succeeded or failed.
    if (!FProcess->waitForStarted(-1)) {
        const QString message = FProcess->errorString();
        FProcess->disconnect(this);
        FProcess->deleteLater();
        FProcess = nullptr;
        return fail(message);
    }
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

void TConsoleRunner::ReadStandardOutput()
{
    if (!FProcess)
        return;
    const QByteArray bytes = FProcess->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    FeedText(FOutputDecoder->decode(bytes));
    EndOfChunk();
}

void TConsoleRunner::ReadStandardError()
{
    if (!FProcess || FProcess->processChannelMode() == QProcess::MergedChannels)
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
    for (const char32_t c : text.toUcs4()) {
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
    const QString text = QString::fromUcs4(FLine.data(), static_cast<qsizetype>(FLine.size()));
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
