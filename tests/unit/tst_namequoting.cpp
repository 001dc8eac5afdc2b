// Awkward names through every command builder: each name stays one argument with its bytes intact, both as the
// runner splits a line and as a POSIX shell reads an exported script.
//
// Every builder runs twice in one folder: once with a plain marker name, once with the awkward name. The
// awkward run must give the same programs and the same arguments, with the marker replaced by the name and
// nothing else changed: a name that splits, adds an argument or loses a byte breaks that equality.

#include "core/download/downloaditem.h"
#include "core/download/videoinfoextractor.h"
#include "core/dvd/dvdcommandline.h"
#include "core/engine/batchplan.h"
#include "core/mediatools/toolcommands.h"
#include "core/playback/player.h"
#include "core/tools/commandline.h"
#include "core/tools/tooladapter.h"
#include "optionsfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace durivo;

namespace {

// builders() replaces this text wherever it occurs in the plain run's arguments, so it must not
// turn up there for another reason, such as in an option or a tool name. It also has to be a word
// that needs no quoting.
const QString kMarker = QStringLiteral("plainname");

// What the runner starts for one command: the program and its arguments after the tool adapter.
struct TCall {
    QString Program;
    QStringList Arguments;
};

// executable: the program given beside the text; empty when the text's first token names it.
TCall RunnerCall(const QString& executable, const QString& text)
{
    QStringList arguments;
    // Splits the text the way the runner does. The first token matters only when no program was
    // given separately.
    const QString first = SplitProgramCommandLine(text, &arguments);
    TCall call;
    call.Program = executable.isEmpty() ? first : executable;
    // The adaptation depends on the kind of tool, so the program has to be settled before this
    // step.
    call.Arguments = AdaptArguments(ToolKindOf(call.Program), arguments).Arguments;
    return call;
}

// Holds a command in one of two forms: text still to be split and adapted, or a finished argument
// list. When Arguments is set, even to an empty list, CallOf() uses it and ignores Text.
struct TCommand {
    QString Executable;
    QString Text; // a composed text: split and adapted as the runner does with one
    std::optional<QStringList> Arguments = std::nullopt; // a planned job's final arguments: run as they are
};

// Text stays empty, since a planned job already carries its final arguments; splitting or adapting
// them once more would test something that never runs.
TCommand JobCommand(const TJob& job)
{
    return TCommand{ job.ProcessPath, QString(), job.Arguments };
}

TCall CallOf(const TCommand& c)
{
    return c.Arguments ? TCall{ c.Executable, *c.Arguments } : RunnerCall(c.Executable, c.Text);
}

// The folder every build of a row works in: stub tools, sources, outputs.
struct TWorld {
    // The builders append names directly to this path, so the closing slash is required.
    QString Dir; // ends in "/"
    TBatchTools Tools;
    QString ToolFolder;
};

using TBuilder = std::function<QList<TCommand>(const TWorld&, const QString& name)>;

// Starts from the fixture's options, so that both runs of a builder differ in nothing but the
// name.
TOptionsSnapshot Options(const QString& outputFolder, int encoder = enFFmpeg)
{
    TOptionsSnapshot o = testing::BaseOptions();
    o.Main.Encoder = encoder;
    o.Main.OutputFolder = outputFolder;
    return o;
}

// Creates missing parent folders first, because the awkward name is often a folder as well as a
// file. It returns the path so that it can be used inside an expression. A failure gives just a
// warning, since no test macro can return a value from here.
QString Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qWarning("cannot create %s", qPrintable(path));
    return path;
}

TBatchInputs ConverterInputs(const TWorld& w, const QString& name, int encoder)
{
    TBatchInputs inputs;
    // The name is part of the output folder too, so it reaches the output arguments and not just
    // the source.
    inputs.Options = Options(w.Dir + name + QStringLiteral(" out"), encoder);
    inputs.Env.AppDataFolder = w.Dir + QStringLiteral("appdata/");
    inputs.Env.ProcessorCount = 2;
    inputs.Tools = w.Tools;
    inputs.TempFolder = w.Dir + QStringLiteral("temp/");
    QDir().mkpath(inputs.Env.AppDataFolder);
    QDir().mkpath(inputs.TempFolder);
    QDir().mkpath(inputs.Options.Main.OutputFolder);
    return inputs;
}

