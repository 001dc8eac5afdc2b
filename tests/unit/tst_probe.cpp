// The probe's parsers over the tools' output, the subtitle files beside a source, and the extractor's
// process handling with stand-in tools (shell scripts in a temporary program folder).

#include "core/media/fileinfoextractor.h"
#include "core/media/fileinfoitem.h"
#include "core/media/probeparsers.h"
#include "core/media/probequeue.h"
#include "core/media/probesplitter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace durivo;

namespace {

// Upper limit in milliseconds for a wait. The waits end as soon as their signal comes, so the full
// minute passes only when a test is about to fail.
constexpr int Wait = 60000;

// A short write counts as a failure. The file is closed before its mode changes, so the whole
// script is on disk by the time it can be run.
bool WriteFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    // Adds the right to execute to the permissions the file already has, which leaves it readable;
    // the shell must be able to read a script in order to run it.
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

// A program folder whose FFmpeg/ffmpeg and MEncoder/mplayer are the given shell scripts.
struct TFakeTools
{
    // Owns the folder and removes it with everything in it when the object goes. The tests declare
    // their TFakeTools before the extractor or queue, so the programs outlive whatever runs them.
    QTemporaryDir Dir;
    QString FFmpeg;
    QString MPlayer;

    TFakeTools(const QByteArray& ffmpegScript, const QByteArray& mplayerScript)
    {
        // Opening a file for writing does not create its folder, so both folders must exist before
        // the scripts are written.
        QDir(Dir.path()).mkpath(QStringLiteral("FFmpeg"));
        QDir(Dir.path()).mkpath(QStringLiteral("MEncoder"));
        FFmpeg = Dir.filePath(QStringLiteral("FFmpeg/ffmpeg"));
        MPlayer = Dir.filePath(QStringLiteral("MEncoder/mplayer"));
        // The first line naming the shell is added here, so callers pass the body of the script
        // alone.
        WriteFile(FFmpeg, "#!/bin/sh\n" + ffmpegScript, true);
        WriteFile(MPlayer, "#!/bin/sh\n" + mplayerScript, true);
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
};

// Prints every argument as "[arg]", then the given lines.
QByteArray EchoArguments(const QByteArray& lines)
{
    // The lines become the format of a printf within single quotes. Callers therefore write a line
    // end as "\\n", which reaches the script as \n and is turned into a line break by printf, and
    // must not use single quotes or percent signs. The quoted "$@" keeps blanks inside an
    // argument.
    return "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\nprintf '" + lines + "'\n";
}

// Tells from Linux's /proc whether a process has ended. No entry means it is gone, and state "Z"
// counts as gone too: such a process has ended and only waits for its parent to collect it.
bool ProcessGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself hold blanks or parentheses, so the
    // last ")" is sought and the state read two characters on. In "123 (sleep) Z 1" the ")" is at
    // 10 and the state at 12.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// Returns 0 for a missing file or one without a number, which no real child process has as its id.
// The line end left by echo is trimmed first.
qint64 ReadPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

QStringList Lines(const QString& text)
{
    // Empty lines are kept, since the spans of the split tests count lines by their index in the
    // output.
    return text.split(u'\n');
}

QString Ints(const QList<int>& list)
{
    QStringList parts;
    for (int v : list)
        parts << QString::number(v);
    return parts.join(u',');
}

// "first:count" of each piece (line index in the output and number of lines), "-" when missing.
QString PieceSpans(const QStringList& lines, const TOutputPieces& pieces)
{
    QStringList spans;
    for (const auto& piece : pieces) {
        if (!piece) {
            spans << QStringLiteral("-");
            continue;
        }
        // The place is found by looking for the first line with the same text as the piece's first
        // line, so a row needs distinct first lines. A piece that exists but has no lines is shown
        // as "-1:0".
        const qsizetype first = piece->isEmpty() ? -1 : lines.indexOf(piece->first());
        spans << QStringLiteral("%1:%2").arg(first).arg(piece->size());
    }
    return spans.join(u' ');
}

// A fact of each piece as its parser reads it, "-" for a missing piece.
QString PieceFacts(const TOutputPieces& pieces, const std::function<QString(const QStringList&)>& fact)
{
    QStringList facts;
    // Each piece is handed to the parser by itself, so a fact shows what the parser would learn
    // from that piece without the rest of the output.
    for (const auto& piece : pieces)
        facts << (piece ? fact(*piece) : QStringLiteral("-"));
    return facts.join(u' ');
}

// Splits the row's output with split and compares the pieces' places and facts with the row's.
void CheckSplit(const std::function<TOutputPieces(const QStringList&, const QStringList&, bool)>& split,
                const std::function<QString(const QStringList&)>& fact)
{
    // The columns are fetched by name from the current row, so both split tables must define these
    // five under the same names and types.
    QFETCH(QString, output);
    QFETCH(QStringList, inputs);
    QFETCH(bool, ended);
    QFETCH(QString, spans);
    QFETCH(QString, facts);

    const QStringList lines = Lines(output);
    const TOutputPieces pieces = split(lines, inputs, ended);
    // There is one entry for each input, in the order of the inputs, even when its piece is
    // missing. It is checked first because the other two comparisons rely on it.
    QCOMPARE(pieces.size(), inputs.size());
    QCOMPARE(PieceSpans(lines, pieces), spans);
    QCOMPARE(PieceFacts(pieces, fact), facts);
}

// Captured from ffmpeg 5.1 run as "ffmpeg -i /m/a.mp4 -i /m/b.mp3 -i /m/bad.mkv -i /m/c.mp4".
const char* FFmpegThreeInputsOutput
    = "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
      "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/m/a.mp4':\n"
      "  Metadata:\n"
      "    encoder         : Lavf59.27.100\n"
      "  Duration: 00:00:01.00, start: 0.000000, bitrate: 116 kb/s\n"
      "  Stream #0:0[0x1](und): Video: mpeg4 (Simple Profile) (mp4v / 0x7634706D), yuv420p, 64x48 [SAR 1:1 DAR 4:3], "
      "29 kb/s, 10 fps, 10 tbr, 10240 tbn (default)\n"
      "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 70 kb/s (default)\n"
      "Input #1, mp3, from '/m/b.mp3':\n"
      "  Metadata:\n"
      "    title           : Input #2, mp3, from '/m/bad.mkv':\n"
      "  Duration: 00:00:02.04, start: 0.025057, bitrate: 64 kb/s\n"
      "  Stream #1:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s\n"
      "[matroska,webm @ 0x5654a5f67280] Format matroska,webm detected only with low score of 1, misdetection possible!\n"
      "[matroska,webm @ 0x5654a5f67280] EBML header parsing failed\n"
      "/m/bad.mkv: Invalid data found when processing input";

} // namespace

// The tests run from plain text to processes: first the parsers on fixed lines, then the search
// for subtitle files and the splitting of shared output, and last the extractor and the queue with
// real child processes. A slot whose name ends in _data fills the table for the slot of the same
// name without it.
class TestProbe : public QObject
{
    Q_OBJECT

private slots:
    void ffmpegAudioLine_data();
    void ffmpegAudioLine();
    void ffmpegTwoAudioStreams();
    void audioExtension_data();
    void audioExtension();
    void ffmpegDuration_data();
    void ffmpegDuration();
    void durationSeconds_data();
    void durationSeconds();
    void ffmpegVideoId_data();
    void ffmpegVideoId();
    void videoPicture_data();
    void videoPicture();
    void coverArtIsNoVideo_data();
    void coverArtIsNoVideo();
    void badStreamNumberStopsParse();
    void mplayerOutput_data();
    void mplayerOutput();
    void subtitleFilesBeside();

    void splitFFmpeg_data();
    void splitFFmpeg();
    void splitMPlayer_data();
    void splitMPlayer();
    void groupSize_data();
    void groupSize();

