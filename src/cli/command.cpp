/*
 * Carries a command from its arguments to a finished job: parsing, loading the environment and
 * options, checking paths and the output folder, then running the job in a local event loop.
 * Helpers returning an optional int print the problem themselves; a value is the exit status to
 * leave with, and an empty one means go on. Number is the exception: its value is the parsed
 * number, and empty means a usage error was already printed.
 */
#include "command.h"

#include "interrupt.h"

#include "core/engine/taskrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace durivo::cli {

void PrintError(const QString& text)
{
    std::fprintf(stderr, "durivo-cli: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

TCommandLine::TCommandLine(const QString& command, const QString& synopsis, const QString& description)
    : FCommand(command)
    , FSynopsis(synopsis)
{
    FParser.setApplicationDescription(description);
    // Makes "-json" read as "--json" instead of as a row of one-letter options.
    FParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    FParser.addOption({QStringLiteral("json"), QStringLiteral("One JSON object per line (events and results).")});
    FParser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")});
}

std::optional<int> TCommandLine::Parse(const QStringList& arguments)
{
    // Parsing errors come first, so an unknown option next to --help still ends as a usage error.
    if (!FParser.parse(arguments))
        return UsageError(FParser.errorText());
    if (FParser.isSet(QStringLiteral("help"))) {
        QString help = FParser.helpText();
        // Qt's first line names the program and "[options]": the synopsis says it better.
        help.replace(0, help.indexOf(u'\n'), QStringLiteral("Usage: durivo-cli ") + FSynopsis);
        std::fputs(help.toLocal8Bit().constData(), stdout);
        return kExitOk;
    }
    return std::nullopt;
}

int TCommandLine::UsageError(const QString& text) const
{
    std::fprintf(stderr, "durivo-cli %s: %s\nUsage: durivo-cli %s\nTry 'durivo-cli %s --help'.\n",
                 qPrintable(FCommand), text.toLocal8Bit().constData(), qPrintable(FSynopsis), qPrintable(FCommand));
    return kExitUsage;
}

// The range applies to given values only; fallback is returned unchecked, so it can lie outside
// the range to mark "not given".
std::optional<int> TCommandLine::Number(const QString& name, int low, int high, int fallback)
{
    if (!FParser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = FParser.value(name).toInt(&ok);
    if (ok && value >= low && value <= high)
        return value;
    UsageError(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\".")
                   .arg(name).arg(low).arg(high).arg(FParser.value(name)));
    return std::nullopt;
}

std::optional<int> ParseWithProcesses(TCommandLine& cl, const QStringList& arguments, int high, int* processes)
{
    if (const auto exit = cl.Parse(arguments))
        return exit;
    // The fallback 0 lies below the lowest accepted value, so 0 in *processes can only mean that
    // the option was absent.
    const auto number = cl.Number(QStringLiteral("processes"), 1, high, 0);
    if (!number)
        return kExitUsage;
    *processes = *number;
    return std::nullopt;
}

bool LoadEnvironment(TCliEnvironment* env, bool mediaInfo)
{
    QString error;
    // The media-information library is tried only once the environment has loaded, since it is
    // looked up through it. Either failure leaves its message in error.
    if (!env->Load(&error) || (mediaInfo && !LoadMediaInfoOnFirstUse(*env, &error))) {
        PrintError(error);
        return false;
    }
    return true;
}

// A missing environment is a failure (exit 1), while options that can't be loaded count as a usage
// error (exit 2). *options is filled before the folder option overrides it.
std::optional<int> LoadRun(TCommandLine& cl, TCliEnvironment* env, const QString& profile, const QString& folderOption,
                           TOptionsSnapshot* options)
{
    if (!LoadEnvironment(env, true))
        return kExitFailed;
    QString error;
    if (!LoadStartOptions(*env, profile, options, &error))
        return cl.UsageError(error);
    if (!folderOption.isEmpty() && cl.IsSet(folderOption)) {
        options->Main.OutputFolder = QFileInfo(cl.Value(folderOption)).absoluteFilePath();
        // Without this, PrepareOutputFolder would return early and the given folder would not be
        // checked or created.
        options->Main.SameAsSource = false;
    }
    return std::nullopt;
}

std::optional<int> PrepareOutputFolder(const TCommandLine& cl, const TOptionsSnapshot& options)
{
    if (options.Main.SameAsSource)
        return std::nullopt;
    const QString folder = options.Main.OutputFolder.trimmed();
    if (folder.isEmpty())
        return cl.UsageError(QStringLiteral("no output folder: give --output."));
    // mkpath also creates missing parent folders. The writable check below covers both new and
    // existing folders.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        PrintError(QStringLiteral("Can't create output folder %1.").arg(folder));
        return kExitFailed;
    }
    if (!QFileInfo(folder).isWritable()) {
        PrintError(QStringLiteral("Output folder %1 is not writable.").arg(folder));
        return kExitFailed;
    }
    return std::nullopt;
}

std::optional<int> OnePath(TCommandLine& cl, const QString& what, bool folder, QString* path)
{
    const QStringList given = cl.Positional();
    if (given.size() != 1)
        return cl.UsageError(QStringLiteral("needs exactly one %1, %2 given.").arg(what).arg(given.size()));
    const QFileInfo info(given.first());
    if (folder ? !info.isDir() : !info.isFile())
        return cl.UsageError(QStringLiteral("%1: no such %2.").arg(given.first(), folder ? QStringLiteral("folder")
                                                                                       : QStringLiteral("file")));
    *path = info.absoluteFilePath();
    return std::nullopt;
}

// Finished may arrive while start is still running, from the event loop, or after a stop; the
// finished flag covers all three. The connections use the local loop as context, so they end with
// this call and the captured locals are not used after it.
bool RunToEnd(TTaskRunner* runner, const std::function<void()>& start, const std::function<void()>& onTick)
{
    TInterrupt& interrupt = *TInterrupt::Instance();
    // A Ctrl-C that came before: nothing starts, and what already runs (a batch started while its
    // files were probed) is stopped as below.
    const bool early = interrupt.Received();
    if (early && runner->ProcessID() == 0)
        return true;
    QEventLoop loop;
    bool finished = false;
    // A stopped run may report before its tools have gone (a conversion batch does): the loop ends
    // once no tool of it runs any more, so what they leave is dealt with before the exit.
    const auto maybeQuit = [&] {
        // Uninterrupted, the report alone ends the loop. After an interrupt the process id must be
        // 0 as well, and since no signal tells of that, the ticker asks again every 250 ms.
        if (finished && (!interrupt.Received() || runner->ProcessID() == 0))
            loop.quit();
    };
    QObject::connect(runner, &TTaskRunner::Finished, &loop, [&] {
        finished = true;
        maybeQuit();
    });
    const auto stop = [&] {
        // Stop may make the runner report at once, before the loop runs; the loop is entered all
        // the same, and the ticker then ends it.
        runner->Stop();
        // The tools are gone within moments; a job that never reports back does not hold the exit.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    };
    QObject::connect(&interrupt, &TInterrupt::Interrupted, &loop, stop);
    QTimer ticker;
    ticker.setInterval(250);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (onTick && !interrupt.Received())
            onTick();
        maybeQuit();
    });
    // The interrupt came before the connection above, so its handler has to be called by hand.
    if (early)
        stop();
    else
        start();
    // A quit before exec has no effect, so a job that finished inside start must skip the loop or
    // it would wait with nothing left to end it. An interrupted run enters it regardless, to wait
    // for its tools.
    if (!finished || interrupt.Received()) {
        ticker.start();
        loop.exec();
    }
    // Deletions and log lines queued by the tools' last moments.
    QCoreApplication::processEvents();
    return interrupt.Received();
}

} // namespace durivo::cli
