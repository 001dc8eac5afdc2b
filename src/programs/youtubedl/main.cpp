// youtube-dl: the program folder's video downloader, an adapter over the system's yt-dlp.
//
// It takes the classic option sets and prints the classic lines:
//   -F                    "format code  extension  resolution note" and one row per format
//   --get-filename -o T   the file name the download would get
//   --list-subs           "Available subtitles for video: en, fr" (or "video has no subtitles")
//   --write-thumbnail -o F  the thumbnail only, written to F
//   --get-id              one line per playlist entry: its link, or its id when it has no link
//   -f CODE -o T [--write-sub --sub-lang L]   the download, with "[download]  45.3% of ..." progress;
//                         with it --download-archive FILE, --limit-rate RATE, --embed-metadata,
//                         --embed-chapters, --embed-thumbnail, --embed-subs, --sponsorblock-mark CATS,
//                         --sponsorblock-remove CATS
//   --cookies-from-browser BROWSER[:PROFILE]  with any query or download: the browser's cookies
//   -U                    says how the downloader is updated on this system; changes nothing
//   --version
// Links come after "--" and must be http or https. A login never travels in arguments: it is read from
// DURIVO_DOWNLOAD_USER and DURIVO_DOWNLOAD_PASSWORD and handed to yt-dlp on its standard input; the
// password is masked in everything printed. yt-dlp runs without any user configuration file.
// Exit status: yt-dlp's, 2 for arguments this program refuses.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {

// What one run does. Each mode option overwrites the mode set before it, so with "-F --get-id" the
// last one wins; without any of them the run is a download.
enum class TMode { Download, Formats, FileName, Subtitles, Thumbnail, Ids, Update, Version };

// Filled by ParseArguments. Cookies and Download are kept apart because main refuses the download
// extras in any other mode, while the cookies go to every yt-dlp run through GCookies.
struct TOptions {
    TMode Mode = TMode::Download;
    QString Output;
    QString Format;
    QString SubLanguage;
    bool WriteSub = false;
    // Parsing accepts any number of links; main insists on exactly one before it starts a mode
    // that needs one.
    QStringList Links;
    QStringList Cookies;  // "--cookies-from-browser" and its value, for every query
    QStringList Download; // what only a download takes
};

// Counts as set only with both parts present: a user name without a password is not handed to
// yt-dlp at all.
struct TLogin {
    QString User;
    QString Password;
    bool IsSet() const { return !User.isEmpty() && !Password.isEmpty(); }
};

// Filled in main before the arguments are parsed, because even a refusal goes through Print, which
// masks with it. RunDownloader sends it.
TLogin GLogin;
QStringList GCookies; // "--cookies-from-browser" and its value, or nothing

// Writes one UTF-8 line and flushes at once, so a program reading through a pipe sees progress as
// it happens. Every line of output goes through here, because this is the one place where the
// password is masked.
void Print(const QString& line, FILE* stream = stdout)
{
    QString text = line;
    // The test for an empty password is needed: an empty search text matches between all
    // characters and would fill the line with masks.
    if (!GLogin.Password.isEmpty()) {
        text.replace(GLogin.Password, QStringLiteral("****"));
        // The Base64 form of user:password is what RunDownloader puts into the Authorization
        // header. It does not contain the password as plain text, so it needs a replacement of its
        // own.
        const QString basic = QString::fromLatin1((GLogin.User + QLatin1Char(':') + GLogin.Password).toUtf8().toBase64());
        text.replace(basic, QStringLiteral("****"));
    }
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Returns the exit status for a refusal, so that a caller can report and leave in one statement.
int Refuse(const QString& message)
{
    Print(QStringLiteral("ERROR: ") + message, stderr);
    return 2;
}

bool IsWebLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

// The pattern must cover the whole value: without the anchors "50Kfoo" would pass as a rate,
// because "50K" matches inside it. anchoredPattern also groups the pattern, so the anchors hold
// for each alternative of the browser list and not just the first and last.
bool Matches(const QString& value, const char* pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern))).match(value).hasMatch();
}

