// Hardware encoders: their argument lists, the lines the builder makes with them, and the check that
// offers one only when a real trial encode works (here: no render device, and a device node that is
// no device, which the real FFmpeg refuses).
#include "core/app/inifile.h"
#include "core/options/ffmpegfragments.h"
#include "core/options/hardwareencoders.h"
#include "core/options/optionrules.h"
#include "core/tools/commandline.h"
#include "core/tools/ffmpegadapter.h"
#include "core/tools/hardwareprobe.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

// Lets a rate travel through the data table of argumentLists(), whose columns are stored and
// fetched by meta-type. It stands at global scope because it specialises a Qt template.
Q_DECLARE_METATYPE(durivo::THardwareRate)

namespace {

// DURIVO_PROGRAM_DIR is a string literal, so the path is joined at compile time.
const QString FFmpeg = QStringLiteral(DURIVO_PROGRAM_DIR "/FFmpeg/ffmpeg");

// Fills in both the bitrate and the quality value whichever mode is asked for, so each expected
// list also shows that the value not chosen is left out: Rate(true) still carries 1500, yet the
// QSV AV1 row expects only -global_quality 28.
THardwareRate Rate(bool quality, bool tenBit = false)
{
    THardwareRate r;
    r.Quality = quality;
    r.Bitrate = QStringLiteral("1500");
    r.QualityValue = QStringLiteral("28");
    r.TenBit = tenBit;
    return r;
}

} // namespace

// The slots share no members: those that probe within this process each make their own temporary
// folder and cache file, so no answer passes from one to another. encodersCommand() starts the
// program itself and therefore sees nothing of the setup that batchRefusal() registers.
class TestHardwareEncoders : public QObject
{
    Q_OBJECT

private slots:
    void encoderNames();
    void argumentLists_data();
    void argumentLists();
    void builderLine();
    void noRenderDevice();
    void refusedTrialIsCachedUntilTheDeviceChanges();
    void batchRefusal();
    void encodersCommand();
};

void TestHardwareEncoders::encoderNames()
{
    QCOMPARE(HardwareEncoderName(hwVaapi, vcH264), QStringLiteral("h264_vaapi"));
    QCOMPARE(HardwareEncoderName(hwQsv, vcX265), QStringLiteral("hevc_qsv"));
    QCOMPARE(HardwareEncoderName(hwNvenc, vcAV1), QStringLiteral("av1_nvenc"));
    QCOMPARE(HardwareEncoderName(hwNvenc, vcVP9), QString()); // NVENC has no VP9 encoder
    // An empty name is the answer for every pair without a hardware encoder: the software method
    // here, a codec outside the hardware families below.
    QCOMPARE(HardwareEncoderName(hwSoftware, vcH264), QString());
    QCOMPARE(HardwareEncoderName(hwVaapi, vcMpeg4), QString());
    // The one place where the number of pairs is fixed. noRenderDevice() and encodersCommand()
    // compare with the size of this same list, so they would not notice a pair added or lost.
    QCOMPARE(HardwareEncoderPairs().size(), 11);
}

