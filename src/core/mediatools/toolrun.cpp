#include "toolrun.h"

#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/mediatools/toolcommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace durivo {

namespace {

constexpr int kLastLines = 12;

QString ToolName(const TEncodeJob& job)
{
    return job.ProcessType == TProcessType::imagemagick ? QStringLiteral("ImageMagick") : QStringLiteral("FFmpeg");
}

} // namespace

TEncodeJob ToolFFmpegJob(const QString& ffmpegPath, const QString& command, const QString& info, const QString& source,
                         const QString& output, int seconds)
{
    TEncodeJob job;
    job.ProcessPath = ffmpegPath;
    job.ProcessType = TProcessType::ffmpeg;
    job.CommandLine = command;
    job.EncodingInformation = info;
    job.SourceFileName = source;
    job.SourceDuration = seconds;
    job.EncodingOutputFilePath = output;
    return job;
}

int CountGifFrames(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    const auto byte = [&](qsizetype at) { return at < data.size() ? int(uchar(data[at])) : -1; };
    if (data.size() < 13 || !(data.startsWith("GIF87a") || data.startsWith("GIF89a")))
        return -1;
    qsizetype at = 13;
    if (byte(10) & 0x80)
        at += 3 << ((byte(10) & 7) + 1);
    // Skips data sub-blocks; false when they run past the end.
    const auto skipBlocks = [&]() {
        for (;;) {
            const int size = byte(at);
            if (size < 0)
                return false;
            ++at;
            if (size == 0)
                return true;
            at += size;
        }
    };
    int frames = 0;
    for (;;) {
        const int kind = byte(at);
        if (kind == 0x3B)
            return frames;
        if (kind == 0x21) {
            at += 2;
            if (!skipBlocks())
                return -1;
        } else if (kind == 0x2C) {
            const int flags = byte(at + 9);
            if (flags < 0)
                return -1;
            at += 10;
            if (flags & 0x80)
                at += 3 << ((flags & 7) + 1);
            ++at; // LZW minimum code size
            if (!skipBlocks())
                return -1;
            ++frames;
        } else {
            return -1;
        }
    }
}

TToolRun::TToolRun(QObject* parent) : TTaskRunner(parent), FProcess(new TMyProcess(this))
{
    connect(FProcess, &TMyProcess::LogLine, this, &TTaskRunner::LogLine);
    connect(FProcess, &TMyProcess::RunFinished, this, &TToolRun::OnRunFinished);
}

void TToolRun::Start(const QList<TEncodeJob>& jobs, const TToolResultCheck& check, const QStringList& tempFiles)
{
    FProcess->ResetValues();
    FProcess->EncodeJobs() = jobs;
    FCheck = check;
    FTempFiles = tempFiles;
    FFailed = false;
    FFailureText.clear();
    FLastLines.clear();
    FProcess->Start();
    if (FProcess->EncoderStatus() != TEncoderStatus::esEncoding) {
        // Nothing started (no jobs, a missing program): an ending all the same.
        FFailed = true;
        FFailureText = QStringLiteral("Cannot start %1: the program is missing.")
                           .arg(jobs.isEmpty() ? QString() : QDir::toNativeSeparators(jobs.first().ProcessPath));
        for (const QString& temp : FTempFiles)
            QFile::remove(temp);
        emit Finished(1);
    }
}

bool TToolRun::IsRunning() const
{
    return FProcess->EncoderStatus() == TEncoderStatus::esEncoding;
}

QStringList TToolRun::GetConsoleOutput() const { return FProcess->GetConsoleOutput(); }
qint64 TToolRun::ProcessID() const { return FProcess->ProcessID(); }
void TToolRun::Stop() { FProcess->Stop(); }
TEncoderStatus TToolRun::EncoderStatus() const { return FProcess->EncoderStatus(); }
int TToolRun::Progress() const { return FProcess->Progress(); }
QString TToolRun::ConsoleLine() const { return FProcess->ConsoleOutput(); }
QString TToolRun::Info() const { return FProcess->Info(); }
bool TToolRun::StoppedByUser() const { return FProcess->StoppedByUser(); }

QStringList TToolRun::CommandLines() const
{
    QStringList lines;
    for (const TEncodeJob& job : FProcess->EncodeJobs())
        lines << QDir::toNativeSeparators(job.ProcessPath) + job.CommandLine;
    return lines;
}

QString TToolRun::CheckResult() const
{
    const QList<TEncodeJob>& jobs = FProcess->EncodeJobs();
    const QList<int>& codes = FProcess->ExitCodes();
    for (int i = 0; i < codes.size() && i < jobs.size(); ++i) {
        const int code = codes[i];
        if (code == 0 || code == TMyProcess::SkippedExitCode)
            continue;
        if (code == -1)
            return QStringLiteral("%1 could not be started.").arg(ToolName(jobs[i]));
        if (code > 128)
            return QStringLiteral("%1 was ended by signal %2.").arg(ToolName(jobs[i])).arg(code - 128);
        return QStringLiteral("%1 ended with exit code %2.").arg(ToolName(jobs[i])).arg(code);
    }
    const QFileInfo out(FCheck.Output);
    if (!out.isFile())
        return QStringLiteral("the file was not written.");
    if (out.size() == 0)
        return QStringLiteral("the file is empty.");
    if (FCheck.MinimumFrames > 0) {
        const int frames = CountGifFrames(FCheck.Output);
        if (frames < 0)
            return QStringLiteral("the file is no complete GIF.");
        if (frames < FCheck.MinimumFrames)
            return QStringLiteral("the GIF has %1 frames where %2 were expected.").arg(frames).arg(FCheck.MinimumFrames);
    }
    if (FCheck.NeedsVideo || FCheck.NeedsAudio) {
        const TInputKinds kinds = ReadInputKinds(FCheck.Output);
        if (FCheck.NeedsVideo && !kinds.HasVideo)
            return QStringLiteral("the file holds no video.");
        if (FCheck.NeedsAudio && !kinds.HasAudio)
            return QStringLiteral("the file holds no audio.");
    }
    if (FCheck.ExpectedMs > 0) {
        const double seconds = ReadMediaDuration(FCheck.Output, FCheck.FFmpegPath);
        if (seconds >= 0 && seconds * 1000 * 2 < double(FCheck.ExpectedMs))
            return QStringLiteral("it lasts %1 s where %2 s were expected.")
                .arg(seconds, 0, 'f', 1)
                .arg(double(FCheck.ExpectedMs) / 1000, 0, 'f', 1);
    }
    return {};
}

void TToolRun::OnRunFinished()
{
    // A stopped job's output is deleted by the process; a user's file the run never reached stays.
    if (!FProcess->StoppedByUser()) {
        const QString reason = CheckResult();
        FFailed = !reason.isEmpty();
        if (FFailed) {
            FFailureText = QStringLiteral("Could not make %1: %2").arg(QDir::toNativeSeparators(FCheck.Output), reason);
            const QStringList console = FProcess->GetConsoleOutput();
            FLastLines = console.mid(qMax(0, int(console.size()) - kLastLines));
            const QList<int>& codes = FProcess->ExitCodes();
            const bool outputJobRan = !codes.isEmpty() && codes.last() != TMyProcess::SkippedExitCode;
            if (outputJobRan && QFile::exists(FCheck.Output) && QFile::remove(FCheck.Output))
                emit LogLine(QStringLiteral("Deleted unfinished file: ") + QDir::toNativeSeparators(FCheck.Output));
        }
    }
    for (const QString& temp : FTempFiles)
        QFile::remove(temp);
    emit Finished(FailureCount());
}

} // namespace durivo