// The option at i when it is one of the download extras or the cookies: how many arguments it took (0:
// another option), -1 with *error when its value is refused.
int DownloadOption(const QStringList& arguments, int i, TOptions& options, QString& error)
{
    static const QStringList kFlags = { "--embed-metadata", "--embed-chapters", "--embed-thumbnail", "--embed-subs" };
    const QString& a = arguments.at(i);
    if (kFlags.contains(a)) {
        options.Download << a;
        return 1;
    }
    static const QStringList kValued = { "--download-archive", "--limit-rate", "--sponsorblock-mark",
                                         "--sponsorblock-remove", "--cookies-from-browser" };
    if (!kValued.contains(a))
        return 0;
    if (i + 1 >= arguments.size()) {
        error = a + QStringLiteral(" needs a value");
        return -1;
    }
    const QString& value = arguments.at(i + 1);
    // The general rule stops a following option from being swallowed as a value:
    // "--download-archive --embed-subs" is refused. It decides for --download-archive alone; the
    // other four options replace the result with their own pattern below.
    bool fits = !value.isEmpty() && !value.startsWith(QLatin1Char('-'));
    // A rate is digits, an optional fraction and at most one capital unit: "50K" and "4.2M" pass,
    // "50k" and "4.2MB" do not. A category list may carry leading dashes, as in "all,-intro",
    // which the general rule would refuse at the start. For cookies only the part before the first
    // colon is checked, so "firefox:work" is judged as "firefox".
    if (a == QLatin1String("--limit-rate"))
        fits = Matches(value, "\\d+(\\.\\d+)?[KMG]?");
    else if (a.startsWith(QLatin1String("--sponsorblock")))
        fits = Matches(value, "-?[a-z_]+(,-?[a-z_]+)*");
    else if (a == QLatin1String("--cookies-from-browser"))
        fits = Matches(value.section(QLatin1Char(':'), 0, 0), "brave|chrome|chromium|edge|firefox|opera|safari|vivaldi");
    if (!fits) {
        error = QStringLiteral("%1: '%2' is not a value it takes").arg(a, value);
        return -1;
    }
    (a == QLatin1String("--cookies-from-browser") ? options.Cookies : options.Download) << a << value;
    return 2;
}

// Reads the classic options; false (with a message) for anything it does not know.
bool ParseArguments(const QStringList& arguments, TOptions& options, QString& error)
{
    // Accepted and dropped. Download passes -c, --no-overwrites and --no-playlist to yt-dlp by
    // itself, while PrintIds lists a whole playlist even when --no-playlist was given.
    static const QStringList kIgnored = { "-s", "--skip-download", "-i", "--no-playlist", "-v", "-c", "-w",
                                          "--verbose", "--continue", "--no-overwrites", "--ignore-errors" };
    static const QStringList kIgnoredWithValue = { "--playlist-start", "--playlist-end" };
    bool links = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // After "--" every argument is a link, even one that starts with a dash. A second "--" is
        // then a link as well and fails the checks in main.
        if (links || a == QLatin1String("--")) {
            if (links)
                options.Links << a;
            links = true;
            continue;
        }
        // Takes the next argument whatever it looks like and moves i onto it, so the loop goes on
        // behind it. The reference a still names the option afterwards, since it is bound to the
        // list element and not to i.
        auto value = [&](QString& target) {
            if (i + 1 >= arguments.size()) {
                error = a + QStringLiteral(" needs a value");
                return false;
            }
            target = arguments.at(++i);
            return true;
        };
        QString ignored;
        if (kIgnored.contains(a))
            continue;
        // Has to come before the test for a leading dash further down, which would report the
        // download extras as unknown options.
        const int taken = DownloadOption(arguments, i, options, error);
        if (taken < 0)
            return false;
        if (taken > 0) {
            // The loop adds one itself: an option with a value took 2 arguments, so i moves by 1
            // here and by 1 in the loop.
            i += taken - 1;
            continue;
        }
        // The value has to be consumed although nobody uses it; otherwise the 3 of
        // "--playlist-start 3" would be collected as a link.
        if (kIgnoredWithValue.contains(a)) {
            if (!value(ignored))
                return false;
        } else if (a == QLatin1String("-F") || a == QLatin1String("--list-formats")) {
            options.Mode = TMode::Formats;
        } else if (a == QLatin1String("--get-filename")) {
            options.Mode = TMode::FileName;
        } else if (a == QLatin1String("--list-subs")) {
            options.Mode = TMode::Subtitles;
        } else if (a == QLatin1String("--write-thumbnail")) {
            options.Mode = TMode::Thumbnail;
        } else if (a == QLatin1String("--get-id")) {
            options.Mode = TMode::Ids;
        } else if (a == QLatin1String("-U") || a == QLatin1String("--update")) {
            options.Mode = TMode::Update;
        } else if (a == QLatin1String("--version")) {
            options.Mode = TMode::Version;
        } else if (a == QLatin1String("--write-sub") || a == QLatin1String("--write-subs")) {
            options.WriteSub = true;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (!value(options.Output))
                return false;
        } else if (a == QLatin1String("-f") || a == QLatin1String("--format")) {
            if (!value(options.Format))
                return false;
        } else if (a == QLatin1String("--sub-lang") || a == QLatin1String("--sub-langs")) {
            if (!value(options.SubLanguage))
                return false;
        } else if (a == QLatin1String("-u") || a == QLatin1String("-p") || a == QLatin1String("--username")
                   || a == QLatin1String("--password")) {
            // Command-line arguments show up in the system's process list. The message names the
            // variables to set and does not repeat what was given.
            error = QStringLiteral("a login is not taken from the command line; set DURIVO_DOWNLOAD_USER and "
                                   "DURIVO_DOWNLOAD_PASSWORD");
            return false;
        } else if (a.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("unknown option ") + a;
            return false;
        } else {
            // A link may also stand without "--" before it, as long as it does not begin with a
            // dash.
            options.Links << a;
        }
    }
    return true;
}

