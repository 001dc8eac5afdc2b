#pragma once
// A small DVD-Video folder made at test time from generated media with ffmpeg, spumux and dvdauthor.
// Header only.
//
// Title set 1, title 1: 6 s, chapters at 0, 2 and 4 s; audio 0 = AC3 5.1 "en" with a tone of 440, 700
//   and 1100 Hz in chapters 1, 2 and 3 (MPlayer aid 128), audio 1 = MPEG-1 Layer II stereo "de" with an 880 Hz tone (aid 0); subpicture 0
//   "en": a row of full blocks from 0.5 s to 5.5 s. The sources stay in <parent>/work (t1.mpg: title 1
//   without its subpicture).
// Title set 2, title 2: 3 s; title 3: 2 s; AC3 stereo with a 660 Hz tone, no language.
#include "mediagen.h"

#include <QDir>
#include <QProcess>
#include <QString>

namespace dvdgen {

struct TFacts {
    static constexpr int Titles = 3;
    static constexpr int Title1Seconds = 6;
    static constexpr int Title2Seconds = 3;
    static constexpr int Title3Seconds = 2;
    static constexpr int Title1Tone = 440; // audio 0, chapter 1
    static constexpr int Title1ChapterTones[3] = { 440, 700, 1100 }; // audio 0, chapters 1 to 3
    static constexpr int Title1SecondTone = 880; // audio 1
};

inline bool RunTool(const QString& program, const QStringList& arguments, const QString& folder, QString* errors,
                    const QString& inputFile = QString(), const QString& outputFile = QString())
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(outputFile.isEmpty() ? QProcess::MergedChannels : QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(inputFile.isEmpty() ? QProcess::nullDevice() : inputFile);
    if (!outputFile.isEmpty())
        p.setStandardOutputFile(outputFile);
    p.start(program, arguments);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && errors)
        *errors += program + QStringLiteral(": ") + QString::fromUtf8(p.readAll()) + QString::fromUtf8(p.readAllStandardError());
    return ok;
}

// A sine source of 48 kHz that takes the next of the tones every two seconds.
inline QString ToneSource(const QList<int>& tones, int seconds)
{
    if (tones.size() == 1)
        return QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=48000").arg(tones[0]).arg(seconds);
    QString frequency = QString::number(tones.last());
    for (qsizetype i = tones.size() - 2; i >= 0; --i)
        frequency = QStringLiteral("if(lt(t\\,%1)\\,%2\\,%3)").arg(2 * (i + 1)).arg(tones[i]).arg(frequency);
    return QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*t*%1)':s=48000:d=%2").arg(frequency).arg(seconds);
}

inline QStringList DvdMpegArguments(int seconds, const QList<QPair<QList<int>, QString>>& tones)
{
    QStringList a { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=352x288:rate=25:duration=%1").arg(seconds) };
    for (const auto& tone : tones)
        a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << ToneSource(tone.first, seconds);
    a << QStringLiteral("-map") << QStringLiteral("0:v");
    for (int i = 0; i < tones.size(); ++i)
        a << QStringLiteral("-map") << QStringLiteral("%1:a").arg(i + 1);
    a << QStringLiteral("-target") << QStringLiteral("pal-dvd") << QStringLiteral("-s") << QStringLiteral("352x288")
      << QStringLiteral("-aspect") << QStringLiteral("4:3") << QStringLiteral("-g") << QStringLiteral("10")
      << QStringLiteral("-b:v") << QStringLiteral("1500k");
    for (int i = 0; i < tones.size(); ++i) {
        const QString& codec = tones[i].second;
        const QString n = QString::number(i);
        a << QStringLiteral("-c:a:") + n << codec << QStringLiteral("-ac:a:") + n
          << (codec == QLatin1String("ac3") && i == 0 && tones.size() > 1 ? QStringLiteral("6") : QStringLiteral("2"))
          << QStringLiteral("-b:a:") + n << (codec == QLatin1String("ac3") ? QStringLiteral("384k") : QStringLiteral("192k"));
    }
    return a;
}

// Builds <parent>/DVD/VIDEO_TS (work files in <parent>/work). False with the tools' messages in errors.
inline bool MakeDvdFolder(const QString& parent, QString* errors = nullptr)
{
    const QString work = parent + QStringLiteral("/work");
    QDir().mkpath(work);
    auto write = [&](const QString& name, const QByteArray& text) { return mediagen::WriteFile(work + u'/' + name, text); };
    const QString ffmpeg = mediagen::FFmpegPath();
    const QStringList quiet { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") };
    bool ok = RunTool(ffmpeg, quiet + DvdMpegArguments(6, { { { 440, 700, 1100 }, QStringLiteral("ac3") }, { { 880 }, QStringLiteral("mp2") } }) << QStringLiteral("t1.mpg"), work, errors)
        && RunTool(ffmpeg, quiet + DvdMpegArguments(3, { { { 660 }, QStringLiteral("ac3") } }) << QStringLiteral("t2.mpg"), work, errors)
        && RunTool(ffmpeg, quiet + DvdMpegArguments(2, { { { 660 }, QStringLiteral("ac3") } }) << QStringLiteral("t3.mpg"), work, errors)
        // A text subpicture of full blocks, rendered by spumux with DejaVu Sans.
        && write(QStringLiteral("t1.srt"), "1\n00:00:00,500 --> 00:00:05,500\n\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\n")
        && write(QStringLiteral("spu.xml"),
                 "<subpictures><stream><textsub filename=\"t1.srt\" characterset=\"UTF-8\""
                 " font=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" fontsize=\"40\""
                 " horizontal-alignment=\"center\" vertical-alignment=\"bottom\" movie-width=\"352\""
                 " movie-height=\"288\" movie-fps=\"25\"/></stream></subpictures>\n")
        && RunTool(QStringLiteral("spumux"), { QStringLiteral("-s"), QStringLiteral("0"), QStringLiteral("spu.xml") }, work, errors,
                   work + QStringLiteral("/t1.mpg"), work + QStringLiteral("/t1s.mpg"))
        && write(QStringLiteral("dvd.xml"),
                 "<dvdauthor dest=\"../DVD\">\n <vmgm />\n <titleset>\n  <titles>\n"
                 "   <video format=\"pal\" aspect=\"4:3\" resolution=\"352x288\"/>\n"
                 "   <audio lang=\"en\"/><audio lang=\"de\"/>\n   <subpicture lang=\"en\"/>\n"
                 "   <pgc><vob file=\"t1s.mpg\" chapters=\"0,2,4\"/></pgc>\n  </titles>\n </titleset>\n"
                 " <titleset>\n  <titles>\n   <video format=\"pal\" aspect=\"4:3\" resolution=\"352x288\"/>\n"
                 "   <pgc><vob file=\"t2.mpg\"/></pgc>\n   <pgc><vob file=\"t3.mpg\"/></pgc>\n"
                 "  </titles>\n </titleset>\n</dvdauthor>\n")
        && RunTool(QStringLiteral("dvdauthor"), { QStringLiteral("-x"), QStringLiteral("dvd.xml") }, work, errors);
    return ok && QFileInfo::exists(parent + QStringLiteral("/DVD/VIDEO_TS/VTS_01_1.VOB"));
}

} // namespace dvdgen