    void extractorPassesPathIntact_data();
    void extractorPassesPathIntact();
    void extractorTimeLimitStopsTools();
    void extractorAbortThenReuse();
    void extractorToolMissing();
    void queueKeepsInputOrder();
    void queueToolErrorEndsBatch();
    void queueAbort();
    void queueGroupsAndFallsBack();
};

// The details are expected in upper case, and so is a language the line names: "(und)" gives
// "UND". The "Und" put in where the line names none keeps its own spelling.
void TestProbe::ffmpegAudioLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text"); // empty: the line yields nothing
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("extension");

    QTest::newRow("language") << "Stream #0:1(eng): Audio: ac3, 48000 Hz, 5.1(side), fltp, 384 kb/s"
                              << "ENG, AC3, 48000 HZ, 5.1(SIDE), FLTP, 384 KB/S" << 1 << ".ac3";
    QTest::newRow("no language") << "Stream #0:1: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s"
                                 << "Und, MP3, 44100 HZ, STEREO, FLTP, 128 KB/S" << 1 << ".mp3";
    // The number in brackets is not the stream's index: "#0:1[0x81]" still gives 1.
    QTest::newRow("hex id") << "Stream #0:1[0x81](eng): Audio: ac3, 48000 Hz, stereo, fltp, 192 kb/s"
                            << "ENG, AC3, 48000 HZ, STEREO, FLTP, 192 KB/S" << 1 << ".ac3";
    // Parentheses after the stream kind are the codec's, not a language.
    QTest::newRow("codec profile") << "Stream #0:1: Audio: aac (LC), 44100 Hz, stereo"
                                   << "Und, AAC (LC), 44100 HZ, STEREO" << 1 << ".m4a";
    QTest::newRow("ts no language") << "Stream #0:1[0x101]: Audio: mp2 ([4][0][0][0] / 0x0004), 48000 Hz, stereo, fltp"
                                    << "Und, MP2 ([4][0][0][0] / 0X0004), 48000 HZ, STEREO, FLTP" << 1 << ".mp2";
    // Lines as ffmpeg 5.1 prints them (indented).
    QTest::newRow("real mkv ac3") << "  Stream #0:1(eng): Audio: ac3, 48000 Hz, mono, fltp, 96 kb/s (default)"
                                  << "ENG, AC3, 48000 HZ, MONO, FLTP, 96 KB/S (DEFAULT)" << 1 << ".ac3";
    QTest::newRow("real mp3") << "  Stream #0:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s"
                              << "Und, MP3, 44100 HZ, MONO, FLTP, 64 KB/S" << 0 << ".mp3";
    QTest::newRow("real mp4 aac")
        << "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 kb/s (default)"
        << "UND, AAC (LC) (MP4A / 0X6134706D), 44100 HZ, STEREO, FLTP, 128 KB/S (DEFAULT)" << 1 << ".m4a";
    // A codec without a known extension is still listed; its extension is just empty.
    QTest::newRow("opus") << "Stream #0:3(jpn): Audio: opus, 48000 Hz, stereo, fltp" << "JPN, OPUS, 48000 HZ, STEREO, FLTP"
                          << 3 << "";
    // Without a comma after the codec there is no entry at all, not an entry with empty details.
    QTest::newRow("details without comma") << "Stream #0:1: Audio: pcm_s16le" << "" << 0 << "";
    QTest::newRow("subtitle") << "Stream #0:3(fre): Subtitle: subrip" << "" << 0 << "";
    // The text that looks like a stream is part of a file name here, so a line counts only when it
    // begins with "Stream", apart from leading blanks.
    QTest::newRow("not a stream line") << "Input #0, matroska,webm, from 'Stream #0:1(eng): Audio: ac3, x.mkv':" << ""
                                       << 0 << "";
}

void TestProbe::ffmpegAudioLine()
{
    QFETCH(QString, line);
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(QString, extension);

    TProbeResult r;
    // A line that yields nothing is no error: parsing succeeds and leaves the lists empty.
    QVERIFY(ParseFFmpegOutput({ line }, r));
    // The three lists belong together by position, so a skipped line must add to none of them.
    if (text.isEmpty()) {
        QVERIFY(r.AudioStreams.isEmpty());
        QVERIFY(r.AudioIndexes.isEmpty());
        QVERIFY(r.AudioExtensions.isEmpty());
        return;
    }
    QCOMPARE(r.AudioStreams, QStringList { text });
    QCOMPARE(r.AudioIndexes, QList<int> { id });
    QCOMPARE(r.AudioExtensions, QStringList { extension });
}

// Reads a whole output rather than one line, to see that the streams do not disturb each other:
// video 0, audio 1, 2 and 4, and subtitle 3 between them.
void TestProbe::ffmpegTwoAudioStreams()
{
    // As ffmpeg 5.1 prints a Matroska file with eng AC-3, ger MP3 and fre subrip tracks.
    const QStringList lines = Lines(QStringLiteral(
        "Input #0, matroska,webm, from 'out.mkv':\n"
        "  Metadata:\n"
        "    ENCODER         : Lavf59.27.100\n"
        "  Duration: 00:00:01.05, start: 0.000000, bitrate: 257 kb/s\n"
        "  Stream #0:0: Video: mpeg4 (Simple Profile), yuv420p(tv, progressive), 160x120 [SAR 1:1 DAR 4:3], 10 fps, "
        "10 tbr, 1k tbn\n"
        "    Metadata:\n"
        "      DURATION        : 00:00:01.025000000\n"
        "  Stream #0:1(eng): Audio: ac3, 44100 Hz, mono, fltp, 96 kb/s (default)\n"
        "  Stream #0:2(ger): Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s\n"
        "  Stream #0:3(fre): Subtitle: subrip\n"
        "  Stream #0:4: Audio: opus, 48000 Hz, stereo, fltp\n"
        "At least one output file must be specified"));
    TProbeResult r;
    QVERIFY(ParseFFmpegOutput(lines, r));
    QCOMPARE(r.AudioStreams.size(), 3);
    QVERIFY(r.AudioStreams[0].startsWith(QLatin1String("ENG, AC3, ")));
    QVERIFY(r.AudioStreams[1].startsWith(QLatin1String("GER, MP3, ")));
    // These are FFmpeg's stream numbers, not positions in the list, so the subtitle stream leaves
    // a gap between 2 and 4.
    QCOMPARE(r.AudioIndexes, (QList<int> { 1, 2, 4 }));
    // The empty text holds the place of the Opus stream; without it the extensions would no longer
    // line up with the indexes.
    QCOMPARE(r.AudioExtensions, (QStringList { ".ac3", ".mp3", "" }));
    QCOMPARE(r.FFmpegVideoID, 0);
    // The fraction is dropped, and the indented DURATION line of the video's metadata, though it
    // comes later, does not replace the value.
    QCOMPARE(r.DurationStr, QStringLiteral("00:00:01"));
    QVERIFY(r.ParseErrors.isEmpty());
}

// The codec is matched by parts of its text, without case, so the order of the checks matters
// where a text fits more than one entry.
void TestProbe::audioExtension_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("extension");
    QTest::newRow("vorbis") << "vorbis" << ".ogg";
    QTest::newRow("upper case") << "VORBIS" << ".ogg";
    QTest::newRow("mp3float") << "mp3 (mp3float)" << ".mp3";
    QTest::newRow("lame") << "lame" << ".mp3";
    QTest::newRow("mpa1l3") << "mpa1l3" << ".mp3";
    // The text holds both "aac" and "mpeg", and the expected result shows which of them is looked
    // for first.
    QTest::newRow("mpeg before aac") << "aac mpeg" << ".mp3";
    QTest::newRow("aac") << "aac (lc)" << ".m4a";
    QTest::newRow("truehd before ac3") << "truehd" << ".thd";
    // The text "ac3" within "eac3" is enough, so both codecs share one extension.
    QTest::newRow("eac3") << "eac3" << ".ac3";
    QTest::newRow("pcm") << "pcm_s16le" << ".wav";
    QTest::newRow("mp2") << "mp2" << ".mp2";
    QTest::newRow("mpa1l2") << "mpa1l2" << ".mp2";
    QTest::newRow("amr") << "amr_nb" << ".amr";
    QTest::newRow("flac") << "flac" << ".flac";
    // A codec that fits no entry gets an empty extension, not a default one.
    QTest::newRow("opus") << "opus" << "";
    QTest::newRow("dts") << "dts (dca)" << "";
}