// QTest pairs this with argumentLists() by the _data suffix and runs that slot once per row. The
// method and codec are cast to int, which a column holds without further declaration.
void TestHardwareEncoders::argumentLists_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("codec");
    QTest::addColumn<THardwareRate>("rate");
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<QString>("upload");
    QTest::addColumn<QStringList>("encoder");

    // The same node is passed to HardwareArguments() in argumentLists(). It is not renderD128, so
    // a list that always named that node would fail the VAAPI and QSV rows.
    const QString node = QStringLiteral("/dev/dri/renderD129");
    const QStringList vaapi{ "-vaapi_device", node };
    // The order matters: the QSV device "hw" is derived from the VAAPI device "va", which must
    // already exist under that name, and -filter_hw_device then tells hwupload which device to
    // upload to.
    const QStringList qsv{ "-init_hw_device", "vaapi=va:" + node, "-init_hw_device", "qsv=hw@va", "-filter_hw_device", "hw" };
    // The bitrate goes in as kilobits and comes out as bits per second: "1500" becomes "1500000".
    QTest::newRow("VAAPI H264 bitrate") << int(hwVaapi) << int(vcH264) << Rate(false) << vaapi << "format=nv12,hwupload"
                                        << QStringList{ "-c:v", "h264_vaapi", "-rc_mode", "VBR", "-b:v", "1500000" };
    // Ten bits change only the upload format, p010le in place of nv12; the encoder's own arguments
    // stay those of an 8-bit quality encode.
    QTest::newRow("VAAPI HEVC quality, 10-bit")
        << int(hwVaapi) << int(vcX265) << Rate(true, true) << vaapi << "format=p010le,hwupload"
        << QStringList{ "-c:v", "hevc_vaapi", "-rc_mode", "CQP", "-qp", "28" };
    // Unlike VAAPI, QSV asks hwupload for 64 extra frames, which enlarges the pool of surfaces the
    // encoder can hold on to.
    QTest::newRow("QSV VP9 bitrate") << int(hwQsv) << int(vcVP9) << Rate(false) << qsv
                                     << "format=nv12,hwupload=extra_hw_frames=64"
                                     << QStringList{ "-c:v", "vp9_qsv", "-b:v", "1500000" };
    QTest::newRow("QSV AV1 quality") << int(hwQsv) << int(vcAV1) << Rate(true) << qsv
                                     << "format=nv12,hwupload=extra_hw_frames=64"
                                     << QStringList{ "-c:v", "av1_qsv", "-global_quality", "28" };
    QTest::newRow("NVENC H264 bitrate") << int(hwNvenc) << int(vcH264) << Rate(false) << QStringList() << "format=nv12"
                                        << QStringList{ "-c:v", "h264_nvenc", "-rc", "vbr", "-b:v", "1500000" };
    // With NVENC the quality value comes with "-b:v 0": a zero bitrate removes the target, so that
    // -cq alone steers the variable rate.
    QTest::newRow("NVENC HEVC quality, 10-bit")
        << int(hwNvenc) << int(vcX265) << Rate(true, true) << QStringList() << "format=p010le"
        << QStringList{ "-c:v", "hevc_nvenc", "-rc", "vbr", "-cq", "28", "-b:v", "0" };
    // A pair without an encoder gives three empty parts, not a device or filter with no encoder to
    // use it.
    QTest::newRow("NVENC VP9: nothing") << int(hwNvenc) << int(vcVP9) << Rate(false) << QStringList() << ""
                                        << QStringList();
}

void TestHardwareEncoders::argumentLists()
{
    QFETCH(int, method);
    QFETCH(int, codec);
    QFETCH(THardwareRate, rate);
    const THardwareArguments a = HardwareArguments(method, codec, QStringLiteral("/dev/dri/renderD129"), rate);
    QTEST(a.Device, "device");
    QTEST(a.UploadFilter, "upload");
    QTEST(a.Encoder, "encoder");
}

