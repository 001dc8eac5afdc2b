// MEncoder argv composed for the Windows build → what Debian's mencoder accepts.
// (The integration matrix runs these rewrites through the real mencoder.)

#include "core/tools/mencoderadapter.h"

#include <QtTest>

using namespace durivo;

// A single table drives the one test, so a new rewrite needs just a new row.
class TestMencoderAdapter : public QObject
{
    Q_OBJECT

private slots:
    void rewrites_data();
    void rewrites();
};

// The full argument list is compared, so a row also fixes where an added option goes and that the
// remaining arguments keep their order.
void TestMencoderAdapter::rewrites_data()
{
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<bool>("idle");

    // The option and its value both go, and the wish survives as a flag, so that the caller can
    // set the priority itself.
    QTest::newRow("priority idle dropped, asked of the OS")
        << QStringList { "-mc", "0", "-priority", "idle", "-ovc", "copy", "x.mkv" }
        << QStringList { "-mc", "0", "-ovc", "copy", "x.mkv" } << true;
    QTest::newRow("NUL output") << QStringList { "-o", "NUL", "in.mkv" } << QStringList { "-o", "/dev/null", "in.mkv" } << false;
    // The replacement stands where -of stood, and the format name moves into -lavfopts.
    QTest::newRow("-of mpeg through lavf") << QStringList { "-of", "mpeg", "-o", "a.mpeg", "in.mkv" }
                                            << QStringList { "-of", "lavf", "-lavfopts", "format=mpeg", "-o", "a.mpeg", "in.mkv" } << false;
    QTest::newRow("-subcp Unicode") << QStringList { "-subcp", "unicode", "-sub", "s.srt" }
                                     << QStringList { "-subcp", "UTF-8", "-sub", "s.srt" } << false;
    QTest::newRow("other code pages stay") << QStringList { "-subcp", "CP1250" } << QStringList { "-subcp", "CP1250" } << false;
    // The added maxrate is 9800, since the bitrate of 512 lies below it. The list ends in a colon
    // already, and no second one may be put in.
    QTest::newRow("vrc_buf_size gets the DVD maxrate")
        << QStringList { "-lavcopts", "vcodec=mpeg2video:vbitrate=512:vrc_buf_size=1835:vstrict=0:" }
        << QStringList { "-lavcopts", "vcodec=mpeg2video:vbitrate=512:vrc_buf_size=1835:vstrict=0:vrc_maxrate=9800" } << false;
    // A maxrate below the bitrate would contradict it, so the larger of 9800 and 12000 is taken.
    QTest::newRow("a bitrate above it is the maxrate")
        << QStringList { "-lavcopts", "vcodec=mpeg2video:vbitrate=12000:vpass=2:vrc_buf_size=1835:vstrict=0" }
        << QStringList { "-lavcopts", "vcodec=mpeg2video:vbitrate=12000:vpass=2:vrc_buf_size=1835:vstrict=0:vrc_maxrate=12000" } << false;
    QTest::newRow("a given maxrate stays") << QStringList { "-lavcopts", "vrc_buf_size=1835:vrc_maxrate=5000" }
                                            << QStringList { "-lavcopts", "vrc_buf_size=1835:vrc_maxrate=5000" } << false;
    QTest::newRow("empty -of dropped") << QStringList { "-of", "", "-o", "a.avi", "in.mkv" }
                                        << QStringList { "-o", "a.avi", "in.mkv" } << false;
    // The word after -of is an option and not its value, so just -of itself is removed and -nosub
    // stays.
    QTest::newRow("-of before an option dropped") << QStringList { "-of", "-nosub", "-o", "a.avi", "in.mkv" }
                                                   << QStringList { "-nosub", "-o", "a.avi", "in.mkv" } << false;
    // The ending is matched without regard to case. With no -of to replace, the new options go to
    // the front.
    QTest::newRow(".wmv without -of: lavf asf") << QStringList { "-ovc", "copy", "-o", "a.WMV", "in.mkv" }
                                                 << QStringList { "-of", "lavf", "-lavfopts", "format=asf", "-ovc", "copy", "-o", "a.WMV", "in.mkv" } << false;
    QTest::newRow(".wmv with -of stays") << QStringList { "-of", "avi", "-o", "a.wmv", "in.mkv" }
                                          << QStringList { "-of", "avi", "-o", "a.wmv", "in.mkv" } << false;
    // The audio id drops by one, from 2 to 1, together with the change of demuxer; doing one
    // without the other would select a different track. The video id stays as it is.
    QTest::newRow("AVI input: lavf demuxer, audio id counts audio streams")
        << QStringList { "-aid", "2", "-vid", "0", "-o", "out.avi", "/v/in.AVI" }
        << QStringList { "-demuxer", "lavf", "-aid", "1", "-vid", "0", "-o", "out.avi", "/v/in.AVI" } << false;
    // The value of -o must not be taken for an input, or the id would be lowered for an MKV
    // source.
    QTest::newRow("AVI output alone is no AVI input")
        << QStringList { "-aid", "1", "-o", "out.avi", "/v/in.mkv" } << QStringList { "-aid", "1", "-o", "out.avi", "/v/in.mkv" } << false;
    QTest::newRow("a given demuxer stays") << QStringList { "-demuxer", "avi", "-aid", "1", "in.avi" }
                                            << QStringList { "-demuxer", "avi", "-aid", "1", "in.avi" } << false;
    // Here the input stands before -o, so it has to be found by its role and not as the last
    // argument.
    QTest::newRow("video extraction from MEncoder's AVI")
        << QStringList { "-of", "rawvideo", "-ovc", "copy", "-nosound", "/o/a.avi", "-o", "/o/a_.h264" }
        << QStringList { "-demuxer", "lavf", "-of", "rawvideo", "-ovc", "copy", "-nosound", "/o/a.avi", "-o", "/o/a_.h264" } << false;
}

// The arguments and the priority flag are checked apart, because the flag leaves no trace in the
// list.
void TestMencoderAdapter::rewrites()
{
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QFETCH(bool, idle);
    const TAdaptedArguments adapted = AdaptMEncoderArguments(in);
    QCOMPARE(adapted.Arguments, out);
    QCOMPARE(adapted.IdlePriority, idle);
}

QTEST_GUILESS_MAIN(TestMencoderAdapter)
#include "tst_mencoderadapter.moc"