void TestProbe::audioExtension()
{
    QFETCH(QString, codec);
    QFETCH(QString, extension);
    QCOMPARE(AudioExtensionOfCodec(codec), extension);
}

void TestProbe::ffmpegDuration_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("duration");
    QTest::newRow("start") << "Duration: 01:02:03.99, start: 0.000000, bitrate: 800 kb/s" << "01:02:03";
    QTest::newRow("indented") << "  Duration: 00:00:01.05, start: 0.000000, bitrate: 257 kb/s" << "00:00:01";
    QTest::newRow("bitrate only") << "Duration: 00:00:02.04, bitrate: 64 kb/s" << "00:00:02";
    // A duration given as N/A makes the text empty. That differs from an output without a duration
    // line, which leaves "00:00:00.00".
    QTest::newRow("not available") << "Duration: N/A, bitrate: N/A" << "";
    QTest::newRow("not available start") << "Duration: N/A, start: 0.000000, bitrate: N/A" << "";
    QTest::newRow("none") << "Input #0, mp3, from 'a.mp3':\nAt least one output file must be specified"
                          << "00:00:00.00";
    // Each duration line replaces the one before it, which is one reason why output shared by
    // several inputs has to be split before it is parsed.
    QTest::newRow("later wins") << "Duration: 00:00:05.00, start: 0.0\nDuration: 00:10:00.00, start: 0.0"
                                << "00:10:00";
    QTest::newRow("metadata is no duration") << "      DURATION        : 00:00:01.025000000" << "00:00:00.00";
}

void TestProbe::ffmpegDuration()
{
    QFETCH(QString, output);
    QFETCH(QString, duration);
    TProbeResult r;
    QVERIFY(ParseFFmpegOutput(Lines(output), r));
    QCOMPARE(r.DurationStr, duration);
}

void TestProbe::durationSeconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    // 1 * 3600 + 2 * 60 + 3 = 3723.
    QTest::newRow("time") << "01:02:03" << 3723;
    QTest::newRow("no duration") << "00:00:00.00" << 0;
    QTest::newRow("empty") << "" << 0;
    // The hours need two digits at least; a shorter text counts as no duration and is not read as
    // one hour.
    QTest::newRow("seven characters") << "1:02:03" << 0;
    // More than two digits are fine for the hours: 100 * 3600 + 1 = 360001.
    QTest::newRow("hundred hours") << "100:00:01" << 360001;
    QTest::newRow("not a time") << "100:0a:01" << 0;
    // Too large a value stops at the largest int instead of wrapping round to a negative or small
    // number; the next row does the same with hours that do not even fit 64 bits.
    QTest::newRow("more hours than an int holds") << "999999999999999999:00:00" << 2147483647;
    QTest::newRow("more hours than a qint64 holds") << "99999999999999999999999:00:00" << 2147483647;
    // 596523 * 3600 + 14 * 60 + 7 is exactly 2147483647, so this row reaches the limit by plain
    // arithmetic and without being cut.
    QTest::newRow("largest that fits") << "596523:14:07" << 2147483647;
    // A minus sign makes the whole text invalid, so the result is 0 and not a negative length.
    QTest::newRow("negative hours") << "-1:01:02" << 0;
    QTest::newRow("negative hours, odd minutes") << "-1:1: .0" << 0;
}

void TestProbe::durationSeconds()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(ProbeDurationSeconds(text), seconds);
}

void TestProbe::ffmpegVideoId_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("id");
    QTest::newRow("plain") << "  Stream #0:0: Video: mpeg4 (Simple Profile), yuv420p(tv, progressive), 160x120" << 0;
    QTest::newRow("hex") << "Stream #0:0[0x1e0]: Video: mpeg2video (Main), yuv420p(tv, top first)" << 0;
    QTest::newRow("language") << "Stream #0:2(und): Video: h264 (High)" << 2;
    QTest::newRow("hex and language") << "Stream #0:3[0x1](und): Video: h264 (avc1 / 0x31637661)" << 3;
    // Among several video streams the last one is taken, while the audio stream between them
    // changes nothing.
    QTest::newRow("last wins") << "Stream #0:0: Video: h264\nStream #0:1: Audio: aac, 1 Hz\nStream #0:2: Video: png" << 2;
    QTest::newRow("audio only") << "Stream #0:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s" << -1;
    // The stream number must be the second and last part; "0:0:1" is skipped and the id stays at
    // -1, meaning no video.
    QTest::newRow("three parts") << "Stream #0:0:1: Video: h264" << -1;
}

void TestProbe::ffmpegVideoId()
{
    QFETCH(QString, output);
    QFETCH(int, id);
    TProbeResult r;
    QVERIFY(ParseFFmpegOutput(Lines(output), r));
    QCOMPARE(r.FFmpegVideoID, id);
}

// The transfer and depth of the chosen video stream, as FFmpeg 5.1 prints its pixel format.
void TestProbe::videoPicture_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<int>("depth");
    // The three names in the colour field are separated by slashes and the transfer is the third,
    // here smpte2084. The depth comes from the pixel format: yuv420p10le gives 10.
    QTest::newRow("PQ HEVC") << "Stream #0:0: Video: hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/smpte2084, progressive), "
                                "320x180 [SAR 1:1 DAR 16:9], 25 fps" << "smpte2084" << 10;
    QTest::newRow("HLG FFV1") << "Stream #0:0: Video: ffv1, yuv420p10le(tv, bt2020nc/bt2020/arib-std-b67), 160x120, 25 fps"
                              << "arib-std-b67" << 10;
    // A single name without slashes stands for all three, so it is the transfer as well. A pixel
    // format with no depth in its name counts as 8 bits.
    QTest::newRow("one name for all three") << "Stream #0:0(und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, "
                                               "progressive), 1280x720" << "bt709" << 8;
    // Range and field order share the parentheses with the colours; "tv" and "progressive" must
    // not be taken for a transfer.
    QTest::newRow("no colour fields") << "Stream #0:0: Video: mpeg4 (Simple Profile), yuv420p(tv, progressive), 160x120"
                                      << "" << 8;
    QTest::newRow("12-bit, field order") << "Stream #0:0: Video: prores, yuv444p12le(tv, top first), 64x48" << "" << 12;
    // The second video stream is the chosen one, so the transfer and the depth of 10 read from the
    // first must both be replaced, even though the second names no transfer.
    QTest::newRow("the chosen stream's") << "Stream #0:0: Video: hevc, yuv420p10le(tv, bt2020nc/bt2020/smpte2084)\n"
                                            "Stream #0:1: Video: h264, yuv420p, 64x48" << "" << 8;
}

void TestProbe::videoPicture()
{
    QFETCH(QString, output);
    TProbeResult r;
    QVERIFY(ParseFFmpegOutput(Lines(output), r));
    // QTEST fetches the expected value from the named column itself, which is why these two have
    // no QFETCH.
    QTEST(r.VideoTransfer, "transfer");
    QTEST(r.VideoBitDepth, "depth");
}

