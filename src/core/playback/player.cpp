/*
 * Turns the options of one playback into an MPlayer argument line and drives the MPlayer process
 * in slave mode through TConsoleRunner. Options set with SetOptions are read when StartPlaying
 * composes the line, so changing them does not touch a player that is already running. Output
 * comes back through MPlayerRead, which updates the text, progress and font-cache status, and the
 * end of the process through MPlayerTerminate. Commands go the other way as text lines through
 * Send. Quitting is asynchronous, so FQuitting, FStartWhenEnded and FRunSerial tie Stop,
 * StartPlaying and MPlayerTerminate together across event-loop turns.
 */
#include "player.h"

#include "core/tools/commandline.h"
#include "core/tools/subtitlelink.h"
#include "core/tools/consolerunner.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <iterator>

namespace durivo {

namespace {

const QString kQuote = QStringLiteral("\"");

// Ends in a comma because the scale filter follows it in the same chain, for example
// "crop=640:352:0:4,". The four values are texts and go in unchecked.
QString CropFragment(const TPlayerOptions& o)
{
    if (!o.Crop)
        return QString();
    return QStringLiteral("crop=") + o.CropW + ':' + o.CropH + ':' + o.CropX + ':' + o.Cropy + ',';
}

QString DeintFragment(const TPlayerOptions& o)
{
    // The position in the table is the stored method index, so the order must not change. The
    // trailing comma lets a crop or scale filter follow; FilterAndStreamFragment cuts it off when
    // nothing does.
    static const char* const methods[] = { "yadif=0,", "yadif=1:1,", "yadif=3:1,", "pp=lb,", "pp=li,",
                                           "pp=md,",   "pp=ci,",     "kerndeint,", "lavcdeint," };
    if (!o.EnableDeint || o.DeintMethodIndex < 0 || o.DeintMethodIndex >= int(std::size(methods)))
        return QString();
    return QString::fromLatin1(methods[o.DeintMethodIndex]);
}

QString AspectFragment(int index)
{
    // Indexed by the stored aspect setting: 1 gives "-aspect 4/3". An index outside the table adds
    // no option and leaves the aspect to MPlayer.
    static const char* const aspects[] = { "-keepaspect",      "-aspect 4/3",      "-aspect 16/9",    "-aspect 1.85/1",
                                           "-aspect 2.35/1",   "-aspect 1.3333/1", "-aspect 1.7777/1" };
    if (index < 0 || index >= int(std::size(aspects)))
        return QString();
    return QString::fromLatin1(aspects[index]);
}

QString SubtitleFragment(const TPlayerOptions& o, const QString& file)
{
    const TSubtitleInfo& s = o.SubtitleOptions;
    // -noautosub is needed even with subtitles off, because MPlayer would otherwise load a
    // subtitle file that it finds next to the video.
    if (!s.EnableSubtitle || !o.MEncoderChosen)
        return QStringLiteral(" -noautosub ");
    if (o.SubtitleType == TSubtitleType::embedded) {
        // Without a chosen track no option is written at all, which leaves the track to MPlayer's
        // own default.
        if (o.SubtitleTrackIndex >= 0 && !o.SubtitleTrack.isEmpty())
            return QStringLiteral(" -sid ") + o.SubtitleTrack;
        return QString();
    }
    if (o.SubtitleFile.isEmpty() || !QFileInfo::exists(o.SubtitleFile))
        return QStringLiteral(" -noautosub ");
    const QString suffix = QFileInfo(o.SubtitleFile).suffix().toLower();
    if (s.UseSSAStyle && (suffix == QLatin1String("ass") || suffix == QLatin1String("ssa")))
        return QStringLiteral(" -ass -sub ") + QuotedPath(file) + QStringLiteral(" -ass-styles ") + QuotedPath(file);
    QString text = QStringLiteral(" -subfont-autoscale ") + s.FontAutoScale
        + QStringLiteral(" -subfont-blur 2 -subfont-outline 2 -subfont ") + QuotedPath(s.FontPath)
        + QStringLiteral(" -subfont-text-scale ") + s.TextScale + QStringLiteral(" -sub ") + QuotedPath(file);
    // An empty code page means no conversion option; -subcp with nothing after it would swallow
    // the next argument as its value.
    const QString codePage = PlayerCodePage(s.EncodingIndex);
    if (!codePage.isEmpty())
        text += QStringLiteral(" -subcp ") + codePage;
    return text + QStringLiteral(" -subpos ") + s.SubtilePosition + QStringLiteral(" -subdelay ") + PlayerNumber(s.Delay);
}

QString FilterAndStreamFragment(const TPlayerOptions& o)
{
    QString text;
    const QString deint = DeintFragment(o);
    // A height of -2 makes the scale filter work it out from the width and the aspect ratio: width
    // 640 with ForceAspect gives "scale=640:-2". The order in the chain is deinterlace, crop,
    // scale, so deinterlacing sees the untouched lines of the picture.
    if (o.VideoSizeIndex != 0) {
        text = QStringLiteral(" -vf ") + deint + CropFragment(o) + QStringLiteral("scale=") + o.VWidth + ':'
            + (o.ForceAspect ? QStringLiteral("-2") : o.VHeight);
    } else if (!deint.isEmpty()) {
        // Deinterlacing stands alone here, so its separating comma goes: "yadif=1:1," becomes
        // "yadif=1:1".
        text = QStringLiteral(" -vf ") + deint.chopped(1);
    }
    // -vf-add appends to whatever chain -vf set, or starts one. Stored mode 1 becomes rotate=0,
    // since 0 is taken for no rotation.
    if (o.RotateMode > 0)
        text += QStringLiteral(" -vf-add rotate=") + QString::number(o.RotateMode - 1);
    if (!o._AudioStream.isEmpty() && o._AudioStream != QLatin1String("-1"))
        text += QStringLiteral(" -aid ") + o._AudioStream;
    return text;
}

} // namespace

void SetPlayerSubtitleChoice(TPlayerOptions& options, const TFileInfoItem& item)
{
    options.SubtitleType = item.SelectedSubtitleType;
    options.SubtitleTrackIndex = item.SubtitleTrackIndex;
    options.SubtitleTrack = item.SelectedSubtitleTrack();
    options.SubtitleFile = item.SelectedSubtitleFile();
}

// Copies values out of the item and the window options, so later changes there do not reach the
// result. Numbers that the composer joins as text, such as the subtitle position, are converted
// here.
TPlayerOptions BuildPlayerOptions(const TFileInfoItem& item, int fileIndex, const TOptionsSnapshot& options,
                                  int volume)
{
    TPlayerOptions o;
    o.FileName = item.FilePath;
    o.FileIndex = fileIndex;
    o.VideoSizeIndex = options.Codec.VideoSize;
    o.VideoAspectIndex = options.Codec.AspectRatio;
    o.VWidth = options.Codec.Width;
    o.VHeight = options.Codec.Height;
    o.ForceAspect = options.Codec.ForceAspect;
    o.VideoVolumeLevel = volume;
    o.EnableDeint = options.Filters.DeintEnabled;
    o.DeintMethodIndex = options.Filters.DeintMethod;
    o.Crop = options.Filters.CropEnabled;
    o.CropW = options.Filters.CropWidth;
    o.CropH = options.Filters.CropHeight;
    o.CropX = options.Filters.CropX;
    o.Cropy = options.Filters.CropY;
    o.RotateMode = options.Filters.Rotate;
    o.AudioDelay = item.AudioDelay;
    o.StartTime = item.StartPosition;
    o.EndTime = item.EndPosition;
    o._AudioStream = item.SelectedMEncoderAudio();
    TSubtitleInfo& s = o.SubtitleOptions;
    s.EnableSubtitle = options.Main.EnableSubtitles;
    s.EncodingIndex = options.Settings.LangID;
    s.FontPath = options.Settings.FontFilePath;
    s.FontAutoScale = QString::number(options.Settings.AutoScale);
    s.TextScale = options.Settings.DefaultScale;
    s.SubtilePosition = QString::number(options.Settings.SubPos);
    s.Delay = item.SubtitleDelay;
    s.UseSSAStyle = options.Settings.KeepSsaStyles;
    // SubtitleFragment shows subtitles only while this is true; with another encoder the playback
    // runs without them.
    o.MEncoderChosen = options.Main.Encoder == enMEncoder;
    SetPlayerSubtitleChoice(o, item);
    return o;
}

// The array position is the stored index, for example 21 for CP1251, so entries must keep their
// places. The empty last entry makes SubtitleFragment leave out -subcp, while an index out of
// range falls back to a real code page.
QString PlayerCodePage(int index)
{
    // iconv's names; the stored indexes are those of the settings list.
    static const char* const pages[] = { "Unicode",    "UTF-8",      "ISO-8859-1",  "ISO-8859-15", "ISO-8859-2",
                                         "ISO-8859-3", "ISO-8859-4", "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",
                                         "ISO-8859-9", "ISO-8859-13", "ISO-8859-14", "ISO-8859-8", "KOI8-R",
                                         "KOI8-U",     "CP936",      "BIG5",        "SHIFT-JIS",   "CP949",
                                         "CP874",      "CP1251",     "CP1250",      "CP1256",      "" };
    if (index < 0 || index >= int(std::size(pages)))
        return QStringLiteral("Unicode");
    return QString::fromLatin1(pages[index]);
}

// Fifteen digits hide binary rounding: the sum 0.1 + 0.2 comes out as 0.3, not
// 0.30000000000000004.
QString PlayerNumber(double value)
{
    // QString::number ignores the locale: the point is always a point.
    return QString::number(value, 'g', 15);
}

// Tries three line shapes in turn: video with audio (between "V:" and "A-V:"), audio only (between
// "A:" and "("), then video only. *seconds is written only on success, so the caller's value
// survives any other line.
bool ParsePlayerProgress(const QString& line, int* seconds)
{
    // Cuts out the text between two markers, which must both occur in this order. For "A:  12.3 V:
    // 12.3 A-V:  0.000" the markers "V:" and "A-V:" give "  12.3 ".
    auto between = [&line](const QString& first, const QString& second, QString* field) {
        const int a = line.indexOf(first);
        const int b = line.indexOf(second);
        if (a < 0 || b < 0 || a >= b)
            return false;
        *field = line.mid(a + first.size(), b - a - first.size());
        return true;
    };
    QString field;
    if (!between(QStringLiteral("V:"), QStringLiteral("A-V:"), &field)
        && !between(QStringLiteral("A:"), QStringLiteral("("), &field)) {
        // Video only: "V:   3.2  30/ 30 ...": the time is the first word after "V:".
        const int v = line.indexOf(QStringLiteral("V:"));
        // The slash of the frame counter tells a status line from other text that happens to
        // contain "V:".
        if (v < 0 || line.indexOf(QLatin1Char('/'), v) < 0)
            return false;
        field = line.mid(v + 2).trimmed().section(QLatin1Char(' '), 0, 0);
    }
    field = field.trimmed();
    // Drops the point and the single decimal, so "12.3" becomes "12", rounded down. A time with
    // two decimals would leave "12." and fail the digit test below.
    field.chop(2);
    if (field.isEmpty())
        return false;
    // The digit test also rejects a negative time: "-1.5" is cut to "-1" and the minus sign fails.
    // toInt then catches a number too large for int.
    for (QChar c : field)
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    const int value = field.toInt(&ok);
    if (!ok)
        return false;
    *seconds = value;
    return true;
}

// The leading blank matters: the runner reads the first token as a program name and drops it in
// favour of its own executable, so without the blank "-nofs" would be lost. -endpos is a length
// counted from -ss, hence the subtraction: start 30 and end 90 give "-ss 30 -endpos 60". The file
// name comes last and is quoted, so blanks in it do not split it.
QString ComposePlayerArguments(const TPlayerOptions& options, quint64 displayHandle, const QString& subtitleFile)
{
    const TPlayerOptions& o = options;
    const QString subFile = subtitleFile.isEmpty() ? o.SubtitleFile : subtitleFile;
    return QStringLiteral(" -nofs -slave -noquiet -nomouseinput -identify -idx -osdlevel 1 ")
        + FilterAndStreamFragment(o) + QStringLiteral(" -colorkey 0x101010 ") + SubtitleFragment(o, subFile)
        + QStringLiteral(" -delay ") + PlayerNumber(o.AudioDelay) + QStringLiteral(" ") + QStringLiteral(" -ss ")
        + QString::number(o.StartTime) + QStringLiteral(" -endpos ") + QString::number(o.EndTime - o.StartTime)
        + QStringLiteral(" -wid ") + QString::number(displayHandle) + QStringLiteral(" -vo direct3d  ")
        + AspectFragment(o.VideoAspectIndex) + QStringLiteral(" -softvol -softvol-max 300 ")
        + QStringLiteral(" -volume ") + QString::number(o.VideoVolumeLevel) + QStringLiteral(" ")
        + QuotedPath(o.FileName);
}

TPlayer::TPlayer(quint64 displayHandle, const QString& mplayerPath, QObject* parent)
    : QObject(parent), FDisplayHandle(displayHandle), FMPlayer(new TConsoleRunner(this))
{
    // Goes through the setter so that the tool kind is set along with the path.
    SetMplayerPath(mplayerPath);
    // Standard error stays out of TextRead, so MPlayerRead parses standard output alone.
    FMPlayer->SetMergedOutput(false);
    // MPlayer prints a status line per frame; owners look at the position twice a second.
    FMPlayer->SetReadInterval(ReadIntervalMs);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TERM"), QStringLiteral("dumb")); // status lines without terminal escapes
    FMPlayer->SetEnvironment(env);
    connect(FMPlayer, &TConsoleRunner::TextRead, this, &TPlayer::MPlayerRead);
    connect(FMPlayer, &TConsoleRunner::Terminated, this, &TPlayer::MPlayerTerminate);
}

// Defined here because the header only forward-declares QTemporaryDir, and unique_ptr needs the
// complete type to delete it. The runner is a child object and goes with the QObject base.
TPlayer::~TPlayer() = default;

void TPlayer::SetMplayerPath(const QString& path)
{
    FMPlayer->SetExecutable(path);
    // A fixed kind keeps the runner from deriving it from the program's file name, which may be
    // anything.
    FMPlayer->SetToolKind(TToolKind::MPlayer);
}

qint64 TPlayer::ProcessID() const
{
    return FMPlayer->ProcessID();
}

bool TPlayer::IsRunning() const
{
    return FMPlayer->IsRunning();
}

// MPlayer reads the value of -sub as a comma-separated list, so a name with a comma would be taken
// for several files. Such a file gets another path in a temporary directory, created on first need
// and kept as long as the player, since MPlayer may open the path at any time after the start. If
// the directory cannot be created, the original name is used.
QString TPlayer::SubtitleFileForPlayer(const QString& file)
{
    if (!file.contains(QLatin1Char(',')))
        return file;
    if (!FLinkDir)
        FLinkDir = std::make_unique<QTemporaryDir>();
    if (!FLinkDir->isValid())
        return file;
    return CommaFreeSubtitlePath(file, FLinkDir->path(), QStringLiteral("subtitle"));
}

// Rebuilds and stores the line on each call. An executable that does not exist or cannot be run
// clears it, and StartPlaying takes the empty line as a reason not to start.
QString TPlayer::CreateCommandLine()
{
    const QFileInfo program(FMPlayer->Executable());
    if (!program.exists() || !program.isExecutable())
        FCommandLine.clear();
    else
        FCommandLine = ComposePlayerArguments(FPlayerOptions, FDisplayHandle,
                                              SubtitleFileForPlayer(FPlayerOptions.SubtitleFile));
    return FCommandLine;
}

void TPlayer::StartPlaying()
{
    // A plain second call during playback is ignored, because FQuitting is false then. After Stop
    // it leaves a request that MPlayerTerminate picks up.
    if (IsRunning()) {
        // After Stop the old process is on its way out: start as soon as it has gone.
        FStartWhenEnded = FQuitting;
        return;
    }
    FStartWhenEnded = false;
    if (CreateCommandLine().isEmpty())
        return;
    FMPlayer->SetCommandLine(FCommandLine);
    FMPlayer->ClearConsoleOutput();
    FProgress = 0;
    FQuitting = false;
    // A new serial makes a kill timer left over from an earlier run harmless to this one.
    ++FRunSerial;
    // Set before Run so that the psStopped of a failed start, which the runner reports later from
    // the event loop, comes after it.
    SetStatus(psPlaying);
    FMPlayer->Run(); // a failed start still ends in MPlayerTerminate
}

bool TPlayer::Send(const QString& text)
{
    if (!IsRunning())
        return false;
    return FMPlayer->WriteLine(text);
}

bool TPlayer::SendKeepingPause(const QString& text)
{
    // Any other command would let a paused MPlayer play on while the owners show it paused.
    // The prefix takes exactly one blank before the command.
    if (FPlayerStatus != psPaused)
        return Send(text);
    // trimmed() removes the blank that most callers put in front, so " seek 90 2" becomes
    // "pausing_keep seek 90 2".
    return Send(QStringLiteral("pausing_keep ") + text.trimmed());
}

void TPlayer::SetStatus(TPlayerStatus status)
{
    if (FPlayerStatus == status)
        return;
    FPlayerStatus = status;
    emit StatusChanged(status);
}

void TPlayer::Pause()
{
    // MPlayer's pause command is a toggle and sends no answer that is read here, so the status is
    // flipped locally, and only if the line could be written.
    if (!Send(QStringLiteral(" pause ")))
        return;
    SetStatus(FPlayerStatus == psPlaying ? psPaused : psPlaying);
}

void TPlayer::Stop()
{
    // Withdraws a deferred start: Stop, StartPlaying, Stop before the process has ended leaves the
    // player stopped.
    FStartWhenEnded = false;
    if (!IsRunning())
        return;
    Send(QStringLiteral(" quit "));
    // Owners see psStopped at once, although the process may live on for a while; IsRunning tells
    // the difference.
    SetStatus(psStopped);
    // A repeated Stop sends quit again but starts no second timer, so the grace time counts from
    // the first call.
    if (FQuitting)
        return;
    FQuitting = true;
    const quint64 serial = FRunSerial;
    // The serial ties the timer to its run. If run 4 is stopped and run 5 starts within the grace
    // time, the timer still holds 4 and does nothing.
    QTimer::singleShot(QuitGraceMs, this, [this, serial] {
        if (serial == FRunSerial && FQuitting && IsRunning())
            FMPlayer->Stop(); // MPlayer ignored quit
    });
}

bool TPlayer::Seek(int position)
{
    // The type 2 makes the position absolute in seconds; SeekForward and SeekBack use 0, relative
    // to the current position.
    return SendKeepingPause(QStringLiteral(" seek ") + QString::number(position) + QStringLiteral(" 2"));
}

void TPlayer::SeekForward(int sec)
{
    // The sign is part of the text, so sec is a plain distance: 10 gives "seek +10 0".
    SendKeepingPause(QStringLiteral(" seek +") + QString::number(sec) + QStringLiteral(" 0"));
}

void TPlayer::SeekBack(int sec)
{
    SendKeepingPause(QStringLiteral(" seek -") + QString::number(sec) + QStringLiteral(" 0"));
}

bool TPlayer::SetVolume(int level)
{
    // A non-zero last argument sets the level itself, whereas the 0 in VolumeUp and VolumeDown
    // makes the value a step.
    return SendKeepingPause(QStringLiteral(" volume ") + QString::number(level) + QStringLiteral(" 2"));
}

bool TPlayer::VolumeUp()
{
    return SendKeepingPause(QStringLiteral("volume +1 0"));
}

bool TPlayer::VolumeDown()
{
    return SendKeepingPause(QStringLiteral("volume -1 0"));
}

bool TPlayer::SubtitleDelayUp()
{
    return SendKeepingPause(QStringLiteral(" sub_delay +0.1 0"));
}

bool TPlayer::SubtitleDelaYDown()
{
    return SendKeepingPause(QStringLiteral(" sub_delay -0.1 0"));
}

bool TPlayer::AudioDelayUp()
{
    return SendKeepingPause(QStringLiteral(" audio_delay -0.1 0"));
}

bool TPlayer::AudioDelayDown()
{
    return SendKeepingPause(QStringLiteral(" audio_delay +0.1 0"));
}

bool TPlayer::SetAudioDelay(int count)
{
    // The final 1 sets the delay instead of adding to it: count 3 gives "audio_delay 1.5 1"
    // however often it is sent.
    return SendKeepingPause(QStringLiteral(" audio_delay ") + PlayerNumber(count * 0.5) + QStringLiteral(" 1"));
}

void TPlayer::MPlayerRead(const QString& text, bool newLine)
{
    // The emptiness test is needed because owners can clear the list between two rewrites of one
    // line, and last() must not be called on an empty list.
    if (FKeepMplayerOutput) {
        // A rewritten status line replaces its last entry, as on the console.
        if (newLine || FConsoleOutput.isEmpty())
            FConsoleOutput << text;
        else
            FConsoleOutput.last() = text;
    }
    // These lines appear while fonts are being scanned. They change the status but leave
    // FMplayerOutput and FProgress as they were.
    if (text.startsWith(QLatin1String("Scanning dir")) || text.startsWith(QLatin1String("Scanning file"))) {
        SetStatus(psFontCache);
        return;
    }
    if (text.isEmpty()) {
        FMplayerOutput = QStringLiteral("N/A");
        return;
    }
    FMplayerOutput = text;
    int seconds = 0;
    // FProgress keeps the last known position when a line holds no time.
    if (ParsePlayerProgress(text, &seconds))
        FProgress = seconds;
}

void TPlayer::MPlayerTerminate()
{
    // Cleared before PlayingEnded, so a slot may call StartPlaying directly: the runner no longer
    // counts as running, and that call also resets FStartWhenEnded, which prevents a second start
    // below.
    FQuitting = false;
    SetStatus(psStopped);
    if (FKeepMplayerOutput)
        FConsoleOutput << FCommandLine;
    emit PlayingEnded();
    if (FStartWhenEnded) {
        FStartWhenEnded = false;
        // From the event loop: the runner finishes its own end-of-run work first.
        QTimer::singleShot(0, this, [this] {
            // A start made in the meantime by an owner takes precedence.
            if (!IsRunning())
                StartPlaying();
        });
    }
}

} // namespace durivo
