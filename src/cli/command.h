#pragma once
// The pieces every command shares: its argument parser with --help and --json, usage errors
// (exit 2), and a run of a long job that follows Ctrl-C.
#include "clienvironment.h"
#include "clireporter.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace durivo {
class TBatchJournal;
struct TJournalRecord;
class TTaskRunner;
}

namespace durivo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// One command's parser: its synopsis and description for --help, and the options every command has.
class TCommandLine {
public:
    TCommandLine(const QString& command, const QString& synopsis, const QString& description);
    QCommandLineParser& Parser() { return FParser; }
    // Parses arguments (the command name first). A value: exit now with it (help printed, or a usage
    // error named); none: go on.
    std::optional<int> Parse(const QStringList& arguments);
    // Prints "durivo-cli COMMAND: text" and the hint to --help; returns kExitUsage.
    int UsageError(const QString& text) const;
    bool Json() const { return FParser.isSet(QStringLiteral("json")); }
    QString Value(const QString& name) const { return FParser.value(name); }
    bool IsSet(const QString& name) const { return FParser.isSet(name); }
    QStringList Positional() const { return FParser.positionalArguments(); }
    // A whole number within [low, high] from option name, or fallback when it is not given; a usage
    // error otherwise (the value is then empty).
    std::optional<int> Number(const QString& name, int low, int high, int fallback);
    const QString& Command() const { return FCommand; }

private:
    QString FCommand;
    QString FSynopsis;
    QCommandLineParser FParser;
    int FUsageExit = 0;
};

// Parses arguments, then --processes: a whole number from 1 to high, 0 when not given. A value: exit with it.
std::optional<int> ParseWithProcesses(TCommandLine& cl, const QStringList& arguments, int high, int* processes);

// Loads the environment; false after printing why (exit 1).
bool LoadEnvironment(TCliEnvironment* env, bool mediaInfo);

// The environment (with the media-information library) and the options a job starts from: the
// window's, or profile's over them, and the folder option (when given) as the output folder.
// A value: exit with it.
std::optional<int> LoadRun(TCommandLine& cl, TCliEnvironment* env, const QString& profile, const QString& folderOption,
                           TOptionsSnapshot* options);

// The output folder is there (made when missing) and takes files, unless outputs go beside their
// sources. A value: exit with it.
std::optional<int> PrepareOutputFolder(const TCommandLine& cl, const TOptionsSnapshot& options);

// The one positional argument, made absolute: a folder (folder true) or a file. A value: exit with it.
std::optional<int> OnePath(TCommandLine& cl, const QString& what, bool folder, QString* path);

// Runs a job until it finishes; Ctrl-C (or SIGTERM) stops it and waits for its tools to end.
// onTick: every quarter second while it runs. True when it was interrupted.
bool RunToEnd(TTaskRunner* runner, const std::function<void()>& start, const std::function<void()>& onTick);

// An error on standard error, "durivo-cli: text".
void PrintError(const QString& text);

int RunConvert(const QStringList& arguments);
int RunProbe(const QStringList& arguments);
int RunRip(const QStringList& arguments);
int RunDownload(const QStringList& arguments);
int RunGif(const QStringList& arguments);
int RunWatermark(const QStringList& arguments);
int RunDub(const QStringList& arguments);
int RunStill(const QStringList& arguments);
int RunResume(const QStringList& arguments);
int RunPlan(const QStringList& arguments);
int RunItem(const QStringList& arguments);
int RunEncoders(const QStringList& arguments);

// The interrupted batch of journal (claimed by resume) runs on: its items that are not done, with the
// options it ran with, recorded in the same journal. cl carries --json and --verbose. The exit status
// as the command that started it.
int ResumeConversion(const TCommandLine& cl, std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record);
int ResumeRip(const TCommandLine& cl, std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record);
int ResumeDownload(const TCommandLine& cl, std::unique_ptr<TBatchJournal> journal, const TJournalRecord& record);

} // namespace durivo::cli
