#include "downloadsetup.h"

#include "linkadder.h"

#include "core/app/inifile.h"
#include "core/app/runenvironment.h"

namespace durivo {

TDownloadRunOptions MakeDownloadRunOptions(const TRunEnvironment& env, const TOptionsSnapshot& options,
                                           const TDownloadChoices& choices)
{
    TDownloadRunOptions run;
    run.OutputFolder = options.Main.OutputFolder.trimmed();
    while (run.OutputFolder.size() > 1 && run.OutputFolder.endsWith(QLatin1Char('/')))
        run.OutputFolder.chop(1);
    run.TempFolder = env.RunTempFolder;
    run.LogFolder = choices.LogFolder;
    run.YoutubedlPath = env.Paths.YoutubedlPath;
    run.FFmpegPath = env.Paths.FFMpegPath;
    run.Mp4BoxPath = env.Paths.Mp4BoxPath;
    run.RenamePath = env.Paths.RenamePath;
    run.DashPairing = choices.DashPairing;
    run.ConvertDownloaded = choices.ConvertDownloaded;
    run.CodecCombinationUsable = DownloadCodecsUsable(options);
    run.DontDownloadAgain = options.Settings.DontDownloadAgain;
    run.ProcessCount = options.Settings.DownloadCount;
    run.Login = choices.Login;
    run.Conversion = DownloadConversion(options);
    return run;
}

void SetUpLinkAdder(TLinkAdder* adder, const TRunEnvironment& env, const TSettingsOptions& settings,
                    const TUserPass& login, bool downloadImages)
{
    adder->SetLogin(login);
    adder->SetDownloadImages(downloadImages);
    adder->SetPreferredFormat(settings.DownloadFormat);
    adder->SetWatchPrefix(TIniFile(env.InfoFile())
                              .ReadString(QStringLiteral("options"), QStringLiteral("watchprefix"),
                                          QStringLiteral("https://www.youtube.com/watch?v=")));
}

} // namespace durivo
