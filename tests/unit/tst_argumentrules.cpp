// Each rewrite rule of a tool's argv alone: a row gives the tool, the rule's name, what goes in and what
// must come out; applying the rule again changes nothing. Every rule has rows.

#include "core/tools/tooladapter.h"

#include <QSet>
#include <QtTest>

using namespace durivo;

// Lets the enum travel through a test table column and QFETCH. The macro has to stand outside any
// namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(durivo::TToolKind)

namespace {

// Splits at blanks and drops empty pieces; quotes have no meaning. An argument in the table
// therefore cannot hold a blank or be empty.
QStringList Words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// One example for one rule. The pointers refer to string literals, which live as long as the
// program, so the table owns nothing.
struct TRow {
    TToolKind Tool;
    // Must equal the name in the tool's rule list exactly, because the rule is looked up by it; a
    // misspelt name would change nothing.
    const char* Rule;
    // Serves only to label the row in the test output.
    const char* Case;
    const char* In;
    // Also used as input: the rule is run on it again and must leave it alone. For a case where
    // the rule must not act, it repeats `In`.
    const char* Out;
    // Whether the rule must report idle priority. It comes last with a default, so rows that do
    // not expect it can leave it out.
    bool Idle = false;
};

// Positions count, since the lists are compared whole. A delay before an input shifts all of that
// input, so "-itsoffset -0.5" moves to a second opening of IN: video stays 0:0 and audio becomes
// 1:1. Speex at 22050 goes to 16000, 6050 away, rather than 32000, 9950 away. For the buffer rule
// the maximum rate is 9800 unless the bitrate is higher: 512 gives 9800, 12000 gives 12000.
// MEncoder's audio id drops by one with the lavf demuxer, so "-aid 1" becomes "-aid 0".
const TRow kRows[] = {
    // FFmpeg
    { TToolKind::FFmpeg, "filter chains", "deinterlace alone", "-i IN -c:v mpeg4 -deinterlace -an OUT.avi",
      "-i IN -c:v mpeg4 -vf yadif -an OUT.avi" },
    { TToolKind::FFmpeg, "filter chains", "deinterlace first in the chain", "-i IN -vf scale=64:48 -deinterlace OUT.avi",
      "-i IN -vf yadif,scale=64:48 OUT.avi" },
    { TToolKind::FFmpeg, "filter chains", "two video chains join at the first",
      "-i IN -vf scale=64:48 -g 5 -filter:v hflip OUT.avi", "-i IN -vf scale=64:48,hflip -g 5 OUT.avi" },
    { TToolKind::FFmpeg, "filter chains", "audio chains join", "-i IN -af a=1 -ar 22050 -filter:a volume=0.5 OUT.mp3",
      "-i IN -af a=1,volume=0.5 -ar 22050 OUT.mp3" },
    { TToolKind::FFmpeg, "filter chains", "input options are not touched", "-vf x -i IN -c:v mpeg4 OUT.avi",
      "-vf x -i IN -c:v mpeg4 OUT.avi" },
    { TToolKind::FFmpeg, "Speex's ogg format", "the container's format wins", "-i IN -f avi -f ogg -c:a libspeex OUT.avi",
      "-i IN -f avi -c:a libspeex OUT.avi" },
    { TToolKind::FFmpeg, "Speex's ogg format", "alone it gives way to the name", "-i IN -f ogg -c:a libspeex OUT.mkv",
      "-i IN -c:a libspeex OUT.mkv" },
    { TToolKind::FFmpeg, "Speex's ogg format", "alone it stays for an Ogg name", "-i IN -f ogg -c:a libspeex OUT.spx",
      "-i IN -f ogg -c:a libspeex OUT.spx" },
    { TToolKind::FFmpeg, "wmv is asf", "wmv", "-i IN -f wmv OUT.wmv", "-i IN -f asf OUT.wmv" },
    { TToolKind::FFmpeg, "wmv is asf", "other formats stay", "-i IN -f avi OUT.wmv", "-i IN -f avi OUT.wmv" },
    { TToolKind::FFmpeg, "accepted sample rates", "opus 44100", "-i IN -c:a libopus -ar 44100 OUT.opus",
      "-i IN -c:a libopus -ar 48000 OUT.opus" },
    { TToolKind::FFmpeg, "accepted sample rates", "opus keeps 16000", "-i IN -c:a libopus -ar 16000 OUT.opus",
      "-i IN -c:a libopus -ar 16000 OUT.opus" },
    { TToolKind::FFmpeg, "accepted sample rates", "speex to the nearest", "-i IN -c:a libspeex -ar 22050 OUT.spx",
      "-i IN -c:a libspeex -ar 16000 OUT.spx" },
    { TToolKind::FFmpeg, "accepted sample rates", "FLV MP3 without a rate gets one",
      "-i IN -f flv -c:a libmp3lame OUT.flv", "-i IN -f flv -c:a libmp3lame -ar 44100 OUT.flv" },
    { TToolKind::FFmpeg, "accepted sample rates", "FLV by name takes Speex at 16000",
      "-i IN -c:a libspeex -ar 32000 OUT.flv", "-i IN -c:a libspeex -ar 16000 OUT.flv" },
    { TToolKind::FFmpeg, "accepted sample rates", "other encoders keep theirs", "-i IN -c:a mp2 -ar 44100 OUT.mpeg",
      "-i IN -c:a mp2 -ar 44100 OUT.mpeg" },
    { TToolKind::FFmpeg, "ProRes pixel format", "a profile gets 4:2:2", "-i IN -c:v prores -profile:v 3 OUT.mov",
      "-i IN -c:v prores -profile:v 3 -pix_fmt yuv422p10le OUT.mov" },
    { TToolKind::FFmpeg, "ProRes pixel format", "its own pixel format stays",
      "-i IN -c:v prores -profile:v 0 -pix_fmt yuv444p10le OUT.mov",
      "-i IN -c:v prores -profile:v 0 -pix_fmt yuv444p10le OUT.mov" },
    { TToolKind::FFmpeg, "ProRes pixel format", "no profile, no change", "-i IN -c:v prores OUT.mov",
      "-i IN -c:v prores OUT.mov" },
    { TToolKind::FFmpeg, "H264 8-bit 4:2:0", "a 10-bit source gives 8-bit", "-i IN -c:v libx264 -b:v 900000 OUT.mp4",
      "-i IN -c:v libx264 -b:v 900000 -pix_fmt yuv420p OUT.mp4" },
    { TToolKind::FFmpeg, "H264 8-bit 4:2:0", "a format asked for stays", "-i IN -c:v libx264 -pix_fmt yuv444p OUT.mkv",
      "-i IN -c:v libx264 -pix_fmt yuv444p OUT.mkv" },
    { TToolKind::FFmpeg, "H264 8-bit 4:2:0", "a High 10 profile stays", "-i IN -c:v libx264 -profile:v high10 OUT.mkv",
      "-i IN -c:v libx264 -profile:v high10 OUT.mkv" },
    { TToolKind::FFmpeg, "H264 8-bit 4:2:0", "other codecs keep theirs", "-i IN -c:v libx265 OUT.mkv",
      "-i IN -c:v libx265 OUT.mkv" },
    { TToolKind::FFmpeg, "MPEG-1 unofficial rates", "the source's rate", "-i IN -c:v mpeg1video -c:a mp2 OUT.mpeg",
      "-i IN -c:v mpeg1video -c:a mp2 -strict -1 OUT.mpeg" },
    { TToolKind::FFmpeg, "MPEG-1 unofficial rates", "a rate of its own", "-i IN -c:v mpeg1video -r 25 OUT.mpg",
      "-i IN -c:v mpeg1video -r 25 OUT.mpg" },
    { TToolKind::FFmpeg, "audio delay on a second input", "two maps",
      "-y -itsoffset -0.5 -threads 2 -i IN -map 0:0 -map 0:1 -c:a mp2 OUT.avi",
      "-y -threads 2 -i IN -itsoffset -0.5 -i IN -map 0:0 -map 1:1 -c:a mp2 OUT.avi" },
    { TToolKind::FFmpeg, "audio delay on a second input", "audio only stays",
      "-y -itsoffset 1 -i IN -vn -map 0:1 OUT.mp2", "-y -itsoffset 1 -i IN -vn -map 0:1 OUT.mp2" },
    { TToolKind::FFmpeg, "audio delay on a second input", "no delay stays",
      "-itsoffset 0 -i IN -map 0:0 -map 0:1 OUT.avi", "-itsoffset 0 -i IN -map 0:0 -map 0:1 OUT.avi" },
    { TToolKind::FFmpeg, "NUL is the null device", "a first pass", "-i IN -pass 1 -f avi NUL",
      "-i IN -pass 1 -f avi /dev/null" },
    { TToolKind::FFmpeg, "NUL is the null device", "any case", "-i IN -f avi nul", "-i IN -f avi /dev/null" },
    // MEncoder
    { TToolKind::MEncoder, "idle priority", "idle", "-mc 0 -priority idle IN.mkv -o OUT.avi", "-mc 0 IN.mkv -o OUT.avi",
      true },
    { TToolKind::MEncoder, "idle priority", "another priority goes too", "-priority normal IN.mkv -o OUT.avi",
      "IN.mkv -o OUT.avi" },
    { TToolKind::MEncoder, "NUL output is the null device", "first pass", "IN.mkv -passlogfile L -o NUL",
      "IN.mkv -passlogfile L -o /dev/null" },
    { TToolKind::MEncoder, "NUL output is the null device", "only the output", "-sub NUL IN.mkv -o OUT.avi",
      "-sub NUL IN.mkv -o OUT.avi" },
    { TToolKind::MEncoder, "format without a value", "before an option", "IN.mkv -of -nosub -o OUT.avi",
      "IN.mkv -nosub -o OUT.avi" },
    { TToolKind::MEncoder, "format without a value", "at the end", "IN.mkv -o OUT.avi -of", "IN.mkv -o OUT.avi" },
    { TToolKind::MEncoder, "MPEG through lavf", "mpeg", "IN.mkv -of mpeg -o OUT.mpg",
      "IN.mkv -of lavf -lavfopts format=mpeg -o OUT.mpg" },
    { TToolKind::MEncoder, "Unicode is UTF-8", "Unicode", "-sub S.srt -subcp Unicode IN.mkv -o OUT.avi",
      "-sub S.srt -subcp UTF-8 IN.mkv -o OUT.avi" },
    { TToolKind::MEncoder, "buffer with a maximum rate", "the DVD rate", "-lavcopts vcodec=mpeg2video:vbitrate=512:vrc_buf_size=1835: -o O.mpg",
      "-lavcopts vcodec=mpeg2video:vbitrate=512:vrc_buf_size=1835:vrc_maxrate=9800 -o O.mpg" },
    { TToolKind::MEncoder, "buffer with a maximum rate", "a higher bitrate", "-lavcopts vbitrate=12000:vrc_buf_size=1835 -o O.mpg",
      "-lavcopts vbitrate=12000:vrc_buf_size=1835:vrc_maxrate=12000 -o O.mpg" },
    { TToolKind::MEncoder, "WMV output as ASF", "no format", "IN.mkv -o OUT.wmv",
      "-of lavf -lavfopts format=asf IN.mkv -o OUT.wmv" },
    { TToolKind::MEncoder, "WMV output as ASF", "a format of its own", "IN.mkv -of avi -o OUT.wmv",
      "IN.mkv -of avi -o OUT.wmv" },
    { TToolKind::MEncoder, "AVI input through lavf", "audio ids count audio streams", "-aid 1 IN.avi -o OUT.mkv",
      "-demuxer lavf -aid 0 IN.avi -o OUT.mkv" },
    { TToolKind::MEncoder, "AVI input through lavf", "an AVI output is no input", "IN.mkv -o OUT.avi -sub S.avi",
      "IN.mkv -o OUT.avi -sub S.avi" },
    { TToolKind::MEncoder, "AVI input through lavf", "a demuxer of its own", "-demuxer avi IN.avi -o OUT.mkv",
      "-demuxer avi IN.avi -o OUT.mkv" },
    // MPlayer
    { TToolKind::MPlayer, "X11 video output", "direct3d", "-slave -vo direct3d -ao null IN",
      "-slave -vo xv,x11, -zoom -ao null IN" },
    { TToolKind::MPlayer, "desktop sound", "slave mode without an output", "-slave -vo null IN",
      "-slave -vo null -ao pulse,alsa,null, IN" },
    { TToolKind::MPlayer, "desktop sound", "an output of its own", "-slave -ao null IN", "-slave -ao null IN" },
    { TToolKind::MPlayer, "desktop sound", "not in slave mode", "-identify -vo null IN", "-identify -vo null IN" },
};

} // namespace