QList<TEncodeJob> ConverterJobs(const TWorld& w, const QString& name, int encoder,
                                const std::function<void(TOptionsSnapshot&)>& setup = {})
{
    // The caller's changes go in after the shared inputs are complete and before any job is
    // planned.
    TBatchInputs inputs = ConverterInputs(w, name, encoder);
    if (setup)
        setup(inputs.Options);
    // The name appears twice in the source path, as the folder and as the file.
    const TFileInfoItem item = testing::BaseItem(Touch(w.Dir + name + QStringLiteral("/") + name + QStringLiteral(".avi")));
    // A new set for each call keeps the outputs planned in one run from influencing the names
    // chosen in the next.
    QSet<QString> planned;
    const TFileJobs jobs = JobsOfFile(item, 0, inputs, &planned);
    // An error is only reported here. If no jobs come out of the plain run, builders() stops at
    // its check for an empty list.
    if (!jobs.Error.isEmpty())
        qWarning("%s", qPrintable(jobs.Error));
    return jobs.Jobs;
}

QList<TCommand> Commands(const QList<TEncodeJob>& jobs)
{
    QList<TCommand> out;
    for (const TEncodeJob& j : jobs)
        out << JobCommand(j);
    return out;
}

QList<TCommand> FFmpegSingle(const TWorld& w, const QString& name)
{
    return Commands(ConverterJobs(w, name, enFFmpeg));
}

QList<TCommand> FFmpegTwoPass(const TWorld& w, const QString& name)
{
    return Commands(ConverterJobs(w, name, enFFmpeg, [](TOptionsSnapshot& o) { o.Main.TwoPass = true; }));
}

// MEncoder into MP4: the encode, audio and video extraction and our MP4Box mux.
QList<TCommand> MEncoderMp4(const TWorld& w, const QString& name)
{
    return Commands(ConverterJobs(w, name, enMEncoder, [](TOptionsSnapshot& o) { o.Main.TwoPass = true; }));
}

// MEncoder into Matroska: the encode, FFmpeg's remake beside it and the renaming tool's swap.
QList<TCommand> MEncoderRename(const TWorld& w, const QString& name)
{
    return Commands(ConverterJobs(w, name, enMEncoder, [](TOptionsSnapshot& o) { o.Main.Container = ctMKV; }));
}

// Places the name in the source, the font and the subtitle path. This is text for the runner to
// split, unlike the planned jobs, so the quoting itself is put to the test. The program is given
// separately.
QList<TCommand> Player(const TWorld& w, const QString& name)
{
    const TFileInfoItem item = testing::BaseItem(Touch(w.Dir + name + QStringLiteral("/") + name + QStringLiteral(".avi")));
    TPlayerOptions options = BuildPlayerOptions(item, 0, Options(w.Dir), 50);
    options.SubtitleOptions.EnableSubtitle = true;
    options.SubtitleOptions.FontPath = w.Dir + name + QStringLiteral(".ttf");
    options.SubtitleType = TSubtitleType::subfile;
    return { { QStringLiteral("/usr/bin/mplayer"),
               ComposePlayerArguments(options, 0, w.Dir + name + QStringLiteral(".srt")) } };
}