// As FFmpeg 5.1 and MPlayer 1.5 print music with a cover and a film with a cover beside its video.
void TestProbe::coverArtIsNoVideo_data()
{
    QTest::addColumn<QString>("ffmpeg");
    QTest::addColumn<QString>("mplayer");
    QTest::addColumn<int>("ffmpegVideo");
    QTest::addColumn<int>("mencoderVideo");

    // The mark "(attached pic)" at the end tells a cover from a real video stream.
    const QString png = "  Stream #0:1: Video: png, rgb24(pc), 64x64 [SAR 1:1 DAR 1:1], 90k tbr, 90k tbn (attached pic)";
    QTest::newRow("mp3 with png") << "  Stream #0:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s\n" + png
                                  << "ID_AUDIO_ID=0\nID_DEMUXER=audio" << -1 << -1;
    // MPlayer reports the cover as video 0 like any other video, so the expected -1 has to come
    // from what FFmpeg said about the stream.
    QTest::newRow("flac with png") << "  Stream #0:0: Audio: flac, 44100 Hz, mono, s16\n" + png
                                   << "ID_AUDIO_ID=0\nID_VIDEO_ID=0\n[lavf] stream 1: video (png), -vid 0" << -1 << -1;
    QTest::newRow("m4a with jpeg, default mark")
        << "  Stream #0:0[0x1](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)\n"
           "  Stream #0:1[0x0]: Video: mjpeg (Baseline), yuvj444p(pc), 64x64, 90k tbr, 90k tbn (default) (attached pic)"
        << "ID_AUDIO_ID=0\nID_VIDEO_ID=0" << -1 << -1;
    // The start of FFmpeg's output for a film, used by two rows that differ in whether MPlayer
    // lists the cover too.
    const QString film = "  Stream #0:0[0x1](und): Video: mpeg4 (Simple Profile), yuv420p, 160x120, 10 fps (default)\n"
                         "  Stream #0:1[0x2](und): Audio: aac (LC), 44100 Hz, mono, fltp, 69 kb/s (default)\n";
    QTest::newRow("film, cover after the video")
        << film + "  Stream #0:2[0x0]: Video: mjpeg (Baseline), yuvj444p(pc), 64x64, 90k tbn (attached pic)"
        << "ID_VIDEO_ID=0\nID_AUDIO_ID=0\nID_VIDEO_ID=1" << 0 << 0;
    // The cover takes number 0 in both tools, so the film is 1 in each. Taking the first video
    // would show the picture instead.
    QTest::newRow("film, cover first")
        << "  Stream #0:0: Video: png, rgb24, 64x64, 90k tbn (attached pic)\n"
           "  Stream #0:1: Video: h264 (High), yuv420p, 160x120\n  Stream #0:2: Audio: aac, 44100 Hz, mono"
        << "ID_VIDEO_ID=0\nID_VIDEO_ID=1\nID_AUDIO_ID=0" << 1 << 1;
    // A player that lists fewer video streams than FFmpeg keeps its last one.
    QTest::newRow("film, player lists the video only")
        << film + "  Stream #0:2: Video: mjpeg, 64x64, 90k tbn (attached pic)" << "ID_VIDEO_ID=0" << 0 << 0;
    // FFmpeg numbers all streams together and MPlayer its video streams by themselves, so the same
    // stream is 2 for one and 1 for the other.
    QTest::newRow("two videos, no cover: the last wins")
        << "  Stream #0:0: Video: h264\n  Stream #0:1: Audio: aac, 44100 Hz, mono\n  Stream #0:2: Video: mpeg4"
        << "ID_VIDEO_ID=0\nID_VIDEO_ID=1" << 2 << 1;
}

void TestProbe::coverArtIsNoVideo()
{
    QFETCH(QString, ffmpeg);
    QFETCH(QString, mplayer);
    QFETCH(int, ffmpegVideo);
    QFETCH(int, mencoderVideo);

    TProbeResult r;
    r.FileName = QStringLiteral("/m/song");
    // The rows hold no duration line, and a file whose duration is zero would be dropped instead
    // of added.
    r.DurationStr = QStringLiteral("00:00:03");
    QVERIFY(ParseFFmpegOutput(Lines(ffmpeg), r));
    QVERIFY(ParseMPlayerOutput(Lines(mplayer), r));
    QCOMPARE(r.FFmpegVideoID, ffmpegVideo);
    QCOMPARE(r.AudioStreams.size(), 1); // the audio is read as from any file
    // The ids are checked on the finished item, since MPlayer's lines alone do not tell a cover
    // from a film; both outputs have to be parsed before the item is made.
    const TAddOutcome outcome = MakeFileInfoItem(r, {});
    QVERIFY(outcome.Added);
    QCOMPARE(outcome.Item.FFMmpegVideoID, ffmpegVideo);
    QCOMPARE(outcome.Item.MEncoderVideoID, mencoderVideo);
}

// A stream number that is no integer ends the parse at that line: the result is false and one
// error is noted. What was read before it is kept.
void TestProbe::badStreamNumberStopsParse()
{
    TProbeResult r;
    QVERIFY(!ParseFFmpegOutput({ "Stream #0:1(eng): Audio: ac3, 48000 Hz, stereo",
                                 "Stream #0:x(ger): Audio: mp3, 44100 Hz, stereo",
                                 "Stream #0:3(fre): Audio: mp3, 44100 Hz, stereo",
                                 "Duration: 00:00:05.00, start: 0.000000" },
                               r));
    // The entries before the line stay, and the three lists stay aligned.
    QCOMPARE(r.AudioIndexes, QList<int> { 1 });
    QCOMPARE(r.AudioStreams.size(), 1);
    QCOMPARE(r.AudioExtensions.size(), 1);
    // The duration line stands after the bad line, so it was not reached and the value is still
    // the default.
    QCOMPARE(r.DurationStr, NoDurationText);
    QCOMPARE(r.ParseErrors.size(), 1);

    TProbeResult m;
    // The same rule for MPlayer: audio 2 and video 0 come after the bad line and are not read, so
    // the list holds just 0 and the video id stays -1.
    QVERIFY(!ParseMPlayerOutput({ "ID_AUDIO_ID=0", "ID_AUDIO_ID=x", "ID_AUDIO_ID=2", "ID_VIDEO_ID=0" }, m));
    QCOMPARE(m.AudioMencoderIndexes, QList<int> { 0 });
    QCOMPARE(m.MEncoderVideoID, -1);
    QCOMPARE(m.ParseErrors.size(), 1);
}

void TestProbe::mplayerOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("tracks"); // joined with "|"
    QTest::addColumn<QString>("trackIds");
    QTest::addColumn<QString>("audioIds");
    QTest::addColumn<int>("videoId");

    // ID_SUBTITLE_ID opens a track and the lines after it fill in its language and name. The list
    // shows both in upper case, joined by a comma.
    QTest::newRow("name line") << "ID_SUBTITLE_ID=0\nID_SID_0_LANG=eng\nID_SID_0_NAME=Forced" << "ENG, FORCED" << "0"
                               << "" << -1;
    // Without a name line the text comes from the "[lavf]" line, from after the colon up to the
    // next comma.
    QTest::newRow("lavf line") << "ID_SUBTITLE_ID=3\nID_SID_3_LANG=fre\n[lavf] stream 4: subtitle (subrip), -sid 3, -slang fre"
                               << "FRE, SUBTITLE (SUBRIP)" << "3" << "" << -1;
    // With nothing to take a name from, the track is numbered. The number counts the tracks from 1
    // and is not the id, as the row with id 2 shows.
    QTest::newRow("lavf line without colon") << "ID_SUBTITLE_ID=0\nID_SID_0_LANG=eng\n[lavf] stream 5" << "ENG, SUBTITLE 1"
                                             << "0" << "" << -1;
    // A track without a language line is still listed (language "Und").
    QTest::newRow("no language, lavf line") << "ID_SUBTITLE_ID=0\n[lavf] stream 3: subtitle (srt), -sid 0"
                                            << "UND, SUBTITLE (SRT)" << "0" << "" << -1;
    QTest::newRow("no language, other line") << "ID_SUBTITLE_ID=1\nID_AUDIO_ID=0" << "UND, SUBTITLE 1" << "1" << "0" << -1;
    // A language line counts only for the id it names, so the one for track 0 does not describe
    // track 1.
    QTest::newRow("language of another id") << "ID_SUBTITLE_ID=1\nID_SID_0_LANG=eng" << "UND, SUBTITLE 1" << "1" << ""
                                            << -1;
    QTest::newRow("language, no name") << "ID_SUBTITLE_ID=2\nID_SID_2_LANG=spa\nID_VIDEO_ID=0" << "SPA, SUBTITLE 1" << "2"
                                       << "" << 0;
    // The output may end right after a track is opened; the track must still be added.
    QTest::newRow("last line") << "ID_SUBTITLE_ID=4" << "UND, SUBTITLE 1" << "4" << "" << -1;
    // A track announced twice is listed once, so tracks and ids stay free of duplicates.
    QTest::newRow("same id twice") << "ID_SUBTITLE_ID=0\nID_SID_0_LANG=eng\nID_SUBTITLE_ID=0\nID_SID_0_LANG=eng"
                                   << "ENG, SUBTITLE 1" << "0" << "" << -1;
    QTest::newRow("video last wins") << "ID_VIDEO_ID=0\nID_VIDEO_ID=1" << "" << "" << "" << 1;
    // The key must match in full: "ID_AUDIO_ID_X=9" begins like an audio id but adds none.
    QTest::newRow("audio only mp3") << "ID_AUDIO_ID=0\nID_FILENAME=a.mp3\nID_DEMUXER=audio\nID_AUDIO_ID_X=9" << "" << ""
                                    << "0" << -1;
    // As MPlayer 1.5 prints a Matroska file with two audio tracks and a titled subtitle track.
    QTest::newRow("real mkv") << "Playing out.mkv.\n"
                                 "libavformat file format detected.\n"
                                 "ID_VIDEO_ID=0\n"
                                 "[lavf] stream 0: video (mpeg4), -vid 0\n"
                                 "ID_AUDIO_ID=0\n"
                                 "ID_AID_0_LANG=eng\n"
                                 "[lavf] stream 1: audio (ac3), -aid 0, -alang eng\n"
                                 "ID_AUDIO_ID=1\n"
                                 "ID_AID_1_LANG=ger\n"
                                 "[lavf] stream 2: audio (mp3float), -aid 1, -alang ger\n"
                                 "ID_SUBTITLE_ID=0\n"
                                 "ID_SID_0_LANG=fre\n"
                                 "ID_SID_0_NAME=Forced\n"
                                 "[lavf] stream 3: subtitle (srt), -sid 0, -slang fre, Forced\n"
                                 "ID_FILENAME=out.mkv\n"
                                 "ID_EXIT=EOF"
                              << "FRE, FORCED" << "0" << "0,1" << 0;
    // Blanks and the carriage return of a Windows line end are removed from both ends of a line
    // before it is read.
    QTest::newRow("trimmed lines") << "  ID_SUBTITLE_ID=5 \r\n ID_SID_5_LANG=ita\n  ID_SID_5_NAME=Commentary  "
                                   << "ITA, COMMENTARY" << "5" << "" << -1;
}