// yt-dlp splits its configuration text the way a shell does. Inside single quotes only the single
// quote itself is special, so it is written by closing the quotes, adding it in double quotes and
// opening them again: it's becomes 'it'"'"'s'.
QString QuoteForConfig(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\"'\"'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// ExitCode starts as a failure, so the early returns for a missing or unstartable yt-dlp report 1
// without setting it. Output stays empty after a live run, whose lines were printed instead.
struct TRun {
    int ExitCode = 1;
    QByteArray Output;
};

// Runs yt-dlp. With live set every standard-output line is printed as it comes (debug lines left out),
// otherwise standard output is collected. Warning and error lines of standard error are printed.
TRun RunDownloader(const QStringList& arguments, bool live)
{
    // DURIVO_YTDLP names the program to run and takes precedence; the PATH is searched only when
    // it is unset or empty.
    QString program = QProcessEnvironment::systemEnvironment().value(QStringLiteral("DURIVO_YTDLP"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
    TRun run;
    if (program.isEmpty()) {
        Print(QStringLiteral("ERROR: yt-dlp is not installed (Debian package yt-dlp)"), stderr);
        return run;
    }
    // Colour codes would stand in front of "WARNING:" and "ERROR:", and the tests on the start of
    // a line further down would miss them.
    QStringList all = { QStringLiteral("--ignore-config"), QStringLiteral("--no-colors") };
    // A location of "-" makes yt-dlp read options from standard input, which is where the login is
    // written below. It is asked for only when there is a login to write.
    if (GLogin.IsSet())
        all << QStringLiteral("--config-locations") << QStringLiteral("-");
    all += GCookies;
    all += arguments;

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // yt-dlp gets the login through standard input. Left in the environment, the variables would
    // also be inherited by the programs it starts, such as ffmpeg.
    environment.remove(QStringLiteral("DURIVO_DOWNLOAD_USER"));
    environment.remove(QStringLiteral("DURIVO_DOWNLOAD_PASSWORD"));
    // Python writes to a pipe in blocks; without this the progress lines would arrive in bursts
    // rather than one by one.
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, all);
    // -1 means no time limit, so false is a real failure to start and not a slow machine.
    if (!process.waitForStarted(-1)) {
        Print(QStringLiteral("ERROR: cannot start yt-dlp: ") + process.errorString(), stderr);
        return run;
    }
    if (GLogin.IsSet()) {
        const QString basic = QString::fromLatin1((GLogin.User + QLatin1Char(':') + GLogin.Password).toUtf8().toBase64());
        // All three texts go into one arg() call, which fills the places in a single pass. With
        // chained calls a "%2" inside the user name or password would be taken for a placeholder.
        const QString config = QStringLiteral("--username %1\n--password %2\n--add-header %3\n")
                                   .arg(QuoteForConfig(GLogin.User), QuoteForConfig(GLogin.Password),
                                        QuoteForConfig(QStringLiteral("Authorization:Basic ") + basic));
        process.write(config.toUtf8());
    }
    // The end of input tells yt-dlp that the configuration is complete; with the channel open it
    // would go on waiting for more. Without a login it simply finds an empty input.
    process.closeWriteChannel();

    QByteArray pendingOut, pendingErr;
    // Takes the complete lines out of pending and leaves an unfinished tail for the next read:
    // "ab\ncd" hands on "ab" and keeps "cd". With all set the tail counts as a line too. The
    // splitting is done on bytes and decoding per line, so a UTF-8 character cut in two by a read
    // is whole again before it is decoded.
    auto flushLines = [&](QByteArray& pending, bool isError, bool all) {
        int end;
        while ((end = pending.indexOf('\n')) >= 0 || (all && !pending.isEmpty())) {
            // The last line has no newline. For "cd" end becomes 2 and the removal of 3 bytes
            // below just empties the buffer, which ends the loop.
            if (end < 0)
                end = int(pending.size());
            const QString line = QString::fromUtf8(pending.left(end)).remove(QLatin1Char('\r'));
            pending.remove(0, end + 1);
            if (isError) {
                // Only these two kinds of line matter to the caller; everything else on standard
                // error is dropped.
                if (line.startsWith(QLatin1String("WARNING:")) || line.startsWith(QLatin1String("ERROR:")))
                    Print(line, stderr);
            } else if (!line.startsWith(QLatin1String("[debug]"))) {
                Print(line);
            }
        }
    };
    // No event loop runs here, so waitForReadyRead is also what lets QProcess notice new data and
    // the end of the process. It wakes for standard output only; the 200 ms limit makes sure
    // standard error is looked at regularly even while standard output is silent.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        pendingErr += process.readAllStandardError();
        flushLines(pendingErr, true, false);
        if (live) {
            pendingOut += process.readAllStandardOutput();
            flushLines(pendingOut, false, false);
        } else {
            run.Output += process.readAllStandardOutput();
        }
    }
    // Data can arrive between the last read and the end of the process, and the last line may lack
    // a newline, hence one more read with all set.
    pendingErr += process.readAllStandardError();
    flushLines(pendingErr, true, true);
    if (live) {
        pendingOut += process.readAllStandardOutput();
        flushLines(pendingOut, false, true);
    } else {
        run.Output += process.readAllStandardOutput();
    }
    // After a crash exitCode() means nothing, so a crash is reported as 1.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    return run;
}

// A playlist's first video, into a playlist's first, and so on.
bool FirstVideo(QJsonObject& info)
{
    // Replaces info by its first entry until it is no longer a playlist, so a channel that holds
    // playlists ends at a video. A first entry that is null counts like an empty playlist.
    while (info.value(QStringLiteral("_type")).toString() == QLatin1String("playlist")) {
        const QJsonArray entries = info.value(QStringLiteral("entries")).toArray();
        if (entries.isEmpty() || !entries.first().isObject()) {
            Print(QStringLiteral("ERROR: the playlist holds no videos"), stderr);
            return false;
        }
        info = entries.first().toObject();
    }
    return true;
}

// The video's facts as yt-dlp's JSON; the first entry of a playlist.
bool ReadInfo(const QString& link, const QStringList& extra, QJsonObject& info, int& exitCode)
{
    const TRun run = RunDownloader(QStringList { "-J", "--no-playlist", "--playlist-items", "1" } + extra
                                       + QStringList { "--", link },
                                   false);
    exitCode = run.ExitCode;
    const QJsonDocument document = QJsonDocument::fromJson(run.Output);
    if (run.ExitCode != 0 || !document.isObject()) {
        // On false exitCode is never 0: a run that ended well but printed no JSON object becomes
        // 1. main can therefore return it as it stands.
        if (exitCode == 0)
            exitCode = 1;
        return false;
    }
    info = document.object();
    if (!FirstVideo(info)) {
        exitCode = 1;
        return false;
    }
    return true;
}

// Divides by 1024 until the number is below it or the units run out: 1536 gives "1.50KiB", and
// 1024 TiB stays "1024.00TiB" because the last unit is reached.
QString FormatBytes(double bytes)
{
    static const char* const kUnits[] = { "B", "KiB", "MiB", "GiB", "TiB" };
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return QString::number(bytes, 'f', 2) + QLatin1String(kUnits[unit]);
}

// yt-dlp writes null for a fact it does not know, so null and a missing key both count as absent.
// A 0 or an empty text counts as present.
bool Has(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isNull() && !v.isUndefined();
}

// Numbers become text with up to six significant digits: 30 gives "30" and 29.97 gives "29.97".
// Null, a missing key and other types give an empty text.
QString Text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? QString::number(v.toDouble()) : v.toString();
}

