/*
 * Checks the captions of the option summary for the main window and progress variants. A snapshot
 * from Base gets a few fields changed, BuildOptionSummary turns it into a tree, Lines flattens
 * that tree and Node cuts out one top-level part for comparison. The last test sends the snapshot
 * through CheckCompatibility first, and summarizes the options that come back.
 */
#include "core/options/optionrules.h"
#include "core/options/optionsummary.h"

#include <QtTest>

using namespace durivo;

namespace {

// The tree as lines, children indented by two blanks.
QStringList Lines(const std::vector<TSummaryNode>& tree)
{
    // Only two levels are written out. A child with children of its own gets a suffix, so an
    // unexpected third level makes the comparison fail instead of going unnoticed.
    QStringList out;
    for (const TSummaryNode& top : tree) {
        out << top.Caption;
        for (const TSummaryNode& child : top.Children)
            out << "  " + child.Caption + (child.Children.empty() ? "" : " (has children)");
    }
    return out;
}

// Lines of one top-level node.
QStringList Node(const QStringList& lines, const QString& top)
{
    // An unindented line switches collecting on or off, and the indented lines after it follow
    // that state. A top node that does not exist gives an empty list.
    QStringList out;
    bool inside = false;
    for (const QString& l : lines) {
        if (!l.startsWith("  ")) {
            inside = l == top;
            continue;
        }
        // Removes just the two blanks added by Lines, so blanks that belong to a caption survive.
        if (inside)
            out << l.mid(2);
    }
    return out;
}

TOptionsSnapshot Base()
{
    // The font name is set here so that the expected "Font:" line does not depend on a default.
    TOptionsSnapshot s; // Xvid, Mp3, AVI, MEncoder; first-start Codec Options values
    s.Settings.FontName = "DejaVu Sans Book";
    return s;
}

} // namespace

class TestSummary : public QObject
{
    Q_OBJECT
private slots:
    void topLevelNodes();
    void video_data();
    void video();
    void audio_data();
    void audio();
    void subtitle_data();
    void subtitle();
    void progressSummaryAfterTheSubtitleSwitch();
};

void TestSummary::topLevelNodes()
{
    const QStringList lines = Lines(BuildOptionSummary(Base(), skMain));
    QStringList tops;
    // Children start with a blank and are skipped. What is left checks both the names and the
    // order of the top nodes.
    for (const QString& l : lines)
        if (!l.startsWith(' '))
            tops << l;
    QCOMPARE(tops, (QStringList{ "Video", "Audio", "Subtitle" }));
}

