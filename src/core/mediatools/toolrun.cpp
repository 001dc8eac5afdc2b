/*
 * Runs a tool's jobs through TMyProcess and gives the output its final name only once it has
 * passed the checks. Start points the jobs at an unfinished name; when they end, OnRunFinished
 * calls CheckResult, then MoveToFinal, and drops or keeps what is left after a failure or a stop.
 * FOutput is the hinge: it is filled only by a successful move, and while it is empty the
 * unfinished file is still to be dealt with. The GIF reader supplies the facts that CheckResult
 * compares with the request.
 */
#include "toolrun.h"

#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/engine/outputnames.h"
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
    TEncodeJob job = PlannedJob(ffmpegPath, command);
    job.ProcessType = TProcessType::ffmpeg;
    job.EncodingInformation = info;
    job.SourceFileName = source;
    job.SourceDuration = seconds;
    job.EncodingOutputFilePath = output;
    return job;
}

// Walks the GIF block by block without decoding pixels. The facts are filled in only at the
// trailer, so every early return leaves Complete unset.
TGifFacts ReadGifFacts(const QString& path)
{
    TGifFacts facts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray data = file.readAll();
    // Reading past the end gives -1 instead of touching memory, and the callers below take that as
    // a cut-off file.
    const auto byte = [&](qsizetype at) { return at >= 0 && at < data.size() ? int(uchar(data[at])) : -1; };
    // The 13 bytes are the signature and the logical screen descriptor, so the header reads below
    // stay in range.
    if (data.size() < 13 || !(data.startsWith("GIF87a") || data.startsWith("GIF89a")))
        return facts;
    // Sizes are stored low byte first: 0x40 and 0x01 give 64 + 256 = 320.
    const int width = byte(6) | byte(7) << 8;
    const int height = byte(8) | byte(9) << 8;
    qsizetype at = 13;
    // The top bit announces a global colour table of 2^(n+1) entries of three bytes, n being the
    // low three bits. With n = 4 that is 3 << 5 = 96 bytes for 32 colours.
    if (byte(10) & 0x80)
        at += 3 << ((byte(10) & 7) + 1);
    // Skips data sub-blocks; false when they run past the end.
    const auto skipBlocks = [&]() {
        // Each sub-block is a length byte and that many bytes, and a length of 0 ends the chain. A
        // jump past the end is caught by the next read.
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
    qint64 delays = 0;
    int pendingDelay = 0; // of the last graphic control extension, for the next picture
    for (;;) {
        const int kind = byte(at);
        if (kind == 0x3B) {
            facts.Complete = true;
            facts.Width = width;
            facts.Height = height;
            facts.Frames = frames;
            facts.DelayCs = delays;
            return facts;
        }
        if (kind == 0x21) {
            // Only a graphic control extension carries a delay, in hundredths of a second; other
            // extensions are just skipped.
            if (byte(at + 1) == 0xF9 && byte(at + 2) == 4) {
                const int low = byte(at + 4), high = byte(at + 5);
                if (low < 0 || high < 0)
                    return facts;
                pendingDelay = low | high << 8;
            }
            // Moves past the introducer and the label to the first length byte, also for the
            // control extension, whose four bytes form an ordinary sub-block.
            at += 2;
            if (!skipBlocks())
                return facts;
        } else if (kind == 0x2C) {
            const int flags = byte(at + 9);
            if (flags < 0)
                return facts;
            // The image descriptor takes ten bytes with its separator, and a local colour table
            // may follow it.
            at += 10;
            if (flags & 0x80)
                at += 3 << ((flags & 7) + 1);
            ++at; // LZW minimum code size
            if (!skipBlocks())
                return facts;
            ++frames;
            delays += pendingDelay;
            // A delay belongs to one picture only; without the reset, a later picture lacking its
            // own extension would count it again.
            pendingDelay = 0;
        } else {
            return facts;
        }
    }
}

int CountGifFrames(const QString& path)
{
    const TGifFacts facts = ReadGifFacts(path);
    // -1 means an incomplete file, which differs from a complete GIF with 0 pictures.
    return facts.Complete ? facts.Frames : -1;
}

TToolResultCheck GifResultCheck(const TGifRequest& request)
{
    TToolResultCheck check;
    check.Output = request.Destination;
    check.Gif.Width = request.Width.trimmed().toInt();
    // With the aspect kept the height is not known beforehand; 0 makes CheckResult compare the
    // width alone.
    check.Gif.Height = request.KeepAspect ? 0 : request.Height.trimmed().toInt();
    check.Gif.FrameCs = GifDelayCentiseconds(request);
    // Ten seconds at 5 frames a second are 50 frames; at 20 hundredths each they play 1000, the
    // full ten seconds. The cast keeps the product from overflowing int.
    check.Gif.PlayCs = qint64(GifFrameCount(request)) * check.Gif.FrameCs;
    return check;
}

TToolRun::TToolRun(QObject* parent) : TTaskRunner(parent), FProcess(new TMyProcess(this))
{
    connect(FProcess, &TMyProcess::LogLine, this, &TTaskRunner::LogLine);
    connect(FProcess, &TMyProcess::RunFinished, this, &TToolRun::OnRunFinished);
}

void TToolRun::Start(const QList<TEncodeJob>& jobs, const TToolResultCheck& check, const QStringList& tempFiles)
{
    FProcess->ResetValues();
    FCheck = check;
    FUnfinished = UnfinishedName(check.Output);
    FOutput.clear();
    QList<TEncodeJob> planned = jobs;
    for (TEncodeJob& job : planned) {
        // The jobs write to the unfinished name, so the final name is not taken before the result
        // is checked. Arguments and paths are matched against check.Output, so a plan must spell
        // that path the same way everywhere.
        RenameArgument(&job, check.Output, FUnfinished);
        if (job.EncodingOutputFilePath == check.Output)
            job.EncodingOutputFilePath = FUnfinished;
        if (job.FinalFilePath == check.Output)
            job.FinalFilePath = FUnfinished;
    }
    FProcess->EncodeJobs() = planned;
    FTempFiles = tempFiles;
    FFailed = false;
    FFailureText.clear();
    FLastLines.clear();
    // All results of an earlier run are cleared before the process starts, so that OnRunFinished
    // finds only this run's values.
    ClearResults();
    if (FProcess->Start() != TStartStatus::ssStarted) {
        // Nothing started (no jobs, a missing program): an ending all the same.
        FFailed = true;
        FFailureText = QStringLiteral("Cannot start %1: the program is missing.")
                           .arg(jobs.isEmpty() ? QString() : QDir::toNativeSeparators(jobs.first().ProcessPath));
        // The jobs never ran, but a temporary file may already exist, as the one MakeDubTempFile
        // reserves does.
        for (const QString& temp : FTempFiles)
            QFile::remove(temp);
        ReportItem({ 0, FCheck.Output, TItemStatus::isFailed, FFailureText, QString() });
        // This is sent from inside Start, so receivers must be connected before the call.
        emit Finished(1);
    }
}

bool TToolRun::IsRunning() const
{
    return FProcess->EncoderStatus() == TEncoderStatus::esEncoding;
}

void TToolRun::SetDeleteUnfinished(bool on)
{
    // The flag is kept here as well because DropUnfinished decides about the tool's output itself.
    FDeleteUnfinished = on;
    FProcess->SetDeleteUnfinished(on);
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
    // These are the redirected jobs, so the lines show the unfinished name and not the final one.
    for (const TEncodeJob& job : FProcess->EncodeJobs())
        lines << QDir::toNativeSeparators(job.ProcessPath) + job.CommandText;
    return lines;
}

QString TToolRun::CheckResult() const
{
    const QList<TEncodeJob>& jobs = FProcess->EncodeJobs();
    const QList<int>& codes = FProcess->ExitCodes();
    // Exit codes come first, since a failed program explains a bad file better than the file does.
    // Codes are paired with jobs by position, and the first failure is the one reported.
    for (int i = 0; i < codes.size() && i < jobs.size(); ++i) {
        const int code = codes[i];
        if (code == 0 || code == TMyProcess::SkippedExitCode)
            continue;
        if (code == -1)
            return QStringLiteral("%1 could not be started.").arg(ToolName(jobs[i]));
        // Codes above 128 are read as 128 plus the signal number: 137 is signal 9.
        if (code > 128)
            return QStringLiteral("%1 was ended by signal %2.").arg(ToolName(jobs[i])).arg(code - 128);
        return QStringLiteral("%1 ended with exit code %2.").arg(ToolName(jobs[i])).arg(code);
    }
    const QFileInfo out(FUnfinished);
    if (!out.isFile())
        return QStringLiteral("the file was not written.");
    if (out.size() == 0)
        return QStringLiteral("the file is empty.");
    // The file must exist and hold bytes before its contents are read. The texts returned are the
    // ends of sentences that OnRunFinished starts with "Could not make".
    if (FCheck.Gif.IsSet()) {
        const TGifExpectation& want = FCheck.Gif;
        const TGifFacts gif = ReadGifFacts(FUnfinished);
        if (!gif.Complete || gif.Frames == 0)
            return QStringLiteral("the file is no complete GIF.");
        if (want.Height > 0 && (gif.Width != want.Width || gif.Height != want.Height))
            return QStringLiteral("the GIF is %1x%2 where %3x%4 was asked.")
                .arg(gif.Width)
                .arg(gif.Height)
                .arg(want.Width)
                .arg(want.Height);
        if (want.Width > 0 && gif.Width != want.Width)
            return QStringLiteral("the GIF is %1 pixels wide where %2 were asked.").arg(gif.Width).arg(want.Width);
        // The playing time may be off by one frame's delay. With 1000 expected and 20 a frame, 980
        // passes and 970 fails.
        if (qAbs(gif.DelayCs - want.PlayCs) > want.FrameCs)
            return QStringLiteral("the GIF plays %1 s where %2 s were expected.")
                .arg(double(gif.DelayCs) / 100, 0, 'f', 2)
                .arg(double(want.PlayCs) / 100, 0, 'f', 2);
    }
    if (FCheck.NeedsVideo || FCheck.NeedsAudio) {
        const TInputKinds kinds = ReadInputKinds(FUnfinished);
        if (FCheck.NeedsVideo && !kinds.HasVideo)
            return QStringLiteral("the file holds no video.");
        if (FCheck.NeedsAudio && !kinds.HasAudio)
            return QStringLiteral("the file holds no audio.");
    }
    if (FCheck.ExpectedMs > 0) {
        const double seconds = ReadMediaDuration(FUnfinished, FCheck.FFmpegPath);
        // Only an output shorter than half the expected length fails: for 10 s, 5.0 passes and 4.9
        // does not. A negative length, one that could not be read, is let through.
        if (seconds >= 0 && seconds * 1000 * 2 < double(FCheck.ExpectedMs))
            return QStringLiteral("it lasts %1 s where %2 s were expected.")
                .arg(seconds, 0, 'f', 1)
                .arg(double(FCheck.ExpectedMs) / 1000, 0, 'f', 1);
    }
    return {};
}

void TToolRun::OnRunFinished()
{
    // A run the user stopped is neither checked nor moved, so FOutput stays empty and its file
    // goes to DropUnfinished.
    if (!FProcess->StoppedByUser()) {
        QString reason = CheckResult();
        if (reason.isEmpty())
            reason = MoveToFinal();
        FFailed = !reason.isEmpty();
        if (FFailed) {
            FFailureText = QStringLiteral("Could not make %1: %2").arg(QDir::toNativeSeparators(FCheck.Output), reason);
            const QStringList console = FProcess->GetConsoleOutput();
            // Of 40 console lines this keeps those from index 28 on, the last twelve; a shorter
            // output is kept whole.
            FLastLines = console.mid(qMax(0, int(console.size()) - kLastLines));
        }
    }
    if (FOutput.isEmpty())
        DropUnfinished();
    for (const QString& temp : FTempFiles)
        QFile::remove(temp);
    // The stop is asked first because FFailed stays false on a stopped run, which would otherwise
    // be reported as done.
    const TItemStatus status = FProcess->StoppedByUser() ? TItemStatus::isStopped
                               : FFailed                 ? TItemStatus::isFailed
                                                         : TItemStatus::isDone;
    ReportItem({ 0, FCheck.Output, status, FFailureText, FOutput });
    emit Finished(FailureCount());
}

// The checked output to its final name; why it could not move, or empty.
QString TToolRun::MoveToFinal()
{
    QString error;
    // The final name may have been taken during the run, so the file can land under another one.
    // FOutput holds the real path and is what gets reported; it stays empty when the move fails,
    // and the caller then drops the file.
    FOutput = MoveToFreeName(FUnfinished, FCheck.Output, &error);
    if (FOutput.isEmpty())
        return QStringLiteral("it could not be renamed from %1 (%2).").arg(QDir::toNativeSeparators(FUnfinished), error);
    if (FOutput != FCheck.Output)
        emit LogLine(QStringLiteral("%1 exists; the output was saved as %2")
                         .arg(QDir::toNativeSeparators(FCheck.Output), QDir::toNativeSeparators(FOutput)));
    return {};
}

// A failed or stopped run's output: deleted, or kept beside the final name.
void TToolRun::DropUnfinished()
{
    // A run can end before anything was written, and then there is nothing to delete or keep.
    if (!QFileInfo(FUnfinished).isFile())
        return;
    const QString name = QDir::toNativeSeparators(FUnfinished);
    if (FDeleteUnfinished) {
        if (QFile::remove(FUnfinished))
            emit LogLine(QStringLiteral("Deleted unfinished file: ") + name);
        else
            emit LogLine(QStringLiteral("Unable to delete unfinished file ") + name);
        return;
    }
    QString error;
    const QString kept = MoveToFreeName(FUnfinished, KeptUnfinishedName(FCheck.Output), &error);
    emit LogLine(kept.isEmpty() ? QStringLiteral("Unable to keep unfinished file %1: %2").arg(name, error)
                                : QStringLiteral("Kept unfinished file: ") + QDir::toNativeSeparators(kept));
}

} // namespace durivo
