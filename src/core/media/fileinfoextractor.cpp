#include "fileinfoextractor.h"

#include "core/tools/commandline.h"
#include "core/tools/consolerunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace durivo {

namespace {

// The absolute path between double quotes, written so that the splitter gives it back intact.
QString AbsoluteQuotedPath(const QString& fileName)
{
    return QuotedPath(fileName.isEmpty() ? fileName : QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
}

} // namespace

TFileInfoExtractor::TFileInfoExtractor(const QString& ffmpegPath, const QString& mencoderPath, QObject* parent)
    : QObject(parent)
    , FFFmpegPath(ffmpegPath)
    , FMencoderPath(mencoderPath)
{
    FLimitTimer.setSingleShot(true);
    connect(&FLimitTimer, &QTimer::timeout, this, &TFileInfoExtractor::TimeLimitReached);
}

TFileInfoExtractor::~TFileInfoExtractor()
{
    Abort();
}

QString TFileInfoExtractor::FFmpegCommandLine(const QString& fileName)
{
    return QStringLiteral("-y -i ") + AbsoluteQuotedPath(fileName);
}

QString TFileInfoExtractor::MPlayerCommandLine(const QString& fileName)
{
    return QStringLiteral(" -identify -frames 0 -vo null -ao null ") + AbsoluteQuotedPath(fileName);
}

TConsoleRunner* TFileInfoExtractor::NewRunner(const QString& executable, const QString& commandLine)
{
    auto* runner = new TConsoleRunner(this);
    runner->SetExecutable(executable);
    runner->SetCommandLine(commandLine);
    runner->SetMergedOutput(true);
    const quint64 generation = FGeneration;
    connect(runner, &TConsoleRunner::Terminated, this,
            [this, runner, generation](int, bool) { ToolEnded(runner, generation); });
    return runner;
}

bool TFileInfoExtractor::Start(const QString& fileName)
{
    if (IsBusy()) {
        FErrorString = tr("A probe is still running.");
        return false;
    }
    ++FGeneration;
    FErrorString.clear();
    FResult = TProbeResult();
    FResult.FileName = fileName;
    FFFmpegOutput.clear();
    FMPlayerOutput.clear();
    FFFmpegCommandRun.clear();
    FMPlayerCommandRun.clear();
    FFFmpegArgumentsRun.clear();
    FMPlayerArgumentsRun.clear();

    FResult.SubtitleFiles = FindSubtitleFiles(fileName);

    FFFMpegProcess = NewRunner(FFFmpegPath, FFmpegCommandLine(fileName));
    FMencoderProcess = NewRunner(FMencoderPath, MPlayerCommandLine(fileName));
    // Plain status lines from the player.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    FMencoderProcess->SetEnvironment(environment);

    FFFMpegStatus = Reading;
    FMEncoderStatus = Reading;
    const auto fail = [this](const QString& tool, const QString& message) {
        FErrorString = tr("Cannot run %1: %2").arg(tool, message);
        Abort();
        return false;
    };
    if (!FFFMpegProcess->Run())
        return fail(FFFmpegPath, FFFMpegProcess->ErrorString());
    FFFmpegCommandRun = FFFMpegProcess->CommandRunText();
    FFFmpegArgumentsRun = FFFMpegProcess->ArgumentsRun();
    if (!FMencoderProcess->Run())
        return fail(FMencoderPath, FMencoderProcess->ErrorString());
    FMPlayerCommandRun = FMencoderProcess->CommandRunText();
    FMPlayerArgumentsRun = FMencoderProcess->ArgumentsRun();

    if (FTimeLimit > 0)
        FLimitTimer.start(FTimeLimit);
    return true;
}

void TFileInfoExtractor::ToolEnded(TConsoleRunner* runner, quint64 generation)
{
    if (generation != FGeneration)
        return;
    // The status becomes Done whatever the parse finds.
    if (runner == FFFMpegProcess) {
        FFFmpegOutput = runner->GetConsoleOutput();
        ParseFFmpegOutput(FFFmpegOutput, FResult);
        FFFMpegStatus = Done;
        Retire(FFFMpegProcess);
    } else if (runner == FMencoderProcess) {
        FMPlayerOutput = runner->GetConsoleOutput();
        ParseMPlayerOutput(FMPlayerOutput, FResult);
        FMEncoderStatus = Done;
        Retire(FMencoderProcess);
    } else {
        return;
    }
    if (!IsBusy()) {
        FLimitTimer.stop();
        emit Finished();
    }
}

void TFileInfoExtractor::TimeLimitReached()
{
    if (!IsBusy())
        return;
    if (FFFMpegProcess)
        FFFmpegOutput = FFFMpegProcess->GetConsoleOutput();
    if (FMencoderProcess)
        FMPlayerOutput = FMencoderProcess->GetConsoleOutput();
    Retire(FFFMpegProcess);
    Retire(FMencoderProcess);
    ++FGeneration;
    FFFMpegStatus = Done;
    FMEncoderStatus = Done;
    FResult.TimedOut = true;
    emit Finished();
}

void TFileInfoExtractor::Abort()
{
    FLimitTimer.stop();
    Retire(FFFMpegProcess);
    Retire(FMencoderProcess);
    ++FGeneration;
    FFFMpegStatus = Done;
    FMEncoderStatus = Done;
}

void TFileInfoExtractor::Retire(TConsoleRunner*& runner)
{
    if (!runner)
        return;
    TConsoleRunner* old = runner;
    runner = nullptr;
    disconnect(old, nullptr, this, nullptr);
    if (old->IsRunning()) {
        // Killed now, deleted once its end has been seen.
        connect(old, &TConsoleRunner::Terminated, old, &QObject::deleteLater);
        old->Stop();
    } else {
        old->deleteLater();
    }
}

} // namespace durivo