// The options' scale and an HDR source's tone mapping come before the upload, which ends the chain; the
// x264 CRF becomes the hardware encoder's quality; a two-pass choice is dropped (one pass only).
void TestHardwareEncoders::builderLine()
{
    TOptionsSnapshot o;
    o.Main.Encoder = enFFmpeg;
    o.Main.VideoCodec = vcH264;
    o.Main.Container = ctMP4;
    o.Main.TwoPass = true;
    o.Codec.HardwareMethod = hwVaapi;
    o.Codec.X264Enabled = o.Codec.X264Crf = true;
    o.Codec.X264CrfValue = QStringLiteral("24");
    // With this size choice the width and height below are used, which gives the scale=320:240
    // expected at the head of the filter chain.
    o.Codec.VideoSize = 4;
    o.Codec.Width = QStringLiteral("320");
    o.Codec.Height = QStringLiteral("240");
    // The filter part is built first and handed in, so that the encoder part can append tone
    // mapping and upload to the same chain. The last argument describes the source: PQ transfer
    // and 10 bits. The upload is still expected to be nv12, not p010le.
    const QString part = FFmpegEncodedVideoPart(o, FFmpegFilterPart(o), { QStringLiteral("smpte2084"), 10 });
    // The checks read the list after splitting and adapting, with an input and an output around
    // it, not the text the builder returns.
    const QStringList argv = AdaptFFmpegArguments(QStringList{ "-i", "in.mkv" } + SplitCommandLine(part) + QStringList{ "out.mp4" })
                                 .Arguments;
    // indexOf gives -1 when there is no -vf; the check that follows must come before argv[vf + 1]
    // is read.
    const qsizetype vf = argv.indexOf(QStringLiteral("-vf"));
    QVERIFY2(vf > 0, qPrintable(argv.join(' ')));
    QVERIFY2(argv[vf + 1].startsWith("scale=320:240,zscale=t=linear") && argv[vf + 1].endsWith(",format=nv12,hwupload"),
             qPrintable(argv[vf + 1]));
    // FFmpeg uses only the last -vf of an output, so a second one would silently drop either the
    // scale or the upload.
    QCOMPARE(argv.count(QStringLiteral("-vf")), 1);
    QVERIFY2(argv.join(' ').contains("-c:v h264_vaapi -rc_mode CQP -qp 24"), qPrintable(argv.join(' ')));
    QVERIFY(argv.contains(QStringLiteral("-vaapi_device")));
    QVERIFY(!argv.contains(QStringLiteral("-pix_fmt"))); // the upload sets the format
    QVERIFY(!argv.contains(QStringLiteral("libx264")));

    o.Codec.X264Crf = false; // CRF with two pass is refused before
    // Checked with the CRF off and two-pass still on, so the hardware encoder is what takes
    // two-pass away. The result carries the changed options and, apart from them, the reason for
    // the change.
    const TCompatibilityResult r = CheckCompatibility(o);
    QVERIFY(!r.Options.Main.TwoPass);
    QVERIFY(r.Adjustments.contains(ckSinglePassEncoder));
}

void TestHardwareEncoders::noRenderDevice()
{
    QTemporaryDir dir;
    THardwareProbeSetup setup;
    setup.FFmpegPath = FFmpeg;
    setup.CacheFile = dir.filePath("hw.ini");
    setup.DeviceFolder = dir.filePath("dri"); // missing
    setup.NvidiaVersionFile = dir.filePath("nvidia-version"); // missing
    // A missing device is settled without an encode: Tried stays false for every pair, and the
    // reason names the device.
    const QList<THardwareEncoderStatus> all = THardwareProbe(setup).All();
    QCOMPARE(all.size(), HardwareEncoderPairs().size());
    for (const THardwareEncoderStatus& s : all) {
        QVERIFY(!s.Works);
        QVERIFY(!s.Tried);
        QVERIFY2(s.Reason.startsWith("no render device ("), qPrintable(s.Encoder + ": " + s.Reason));
    }
    // Read back from the file once the probe object is gone: the cache has one section per encoder
    // name. The NVENC reason must mention NVIDIA, which the common beginning checked above does
    // not.
    QVERIFY(TIniFile(setup.CacheFile).ReadString("h264_nvenc", "Reason").contains("NVIDIA"));
}