// A page's number as a whole number: far beyond qint64 (1e300 is valid JSON) it is clamped, not undefined.
qint64 Whole(double value)
{
    // The bound of 9.0e18 lies below the qint64 maximum of about 9.22e18, so the conversion is
    // defined for every value left. NaN is sorted out first because comparisons cannot bound it.
    return std::isnan(value) ? 0 : qint64(qBound(-9.0e18, std::floor(value), 9.0e18));
}

// Rounds down and pads on the left to the given width before the "k": 129.5 with width 4 gives "
// 129k".
QString Kbit(double value, int width)
{
    return QStringLiteral("%1k").arg(Whole(value), width);
}

// The note column of the classic table. A format's language is left out: it would stand between
// "audio only" and "DASH" and hide the audio-only marker.
QString FormatNote(const QJsonObject& f)
{
    // Example: note "medium", tbr 129.5, container "m4a_dash", vcodec "none", acodec "mp4a.40.2",
    // asr 44100 and filesize 3145728 give "medium  129k , m4a_dash container, mp4a.40.2 (44100Hz),
    // 3.00MiB". The note and the rate end in a blank and the comma follows it, which explains the
    // blank before the first comma.
    QString res;
    if (Has(f, "format_note"))
        res += Text(f, "format_note") + QLatin1Char(' ');
    if (Has(f, "tbr"))
        res += Kbit(f.value(QLatin1String("tbr")).toDouble(), 4) + QLatin1Char(' ');
    auto comma = [&] {
        if (!res.isEmpty())
            res += QStringLiteral(", ");
    };
    if (Has(f, "container")) {
        comma();
        res += Text(f, "container") + QStringLiteral(" container");
    }
    // A video codec of "none" adds nothing to the note; FormatResolution already says "audio only"
    // for it in the column before.
    const QString vcodec = Text(f, "vcodec");
    if (Has(f, "vcodec") && vcodec != QLatin1String("none")) {
        comma();
        res += vcodec;
    }
    if (Has(f, "fps")) {
        comma();
        res += Text(f, "fps") + QStringLiteral("fps");
    }
    if (Has(f, "acodec")) {
        comma();
        const QString acodec = Text(f, "acodec");
        // Short codec names are padded to five characters, so that the sample rate after "opus"
        // and "mp3" starts at the same place.
        res += acodec == QLatin1String("none") ? QStringLiteral("video only") : acodec.leftJustified(5);
    }
    if (Has(f, "asr"))
        res += QStringLiteral(" (%1Hz)").arg(Whole(f.value(QLatin1String("asr")).toDouble()), 5);
    // The exact size wins; the estimate is used only without it and is marked with "~".
    if (Has(f, "filesize")) {
        comma();
        res += FormatBytes(f.value(QLatin1String("filesize")).toDouble());
    } else if (Has(f, "filesize_approx")) {
        comma();
        res += QLatin1Char('~') + FormatBytes(f.value(QLatin1String("filesize_approx")).toDouble());
    }
    return res.trimmed();
}