// Places the name in the DVD folder, the output folder and the output file name, then collects the
// steps for two containers in one list.
QList<TCommand> DVD(const TWorld& w, const QString& name)
{
    TOptionsSnapshot o = Options(w.Dir + name + QStringLiteral(" out"), enMEncoder);
    o.Main.AudioCodec = acMp3;
    o.Main.TwoPass = true;
    QDir().mkpath(o.Main.OutputFolder);
    TDVDRipChoices c;
    c.DVDFolder = w.Dir + name; // a name may end the folder, trailing backslash and all
    QDir().mkpath(c.DVDFolder);
    c.TitleIndex = 0;
    c.Title.AudioStreams = { { QStringLiteral("AC3 (STEREO), EN"), QStringLiteral("128") } };
    c.Title.DurationStr = QStringLiteral("95.000");
    c.TitleText = QStringLiteral("Title 1");
    c.AudioIndex = 0;
    c.DisableSubtitle = true;
    c.OutputName = name;
    TDVDEnvironment env;
    env.AppDataFolder = w.Dir + QStringLiteral("appdata/");
    env.TempFolder = w.Dir + QStringLiteral("temp/");
    env.Tools = w.Tools;
    QList<TCommand> out;
    // Each container is paired with its own audio codec, and the steps of both are compared in the
    // same row. Their order is fixed, as builders() matches commands by position.
    for (const int container : { ctMP4, ctMKV }) {
        o.Main.Container = container;
        o.Main.AudioCodec = container == ctMP4 ? acMp3 : acAAC;
        const TDVDJob job = BuildDVDJob(o, c, env, {}, 1);
        for (const TDVDStep& s : job.Steps)
            out << JobCommand(s);
    }
    return out;
}

// The name goes in without percent-encoding, so blanks, quotes and line breaks really reach the
// command.
QString Link(const QString& name)
{
    return QStringLiteral("https://example.invalid/watch?v=") + name;
}

// Gathers the planned download commands and five separate queries about the link.
// linksAfterDashes() uses this list as well and relies on finding at least those five.
QList<TCommand> Download(const TWorld& w, const QString& name)
{
    TDownloadItem item;
    item.Link = Link(name);
    item.Formats = { QStringLiteral("MP4, 1920X1080, DASH VIDEO") };
    item.FormatIntegers = { QStringLiteral("137") };
    item.FormatIndex = 0;
    item.Subtitles = { QStringLiteral("Do not download subtitles"), QStringLiteral("EN") };
    item.SubIndex = 1;
    item.OutputFileName = QStringLiteral("clip"); // made safe as one file name when the link is added
    TDownloadRunOptions options;
    options.OutputFolder = w.Dir + name + QStringLiteral(" out");
    options.TempFolder = w.Dir + QStringLiteral("temp");
    options.YoutubedlPath = w.ToolFolder + QStringLiteral("youtube-dl");
    options.FFmpegPath = w.Tools.FFmpeg;
    options.Mp4BoxPath = w.Tools.MP4Box;
    options.RenamePath = w.Tools.DVDRename;
    // A fixed answer keeps the plan independent of any real file, as nothing is downloaded here.
    options.HasAudio = [](const QString&) { return false; };
    options.DontDownloadAgain = false;
    options.ConvertDownloaded = true;
    options.Conversion = DownloadConversion(Options(options.OutputFolder));
    const TDownloadPlan plan = PlanDownloadRun({ item }, options);
    QList<TCommand> out;
    // The plan groups its commands by process; they are flattened in order, so that both runs line
    // up command by command.
    for (const auto& commands : plan.Processes)
        for (const TDownloadCommand& c : commands)
            out << JobCommand(c);
    const QString downloader = options.YoutubedlPath;
    const QString link = Link(name);
    out << TCommand{ downloader, FormatQueryArguments(link) }
        << TCommand{ downloader, ThumbnailQueryArguments(link, w.Dir + name + QStringLiteral(".jpg")) }
        << TCommand{ downloader, FileNameQueryArguments(link) }
        << TCommand{ downloader, SubtitleQueryArguments(link) }
        << TCommand{ downloader, PlaylistQueryArguments(link) };
    return out;
}