void TestSummary::video_data()
{
    // Codec and size are plain numbers so that a row can also hold -1 for "nothing selected". Size
    // is a position in the size list: 6 gives 352x288 and 0 gives Original.
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("advancedCrf");
    QTest::addColumn<QStringList>("main");
    QTest::addColumn<QStringList>("progress");

    // The lines that follow codec, rate and size for each row that stays with the AVI container of
    // Base.
    const QStringList picture = { "Aspect ratio: 4/3", "Force aspect ratio: False", "FPS: Same as source",
                                  "Container: AVI", "HDR sources: tone-mapped to 8-bit SDR" };
    QTest::newRow("Xvid") << int(vcXvid) << 6 << false
                          << QStringList{ "Codec: Xvid", "Bitrate: 512 kbps", "Size: 352x288" } + picture
                          << QStringList{ "Codec: Xvid", "Bitrate: 512 kbps", "Size: 352x288" } + picture;
    // The two blanks before Original and the one after it are part of the expected caption.
    QTest::newRow("size Original") << int(vcXvid) << 0 << false
                                   << QStringList{ "Codec: Xvid", "Bitrate: 512 kbps", "Size:  Original " } + picture
                                   << QStringList{ "Codec: Xvid", "Bitrate: 512 kbps", "Size:  Original " } + picture;
    // With -1 there is no list item to take the text from, yet a size is still shown, so it has to
    // come from the typed value in the snapshot.
    QTest::newRow("typed size without item") << int(vcXvid) << -1 << false
                                             << QStringList{ "Codec: Xvid", "Bitrate: 512 kbps", "Size: 352x288" } + picture
                                             << QStringList{ "Codec: Xvid", "Bitrate: 512 kbps", "Size: 352x288" } + picture;
    // The CRF line takes the place of the bitrate line, it is not added to it.
    QTest::newRow("H264 with CRF") << int(vcH264) << 6 << true
                                   << QStringList{ "Codec: H264", "CRF: 23", "Size: 352x288" } + picture
                                   << QStringList{ "Codec: H264", "CRF: 23", "Size: 352x288" } + picture;
    // The same two CRF flags are set as in the row above, but with x265 they must have no effect
    // and the bitrate stays.
    QTest::newRow("CRF boxes set but codec x265") << int(vcX265) << 6 << true
                                                  << QStringList{ "Codec: x265", "Bitrate: 512 kbps", "Size: 352x288" } + picture
                                                  << QStringList{ "Codec: x265", "Bitrate: 512 kbps", "Size: 352x288" } + picture;
    const QStringList webm = { "Aspect ratio: 4/3", "Force aspect ratio: False", "FPS: Same as source",
                               "Container: WEBM", "HDR sources: kept as 10-bit HDR" };
    QTest::newRow("AV1 in quality mode keeps HDR in WEBM")
        << int(vcAV1) << 6 << false << QStringList{ "Codec: AV1", "Quality: 30", "Size: 352x288" } + webm
        << QStringList{ "Codec: AV1", "Quality: 30", "Size: 352x288" } + webm;
    // video() selects quality mode for each row, so this one shows that the AV1 setting does not
    // reach VP9.
    QTest::newRow("VP9 by bitrate") << int(vcVP9) << 6 << false
                                    << QStringList{ "Codec: VP9", "Bitrate: 512 kbps", "Size: 352x288" } + webm
                                    << QStringList{ "Codec: VP9", "Bitrate: 512 kbps", "Size: 352x288" } + webm;
    // The two variants differ here: the main one drops bitrate and size, the progress one keeps
    // them before the method line.
    QTest::newRow("None") << int(vcNone) << 6 << false
                          << QStringList{ "Codec: None", "Method: Audio-only encoding" }
                          << QStringList{ "Codec: None", "Bitrate: 512 kbps", "Size: 352x288", "Method: Audio-only encoding" };
    // The progress variant ends with a second "Codec:" line worded differently from the first.
    // Both are expected.
    QTest::newRow("Direct Copy") << int(vcDirectCopy) << 6 << false
                                 << QStringList{ "Codec: Direct Copy" }
                                 << QStringList{ "Codec: Direct Copy", "Bitrate: 512 kbps", "Size: 352x288",
                                                 "Codec: Direct Stream Copy" };
    // A missing selection leaves the name after "Codec: " empty and must not disturb the other
    // lines.
    QTest::newRow("no codec selected") << -1 << 6 << false
                                       << QStringList{ "Codec: ", "Bitrate: 512 kbps", "Size: 352x288" } + picture
                                       << QStringList{ "Codec: ", "Bitrate: 512 kbps", "Size: 352x288" } + picture;
}

void TestSummary::video()
{
    QFETCH(int, codec);
    QFETCH(int, size);
    QFETCH(bool, advancedCrf);
    TOptionsSnapshot s = Base();
    s.Main.VideoCodec = codec;
    s.Codec.VideoSize = size;
    s.Codec.X264Enabled = s.Codec.X264Crf = advancedCrf;
    // The rows for these two codecs expect the WEBM lines. The others keep the container from
    // Base.
    if (codec == vcAV1 || codec == vcVP9)
        s.Main.Container = ctWEBM;
    s.Codec.Av1RateControl = rcQuality; // read for AV1 only
    s.Codec.Av1Quality = 30;
    // QTEST compares with the row's column of that name. Both variants are built from the same
    // snapshot, so a difference between them comes from the kind alone.
    QTEST(Node(Lines(BuildOptionSummary(s, skMain)), "Video"), "main");
    QTEST(Node(Lines(BuildOptionSummary(s, skProgress)), "Video"), "progress");
}