void TestProbe::mplayerOutput()
{
    QFETCH(QString, output);
    QFETCH(QString, tracks);
    QFETCH(QString, trackIds);
    QFETCH(QString, audioIds);
    QFETCH(int, videoId);

    TProbeResult r;
    QVERIFY(ParseMPlayerOutput(Lines(output), r));
    QCOMPARE(r.SubtitleTracks.join(u'|'), tracks);
    QCOMPARE(Ints(r.SubtitleTrackIndexes), trackIds);
    QCOMPARE(Ints(r.AudioMencoderIndexes), audioIds);
    QCOMPARE(r.MEncoderVideoID, videoId);
}

void TestProbe::subtitleFilesBeside()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto make = [&](const QString& name) { QVERIFY(WriteFile(dir.filePath(name), "x")); };
    make("movie.mkv");
    make("movie.sub");
    make("movie.srt");
    make("movie.txt");
    // Has no film beside it. The last check asks for the subtitles of other.mkv and must get none,
    // although a file with a fitting name is there.
    make("other.srt");
    // The order is fixed by the extension and follows neither the order of creation nor the
    // alphabet: movie.sub was made first but comes after movie.srt. The text file is no subtitle
    // file here.
    QCOMPARE(FindSubtitleFiles(dir.filePath("movie.mkv")),
             (QStringList { dir.filePath("movie.srt"), dir.filePath("movie.sub") }));

    make("movie.ass");
    make("movie.IDX"); // the extension is matched without case
    QCOMPARE(FindSubtitleFiles(dir.filePath("movie.mkv")),
             (QStringList { dir.filePath("movie.srt"), dir.filePath("movie.IDX"), dir.filePath("movie.ass"),
                            dir.filePath("movie.sub") }));

    // Only the last extension goes; a name differing in case is another file.
    make("show.part1.avi");
    make("show.part1.srt");
    make("SHOW.PART1.ass");
    // Only ".avi" is cut off, leaving "show.part1" as the name to match.
    QCOMPARE(FindSubtitleFiles(dir.filePath("show.part1.avi")), QStringList { dir.filePath("show.part1.srt") });

    // Nothing for a source that does not exist.
    QVERIFY(FindSubtitleFiles(dir.filePath("other.mkv")).isEmpty());
}

// The expected places read "index:lines", so "1:6" is a piece of six lines beginning at index 1.
void TestProbe::splitFFmpeg_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QString>("facts"); // duration of each piece parsed, "-" when missing

    const QString three = QString::fromUtf8(FFmpegThreeInputsOutput).replace(QLatin1String("\\n"), QLatin1String("\n"));
    const QStringList abcd { "/m/a.mp4", "/m/b.mp3", "/m/bad.mkv", "/m/c.mp4" };
    // The metadata line that looks like the next header is not one (it is indented, and so never a header).
    QTest::newRow("stops at a bad input") << three << abcd << true << "1:6 7:8 14:1 -" << "00:00:01 00:00:02 00:00:00.00 -";
    // When the tool was stopped, the last piece begun may be incomplete. Only the first input,
    // closed off by the next header, is certain to be whole.
    QTest::newRow("stopped while on it") << three << abcd << false << "1:6 - - -" << "00:00:01 - - -";
    // No header is printed for a bad file; the error line that begins with its name makes the
    // piece. It holds no duration, so the default shows.
    QTest::newRow("first input bad") << "ffmpeg version 5.1\n/m/a.mp4: No such file or directory" << abcd.mid(0, 2) << true
                                     << "1:1 -" << "00:00:00.00 -";
    // The last input takes the lines up to the end, with FFmpeg's closing message: 0 and 1 for the
    // first, 2 to 4 for the second.
    QTest::newRow("all inputs")
        << "Input #0, mp3, from '/m/a.mp3':\n  Duration: 00:00:03.00, start: 0.0\n"
           "Input #1, mp3, from '/m/b.mp3':\n  Duration: 00:00:04.00, start: 0.0\n"
           "At least one output file must be specified"
        << QStringList { "/m/a.mp3", "/m/b.mp3" } << true << "0:2 2:3" << "00:00:03 00:00:04";
    // A header must name its input: a name that holds "from '...'" is no other input's header.
    QTest::newRow("header of another name")
        << "Input #0, mp3, from '/m/x.mp3':\n  Duration: 00:00:03.00, start: 0.0\nInput #1, mp3, from '/m/a.mp3':"
        << QStringList { "/m/a.mp3", "/m/b.mp3" } << true << "- -" << "- -";
    // A header cut short (the tool cuts long lines) ends the piece before it, and that input is missing.
    QTest::newRow("header not recognised")
        << "Input #0, mp3, from '/m/a.mp3':\n  Duration: 00:00:03.00, start: 0.0\nInput #1, mp3, from '/m/bbbbb\n"
           "  Duration: 00:00:04.00, start: 0.0"
        << QStringList { "/m/a.mp3", "/m/bbbbbbbbbb.mp3" } << false << "0:2 -" << "00:00:03 -";
    // Neither a header nor an error line names an input, so nothing can be said about either file
    // and both are missing.
    QTest::newRow("crashed before any") << "ffmpeg version 5.1" << abcd.mid(0, 2) << true << "- -" << "- -";
    // With a single input there is nobody to confuse it with, so the whole output is its piece
    // even without a header.
    QTest::newRow("one input: the whole output") << "ffmpeg version 5.1\n  Duration: 00:00:05.00, start: 0.0"
                                                 << QStringList { "/m/x:y.mp3" } << true << "0:2" << "00:00:05";
    // A single input that was stopped still gets nothing, although its duration had been printed
    // already.
    QTest::newRow("one input stopped") << "  Duration: 00:00:05.00, start: 0.0" << QStringList { "/m/a.mp3" } << false
                                       << "-" << "-";
}