// Places the name in the sources, the outputs and the folder for frames. The media files are not
// created, since the commands are only composed and never started.
QList<TCommand> MediaTools(const TWorld& w, const QString& name)
{
    const QString video = w.Dir + name + QStringLiteral(".mp4");
    const QString image = w.Dir + name + QStringLiteral(".png");
    const QString audio = w.Dir + name + QStringLiteral(".m4a");
    const QString output = w.Dir + name + QStringLiteral(" out.mp4");
    const TOptionsSnapshot o = Options(w.Dir);
    TGifRequest gif;
    gif.Source = video;
    gif.Destination = w.Dir + name + QStringLiteral(".gif");
    gif.FramesFolder = w.Dir + name;
    gif.DurationMs = 1000;
    const QString ffmpeg = w.Tools.FFmpeg;
    // The image converter is not among the batch tools, so its path is built from the tool folder.
    const QString convert = w.ToolFolder + QStringLiteral("convert");
    return { { ffmpeg, DubStripCommand(video, output) },
             { ffmpeg, DubMuxCommand(audio, video, ctMP4, output) },
             { ffmpeg, WatermarkCommand(video, image, 0, QStringLiteral("0"), QStringLiteral("0"), output, o) },
             { ffmpeg, ImageAudioCommand(image, audio, QStringLiteral("00:00:01.000"), output, o) },
             { ffmpeg, GifExtractCommand(gif) },
             { convert, GifConvertCommand(gif) } };
}

// Puts brackets around each argument and shows line breaks as \n, so a failure message reveals
// where one argument ends and the next begins.
QString Printable(const QStringList& list)
{
    QStringList out;
    for (const QString& s : list)
        out << u'[' + QString(s).replace(u'\n', QStringLiteral("\\n")) + u']';
    return out.join(u' ');
}

// The names worth a row each: what the splitter, a shell or a tool could read as more than a name.
const QList<std::pair<const char*, QString>>& AwkwardNames()
{
    // None of these may contain a slash or a NUL, because each is used as a file and folder name.
    // In the second row, plain quoting would give "x" -dumpfile "y", which is three arguments
    // instead of one. A trailing backslash would escape the closing quote after it.
    static const QList<std::pair<const char*, QString>> names = {
        { "quotes", "say \"hi\"" },
        { "quote that opens options", "x\" -dumpfile \"y" },
        { "backslash", "back\\slash" },
        { "trailing backslash", "trail\\" },
        { "backslashes before a quote", "a\\\\\"b" },
        { "leading dash", "-i evil" },
        { "commas", "one, two,three" },
        { "newline", "two\nlines" },
        { "spaces and tab", "  wide \t gap " },
        { "dollar and backticks", "$HOME `id` $(id)" },
        { "single quote", "it's" },
        { "unicode", "café été ☃ 東京" },
    };
    return names;
}

// Shared by the tests that need one row per name; builders_data() combines the names with the
// builders instead.
void NameRows()
{
    QTest::addColumn<QString>("name");
    for (const auto& [label, name] : AwkwardNames())
        QTest::newRow(label) << name;
}

} // namespace

class TestNameQuoting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void builders_data();
    void builders();
    void linksAfterDashes_data() { NameRows(); }
    void linksAfterDashes();
    void scripts_data() { NameRows(); }
    void scripts();

private:
    TWorld World(const QTemporaryDir& dir) const;
    QString FStub; // a program that records its arguments
};

void TestNameQuoting::initTestCase()
{
    // A marker with a blank would need quoting itself, and the plain run would no longer be a
    // reliable pattern for the awkward one.
    QVERIFY(!kMarker.contains(u' '));
}

// Only composes paths; no tool is created. That is enough for comparing arguments, while scripts()
// writes stubs to these places because it really starts them.
TWorld TestNameQuoting::World(const QTemporaryDir& dir) const
{
    TWorld w;
    w.Dir = dir.path() + u'/';
    w.ToolFolder = w.Dir + QStringLiteral("bin/");
    // The values are assigned by position, so their order has to follow the order of the fields.
    w.Tools = { w.ToolFolder + QStringLiteral("ffmpeg"), w.ToolFolder + QStringLiteral("mencoder"),
                w.ToolFolder + QStringLiteral("MP4Box"), w.ToolFolder + QStringLiteral("dvdrenametool") };
    return w;
}