// Each question goes to a new THardwareProbe, so the only thing that can carry an answer from one
// to the next is the cache file.
void TestHardwareEncoders::refusedTrialIsCachedUntilTheDeviceChanges()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("dri")));
    QFile node(dir.filePath("dri/renderD128")); // a file where the render node would be
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    THardwareProbeSetup setup;
    setup.FFmpegPath = FFmpeg;
    setup.CacheFile = dir.filePath("hw.ini");
    setup.DeviceFolder = dir.filePath("dri");

    const THardwareEncoderStatus first = THardwareProbe(setup).Status(hwVaapi, vcH264);
    QVERIFY(first.Tried);
    QVERIFY(!first.Works);
    // The prefix is exactly 20 characters long, so a size above 20 means that some text of the
    // refusal follows it.
    QVERIFY2(first.Reason.startsWith("the driver refused: ") && first.Reason.size() > 20, qPrintable(first.Reason));
    // This FFmpeg has no AV1 VAAPI encoder: said without a trial.
    const THardwareEncoderStatus av1 = THardwareProbe(setup).Status(hwVaapi, vcAV1);
    if (!av1.Works && !av1.Tried)
        QCOMPARE(av1.Reason, QStringLiteral("FFmpeg has no av1_vaapi encoder"));

    // Tried tells whether this very call ran a trial, not whether one was ever run: it is false
    // here although the reason is the one the first trial gave.
    const THardwareEncoderStatus cached = THardwareProbe(setup).Status(hwVaapi, vcH264);
    QVERIFY(!cached.Tried);
    QCOMPARE(cached.Reason, first.Reason);

    // Another render node: tried again.
    QVERIFY(QFile::rename(dir.filePath("dri/renderD128"), dir.filePath("dri/renderD129")));
    // The file is the same empty one; renaming it is enough to make the cached refusal void.
    QVERIFY(THardwareProbe(setup).Status(hwVaapi, vcH264).Tried);
}

void TestHardwareEncoders::batchRefusal()
{
    QTemporaryDir dir;
    THardwareProbeSetup setup;
    setup.FFmpegPath = FFmpeg;
    setup.CacheFile = dir.filePath("hw.ini");
    setup.DeviceFolder = dir.filePath("none");
    // Must come before HardwareEncoderRefusal(), which is given only the options; the device
    // folder in its message can come only from this setup.
    RegisterHardwareProbe(setup);
    TOptionsSnapshot o;
    o.Main.Encoder = enFFmpeg;
    o.Main.VideoCodec = vcX265;
    o.Codec.HardwareMethod = hwQsv;
    QCOMPARE(HardwareEncoderRefusal(o),
             QStringLiteral("The QSV x265 encoder (hevc_qsv) is not offered: no render device (%1 has no renderD node).")
                 .arg(setup.DeviceFolder));
    // The QSV method stays set, so the codec alone decides here. An empty text means that nothing
    // stands against the batch.
    o.Main.VideoCodec = vcMpeg4; // no hardware family: software, nothing to check
    QCOMPARE(HardwareEncoderRefusal(o), QString());
}

// durivo-cli encoders --json: every encoder of the options, software ones working, each hardware one with
// its reason; the check does not run when the program starts, only when asked.
void TestHardwareEncoders::encodersCommand()
{
    QProcess p;
    p.start(QStringLiteral(DURIVO_PROGRAM_DIR "/durivo-cli"), { "encoders", "--json" });
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    int software = 0, hardware = 0;
    // One JSON object per line. The empty piece after the last newline parses to an empty object,
    // which has no event and is skipped.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("event") != QLatin1String("encoder"))
            continue;
        if (o.value("method") == QLatin1String("software")) {
            ++software;
            QVERIFY2(o.value("works").toBool(), qPrintable(line));
        } else {
            ++hardware;
            // Which encoders work depends on the machine running the test, so either answer
            // passes, but one that does not work must say why.
            QVERIFY2(o.value("works").toBool() || !o.value("status").toString().isEmpty(), qPrintable(line));
        }
    }
    QCOMPARE(software, 13);
    QCOMPARE(hardware, HardwareEncoderPairs().size());
}

QTEST_GUILESS_MAIN(TestHardwareEncoders)
#include "tst_hardwareencoders.moc"