void TestProbe::splitFFmpeg()
{
    CheckSplit(SplitFFmpegOutput, [](const QStringList& piece) {
        TProbeResult r;
        // The return value is not needed here: the fact compared is the duration, which keeps its
        // default when the piece holds none.
        ParseFFmpegOutput(piece, r);
        return r.DurationStr;
    });
}

// Unlike FFmpeg, MPlayer goes on after a file it cannot read, so a bad file in the middle has a
// piece of its own and the files after it have theirs.
void TestProbe::splitMPlayer_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QString>("facts"); // audio ids of each piece parsed, "-" when missing, "none" when empty

    // As MPlayer 1.5 identifies a video, an unreadable file, an MP3 and a missing file in one run.
    const QString four = QStringLiteral(
        "MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team\n"
        "\n"
        "Playing /m/a.mp4.\n"
        "libavformat file format detected.\n"
        "ID_VIDEO_ID=0\n"
        "[lavf] stream 0: video (mpeg4), -vid 0\n"
        "ID_AUDIO_ID=0\n"
        "[lavf] stream 1: audio (aac), -aid 0, -alang und\n"
        "ID_FILENAME=/m/a.mp4\n"
        "Starting playback...\n"
        "\n"
        "Playing /m/bad.mkv.\n"
        "LAVF_header: av_open_input_stream() failed\n"
        "\n"
        "Playing /m/b.mp3.\n"
        "ID_AUDIO_ID=0\n"
        "Playing /m/other.mp3.\n"
        "ID_AUDIO_ID=3\n"
        "\n"
        "Playing /m/missing.mp4.\n"
        "File not found: '/m/missing.mp4'\n"
        "Failed to open /m/missing.mp4.\n"
        "\n"
        "Exiting... (End of file)\n"
        "ID_EXIT=EOF");
    const QStringList files { "/m/a.mp4", "/m/bad.mkv", "/m/b.mp3", "/m/missing.mp4" };
    // The block of a file not asked for ("/m/other.mp3") is nobody's.
    QTest::newRow("four files") << four << files << true << "2:9 11:3 14:2 19:6" << "0 none 0 none";
    // The run was stopped, so the last block, which nothing follows, may be cut short and is left
    // out.
    QTest::newRow("stopped") << four << files << false << "2:9 11:3 14:2 -" << "0 none 0 -";
    // The fourth name appears nowhere in the output, so it is missing even though the run ended by
    // itself.
    QTest::newRow("crashed on the third") << four << (files.mid(0, 3) << "/m/never.mp4") << true << "2:9 11:3 14:2 -"
                                          << "0 none 0 -";
    // A name printed differently is not taken for another file's start.
    QTest::newRow("name with a dot") << "Playing /m/a.mp4..\nID_AUDIO_ID=1\nPlaying /m/a.mp4.\nID_AUDIO_ID=2"
                                     << QStringList { "/m/a.mp4", "/m/a.mp4." } << true << "2:2 -" << "2 -";
    // The second name is cut short and matches no input. Its line still ends the first block, or
    // audio id 2 would be counted for a.mp4.
    QTest::newRow("name not recognised") << "Playing /m/a.mp4.\nID_AUDIO_ID=1\nPlaying /m/bbbbb\nID_AUDIO_ID=2"
                                         << QStringList { "/m/a.mp4", "/m/bbbbbbbbbb.mp4" } << false << "0:2 -" << "1 -";
    QTest::newRow("one file: the whole output") << "MPlayer\nID_AUDIO_ID=4" << QStringList { "/m/a.mp4" } << true
                                                << "0:2" << "4";
}

void TestProbe::splitMPlayer()
{
    CheckSplit(SplitMPlayerOutput, [](const QStringList& piece) {
        TProbeResult r;
        ParseMPlayerOutput(piece, r);
        const QString ids = Ints(r.AudioMencoderIndexes);
        // "none" tells a piece without audio from a missing piece, which is shown as "-".
        return ids.isEmpty() ? QStringLiteral("none") : ids;
    });
}

// A group is the number of files given to one run of the tools. The rows show what holds it down:
// the files waiting, the ramp, the fixed cap, or the share left for the other runs of the pool.
void TestProbe::groupSize_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("pool");
    QTest::addColumn<int>("ramp");
    QTest::addColumn<int>("size");
    QTest::newRow("one file") << 1 << 2 << 8 << 1;
    QTest::newRow("few files, one run") << 5 << 2 << 8 << 5;
    // Although 200 files wait, the ramp of 8 decides, so the first results do not have to wait for
    // a large group.
    QTest::newRow("first group of many") << 200 << 2 << 8 << 8;
    QTest::newRow("at most the cap") << 200 << 2 << 64 << TProbeQueue::MaxGroupSize;
    // Neither the ramp of 32 nor the 20 waiting files decide here: with a pool of 4 one run takes
    // 10 and leaves the rest to others.
    QTest::newRow("shared on four processors") << 20 << 4 << 32 << 10;
    // The size does not go below 1, even with nothing to share out.
    QTest::newRow("nothing waits") << 0 << 2 << 8 << 1;
}

void TestProbe::groupSize()
{
    QFETCH(int, waiting);
    QFETCH(int, pool);
    QFETCH(int, ramp);
    QFETCH(int, size);
    QCOMPARE(TProbeQueue::GroupSize(waiting, pool, ramp), size);
}

void TestProbe::extractorPassesPathIntact_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << "my  movie .mkv";
    QTest::newRow("double quotes") << "say \"hi\" \\\"there\\.mkv";
    QTest::newRow("single quote and shell") << "it's $(HOME) `x` ;&|*.mkv";
    QTest::newRow("leading dash") << "-i.mkv";
    QTest::newRow("dash and blank") << "-y -i x.mkv";
    QTest::newRow("trailing backslash") << "back\\";
    QTest::newRow("non-ASCII") << "Ünïcödé 日本 ☃.mkv";
    QTest::newRow("NUL") << "NUL";
}

void TestProbe::extractorPassesPathIntact()
{
    QFETCH(QString, name);
    // Both tools first print their arguments and then one line for the parsers, so a single run
    // checks the call as well as the result.
    TFakeTools tools(EchoArguments("  Duration: 00:00:05.00, start: 0.000000, bitrate: 1 kb/s\\n"),
                     EchoArguments("ID_AUDIO_ID=7\\n"));
    const QString path = tools.Path(name);
    QVERIFY(WriteFile(path, "x"));

    // A relative name that begins with "-" is given from the current folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tools.Dir.path());
    TFileInfoExtractor extractor(tools.FFmpeg, tools.MPlayer);
    QSignalSpy finished(&extractor, &TFileInfoExtractor::Finished);
    // The result is kept rather than checked at once: the old current folder has to be restored
    // first, since a failed check would leave the function. It also means the probe must not
    // depend on the current folder once it has started.
    const bool started = extractor.Start(name);
    QDir::setCurrent(previous);
    QVERIFY2(started, qPrintable(extractor.ErrorString()));
    QVERIFY(extractor.IsBusy());
    QVERIFY(finished.wait(Wait));
    QVERIFY(!extractor.IsBusy());

    // The name was given relative, but the tool gets the full path. It begins with "/", so
    // "-i.mkv" or "-y -i x.mkv" cannot be taken for an option.
    QCOMPARE(extractor.FFmpegArgumentsRun(), (QStringList { "-i", path }));
    QCOMPARE(extractor.MPlayerArgumentsRun(), (QStringList { "-identify", "-frames", "0", "-vo", "null", "-ao", "null", path }));
    // What the programs really received, one argument each.
    QCOMPARE(extractor.FFmpegOutput().mid(0, 2), (QStringList { "[-i]", "[" + path + "]" }));
    // The first eight lines are the arguments; the audio id line that the script prints comes
    // after them.
    QCOMPARE(extractor.MPlayerOutput().mid(0, 8),
             (QStringList { "[-identify]", "[-frames]", "[0]", "[-vo]", "[null]", "[-ao]", "[null]", "[" + path + "]" }));
    QCOMPARE(extractor.DurationStr(), QStringLiteral("00:00:05"));
    QCOMPARE(extractor.AudioMencoderIndexes(), QList<int> { 7 });
    // The extractor reports the name as it was given to Start(), not the full path it passed on.
    QCOMPARE(extractor.FileName(), name);
}