// The order matters: a format without video is "audio only" whatever sizes it lists. After that
// come both sizes ("1920x1080"), the height alone ("720p"), yt-dlp's own text and last "unknown".
// toInt() gives 0 for null or missing sizes, so those fall through to the next case.
QString FormatResolution(const QJsonObject& f)
{
    if (Text(f, "vcodec") == QLatin1String("none"))
        return QStringLiteral("audio only");
    const int width = f.value(QLatin1String("width")).toInt();
    const int height = f.value(QLatin1String("height")).toInt();
    if (width > 0 && height > 0)
        return QStringLiteral("%1x%2").arg(width).arg(height);
    if (height > 0)
        return QStringLiteral("%1p").arg(height);
    const QString resolution = Text(f, "resolution");
    return resolution.isEmpty() ? QStringLiteral("unknown") : resolution;
}

int ListFormats(const QJsonObject& info)
{
    Print(QStringLiteral("[info] Available formats for %1:").arg(Text(info, "id")));
    Print(QStringLiteral("format code  extension  resolution note"));
    QJsonArray formats = info.value(QStringLiteral("formats")).toArray();
    // Without a format list the description itself is treated as the one format, so the table
    // still gets a row.
    if (formats.isEmpty())
        formats.append(info);
    for (const QJsonValue& value : std::as_const(formats)) {
        const QJsonObject f = value.toObject();
        QString id = Text(f, "format_id");
        // Keeps the format code a single word, so a reader can split the row at its first blank.
        id.replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString ext = Text(f, "ext");
        // The columns are padded to 12, 10 and 10 characters but never cut: a longer text pushes
        // the rest of the row to the right.
        Print((id.leftJustified(12) + QLatin1Char(' ') + ext.leftJustified(10) + QLatin1Char(' ')
               + FormatResolution(f).leftJustified(10) + QLatin1Char(' ') + FormatNote(f))
                  .trimmed());
    }
    return 0;
}

