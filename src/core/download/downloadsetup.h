#pragma once
// A download run made ready from a run's environment, the options it starts from and the choices of
// the downloader page (or of durivo-cli download).
#include "downloaditem.h"
#include "videoinfoextractor.h"

#include "core/options/optionsnapshot.h"

namespace durivo {

struct TRunEnvironment;
class TLinkAdder;

// The choices that are the downloader's own, not the options'.
struct TDownloadChoices {
    bool DashPairing = true;
    bool ConvertDownloaded = false;
    TUserPass Login;
    QString LogFolder; // empty: the run's command lines are not written
    bool UseArchive = true; // false: no archive, whatever the settings say
    QString ArchiveFile;    // an archive of its own; empty: the output folder's when the settings keep one
    qint64 RateLimit = -1;  // bytes per second for the whole run; -1: the settings' limit
};

// The output folder without trailing separators, the environment's tools and temporary folder, and
// the options' codecs (taken now: changing them during the run changes nothing queued), and the
// downloader extras of the settings (archive, speed limit, browser cookies, embedding).
TDownloadRunOptions MakeDownloadRunOptions(const TRunEnvironment& env, const TOptionsSnapshot& options,
                                           const TDownloadChoices& choices);

// The link adder reads links as the settings ask: the login, the preferred format and the video site's
// watch-page address (info.dat) that a playlist's bare ids are appended to.
void SetUpLinkAdder(TLinkAdder* adder, const TRunEnvironment& env, const TSettingsOptions& settings,
                    const TUserPass& login, bool downloadImages);
// The settings' browser cookies as the downloader's option value; empty when none (or an unknown browser).
QString SettingsCookieOption(const TSettingsOptions& settings);

} // namespace durivo