// The table drives two of the tests: one runs its rows, the other checks that no rule lacks a row.
// The last test runs the whole chain for a tool, where rules can affect one another.
class TestArgumentRules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void everyRuleHasRows();
    void adaptationIsTheRulesInOrder();
};

void TestArgumentRules::rules_data()
{
    QTest::addColumn<TToolKind>("tool");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<bool>("idle");
    // The label joins rule and case, so a failure names both. The texts are split into argument
    // lists here, and the test itself sees only lists.
    for (const TRow& row : kRows)
        QTest::addRow("%s: %s", row.Rule, row.Case)
            << row.Tool << QString::fromLatin1(row.Rule) << Words(row.In) << Words(row.Out) << row.Idle;
}

// Runs a single rule by name, without the others of its tool, so a failure points at that rule.
void TestArgumentRules::rules()
{
    QFETCH(TToolKind, tool);
    QFETCH(QString, rule);
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QFETCH(bool, idle);
    const TAdaptedArguments once = ApplyArgumentRule(tool, rule, in);
    QCOMPARE(once.Arguments, out);
    // The priority option leaves the arguments and comes back as a flag. "-priority idle" sets it;
    // "-priority normal" is removed as well but leaves it false.
    QCOMPARE(once.IdlePriority, idle);
    // The second run starts from the expected output. A rule that appended its option without
    // looking for it first would add it twice here, as with "-pix_fmt yuv420p".
    QCOMPARE(ApplyArgumentRule(tool, rule, out).Arguments, out);
}

