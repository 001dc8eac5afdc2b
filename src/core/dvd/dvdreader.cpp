/*
 * Reads a DVD folder through a chain of MPlayer runs that overlap in no place: one for the title
 * count, then one per title. Each extractor owns a console runner, starts it, and hands the output
 * lines to its Parse when the program ends. The reader keeps the extractor at work in FCurrent and
 * starts the next one from the Done signal of the last. Finish closes the chain, whether it ended
 * well, found nothing or was aborted.
 */
#include "dvdreader.h"

#include "core/tools/commandline.h"
#include "core/tools/consolerunner.h"

namespace durivo {

QString DVDIdentifyCommandLine(const QString& dvdFolder, int titleNumber)
{
    // -ao null: no sound device is probed; the stream lines come from the open module all the same.
    return QStringLiteral(" -msglevel identify=6 -frames 0 -vo null -ao null -quiet dvd://")
        + (titleNumber > 0 ? QString::number(titleNumber) : QString()) + QStringLiteral(" -dvd-device ")
        + QuotedPath(dvdFolder);
}

// The runner is a child of the extractor and is deleted with it.
TDVDExtractorBase::TDVDExtractorBase(const QString& dvdFolder, const QString& mplayerPath, int titleNumber,
                                     QObject* parent)
    : QObject(parent), FProcess(new TConsoleRunner(this)), FMPlayerPath(mplayerPath), FDVDFolder(dvdFolder),
      FTitleNumber(titleNumber)
{
    FProcess->SetMergedOutput(true);
    FProcess->SetIdlePriority(true);
    FProcess->SetToolKind(TToolKind::MPlayer);
    connect(FProcess, &TConsoleRunner::Terminated, this, &TDVDExtractorBase::OnTerminated);
}

void TDVDExtractorBase::Start()
{
    FStatus = TDVDReadStatus::fsReading;
    FErrorText.clear();
    FProcess->ClearConsoleOutput();
    FProcess->SetExecutable(FMPlayerPath);
    FProcess->SetCommandLine(DVDIdentifyCommandLine(FDVDFolder, FTitleNumber));
    FProcess->Run();
}

void TDVDExtractorBase::Abort() { FProcess->Stop(); }

void TDVDExtractorBase::OnTerminated(int exitCode, bool crashed)
{
    FStatus = TDVDReadStatus::fsReading;
    // All four signs together mean that the program did not start. One that printed something
    // before it crashed goes to Parse without this text. It is set before Parse, because the
    // subclasses fill FErrorText only while it is empty.
    if (exitCode == -1 && crashed && !FProcess->ErrorString().isEmpty() && FProcess->GetConsoleOutput().isEmpty())
        FErrorText = QStringLiteral("Unable to start MPlayer: ") + FProcess->ErrorString();
    Parse(FProcess->GetConsoleOutput());
    // Set before the signal, so a slot of Done already sees the finished status.
    FStatus = TDVDReadStatus::fsDone;
    emit Done();
}

TDVDTitleCountExtractor::TDVDTitleCountExtractor(const QString& dvdFolder, const QString& mplayerPath, QObject* parent)
    : TDVDExtractorBase(dvdFolder, mplayerPath, 0, parent)
{
}

void TDVDTitleCountExtractor::Parse(const QStringList& lines)
{
    FTitleCount = ParseTitleCount(lines);
    if (FTitleCount == 0 && FErrorText.isEmpty())
        FErrorText = DVDReadError(lines);
}

// A number below 1 is raised to 1 for both the command and the parser, because 0 would ask for the
// title count instead.
TDVDTitleInfoExtractor::TDVDTitleInfoExtractor(const QString& dvdFolder, const QString& mplayerPath, int titleIndex,
                                               QObject* parent)
    : TDVDExtractorBase(dvdFolder, mplayerPath, qMax(1, titleIndex), parent), FTitleIndex(qMax(1, titleIndex))
{
}

void TDVDTitleInfoExtractor::Parse(const QStringList& lines)
{
    FTitle = ParseTitleInfo(lines, FTitleIndex);
    if (FErrorText.isEmpty())
        FErrorText = DVDReadError(lines);
}

TDVDReader::TDVDReader(QObject* parent) : QObject(parent) {}

void TDVDReader::Read(const QString& dvdFolder, const QString& mplayerPath)
{
    // This comes before the fields are reset: aborting a read in progress emits Finished for it
    // and sets its error text, which the lines below clear again.
    Abort();
    FFolder = dvdFolder;
    FMPlayerPath = mplayerPath;
    FTitles.clear();
    FErrorText.clear();
    FCount = 0;
    FNext = 0;
    FReading = true;
    emit Stage(QStringLiteral("Reading title count"));
    auto* count = new TDVDTitleCountExtractor(dvdFolder, mplayerPath, this);
    FCurrent = count;
    // Connected before Start, so that even a run that ends at once is noticed.
    connect(count, &TDVDExtractorBase::Done, this, &TDVDReader::CountDone);
    count->Start();
}

void TDVDReader::Abort()
{
    if (!FReading)
        return;
    if (FCurrent) {
        // Cut off first, so the end of the stopped run cannot reach CountDone or TitleDone and
        // carry the chain on.
        FCurrent->disconnect(this);
        FCurrent->Abort();
        FCurrent->deleteLater();
    }
    Finish(QStringLiteral("Reading was stopped."));
}

void TDVDReader::CountDone()
{
    // The cast holds because this slot is connected to the count extractor alone, while it is
    // FCurrent.
    auto* count = static_cast<TDVDTitleCountExtractor*>(FCurrent.data());
    FCount = count->TitleCount();
    const QString error = count->ErrorText();
    // The extractor is still emitting Done here, so it must not be deleted directly.
    count->deleteLater();
    if (FCount == 0) {
        QString text = QStringLiteral("No DVD titles found in ") + FFolder + QLatin1Char('.');
        if (!error.isEmpty())
            text += QStringLiteral(" MPlayer: ") + error;
        Finish(text);
        return;
    }
    ReadTitle(1);
}

void TDVDReader::ReadTitle(int number)
{
    FNext = number;
    emit Stage(QStringLiteral("Reading title %1/%2").arg(number).arg(FCount));
    auto* info = new TDVDTitleInfoExtractor(FFolder, FMPlayerPath, number, this);
    FCurrent = info;
    connect(info, &TDVDExtractorBase::Done, this, &TDVDReader::TitleDone);
    info->Start();
}

void TDVDReader::TitleDone()
{
    auto* info = static_cast<TDVDTitleInfoExtractor*>(FCurrent.data());
    FTitles << info->Title();
    info->deleteLater();
    // FNext is the title just read. With FCount 3, titles 1 and 2 lead to another run and title 3
    // ends the read without an error.
    if (FNext < FCount) {
        ReadTitle(FNext + 1);
        return;
    }
    Finish(QString());
}

// The fields are settled before the signal, so a slot of Finished sees the result and may start a
// new Read.
void TDVDReader::Finish(const QString& error)
{
    FCurrent = nullptr;
    FErrorText = error;
    FReading = false;
    emit Finished();
}

} // namespace durivo
