/*
 * Drives one probe at a time. Start clears the state of the previous probe, launches the chosen
 * tools and returns; the rest happens in callbacks. A runner's Terminated signal leads to
 * ToolEnded, which stores and splits that tool's output, and the last tool to end has the result
 * built and Finished emitted. The time limit ends a probe in a similar way with whatever was
 * printed so far. Start, Abort and the time limit raise a generation number, by which callbacks of
 * an earlier probe are told apart and dropped.
 */
#include "fileinfoextractor.h"

#include "core/tools/commandline.h"
#include "core/tools/consolerunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace durivo {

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
    // Cuts the runners' connections while the members still exist, so no Terminated can reach a
    // half-destroyed object.
    Abort();
}

// The absolute path, so that a name beginning with "-" or holding a colon is never read as an option or
// a protocol.
QString TFileInfoExtractor::ToolFileName(const QString& fileName)
{
    // cleanPath also folds "." and "..": "/a/./b/../c.mkv" becomes "/a/c.mkv". Start keeps the
    // names in this form too, because the splitters are given them along with the output.
    return fileName.isEmpty() ? fileName : QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

QString TFileInfoExtractor::FFmpegCommandLine(const QStringList& fileNames)
{
    // No output file is named, so FFmpeg describes its inputs and then ends with an error. That is
    // why the exit code is ignored when a runner terminates.
    QString line = QStringLiteral("-y");
    for (const QString& fileName : fileNames)
        line += QStringLiteral(" -i ") + QuotedPath(ToolFileName(fileName));
    return line;
}

QString TFileInfoExtractor::MPlayerCommandLine(const QStringList& fileNames)
{
    // Zero frames and null outputs: the player identifies the files without opening a window or a
    // sound device.
    QString line = QStringLiteral(" -identify -frames 0 -vo null -ao null");
    for (const QString& fileName : fileNames)
        line += u' ' + QuotedPath(ToolFileName(fileName));
    return line;
}

TConsoleRunner* TFileInfoExtractor::NewRunner(const QString& executable, const QString& commandLine)
{
    auto* runner = new TConsoleRunner(this);
    runner->SetExecutable(executable);
    runner->SetCommandLine(commandLine);
    // FFmpeg writes its stream facts to standard error, so that channel is needed as well as
    // standard output.
    runner->SetMergedOutput(true);
    // Copied into the lambda by value: the runner keeps the number of the probe it was made for,
    // while FGeneration moves on.
    const quint64 generation = FGeneration;
    connect(runner, &TConsoleRunner::Terminated, this,
            [this, runner, generation](int, bool) { ToolEnded(runner, generation); });
    return runner;
}

bool TFileInfoExtractor::Start(const QStringList& fileNames, bool runFFmpeg, bool runMPlayer)
{
    if (IsBusy()) {
        FErrorString = tr("A probe is still running.");
        return false;
    }
    if (fileNames.isEmpty() || (!runFFmpeg && !runMPlayer)) {
        FErrorString = tr("Nothing to probe.");
        return false;
    }
    // Must come before NewRunner, which captures the number.
    ++FGeneration;
    FErrorString.clear();
    FFileNames = fileNames;
    FToolFileNames.clear();
    for (const QString& fileName : fileNames)
        FToolFileNames.append(ToolFileName(fileName));
    // One entry per file with both pieces unset; TakeOutput writes into it by position.
    FPieces = QList<TPieces>(fileNames.size());
    FResult = TProbeResult();
    FResult.FileName = fileNames.value(0);
    FFFmpegOutput.clear();
    FMPlayerOutput.clear();
    FFFmpegCommandRun.clear();
    FMPlayerCommandRun.clear();
    FFFmpegArgumentsRun.clear();
    FMPlayerArgumentsRun.clear();

    if (runFFmpeg)
        FFFMpegProcess = NewRunner(FFFmpegPath, FFmpegCommandLine(fileNames));
    if (runMPlayer) {
        FMencoderProcess = NewRunner(FMencoderPath, MPlayerCommandLine(fileNames));
        // Plain status lines from the player, and names printed as they are whatever the locale.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
        environment.insert(QStringLiteral("MPLAYER_CHARSET"), QStringLiteral("UTF-8"));
        FMencoderProcess->SetEnvironment(environment);
    }

    // A tool that was not chosen counts as Done from the start, so IsBusy waits only for those
    // that run. Both are set before the first Run, so one tool's end cannot look like the end of
    // the whole probe.
    FFFMpegStatus = runFFmpeg ? Reading : Done;
    FMEncoderStatus = runMPlayer ? Reading : Done;
    // The message is put together before Abort, which lets go of the runners. Abort also stops the
    // first tool when it is the second one that cannot start.
    const auto fail = [this](const QString& tool, const QString& message) {
        FErrorString = tr("Cannot run %1: %2").arg(tool, message);
        Abort();
        return false;
    };
    if (FFFMpegProcess) {
        if (!FFFMpegProcess->Run())
            return fail(FFFmpegPath, FFFMpegProcess->ErrorString());
        FFFmpegCommandRun = FFFMpegProcess->CommandRunText();
        FFFmpegArgumentsRun = FFFMpegProcess->ArgumentsRun();
    }
    if (FMencoderProcess) {
        if (!FMencoderProcess->Run())
            return fail(FMencoderPath, FMencoderProcess->ErrorString());
        FMPlayerCommandRun = FMencoderProcess->CommandRunText();
        FMPlayerArgumentsRun = FMencoderProcess->ArgumentsRun();
    }

    // Counted from the moment the chosen tools are running; a failed launch returns earlier and
    // never starts the timer.
    if (FTimeLimit > 0)
        FLimitTimer.start(FTimeLimit);
    return true;
}

// The runner must still be held in its member: one that is not FFFMpegProcess is taken for the
// player. Piece i belongs to file i, since the splitters get the names in the order of Start. With
// ended false they are told that the output was cut off.
void TFileInfoExtractor::TakeOutput(TConsoleRunner* runner, bool ended)
{
    const QStringList output = runner->GetConsoleOutput();
    if (runner == FFFMpegProcess) {
        FFFmpegOutput = output;
        const TOutputPieces pieces = SplitFFmpegOutput(output, FToolFileNames, ended);
        for (qsizetype i = 0; i < pieces.size(); ++i)
            FPieces[i].FFmpeg = pieces[i];
    } else {
        FMPlayerOutput = output;
        const TOutputPieces pieces = SplitMPlayerOutput(output, FToolFileNames, ended);
        for (qsizetype i = 0; i < pieces.size(); ++i)
            FPieces[i].MPlayer = pieces[i];
    }
}

// Only the first file gets a full result; the others are available through Pieces. A missing piece
// is passed on as an empty list.
void TFileInfoExtractor::MakeResult(bool timedOut)
{
    if (FFileNames.isEmpty())
        return;
    const TPieces& first = FPieces.first();
    FResult = ProbeResultOf(FFileNames.first(), first.FFmpeg.value_or(QStringList()),
                            first.MPlayer.value_or(QStringList()));
    // Set last, because the assignment above replaces the whole result.
    FResult.TimedOut = timedOut;
}

void TFileInfoExtractor::ToolEnded(TConsoleRunner* runner, quint64 generation)
{
    if (generation != FGeneration)
        return;
    if (runner == FFFMpegProcess) {
        // Before Retire, which nulls the pointer that TakeOutput compares with.
        TakeOutput(runner, true);
        FFFMpegStatus = Done;
        Retire(FFFMpegProcess);
    } else if (runner == FMencoderProcess) {
        TakeOutput(runner, true);
        FMEncoderStatus = Done;
        Retire(FMencoderProcess);
    } else {
        return;
    }
    if (!IsBusy()) {
        FLimitTimer.stop();
        MakeResult(false);
        // Emitted when the status, timer and result are settled, so a slot finds IsBusy false and
        // can call Start again.
        emit Finished();
    }
}

void TFileInfoExtractor::TimeLimitReached()
{
    if (!IsBusy())
        return;
    // A tool that has already ended has a null pointer here and keeps its complete pieces.
    if (FFFMpegProcess)
        TakeOutput(FFFMpegProcess, false);
    if (FMencoderProcess)
        TakeOutput(FMencoderProcess, false);
    Retire(FFFMpegProcess);
    Retire(FMencoderProcess);
    ++FGeneration;
    FFFMpegStatus = Done;
    FMEncoderStatus = Done;
    MakeResult(true);
    emit Finished();
}

// Also harmless when idle, since Retire returns at once on a null pointer. Output already taken
// from a tool that ended stays in place.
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
    // From here on the end of this runner no longer reaches ToolEnded.
    disconnect(old, nullptr, this, nullptr);
    if (old->IsRunning()) {
        // Killed now, deleted once its end has been seen.
        connect(old, &TConsoleRunner::Terminated, old, &QObject::deleteLater);
        // Called after the connection is made, so that an end signalled during Stop is not missed.
        old->Stop();
    } else {
        // Deferred, because ToolEnded calls this from within the runner's own signal.
        old->deleteLater();
    }
}

} // namespace durivo