// Pairs every builder with every name: 8 builders and 12 names give 96 rows, each labelled with
// both parts, such as "dvd: commas".
void TestNameQuoting::builders_data()
{
    QTest::addColumn<TBuilder>("builder");
    QTest::addColumn<QString>("name");
    const QList<std::pair<const char*, TBuilder>> builders = {
        { "ffmpeg", FFmpegSingle }, { "ffmpeg two-pass", FFmpegTwoPass }, { "mencoder mp4box", MEncoderMp4 },
        { "mencoder rename", MEncoderRename }, { "player", Player }, { "dvd", DVD }, { "download", Download },
        { "media tools", MediaTools } };
    for (const auto& [builder, function] : builders)
        for (const auto& [label, name] : AwkwardNames())
            QTest::addRow("%s: %s", builder, label) << function << name;
}

void TestNameQuoting::builders()
{
    QFETCH(TBuilder, builder);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TWorld w = World(dir);
    // Both runs share one folder, so the paths around the name are identical and any other
    // difference comes from the name.
    const QList<TCommand> plain = builder(w, kMarker);
    QVERIFY(!plain.isEmpty());
    const QList<TCommand> awkward = builder(w, name);
    // Has to come before the loop, which reads both lists with the same index.
    QCOMPARE(awkward.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        const TCall p = CallOf(plain[i]);
        const TCall a = CallOf(awkward[i]);
        QStringList expected;
        // Every occurrence is replaced: a path ending in plainname/plainname.avi becomes
        // it's/it's.avi for the name it's. The copy is needed because replace() changes the string
        // in place.
        for (const QString& argument : p.Arguments)
            expected << QString(argument).replace(kMarker, name);
        QCOMPARE(a.Program, QString(p.Program).replace(kMarker, name));
        // Comparing whole lists also catches an argument that was added, lost or split, and not
        // just a changed one.
        QVERIFY2(a.Arguments == expected, qPrintable(QStringLiteral("command %1\n got: %2\nwant: %3")
                                                         .arg(i).arg(Printable(a.Arguments), Printable(expected))));
        // The marker really was in this command, so the comparison proved something.
        if (p.Program.contains(kMarker) || p.Arguments.join(u'\n').contains(kMarker))
            QVERIFY(a.Arguments.join(u'\n').contains(name) || a.Program.contains(name));
    }
}

// Checks that every downloader command puts "--" directly before the link. That marks the end of
// the options, so a link beginning with a dash is still read as a link.
void TestNameQuoting::linksAfterDashes()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TWorld w = World(dir);
    // A link that looks like an option too.
    for (const QString& link : { Link(name), QStringLiteral("--exec=") + name, QStringLiteral("-") + name }) {
        int seen = 0;
        for (const TCommand& c : Download(w, kMarker)) {
            TCommand changed = c;
            // In text the link is quoted, so the quoted forms are exchanged. If the old form were
            // not found, the new link would be missing below and the test would fail.
            changed.Text.replace(QuotedPath(Link(kMarker)), QuotedPath(link));
            // In a finished list the link is an argument of its own and is exchanged without
            // quotes.
            if (changed.Arguments && changed.Arguments->contains(Link(kMarker)))
                changed.Arguments->replace(changed.Arguments->indexOf(Link(kMarker)), link);
            const TCall call = CallOf(changed);
            const qsizetype at = call.Arguments.indexOf(link);
            // The plan may also contain other tools, which are given files and not the link.
            if (ToolKindOf(call.Program) != TToolKind::YoutubeDl)
                continue;
            // indexOf() gives -1 for a missing link, and 0 would leave no room for the dashes, so
            // this also makes the access to at - 1 valid.
            QVERIFY2(at > 0, qPrintable(Printable(call.Arguments)));
            QCOMPARE(call.Arguments.at(at - 1), QStringLiteral("--"));
            ++seen;
        }
        // Without a minimum, the test would pass if the loop had skipped every command. Five is
        // the number of queries that Download() adds itself.
        QVERIFY(seen >= 5);
    }
}

// A stub tool writes its arguments, NUL-terminated, one call per record, to calls.bin beside it.
static void WriteStub(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // NUL cannot occur in an argument, so names with line breaks stay unambiguous. A call of
    // ffmpeg with -y is recorded as ffmpeg, -y and the byte 1, each followed by NUL. Appending
    // keeps the calls in the order they were made.
    f.write("#!/bin/sh\n"
            "out=\"$(dirname \"$0\")/calls.bin\"\n"
            "printf '%s\\0' \"$(basename \"$0\")\" >> \"$out\"\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out\"; done\n"
            "printf '\\001\\0' >> \"$out\"\n");
    // Closing writes out the buffered text and lets the system run the file, which it may refuse
    // while the file is open for writing.
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
}