// Looks at the "subtitles" object only, so automatic captions are not listed. Having no subtitles
// is an answer and not a failure, hence 0 in both cases.
int ListSubtitles(const QJsonObject& info)
{
    const QStringList languages = info.value(QStringLiteral("subtitles")).toObject().keys();
    if (languages.isEmpty())
        Print(QStringLiteral("video has no subtitles"));
    else
        Print(QStringLiteral("Available subtitles for video: ") + languages.join(QStringLiteral(", ")));
    return 0;
}

// One line per entry of yt-dlp's flat playlist JSON (or of the single video it describes).
int PrintEntries(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return 1;
    const QJsonObject info = document.object();
    QJsonArray entries = info.value(QStringLiteral("entries")).toArray();
    // A single video is put into a list of one, so the loop below serves both cases.
    if (info.value(QStringLiteral("_type")).toString() != QLatin1String("playlist"))
        entries = { info };
    for (const QJsonValue& value : std::as_const(entries)) {
        const QJsonObject entry = value.toObject();
        QString link = Text(entry, "url");
        // The "url" of a flat entry can be something other than a web link, such as a bare id;
        // then the page address is tried.
        if (link.isEmpty() || !IsWebLink(link))
            link = Text(entry, "webpage_url");
        link = link.section(QLatin1Char('#'), 0, 0); // yt-dlp's own notes ride in the fragment
        if (IsWebLink(link))
            Print(link);
        else if (!Text(entry, "id").trimmed().isEmpty())
            Print(Text(entry, "id").trimmed());
    }
    return 0;
}

// --flat-playlist lists the entries without looking into each video, which keeps long playlists
// quick. After a failed run nothing is printed as an entry, even if some JSON arrived.
int PrintIds(const QString& link)
{
    const TRun run = RunDownloader({ "-J", "--flat-playlist", "--", link }, false);
    return run.ExitCode != 0 ? run.ExitCode : PrintEntries(run.Output);
}

int WriteThumbnail(const TOptions& options)
{
    if (options.Output.isEmpty())
        return Refuse(QStringLiteral("--write-thumbnail needs -o FILE"));
    const QFileInfo target(options.Output);
    // The work folder lies beside the target so that the rename below stays within one file
    // system. QTemporaryDir removes it with any leftovers on each way out of the method.
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.thumb-XXXXXX"));
    if (!work.isValid())
        return Refuse(QStringLiteral("cannot write into ") + target.absolutePath());
    const TRun run = RunDownloader({ "--skip-download", "--write-thumbnail", "--no-playlist", "--playlist-items", "1",
                                     "-o", "thumbnail:" + work.path() + "/thumb.%(ext)s", "--", options.Links.first() },
                                   true);
    // The image's extension is known only after the download, so the file is found by listing the
    // folder. The outcome hangs on that file: if one was written the run counts as done, even when
    // yt-dlp reported a failure.
    const QStringList written = QDir(work.path()).entryList(QDir::Files);
    if (written.isEmpty()) {
        Print(QStringLiteral("WARNING: no thumbnail"), stderr);
        return run.ExitCode != 0 ? run.ExitCode : 1;
    }
    // QFile::rename does not overwrite, so the old target has to go first. By now the new image is
    // already on disk, and a failed download has left the old one alone.
    QFile::remove(target.absoluteFilePath());
    if (!QFile::rename(work.filePath(written.first()), target.absoluteFilePath())) {
        Print(QStringLiteral("ERROR: cannot write ") + target.absoluteFilePath(), stderr);
        return 1;
    }
    Print(QStringLiteral("[info] Writing video thumbnail to: ") + target.absoluteFilePath());
    return 0;
}