void TestProbe::extractorTimeLimitStopsTools()
{
    // The stand-in FFmpeg never ends by itself; its sleeping child is stopped with it.
    TFakeTools tools("sleep 600 &\necho $! > \"$(dirname \"$0\")/sleeper.pid\"\nwait\n",
                     "printf 'ID_AUDIO_ID=0\\n'\n");
    QVERIFY(WriteFile(tools.Path("a.mkv"), "x"));
    TFileInfoExtractor extractor(tools.FFmpeg, tools.MPlayer);
    extractor.SetTimeLimit(300);
    QSignalSpy finished(&extractor, &TFileInfoExtractor::Finished);
    QVERIFY(extractor.Start(tools.Path("a.mkv")));
    QVERIFY(finished.wait(Wait));
    QCOMPARE(finished.size(), 1);
    QVERIFY(extractor.TimedOut());
    QVERIFY(!extractor.IsBusy());
    // A tool stopped by the limit still counts as done; TimedOut() is what tells it from one that
    // ended by itself.
    QCOMPARE(extractor.FFMpegStatus(), TFileInfoExtractor::Done);

    const qint64 sleeper = ReadPid(tools.Path("FFmpeg/sleeper.pid"));
    QVERIFY(sleeper > 0);
    // The child may need a moment to go after it is stopped, so its state is polled instead of
    // checked once.
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGone(sleeper), Wait);

    const TAddOutcome outcome = MakeFileInfoItem(extractor.Result(), {}, [](const QString&) { return 5000; });
    // A probe that ran out of time adds no item, and the log names the time limit as the reason,
    // not a zero duration.
    QVERIFY(!outcome.Added);
    QCOMPARE(outcome.LogLine, "Probe timed out: " + tools.Path("a.mkv"));
}

void TestProbe::extractorAbortThenReuse()
{
    // The arguments are "-i" and the path, so $2 is the file. With exec the sleep takes the place
    // of the shell, and stopping the process stops the sleep itself.
    TFakeTools tools("case \"$2\" in *slow*) exec sleep 600;; esac\n"
                     "printf 'Duration: 00:00:03.00, start: 0.000000\\n'\n",
                     "printf 'ID_VIDEO_ID=0\\n'\n");
    QVERIFY(WriteFile(tools.Path("slow.mkv"), "x"));
    QVERIFY(WriteFile(tools.Path("fast.mkv"), "x"));
    TFileInfoExtractor extractor(tools.FFmpeg, tools.MPlayer);
    QSignalSpy finished(&extractor, &TFileInfoExtractor::Finished);
    QVERIFY(extractor.Start(tools.Path("slow.mkv")));
    // The refused call must leave the running probe alone, which is then ended by Abort().
    QVERIFY(!extractor.Start(tools.Path("fast.mkv"))); // one probe at a time
    extractor.Abort();
    // Checked without an event loop in between: Abort() has finished its work when it returns.
    QVERIFY(!extractor.IsBusy());

    // The extractor is usable at once; the aborted probe never reports.
    QVERIFY2(extractor.Start(tools.Path("fast.mkv")), qPrintable(extractor.ErrorString()));
    QVERIFY(finished.wait(Wait));
    // One signal in all. A late report of the aborted probe would make it two, or end the wait
    // with the results of the wrong file.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(extractor.FileName(), tools.Path("fast.mkv"));
    QCOMPARE(extractor.DurationStr(), QStringLiteral("00:00:03"));
    QCOMPARE(extractor.MEncoderVideoID(), 0);
}

void TestProbe::extractorToolMissing()
{
    TFakeTools tools("exit 0\n", "exit 0\n");
    QVERIFY(WriteFile(tools.Path("a.mkv"), "x"));
    // Each tool is missing in turn while the other one is there. Either case must make Start()
    // fail with an error text and leave the extractor idle, not half started with one tool.
    for (const bool ffmpegMissing : { true, false }) {
        TFileInfoExtractor extractor(ffmpegMissing ? tools.Path("none/ffmpeg") : tools.FFmpeg,
                                     ffmpegMissing ? tools.MPlayer : tools.Path("none/mplayer"));
        QVERIFY(!extractor.Start(tools.Path("a.mkv")));
        QVERIFY(!extractor.ErrorString().isEmpty());
        QVERIFY(!extractor.IsBusy());
    }
}

void TestProbe::queueKeepsInputOrder()
{
    // The first file is the slowest; "zero" prints no duration; "bad" a stream number that is no integer.
    TFakeTools tools("case \"$2\" in *slow*) sleep 1;; esac\n"
                     "case \"$2\" in *zero*) exit 1;; esac\n"
                     "case \"$2\" in *bad*) printf 'Duration: 00:00:04.00, start: 0.0\\nStream #0:x: Audio: ac3, 1 Hz\\n'; exit 1;; esac\n"
                     "printf '  Duration: 00:00:04.00, start: 0.000000\\n  Stream #0:1(eng): Audio: ac3, 48000 Hz, stereo\\n'\n",
                     "printf 'ID_AUDIO_ID=0\\n'\n");
    // Each name selects a case in the script. The missing file is left uncreated below, and the
    // bad file has a valid duration before its faulty stream line.
    const QStringList names { "slow.mkv", "fast1.mkv", "missing.mkv", "zero.mkv", "fast2.mkv", "bad.mkv" };
    QStringList paths;
    for (const QString& name : names) {
        paths << tools.Path(name);
        if (name != "missing.mkv")
            QVERIFY(WriteFile(paths.last(), "x"));
    }

    TProbeQueue queue(tools.FFmpeg, tools.MPlayer, 3);
    queue.SetLanguages({ "eng", "" });
    // All three signals write to one list, so the order between different kinds of events is
    // checked as well.
    QStringList events;
    connect(&queue, &TProbeQueue::ItemReady, this, [&](int index, const TFileInfoItem& item) {
        events << QStringLiteral("item %1 %2 %3").arg(index).arg(QFileInfo(item.FilePath).fileName()).arg(item.EndPosition);
    });
    connect(&queue, &TProbeQueue::FileDropped, this, [&](int index, const QString& path, const QString& log) {
        events << QStringLiteral("drop %1 %2 [%3]").arg(index).arg(QFileInfo(path).fileName(), log);
    });
    connect(&queue, &TProbeQueue::ProbeWarning, this, [&](int index, const QString& path, const QString& message) {
        events << QStringLiteral("warn %1 %2 [%3]").arg(index).arg(QFileInfo(path).fileName(), message);
    });
    QSignalSpy finished(&queue, &TProbeQueue::Finished);
    queue.Add(paths.mid(0, 3));
    // The numbering goes on over both calls: the first three files are 0 to 2 and these are 3 to
    // 5.
    queue.Add(paths.mid(3)); // while the batch runs
    QVERIFY(queue.IsBusy());
    QVERIFY(finished.wait(Wait));
    // The flag is false when the batch ran to its end; the tests for a tool error and for Abort()
    // expect true.
    QCOMPARE(finished.first().first().toBool(), false);
    // Slow.mkv takes a second longer than the others and is still reported first, so later results
    // are held back until their turn. A missing file is dropped with an empty log text, a zero
    // duration with a reason. The bad stream number gives a warning just before its item, which is
    // added because the duration was read.
    QCOMPARE(events, (QStringList { "item 0 slow.mkv 4", "item 1 fast1.mkv 4", "drop 2 missing.mkv []",
                                    "drop 3 zero.mkv [Duration is zero: " + paths[3] + "]", "item 4 fast2.mkv 4",
                                    "warn 5 bad.mkv ['x' is not a valid integer value]", "item 5 bad.mkv 4" }));
    QVERIFY(!queue.IsBusy());

    // A new batch counts from 0 again.
    events.clear();
    queue.Add({ paths[1] });
    QVERIFY(finished.wait(Wait));
    QCOMPARE(events, QStringList { "item 0 fast1.mkv 4" });
}