void TestSummary::audio_data()
{
    // One column of lines is enough, since both variants must show the same audio part.
    QTest::addColumn<int>("codec");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("Mp3") << int(acMp3) << QStringList{ "Codec: Mp3", "Bitrate: 128 kbps", "Sample rate: 44100", "Channels: 2" };
    QTest::newRow("Flac shows its codec only") << int(acFlac) << QStringList{ "Codec: Flac" };
    // The audio caption says "Direct Stream Copy", unlike the first video line, which says "Direct
    // Copy".
    QTest::newRow("Direct Copy") << int(acDirectCopy) << QStringList{ "Codec: Direct Stream Copy" };
    QTest::newRow("None") << int(acNone) << QStringList{ "Method: Video-only encoding" };
}

void TestSummary::audio()
{
    QFETCH(int, codec);
    TOptionsSnapshot s = Base();
    s.Main.AudioCodec = codec;
    QTEST(Node(Lines(BuildOptionSummary(s, skMain)), "Audio"), "lines");
    QTEST(Node(Lines(BuildOptionSummary(s, skProgress)), "Audio"), "lines");
}

void TestSummary::subtitle_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("encoder");
    QTest::addColumn<QStringList>("lines");

    // Follows from the values set in subtitle(): LangID 1 gives UTF-8, AutoScale 0 gives "No
    // Autoscale", then scale 4 and position 90. The font comes from Base.
    const QStringList settings = { "Language: UTF-8 (UTF-8)", "Font: DejaVu Sans Book", "No Autoscale",
                                   "Default scale: 4", "Position: 90" };
    QTest::newRow("unchecked") << false << int(enMEncoder) << QStringList{ "Disabled" };
    // The check mark alone is not enough. With FFmpeg as encoder the part reads Disabled, just as
    // if it were unchecked.
    QTest::newRow("checked with FFmpeg") << true << int(enFFmpeg) << QStringList{ "Disabled" };
    QTest::newRow("checked with MEncoder") << true << int(enMEncoder) << settings;
}

void TestSummary::subtitle()
{
    QFETCH(bool, enabled);
    QFETCH(int, encoder);
    TOptionsSnapshot s = Base();
    s.Main.EnableSubtitles = enabled;
    s.Main.Encoder = encoder;
    // Set for each row, so the Disabled rows also show that filled-in values stay hidden.
    s.Settings.LangID = 1;
    s.Settings.AutoScale = 0;
    s.Settings.DefaultScale = "4";
    s.Settings.SubPos = 90;
    QTEST(Node(Lines(BuildOptionSummary(s, skMain)), "Subtitle"), "lines");
}

void TestSummary::progressSummaryAfterTheSubtitleSwitch()
{
    TOptionsSnapshot s = Base();
    s.Main.VideoCodec = vcH264;
    s.Main.Encoder = enFFmpeg;
    s.Main.EnableSubtitles = true;
    // The state before the check: subtitles are on, but FFmpeg makes the summary say Disabled.
    QCOMPARE(Node(Lines(BuildOptionSummary(s, skMain)), "Subtitle"), QStringList{ "Disabled" });
    const TCompatibilityResult r = CheckCompatibility(s);
    QVERIFY(!r.Refused());
    // Built from r.Options and not from s, because the settings that make the subtitle lines
    // appear are in the result of the check.
    const QStringList sub = Node(Lines(BuildOptionSummary(r.Options, skProgress)), "Subtitle");
    // Checked before first(), which needs a list that is not empty. Five lines mean the full
    // settings are shown.
    QCOMPARE(sub.size(), 5);
    // LangID is left at its default here, so the language is Unicode and not the UTF-8 of the rows
    // above.
    QCOMPARE(sub.first(), QStringLiteral("Language: Unicode (Unicode)"));
}

// No application object is created, as nothing here waits for events.
QTEST_APPLESS_MAIN(TestSummary)
#include "tst_summary.moc"
