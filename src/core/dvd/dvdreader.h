#pragma once
// Reading a DVD-Video folder with MPlayer: one run for the title count, one per title.
#include "dvdtitle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace durivo {

class TConsoleRunner;

enum class TDVDReadStatus { fsReading, fsDone };

// The argument text of an identify run: title 0 asks for the title count (a bare "dvd://").
QString DVDIdentifyCommandLine(const QString& dvdFolder, int titleNumber);

// One MPlayer identify run over a DVD folder; Done follows its end (also when it could not start).
class TDVDExtractorBase : public QObject {
    Q_OBJECT
public:
    TDVDReadStatus Status() const { return FStatus; }
    // Why nothing was read: the tool's own reason, or that it could not start; empty otherwise.
    QString ErrorText() const { return FErrorText; }
    void Start();
    void Abort();

signals:
    void Done();

protected:
    TDVDExtractorBase(const QString& dvdFolder, const QString& mplayerPath, int titleNumber, QObject* parent);
    virtual void Parse(const QStringList& lines) = 0;
    QString FErrorText;

private:
    void OnTerminated(int exitCode, bool crashed);
    TConsoleRunner* FProcess = nullptr;
    TDVDReadStatus FStatus = TDVDReadStatus::fsReading;
    QString FMPlayerPath;
    QString FDVDFolder;
    int FTitleNumber = 0;
};

class TDVDTitleCountExtractor : public TDVDExtractorBase {
    Q_OBJECT
public:
    TDVDTitleCountExtractor(const QString& dvdFolder, const QString& mplayerPath, QObject* parent = nullptr);
    int TitleCount() const { return FTitleCount; }

protected:
    void Parse(const QStringList& lines) override;

private:
    int FTitleCount = 0;
};

class TDVDTitleInfoExtractor : public TDVDExtractorBase {
    Q_OBJECT
public:
    TDVDTitleInfoExtractor(const QString& dvdFolder, const QString& mplayerPath, int titleIndex,
                           QObject* parent = nullptr);
    const TTitle& Title() const { return FTitle; }

protected:
    void Parse(const QStringList& lines) override;

private:
    int FTitleIndex = 1;
    TTitle FTitle;
};

// Reads a whole folder: the count, then each title in order. Nothing blocks; Stage tells what is being
// read, Finished ends every Read (also after Abort).
class TDVDReader : public QObject {
    Q_OBJECT
public:
    explicit TDVDReader(QObject* parent = nullptr);
    void Read(const QString& dvdFolder, const QString& mplayerPath);
    void Abort();
    bool IsReading() const { return FReading; }
    const QList<TTitle>& Titles() const { return FTitles; }
    // Empty when titles were read; otherwise why none were.
    QString ErrorText() const { return FErrorText; }

signals:
    void Stage(const QString& caption); // "Reading title count", "Reading title 2/3"
    void Finished();

private:
    void CountDone();
    void ReadTitle(int number);
    void TitleDone();
    void Finish(const QString& error);

    QString FFolder;
    QString FMPlayerPath;
    int FCount = 0;
    int FNext = 0;
    bool FReading = false;
    QList<TTitle> FTitles;
    QString FErrorText;
    QPointer<TDVDExtractorBase> FCurrent;
};

} // namespace durivo
