/*
 * Turns the environment, the saved options and the caller's choices into the settings a download
 * run or a link adder works with. MakeDownloadRunOptions copies values into one struct, where an
 * explicit choice wins over the saved setting for the archive and the rate limit. SetUpLinkAdder
 * hands the matching values to an adder, and both get their browser cookies through
 * SettingsCookieOption.
 */
#include "downloadsetup.h"

#include "linkadder.h"

#include "core/app/inifile.h"
#include "core/app/runenvironment.h"

#include <tuple>

namespace durivo {

TDownloadRunOptions MakeDownloadRunOptions(const TRunEnvironment& env, const TOptionsSnapshot& options,
                                           const TDownloadChoices& choices)
{
    TDownloadRunOptions run;
    run.OutputFolder = options.Main.OutputFolder.trimmed();
    // Stops at one character so that the root folder "/" survives; "/videos//" becomes "/videos".
    while (run.OutputFolder.size() > 1 && run.OutputFolder.endsWith(QLatin1Char('/')))
        run.OutputFolder.chop(1);
    run.TempFolder = env.RunTempFolder;
    run.LogFolder = choices.LogFolder;
    const TToolPaths& tools = env.Paths;
    // The two lists pair up by position, so a path added to one needs the same place in the other.
    std::tie(run.YoutubedlPath, run.FFmpegPath, run.Mp4BoxPath, run.RenamePath) =
        std::tie(tools.YoutubedlPath, tools.FFMpegPath, tools.Mp4BoxPath, tools.RenamePath);
    run.DashPairing = choices.DashPairing;
    run.ConvertDownloaded = choices.ConvertDownloaded;
    run.Login = choices.Login;
    // The codecs are taken now: changing them during the run changes nothing queued.
    run.CodecCombinationUsable = DownloadCodecsUsable(options);
    run.DontDownloadAgain = options.Settings.DontDownloadAgain;
    run.DeleteUnfinished = options.Settings.DeleteUnfinished;
    run.ProcessCount = options.Settings.DownloadCount;
    run.Conversion = DownloadConversion(options);
    const TSettingsOptions& settings = options.Settings;
    // The caller's own archive file comes first, even if the settings keep none. The settings'
    // archive lies with the output folder, so it needs one to be set.
    if (choices.UseArchive && !choices.ArchiveFile.isEmpty())
        run.ArchiveFile = choices.ArchiveFile;
    else if (choices.UseArchive && settings.DownloadArchive && !run.OutputFolder.isEmpty())
        run.ArchiveFile = DefaultArchiveFile(run.OutputFolder);
    // A choice of 0 counts as given and means no limit. The setting is multiplied by 1024, so 500
    // becomes 512000; widening to qint64 first keeps large values from overflowing, and negative
    // ones become 0.
    run.RateLimit = choices.RateLimit >= 0 ? choices.RateLimit : qint64(qMax(0, settings.DownloadLimit)) * 1024;
    run.CookiesFromBrowser = SettingsCookieOption(settings);
    run.Extras = { settings.EmbedMetadata, settings.EmbedThumbnail, settings.EmbedSubtitles, settings.SponsorBlock };
    return run;
}

// Call this before links are added: the adder reads these values when it begins each inspection.
void SetUpLinkAdder(TLinkAdder* adder, const TRunEnvironment& env, const TSettingsOptions& settings,
                    const TUserPass& login, bool downloadImages)
{
    adder->SetLogin(login);
    adder->SetDownloadImages(downloadImages);
    adder->SetCookiesFromBrowser(SettingsCookieOption(settings));
    adder->SetPreferredFormat(settings.DownloadFormat);
    adder->SetWatchPrefix(TIniFile(env.InfoFile())
                              .ReadString(QStringLiteral("options"), QStringLiteral("watchprefix"),
                                          QStringLiteral("https://www.youtube.com/watch?v=")));
}

} // namespace durivo

namespace durivo {

QString SettingsCookieOption(const TSettingsOptions& settings)
{
    // With a blank browser name the profile is not looked at, and no cookie option results.
    return settings.CookieBrowser.trimmed().isEmpty() ? QString()
                                                      : CookieOption(settings.CookieBrowser, settings.CookieProfile);
}

} // namespace durivo