// A rule added or renamed without a matching row in the table fails here. The closing check uses
// arguments that real FFmpeg rules would rewrite, "-f wmv" and "NUL", so an unknown name that ran
// some rule anyway would show.
void TestArgumentRules::everyRuleHasRows()
{
    QSet<QString> tested;
    for (const TRow& row : kRows)
        tested.insert(QString::fromLatin1(row.Rule));
    // MP4Box is not in this list; the next test shows its arguments passing through unchanged.
    for (TToolKind tool : { TToolKind::FFmpeg, TToolKind::MEncoder, TToolKind::MPlayer }) {
        // Without this check an empty rule list would pass, because the loop below would have
        // nothing to look at.
        QVERIFY(!ArgumentRules(tool).isEmpty());
        for (const TArgumentRule& rule : ArgumentRules(tool))
            QVERIFY2(tested.contains(QString::fromLatin1(rule.Name)), rule.Name);
    }
    // An unknown name changes nothing.
    QCOMPARE(ApplyArgumentRule(TToolKind::FFmpeg, QStringLiteral("no such rule"), Words("-i IN -f wmv NUL")).Arguments,
             Words("-i IN -f wmv NUL"));
}

void TestArgumentRules::adaptationIsTheRulesInOrder()
{
    // Several rules at once: each sees what the ones before it left.
    const QStringList in = Words("-y -i IN -f ogg -c:v flv -c:a libspeex -deinterlace -ar 44100 OUT.flv");
    // "-f ogg" goes because OUT.flv is no Ogg name, and "-deinterlace" becomes "-vf yadif" in its
    // place. With no format left, the name makes this FLV, where Speex gets 16000, just as the
    // table's FLV row turns 32000 into 16000.
    QCOMPARE(AdaptArguments(TToolKind::FFmpeg, in).Arguments,
             Words("-y -i IN -c:v flv -c:a libspeex -vf yadif -ar 16000 OUT.flv"));
    // Here the rules touch different parts: the priority turns into the flag, the AVI input brings
    // "-demuxer lavf" to the front and lowers the audio id from 2 to 1, "-of mpeg" becomes lavf
    // with a format option, and the output NUL becomes /dev/null.
    const TAdaptedArguments mencoder
        = AdaptArguments(TToolKind::MEncoder, Words("-priority idle -aid 2 IN.avi -of mpeg -o NUL"));
    QCOMPARE(mencoder.Arguments, Words("-demuxer lavf -aid 1 IN.avi -of lavf -lavfopts format=mpeg -o /dev/null"));
    QVERIFY(mencoder.IdlePriority);
    // NUL is an ordinary word for this tool: the null device rules belong to FFmpeg and MEncoder.
    QCOMPARE(AdaptArguments(TToolKind::MP4Box, Words("-add NUL -new OUT")).Arguments, Words("-add NUL -new OUT"));
}

// The test needs no display, so its main builds a QCoreApplication. The moc output is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestArgumentRules)
#include "tst_argumentrules.moc"
