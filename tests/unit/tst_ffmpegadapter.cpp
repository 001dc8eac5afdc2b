// FFmpeg argv rewrites: each row is compared word by word, adapting again changes nothing, and the
// adapted argv runs with the real ffmpeg on a generated source (IN) into a temporary folder (OUT.*).

#include "../integration/mediagen.h"

#include "core/tools/ffmpegadapter.h"

#include <QtTest>

using namespace durivo;

namespace {

QStringList Words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestFFmpegAdapter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rewrites_data();
    void rewrites();

private:
    // Holds the source and what the rows write. Several rows share a name such as OUT.avi, so the
    // -y in each row is needed to let ffmpeg overwrite the file of an earlier one.
    QTemporaryDir FDir;
    QString FSource;
};

// Qt Test calls this once before the rows; if it fails, the rows are not run, since they all need
// the source.
void TestFFmpegAdapter::initTestCase()
{
    QVERIFY(FDir.isValid());
    FSource = FDir.filePath(QStringLiteral("source.mkv"));
    QString log;
    QVERIFY2(mediagen::MakeVideo(FSource, 1, QStringLiteral("mpeg4"), QStringLiteral("aac"), &log), qPrintable(log));
}

// IN must stand as a whole word, while a word that begins with OUT becomes a path. The second
// column must also be a line ffmpeg can run, not just the right text.
void TestFFmpegAdapter::rewrites_data()
{
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");

    QTest::newRow("deinterlace becomes its own chain")
        << Words("-y -i IN -c:v mpeg4 -b:v 512000 -deinterlace -an OUT.avi")
        << Words("-y -i IN -c:v mpeg4 -b:v 512000 -vf yadif -an OUT.avi");
    // yadif has to see the untouched fields: scaling or turning the picture first would mix their
    // lines.
    QTest::newRow("deinterlace goes first in the chain")
        << Words("-y -i IN -c:v mpeg4 -vf crop=80:60:0:0,scale=64:48,transpose=0 -deinterlace -an OUT.avi")
        << Words("-y -i IN -c:v mpeg4 -vf yadif,crop=80:60:0:0,scale=64:48,transpose=0 -an OUT.avi");
    // ffmpeg uses only the last -vf given for a stream, so without the join the scaling would be
    // lost. The joined chain stands where the first one stood.
    QTest::newRow("two video chains join")
        << Words("-y -i IN -c:v mpeg4 -vf scale=64:48 -g 5 -vf hflip -an OUT.avi")
        << Words("-y -i IN -c:v mpeg4 -vf scale=64:48,hflip -g 5 -an OUT.avi");
    QTest::newRow("sample rate and volume chains join")
        << Words("-y -i IN -vn -c:a libmp3lame -ab 64k -af aresample=resampler=soxr -ar 22050 -ac 2 -af volume=0.5 OUT.mp3")
        << Words("-y -i IN -vn -c:a libmp3lame -ab 64k -af aresample=resampler=soxr,volume=0.5 -ar 22050 -ac 2 OUT.mp3");
    QTest::newRow("opus takes 48000 for 44100")
        << Words("-y -i IN -vn -c:a libopus -ab 64k -ar 44100 OUT.opus")
        << Words("-y -i IN -vn -c:a libopus -ab 64k -ar 48000 OUT.opus");
    QTest::newRow("opus keeps a rate it accepts")
        << Words("-y -i IN -vn -c:a libopus -ab 64k -ar 16000 OUT.opus")
        << Words("-y -i IN -vn -c:a libopus -ab 64k -ar 16000 OUT.opus");
    // 22050 is 6050 away from 16000 and 9950 away from 32000, so 16000 is taken.
    QTest::newRow("speex takes the nearest of 8000, 16000, 32000")
        << Words("-y -i IN -vn -f ogg -c:a libspeex -ab 32k -ar 22050 OUT.spx")
        << Words("-y -i IN -vn -f ogg -c:a libspeex -ab 32k -ar 16000 OUT.spx");
    QTest::newRow("speex 44100")
        << Words("-y -i IN -vn -f ogg -c:a libspeex -ar 44100 OUT.spx")
        << Words("-y -i IN -vn -f ogg -c:a libspeex -ar 32000 OUT.spx");
    // Of two -f options for one output ffmpeg obeys the later, which would make OUT.avi an Ogg
    // file.
    QTest::newRow("the container's format wins over Speex's ogg")
        << Words("-y -i IN -c:v mpeg4 -f avi -map 0:0 -map 0:1 -f ogg -c:a libspeex -ab 32k OUT.avi")
        << Words("-y -i IN -c:v mpeg4 -f avi -map 0:0 -map 0:1 -c:a libspeex -ab 32k OUT.avi");
    // With no -f left, ffmpeg picks Matroska from the .mkv name. The libx264 line also gains
    // yuv420p, placed before the output name because options after it would not apply to that
    // file.
    QTest::newRow("Speex's ogg alone gives way to the output name")
        << Words("-y -i IN -c:v libx264 -map 0:0 -map 0:1 -f ogg -c:a libspeex OUT.mkv")
        << Words("-y -i IN -c:v libx264 -map 0:0 -map 0:1 -c:a libspeex -pix_fmt yuv420p OUT.mkv");
    QTest::newRow("wmv format is asf")
        << Words("-y -i IN -c:v wmv2 -f wmv -c:a wmav2 OUT.wmv")
        << Words("-y -i IN -c:v wmv2 -f asf -c:a wmav2 OUT.wmv");
    QTest::newRow("ProRes profile gets 4:2:2")
        << Words("-y -i IN -c:v prores -profile:v 3 -qscale:v 13 -an OUT.mov")
        << Words("-y -i IN -c:v prores -profile:v 3 -qscale:v 13 -an -pix_fmt yuv422p10le OUT.mov");
    QTest::newRow("ProRes with its own pixel format")
        << Words("-y -i IN -c:v prores -profile:v 0 -pix_fmt yuv422p10le -an OUT.mov")
        << Words("-y -i IN -c:v prores -profile:v 0 -pix_fmt yuv422p10le -an OUT.mov");
    QTest::newRow("FLV takes MP3 at 44100")
        << Words("-y -i IN -c:v flv -c:a libmp3lame -ar 48000 OUT.flv")
        << Words("-y -i IN -c:v flv -c:a libmp3lame -ar 44100 OUT.flv");
    QTest::newRow("FLV MP3 without a rate")
        << Words("-y -i IN -c:v flv -f flv -c:a libmp3lame OUT.flv")
        << Words("-y -i IN -c:v flv -f flv -c:a libmp3lame -ar 44100 OUT.flv");
    // 32000 is a rate Speex itself may keep, as the row for 44100 shows, but here the limit of the
    // container decides.
    QTest::newRow("FLV takes Speex at 16000 only")
        << Words("-y -i IN -c:v flv -f ogg -c:a libspeex -ar 32000 OUT.flv")
        << Words("-y -i IN -c:v flv -c:a libspeex -ar 16000 OUT.flv");
    QTest::newRow("NUL is the null device")
        << Words("-y -i IN -pass 1 -passlogfile OUT -c:v mpeg4 -an -f avi NUL")
        << Words("-y -i IN -pass 1 -passlogfile OUT -c:v mpeg4 -an -f avi /dev/null");
    // -itsoffset shifts every stream of the input that follows it, so before a single input it
    // would move picture and sound together. Opening the source twice and taking the sound as 1:1
    // moves the sound alone.
    QTest::newRow("audio delay reads the audio from a shifted second input")
        << Words("-y -itsoffset -0.5 -threads 2 -i IN -ss 00:00:00 -t 00:00:01 -c:v mpeg4 -map 0:0 -map 0:1 -c:a mp2 OUT.avi")
        << Words("-y -threads 2 -i IN -itsoffset -0.5 -i IN -ss 00:00:00 -t 00:00:01 -c:v mpeg4 -map 0:0 -map 1:1 -c:a mp2 OUT.avi");
    // No video is mapped that the sound could be shifted against, so one input is enough.
    QTest::newRow("audio delay of an audio-only line stays")
        << Words("-y -itsoffset 1 -i IN -vn -map 0:1 -c:a mp2 OUT.mp2")
        << Words("-y -itsoffset 1 -i IN -vn -map 0:1 -c:a mp2 OUT.mp2");
    // The source is 10 fps, a rate MPEG-1 does not list.
    QTest::newRow("MPEG-1 at the source's rate")
        << Words("-y -i IN -c:v mpeg1video -b:v 512000 -c:a mp2 OUT.mpeg")
        << Words("-y -i IN -c:v mpeg1video -b:v 512000 -c:a mp2 -strict -1 OUT.mpeg");
    // 25 is in MPEG-1's list of rates, so this line needs no -strict -1.
    QTest::newRow("MPEG-1 with a rate of its own")
        << Words("-y -i IN -c:v mpeg1video -r 25 -an OUT.mpg") << Words("-y -i IN -c:v mpeg1video -r 25 -an OUT.mpg");
    QTest::newRow("input options stay")
        << Words("-y -itsoffset 0 -threads 2 -i IN -c:v mpeg4 -c:a mp2 -ar 44100 OUT.mpeg")
        << Words("-y -itsoffset 0 -threads 2 -i IN -c:v mpeg4 -c:a mp2 -ar 44100 OUT.mpeg");
}

void TestFFmpegAdapter::rewrites()
{
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QCOMPARE(AdaptFFmpegArguments(in).Arguments, out);
    // The expected line goes in as input: a second pass must not, for example, add another yadif
    // or open a third input.
    QCOMPARE(AdaptFFmpegArguments(out).Arguments, out);

    QStringList real;
    for (const QString& a : out) {
        if (a == QLatin1String("IN"))
            real << FSource;
        else if (a.startsWith(QLatin1String("OUT")))
            real << FDir.filePath(a);
        else
            real << a;
    }
    QString log;
    QVERIFY2(mediagen::RunFFmpeg(real, &log), qPrintable(real.join(' ') + "\n" + log));
}

QTEST_GUILESS_MAIN(TestFFmpegAdapter)
#include "tst_ffmpegadapter.moc"