// Exports real converter jobs as a shell script, runs it against the stubs and compares the
// recorded calls with the planned ones.
void TestNameQuoting::scripts()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TWorld w = World(dir);
    QVERIFY(QDir().mkpath(w.ToolFolder));
    for (const QString& tool : { w.Tools.FFmpeg, w.Tools.MEncoder, w.Tools.MP4Box, w.Tools.DVDRename })
        WriteStub(tool);

    // The MP4Box route and the renaming route, as an exported script runs them.
    QList<TEncodeJob> jobs = ConverterJobs(w, name, enMEncoder);
    QList<TEncodeJob> renaming = ConverterJobs(w, name, enMEncoder, [](TOptionsSnapshot& o) { o.Main.Container = ctMKV; });
    jobs << renaming;
    QList<TCall> expected;
    QStringList lists;
    QList<QByteArray> listBytes;
    for (const TEncodeJob& job : jobs) {
        TCall call = CallOf(JobCommand(job));
        // The stub records only its base name, so the folder is dropped from the expected program
        // as well.
        call.Program = QFileInfo(call.Program).fileName();
        expected << call;
        // The renaming tool gets its work through a list file named by its first argument. The
        // bytes are read now, because the file is deleted before the script runs.
        if (job.ProcessType == TProcessType::renametool) {
            QFile list(call.Arguments.value(0));
            QVERIFY2(list.open(QIODevice::ReadOnly), qPrintable(list.fileName()));
            lists << list.fileName();
            listBytes << list.readAll();
        }
    }
    // Guards against a plan without any renaming step, for which the checks on the list files
    // would have nothing to compare.
    QVERIFY(!lists.isEmpty());
    const QString script = ScriptText({ jobs });
    for (const QString& list : lists)
        QVERIFY(QFile::remove(list));

    QProcess sh;
    // The shell's error output goes straight to the test's own, where it helps to explain a failed
    // run.
    sh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sh.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script });
    QVERIFY(sh.waitForFinished(60000));
    // Checked first, because the exit code means nothing after a crash.
    QCOMPARE(sh.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sh.exitCode(), 0);

    // The script rewrites every list file byte for byte.
    for (int i = 0; i < lists.size(); ++i) {
        QFile list(lists[i]);
        QVERIFY2(list.open(QIODevice::ReadOnly), qPrintable(lists[i]));
        QCOMPARE(list.readAll(), listBytes[i]);
    }
    QFile calls(w.ToolFolder + QStringLiteral("calls.bin"));
    QVERIFY(calls.open(QIODevice::ReadOnly));
    QList<QStringList> records;
    QStringList record;
    QList<QByteArray> fields = calls.readAll().split('\0');
    // Splitting after the final NUL leaves one empty field, which would otherwise count as an
    // argument.
    fields.removeLast(); // after the last terminator
    for (const QByteArray& field : fields) {
        // The byte 1 closes a call: the collected arguments move into the list of records, and
        // exchange() leaves an empty list for the next call.
        if (field == "\001")
            records << std::exchange(record, {});
        else
            record << QString::fromUtf8(field);
    }
    // The loop uses one index for both lists, so their sizes must agree first. A surplus or
    // missing call is caught here too.
    QCOMPARE(records.size(), expected.size());
    for (int i = 0; i < records.size(); ++i) {
        // The stub writes its own name before its arguments, so the expected record starts with
        // the program.
        const QStringList want = QStringList{ expected[i].Program } + expected[i].Arguments;
        QVERIFY2(records[i] == want, qPrintable(QStringLiteral("call %1\n got: %2\nwant: %3")
                                                    .arg(i).arg(Printable(records[i]), Printable(want))));
    }
}

QTEST_GUILESS_MAIN(TestNameQuoting)
#include "tst_namequoting.moc"