void TestProbe::queueToolErrorEndsBatch()
{
    TFakeTools tools("printf 'Duration: 00:00:04.00, start: 0.000000\\n'\n", "exit 0\n");
    QVERIFY(WriteFile(tools.Path("a.mkv"), "x"));
    TProbeQueue queue(tools.FFmpeg, tools.Path("none/mplayer"), 2);
    QStringList events;
    connect(&queue, &TProbeQueue::FileDropped, this,
            [&](int index, const QString&, const QString&) { events << QStringLiteral("drop %1").arg(index); });
    connect(&queue, &TProbeQueue::ItemReady, this,
            [&](int index, const TFileInfoItem&) { events << QStringLiteral("item %1").arg(index); });
    connect(&queue, &TProbeQueue::ProbeError, this, [&](int index, const QString&, const QString& message) {
        events << QStringLiteral("error %1").arg(index);
        QVERIFY(!message.isEmpty());
    });
    QSignalSpy finished(&queue, &TProbeQueue::Finished);
    // The missing file is dropped without running a tool, so the error appears at index 1. The
    // third entry could be probed no better and is not reported at all.
    queue.Add({ tools.Path("missing.mkv"), tools.Path("a.mkv"), tools.Path("a.mkv") });
    // Finished may already have been sent from within Add(). Waiting then would be for a second
    // signal that does not come.
    if (finished.isEmpty())
        QVERIFY(finished.wait(Wait));
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(events, (QStringList { "drop 0", "error 1" }));
    QVERIFY(!queue.IsBusy());
}

void TestProbe::queueAbort()
{
    // Neither tool ends by itself, so Finished can only come from the abort; exec makes the sleep
    // the very process that is stopped.
    TFakeTools tools("exec sleep 600\n", "exec sleep 600\n");
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << tools.Path(QStringLiteral("f%1.mkv").arg(i));
        QVERIFY(WriteFile(paths.last(), "x"));
    }
    TProbeQueue queue(tools.FFmpeg, tools.MPlayer, 2);
    QSignalSpy started(&queue, &TProbeQueue::FileStarted);
    QSignalSpy ready(&queue, &TProbeQueue::ItemReady);
    QSignalSpy finished(&queue, &TProbeQueue::Finished);
    queue.Add(paths);
    // Read straight after Add(), without an event loop: the files are announced as started before
    // the call returns.
    QCOMPARE(started.size(), 4); // in one group
    queue.Abort();
    // Abort() sends Finished itself before it returns, once for the whole batch and not for each
    // file.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!queue.IsBusy());
    // The files not yet reported are given up, and none of them turns up as an item.
    QCOMPARE(queue.Pending(), 0);
    QCOMPARE(ready.size(), 0);
}

void TestProbe::queueGroupsAndFallsBack()
{
    // Stand-ins that print per input as the real tools do, and log each run's inputs. FFmpeg stops at
    // an input named "bad"; MPlayer stops (as if crashed) after a file named "crash".
    TFakeTools tools(R"(log="$(dirname "$0")/../runs.log"; run=ffmpeg; k=0
for a in "$@"; do
  [ "$a" = -i ] && continue
  run="$run ${a##*/}"
  case "$a" in *bad*) printf '%s\n' "$run" >> "$log"; printf '%s: Invalid data found when processing input\n' "$a"; exit 1;; esac
  printf 'Input #%d, matroska,webm, from '\''%s'\'':\n  Duration: 00:00:0%d.00, start: 0.0\n' $k "$a" $((k % 5 + 3))
  printf '  Stream #%d:1(eng): Audio: ac3, 48000 Hz, stereo\n' $k
  k=$((k + 1))
done
printf '%s\n' "$run" >> "$log"
)",
                     R"(log="$(dirname "$0")/../runs.log"; run=mplayer
for a in "$@"; do
  case "$a" in /*) ;; *) continue;; esac
  run="$run ${a##*/}"
  printf 'Playing %s.\nID_AUDIO_ID=%d\n' "$a" ${#a}
  case "$a" in *crash*) printf '%s\n' "$run" >> "$log"; exit 139;; esac
done
printf '%s\n' "$run" >> "$log"
)");
    // The names differ in length, from 5 characters for "a.mkv" to 14 for the last, so the length
    // of a path identifies its file.
    const QStringList names { "a.mkv", "bb.mkv", "bad.mkv", "cccc.mkv", "crash.mkv", "ffffff.mkv", "ggggggg.mkv", "line\nbreak.mkv" };
    QStringList paths;
    for (const QString& name : names) {
        paths << tools.Path(name);
        QVERIFY(WriteFile(paths.last(), "x"));
    }
    TProbeQueue queue(tools.FFmpeg, tools.MPlayer, 2);
    QStringList events;
    connect(&queue, &TProbeQueue::ItemReady, this, [&](int index, const TFileInfoItem& item) {
        events << QStringLiteral("item %1 %2 %3 %4 %5")
                      .arg(index)
                      .arg(QFileInfo(item.FilePath).fileName(), item.DurationText, Ints(item.AudioIDs),
                           Ints(item.AudioMencoderIDs));
    });
    connect(&queue, &TProbeQueue::FileDropped, this, [&](int index, const QString& path, const QString& log) {
        // The expected log text is shortened to "zero"; another text would be listed as it is and
        // fail the comparison.
        events << QStringLiteral("drop %1 %2").arg(index).arg(log == "Duration is zero: " + path ? "zero" : log);
    });
    QSignalSpy finished(&queue, &TProbeQueue::Finished);
    queue.Add(paths);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(finished.first().first().toBool(), false);
    // Each file's facts are its own, as the stand-ins print them for its place in the run; the
    // MPlayer audio id is the length of the path (all differ), so a piece given to the wrong file shows.
    const auto mid = [&](int i) { return QString::number(TFileInfoExtractor::ToolFileName(paths[i]).size()); };
    QCOMPARE(events, (QStringList { "item 0 a.mkv 00:00:03 1 " + mid(0), "item 1 bb.mkv 00:00:04 1 " + mid(1),
                                    "drop 2 zero", "item 3 cccc.mkv 00:00:03 1 " + mid(3),
                                    "item 4 crash.mkv 00:00:04 1 " + mid(4), "item 5 ffffff.mkv 00:00:03 1 " + mid(5),
                                    "item 6 ggggggg.mkv 00:00:04 1 " + mid(6),
                                    "item 7 line\nbreak.mkv 00:00:03 1 " + mid(7) }));

    // One run for the seven files that can share it; then FFmpeg again for those after the bad one and
    // MPlayer for those after the crash (files needing the same tools share a run); the name with a
    // line break alone.
    QFile log(tools.Path("runs.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList runs = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // One log line for each tool holds the first half of the name, so two lines mean that FFmpeg
    // and MPlayer each ran once for this file. The next step removes both halves of these entries.
    QCOMPARE(runs.filter("line").size(), 2); // its name spans two lines of the log
    runs.removeIf([](const QString& run) { return run.contains("line") || run == "break.mkv"; });
    // The tools run side by side and add to the same log, so the order of its lines is not fixed.
    runs.sort();
    // MPlayer read past bad.mkv and still printed crash.mkv, so cccc.mkv and crash.mkv needed
    // FFmpeg alone, while the two files after the crash needed both tools. Files with different
    // needs are not put in one run, which gives three FFmpeg runs and two of MPlayer. No file is
    // given to the same tool twice once its piece is known.
    QCOMPARE(runs, (QStringList { "ffmpeg a.mkv bb.mkv bad.mkv", "ffmpeg cccc.mkv crash.mkv", "ffmpeg ffffff.mkv ggggggg.mkv",
                                  "mplayer a.mkv bb.mkv bad.mkv cccc.mkv crash.mkv", "mplayer ffffff.mkv ggggggg.mkv" }));
}

// Runs the tests with a core application and no window system. Its event loop is what delivers the
// process and queue signals the tests wait for.
QTEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
