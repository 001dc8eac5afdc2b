// durivo-cli: the window's jobs without a window, on the same core, settings and profiles.
#include "command.h"
#include "interrupt.h"
#include "core/app/processguard.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>

using namespace durivo::cli;

namespace {

// Turns the first argument into a call of the matching command function, whose return value
// becomes the exit status. The process guard, the application object and the signal catcher are
// set up in that order before the arguments are looked at, and they stay in place while the
// command runs. This text serves both as the answer to a help request and as the tail of a usage
// error, so a new command needs a line here as well as an entry in the table in main.
const char kUsage[] =
    "Usage: durivo-cli COMMAND [OPTIONS] ...\n"
    "\n"
    "Commands:\n"
    "  convert    Convert files, folders or list files with the saved choices or a profile\n"
    "  rip        Rip a title of a DVD-Video folder\n"
    "  download   Download videos from http(s) links\n"
    "  gif        Make a GIF of a stretch of a video\n"
    "  watermark  Put an image over a video\n"
    "  dub        Replace a video's sound with an audio file\n"
    "  still      Make a video of a picture and an audio file\n"
    "  probe      Show duration, tracks and subtitles of media files\n"
    "  resume     Run on a batch cut short by a crash, a kill or a power cut\n"
    "  plan       Plan a conversion batch into a manifest for other machines\n"
    "  run        Run one item of a manifest on this machine\n"
    "  encoders   List the video encoders and whether each works here\n"
    "\n"
    "'durivo-cli COMMAND --help' tells a command's options. Every command takes --json (one JSON\n"
    "object per line). Exit status: 0 all succeeded, 1 any failed, 2 usage error, 130 interrupted.\n";

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread: the tools go with the program however it ends.
    durivo::StartProcessGuard();
    // This object must exist before the TInterrupt below, whose socket notifier depends on Qt's
    // event handling. Being declared first, it is also destroyed after it.
    QCoreApplication app(argc, argv);
    // Ctrl-C and SIGTERM stop the running job from the event loop.
    const TInterrupt interrupt;
    const QStringList arguments = QCoreApplication::arguments();
    // Names are matched exactly, including case, and every function takes the same argument list,
    // which lets one map hold them all.
    const std::map<QString, int (*)(const QStringList&)> commands{
        {QStringLiteral("convert"), RunConvert}, {QStringLiteral("probe"), RunProbe},
        {QStringLiteral("rip"), RunRip},         {QStringLiteral("download"), RunDownload},
        {QStringLiteral("gif"), RunGif},         {QStringLiteral("watermark"), RunWatermark},
        {QStringLiteral("dub"), RunDub},         {QStringLiteral("still"), RunStill},
        {QStringLiteral("resume"), RunResume},   {QStringLiteral("plan"), RunPlan},
        {QStringLiteral("run"), RunItem},
        {QStringLiteral("encoders"), RunEncoders},
    };
    // value(1) gives an empty string when there is no argument, which matches no command and ends
    // in the \"no command given\" message below.
    const QString command = arguments.value(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        // Help that was asked for goes to standard output with status 0; the same text after a
        // mistake goes to standard error with the usage status.
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command == QLatin1String("--version")) {
        std::puts("durivo-cli " DURIVO_VERSION);
        return kExitOk;
    }
    const auto found = commands.find(command);
    if (found == commands.end()) {
        std::fprintf(stderr, "durivo-cli: %s\n%s",
                     command.isEmpty() ? "no command given."
                                       : qPrintable(QStringLiteral("unknown command \"%1\".").arg(command)),
                     kUsage);
        return kExitUsage;
    }
    // The parser takes the command's name as its program name.
    return found->second(arguments.mid(1));
}
