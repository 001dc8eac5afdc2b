#pragma once
// Small test media made with the real ffmpeg at test time. Header only; every function returns
// false and fills errors (ffmpeg's own messages) when the file could not be made.
//
//   mediagen::TMediaRecipe recipe; // 2 s, mpeg4 160x120 at 10 fps, no audio
//   recipe.Audio = { { "ac3", "eng" }, { "libmp3lame", "ger" } };
//   recipe.Subtitles = { { "fre", "" } };
//   mediagen::Make(dir + "/tracks.mkv", recipe);

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace mediagen {

struct TAudioTrack
{
    QString Codec; // ffmpeg encoder: "ac3", "libmp3lame", "aac", "libopus", "flac", "pcm_s16le", ...
    QString Language; // empty: no language tag
    int Frequency = 440; // of the sine tone
};

struct TSubtitleTrack
{
    QString Language; // empty: no language tag
    QString Title; // empty: no title
};

struct TMediaRecipe
{
    int Seconds = 2;
    bool Video = true;
    QString VideoCodec = QStringLiteral("mpeg4");
    int Width = 160;
    int Height = 120;
    int Rate = 10;
    QList<TAudioTrack> Audio;
    QList<TSubtitleTrack> Subtitles; // text tracks: "srt" in Matroska, "mov_text" in MP4/MOV
    QStringList ExtraOutputArguments; // placed before the output name
};

// The ffmpeg of the program folder when the tests know it, else the one on PATH.
inline QString FFmpegPath()
{
#ifdef DURIVO_PROGRAM_DIR
    const QString inProgramFolder = QStringLiteral(DURIVO_PROGRAM_DIR "/FFmpeg/ffmpeg");
    if (QFileInfo(inProgramFolder).isExecutable())
        return inProgramFolder;
#endif
    return QStringLiteral("ffmpeg");
}

// Runs ffmpeg quietly with these arguments (no standard input, overwriting the output).
inline bool RunFFmpeg(const QStringList& arguments, QString* errors = nullptr, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(FFmpegPath(), QStringList { "-nostdin", "-hide_banner", "-v", "error", "-y" } + arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        if (errors)
            *errors = QStringLiteral("ffmpeg did not finish: ") + process.errorString();
        return false;
    }
    if (errors)
        *errors = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

inline bool MakeEmptyFile(const QString& path)
{
    return WriteFile(path, QByteArray());
}

// A subtitle file with one cue per second.
inline bool MakeSrt(const QString& path, int seconds = 2)
{
    QByteArray text;
    for (int i = 0; i < seconds; ++i)
        text += QStringLiteral("%1\n00:00:%2,000 --> 00:00:%2,900\nLine %1\n\n")
                    .arg(i + 1)
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    return WriteFile(path, text);
}

// Lays out the file described by recipe; the container follows the output's extension.
inline bool Make(const QString& path, const TMediaRecipe& recipe, QString* errors = nullptr)
{
    QTemporaryDir work;
    if (!work.isValid())
        return false;
    const QString duration = QString::number(recipe.Seconds);
    QStringList args;
    QStringList maps;
    int input = 0;
    if (recipe.Video) {
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                    .arg(recipe.Width).arg(recipe.Height).arg(recipe.Rate).arg(duration);
        maps << "-map" << QStringLiteral("%1:v").arg(input++);
    }
    for (const TAudioTrack& track : recipe.Audio) {
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(track.Frequency).arg(duration);
        maps << "-map" << QStringLiteral("%1:a").arg(input++);
    }
    for (int i = 0; i < recipe.Subtitles.size(); ++i) {
        const QString srt = work.filePath(QStringLiteral("s%1.srt").arg(i));
        if (!MakeSrt(srt, recipe.Seconds))
            return false;
        args << "-i" << srt;
        maps << "-map" << QStringLiteral("%1:s").arg(input++);
    }
    args << maps;
    if (recipe.Video)
        args << "-c:v" << recipe.VideoCodec;
    for (int i = 0; i < recipe.Audio.size(); ++i) {
        args << QStringLiteral("-c:a:%1").arg(i) << recipe.Audio[i].Codec;
        if (!recipe.Audio[i].Language.isEmpty())
            args << QStringLiteral("-metadata:s:a:%1").arg(i) << QStringLiteral("language=") + recipe.Audio[i].Language;
    }
    if (!recipe.Subtitles.isEmpty()) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        const bool mp4 = suffix == QLatin1String("mp4") || suffix == QLatin1String("mov") || suffix == QLatin1String("m4v");
        args << "-c:s" << (mp4 ? "mov_text" : "srt");
    }
    for (int i = 0; i < recipe.Subtitles.size(); ++i) {
        if (!recipe.Subtitles[i].Language.isEmpty())
            args << QStringLiteral("-metadata:s:s:%1").arg(i) << QStringLiteral("language=") + recipe.Subtitles[i].Language;
        if (!recipe.Subtitles[i].Title.isEmpty())
            args << QStringLiteral("-metadata:s:s:%1").arg(i) << QStringLiteral("title=") + recipe.Subtitles[i].Title;
    }
    args << recipe.ExtraOutputArguments << "-t" << duration << path;
    return RunFFmpeg(args, errors);
}

// Matroska with mpeg4 video, an "eng" AC-3 and a "ger" MP3 audio track and a "fre" subrip track.
inline bool MakeTracksMkv(const QString& path, int seconds = 2, QString* errors = nullptr)
{
    TMediaRecipe recipe;
    recipe.Seconds = seconds;
    recipe.Audio = { { QStringLiteral("ac3"), QStringLiteral("eng"), 440 },
                   { QStringLiteral("libmp3lame"), QStringLiteral("ger"), 880 } };
    recipe.Subtitles = { { QStringLiteral("fre"), QString() } };
    return Make(path, recipe, errors);
}

// An audio-only MP3.
inline bool MakeMp3(const QString& path, int seconds = 2, QString* errors = nullptr)
{
    TMediaRecipe recipe;
    recipe.Seconds = seconds;
    recipe.Video = false;
    recipe.Audio = { { QStringLiteral("libmp3lame"), QString(), 440 } };
    return Make(path, recipe, errors);
}

// A short video with one audio track in the container of the extension (mp4: h264 needs even sizes).
// A plain picture of one colour ("0xE01010") with a tone: easy to find in a grab of a window.
inline bool MakeColourClip(const QString& path, int seconds, const QString& colour, QString* errors = nullptr)
{
    const QString d = QString::number(seconds);
    return RunFFmpeg({ "-f", "lavfi", "-i", QStringLiteral("color=c=%1:size=160x120:rate=10:duration=%2").arg(colour, d),
                       "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(d), "-c:v", "mpeg4",
                       "-c:a", "libmp3lame", path }, errors);
}

// A video that stands still after its first movingSeconds (mpeg4, 160x120 at 10 fps, with a tone).
inline bool MakeStillClip(const QString& path, int seconds, int movingSeconds, QString* errors = nullptr)
{
    const QString still = QStringLiteral("color=c=0x2050E0:size=160x120:rate=10:duration=%1").arg(seconds - movingSeconds);
    const QString video = movingSeconds > 0
        ? QStringLiteral("testsrc=size=160x120:rate=10:duration=%1[a];%2[b];[a][b]concat=n=2:v=1:a=0")
              .arg(movingSeconds).arg(still)
        : still;
    return RunFFmpeg({ "-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v", "mpeg4", "-q:v", "2",
                       "-c:a", "aac", path }, errors);
}

inline bool MakeVideo(const QString& path, int seconds = 2, const QString& videoCodec = QStringLiteral("mpeg4"),
                      const QString& audioCodec = QStringLiteral("aac"), QString* errors = nullptr)
{
    TMediaRecipe recipe;
    recipe.Seconds = seconds;
    recipe.VideoCodec = videoCodec;
    if (!audioCodec.isEmpty())
        recipe.Audio = { { audioCodec, QString(), 440 } };
    return Make(path, recipe, errors);
}

} // namespace mediagen