int Download(const TOptions& options)
{
    if (options.Format.isEmpty() || options.Output.isEmpty())
        return Refuse(QStringLiteral("a download needs -f FORMAT and -o TEMPLATE"));
    // --newline gives each progress report a line of its own; otherwise yt-dlp redraws one line
    // and flushLines would find no line end to split at. In the template the estimated size after
    // the comma stands in when the total is not known.
    QStringList arguments = {
        "--newline", "--no-playlist", "-c", "--no-overwrites", "-f", options.Format, "-o", options.Output,
        "--progress-template",
        "download:[download] %(progress._percent_str)s of %(progress._total_bytes_str,progress._total_bytes_estimate_str)s"
        " at %(progress._speed_str)s ETA %(progress._eta_str)s"
    };
    // Subtitles are requested only with a language; --write-sub on its own adds nothing.
    if (options.WriteSub && !options.SubLanguage.isEmpty())
        arguments << "--write-subs" << "--sub-langs" << options.SubLanguage;
    arguments += options.Download;
    // The "--" keeps yt-dlp from reading the link as an option.
    arguments << "--" << options.Links.first();
    return RunDownloader(arguments, true).ExitCode;
}

} // namespace

// The order counts: the login is read first because Print needs it for masking, the arguments are
// parsed next, and GCookies is set before the first call of RunDownloader, which adds it to each
// run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    GLogin.User = environment.value(QStringLiteral("DURIVO_DOWNLOAD_USER"));
    GLogin.Password = environment.value(QStringLiteral("DURIVO_DOWNLOAD_PASSWORD"));

    TOptions options;
    QString error;
    if (!ParseArguments(app.arguments().mid(1), options, error))
        return Refuse(error);
    GCookies = options.Cookies;
    // Checked after parsing, since the mode may come later than the extra: "--embed-subs -F" is
    // refused as well.
    if (!options.Download.isEmpty() && options.Mode != TMode::Download)
        return Refuse(options.Download.first() + QStringLiteral(" goes with a download only"));
    // This mode and the next are answered before the link is checked, because they need none.
    if (options.Mode == TMode::Update) {
        Print(QStringLiteral("The video downloader is yt-dlp from the system's packages. It is updated with the "
                             "system's package manager (for example: sudo apt update && sudo apt install --only-upgrade "
                             "yt-dlp). Nothing was changed."));
        return 0;
    }
    if (options.Mode == TMode::Version) {
        const TRun run = RunDownloader({ "--version" }, false);
        Print(QString::fromUtf8(run.Output).trimmed() + QStringLiteral(" (yt-dlp)"));
        return run.ExitCode;
    }
    if (options.Links.size() != 1)
        return Refuse(QStringLiteral("give exactly one link after --"));
    if (!IsWebLink(options.Links.first()))
        return Refuse(QStringLiteral("'%1' is not a valid URL: only http and https links are accepted")
                          .arg(options.Links.first()));

    QJsonObject info;
    int exitCode = 1;
    switch (options.Mode) {
    case TMode::Formats:
        return ReadInfo(options.Links.first(), {}, info, exitCode) ? ListFormats(info) : exitCode;
    case TMode::FileName: {
        const QString output = options.Output.isEmpty() ? QStringLiteral("%(title)s.%(ext)s") : options.Output;
        const TRun run = RunDownloader({ "--simulate", "--no-playlist", "--playlist-items", "1", "-o", output, "--print",
                                         "filename", "--", options.Links.first() },
                                       false);
        // The first line is enough for one video. fileName() then drops the folders of the
        // template: "/v/%(title)s.%(ext)s" prints as "Title.mp4".
        const QStringList lines = QString::fromUtf8(run.Output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (run.ExitCode != 0 || lines.isEmpty())
            return run.ExitCode != 0 ? run.ExitCode : 1;
        Print(QFileInfo(lines.first().trimmed()).fileName());
        return 0;
    }
    case TMode::Subtitles:
        return ReadInfo(options.Links.first(), {}, info, exitCode) ? ListSubtitles(info) : exitCode;
    case TMode::Thumbnail:
        return WriteThumbnail(options);
    case TMode::Ids:
        return PrintIds(options.Links.first());
    case TMode::Download:
        return Download(options);
    // Both have returned above. They are listed instead of a default, so the compiler can point
    // out a mode added later and not handled here.
    case TMode::Update:
    case TMode::Version:
        break;
    }
    return 0;
}
