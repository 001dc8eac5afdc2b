/*
 * Checks the functions that turn command text into argument lists and back, and those that prepare
 * arguments for a tool. Most tests are table driven: a slot ending in _data fills rows, and its
 * namesake then runs once for each row. The splitter is first pinned down by literal rows; the
 * round trip test then uses it to judge the quoting functions, so a splitting error can show up in
 * both places. Shell quoting is judged by a real /bin/sh instead. The last two tables cover
 * argument adaptation and the choice of tool kind from a program path.
 */
#include "core/tools/commandline.h"
#include "core/tools/tooladapter.h"

#include <QProcess>
#include <QtTest>

using namespace durivo;

// addColumn and QFETCH carry the enum through Qt's metatype system. The macro specialises a Qt
// template, so it stands at global scope, ahead of the first use as a column type.
Q_DECLARE_METATYPE(durivo::TToolKind)

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds tests by private slot and pairs a data slot with its test purely by the _data
    // suffix, so the two must be renamed together.
    void split_data();
    void split();
    void programToken_data();
    void programToken();
    void quoteRoundTrip_data();
    void quoteRoundTrip();
    void quoteLeavesPlainArguments();
    void shellQuoteThroughShell();
    void adapt_data();
    void adapt();
    void toolKind_data();
    void toolKind();
};

void TestCommandLine::split_data()
{
    // QFETCH looks columns up by these strings at run time and uses them as variable names; a
    // mismatch shows only when the test runs, not at compile time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("blanks only") << " \t  " << QStringList();
    QTest::newRow("blanks and tabs separate") << "  a\t\tb   c " << QStringList{ "a", "b", "c" };
    QTest::newRow("quotes group") << "\"a b\" c" << QStringList{ "a b", "c" };
    QTest::newRow("tab inside quotes") << "\"a\tb\"" << QStringList{ "a\tb" };
    QTest::newRow("quoted run inside a word") << "x\"a b\"y z" << QStringList{ "xa by", "z" };
    // An empty pair of quotes makes an argument of its own, whereas plain blanks never do. Inside
    // a word, as in a""b, the pair adds nothing.
    QTest::newRow("empty quoted argument kept") << "\"\"" << QStringList{ "" };
    QTest::newRow("empty arguments between others") << "a \"\" b \"\"" << QStringList{ "a", "", "b", "" };
    QTest::newRow("empty quotes inside a word") << "a\"\"b" << QStringList{ "ab" };
    QTest::newRow("doubled quote inside quotes is literal") << "\"a\"\"b\"" << QStringList{ "a\"b" };
    QTest::newRow("doubled quote keeps the run open") << "\"a\"\" b\" c" << QStringList{ "a\" b", "c" };
    // The first quote opens a run, the next two stand for one literal quote, and the text then
    // ends with the run still open. The result is a single argument holding one quote.
    QTest::newRow("three quotes") << "\"\"\"" << QStringList{ "\"" };
    QTest::newRow("unterminated quote") << "\"open end" << QStringList{ "open end" };
    // Backslashes count only directly before a quote: each pair gives one backslash, and an odd
    // one left over makes the quote literal. Three before a quote give one backslash plus a
    // literal quote, so the blank in "a b" still separates; four give two backslashes and the
    // quote opens a run.
    QTest::newRow("1 backslash + quote") << "\\\"a b" << QStringList{ "\"a", "b" };
    QTest::newRow("2 backslashes + quote") << "\\\\\"a b\"" << QStringList{ "\\a b" };
    QTest::newRow("3 backslashes + quote") << "\\\\\\\"a b" << QStringList{ "\\\"a", "b" };
    QTest::newRow("4 backslashes + quote") << "\\\\\\\\\"a b\"" << QStringList{ "\\\\a b" };
    QTest::newRow("escaped quote inside quotes") << "\"say \\\"hi\\\"\"" << QStringList{ "say \"hi\"" };
    QTest::newRow("backslashes elsewhere literal") << "C:\\dir\\file a\\\\b" << QStringList{ "C:\\dir\\file", "a\\\\b" };
    QTest::newRow("backslash inside quotes literal") << "\"a\\b c\"" << QStringList{ "a\\b c" };
    QTest::newRow("trailing backslashes") << "a\\\\ b\\" << QStringList{ "a\\\\", "b\\" };
    // The two backslashes before the closing quote collapse to one and the quote still closes, so
    // x becomes a separate argument. With a single backslash the quote would be literal and the
    // run would swallow x.
    QTest::newRow("folder with closing backslash") << "\"C:\\dir\\\\\" x" << QStringList{ "C:\\dir\\", "x" };
    QTest::newRow("line feed is ordinary") << "a\nb" << QStringList{ "a\nb" };
    QTest::newRow("non-ASCII") << "\"ünï cödé\" ファイル" << QStringList{ "ünï cödé", "ファイル" };
    QTest::newRow("encoder line") << " -i \"C:\\In Put\\a.avi\" -vf crop=1:2  -y \"out.mp4\""
                                  << QStringList{ "-i", "C:\\In Put\\a.avi", "-vf", "crop=1:2", "-y", "out.mp4" };
}

void TestCommandLine::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(SplitCommandLine(text), expected);
}

void TestCommandLine::programToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // The program name ends at the first blank, so text that starts with one has an empty name and
    // everything after it is arguments. Callers use this to pass arguments alone.
    QTest::newRow("leading blank gives an empty name") << " -i \"a b\"" << "" << QStringList{ "-i", "a b" };
    QTest::newRow("first option taken as the name") << "-y -i x" << "-y" << QStringList{ "-i", "x" };
    QTest::newRow("quoted program path")
        << "\"/opt/my tools/renametool\" \"/tmp/list 1.txt\"" << "/opt/my tools/renametool"
        << QStringList{ "/tmp/list 1.txt" };
    // The name follows simpler rules than the arguments: quotes only toggle grouping and a
    // backslash is never an escape. Here the second quote closes the run, x is joined to the name,
    // and y is the first argument.
    QTest::newRow("backslash before quote is literal in the name")
        << "\"C:\\dir\\\"x y" << "C:\\dir\\x" << QStringList{ "y" };
    QTest::newRow("name ends at a tab") << "prog\t\"\"" << "prog" << QStringList{ "" };
    QTest::newRow("empty") << "" << "" << QStringList();
}

void TestCommandLine::programToken()
{
    QFETCH(QString, text);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QStringList rest;
    QCOMPARE(SplitProgramCommandLine(text, &rest), program);
    QCOMPARE(rest, arguments);
}

void TestCommandLine::quoteRoundTrip_data()
{
    // The rows gather what quoting can get wrong: empty text, blanks, quotes, and backslashes at
    // the end or before a quote, where they must be doubled if the argument is wrapped in quotes.
    QTest::addColumn<QString>("argument");

    QTest::newRow("empty") << "";
    QTest::newRow("plain") << "plain";
    QTest::newRow("blanks") << "two  words ";
    QTest::newRow("tab") << "tab\there";
    QTest::newRow("quote") << "say \"hi\"";
    QTest::newRow("lone quote") << "\"";
    QTest::newRow("two quotes") << "\"\"";
    QTest::newRow("trailing backslash") << "trail\\";
    QTest::newRow("trailing backslashes with blank") << "dir with blank\\\\";
    QTest::newRow("backslashes before a quote") << "back\\\\\"quote";
    QTest::newRow("backslash quote no blank") << "a\\\"b";
    QTest::newRow("windows path") << "C:\\Program Files\\x.exe";
    QTest::newRow("leading dash") << "-leading dash";
    QTest::newRow("option value") << "--opt=va lue";
    QTest::newRow("non-ASCII") << "ünïcödé ファイル.mkv";
    QTest::newRow("line feed") << "line\nbreak";
    QTest::newRow("single quotes") << "it's";
}

void TestCommandLine::quoteRoundTrip()
{
    QFETCH(QString, argument);
    // The expected value is a list of exactly one entry, so an argument that vanishes or falls
    // apart into several fails as well as one whose text changes.
    QCOMPARE(SplitCommandLine(QuoteArgument(argument)), QStringList{ argument });
    // Together with other arguments, and after a blank program token.
    const QStringList list{ "x", argument, argument, "y\\" };
    // The argument stands twice in a row to show that its quoting doesn't leak into a neighbour,
    // and the list closes with a trailing backslash.
    QCOMPARE(SplitCommandLine(JoinCommandLine(list)), list);
    QStringList rest;
    QCOMPARE(SplitProgramCommandLine(" " + JoinCommandLine(list), &rest), QString());
    QCOMPARE(rest, list);
}

void TestCommandLine::quoteLeavesPlainArguments()
{
    // Text that splits back unchanged gets no quotes, and backslashes alone are no reason to add
    // them. Empty text is the exception, since without quotes the argument would disappear on
    // splitting.
    QCOMPARE(QuoteArgument("-vf"), QString("-vf"));
    QCOMPARE(QuoteArgument("C:\\dir\\a.avi"), QString("C:\\dir\\a.avi"));
    QCOMPARE(QuoteArgument(""), QString("\"\""));
}

void TestCommandLine::shellQuoteThroughShell()
{
    const QStringList args{ "plain", "", "a b", "it's", "'", "$HOME", "`id`", "*", "a;b", "~", "A=b", "x\\y",
                            "\"q\"", "ünï", "-n", "line\nbreak", "!x", "a&&b" };
    QProcess sh;
    // printf repeats its format until the arguments are used up, so each one comes back in
    // brackets on its own. Anything the shell expanded, split or ran, such as $HOME, * or a;b,
    // would change the output.
    sh.start("/bin/sh", { "-c", "printf '[%s]\\n' " + ShellQuote(args) });
    QVERIFY(sh.waitForFinished(30000));
    QCOMPARE(sh.exitCode(), 0);
    QString expected;
    for (const QString& a : args)
        expected += "[" + a + "]\n";
    QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), expected);
    // Words without special characters stay bare, which keeps the command readable when shown to a
    // user.
    QCOMPARE(ShellQuote({ "/usr/bin/ffmpeg", "-i", "in.avi" }), QString("/usr/bin/ffmpeg -i in.avi"));
}

void TestCommandLine::adapt_data()
{
    QTest::addColumn<TToolKind>("kind");
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<bool>("idle");

    // The -priority option and its value are removed and come back as the idle flag, and an output
    // named NUL becomes /dev/null. The lavf demuxer is put in front here, but not in the rows
    // whose inputs are x and in.
    QTest::newRow("mencoder first pass")
        << TToolKind::MEncoder
        << QStringList{ "-mc", "0", "-priority", "idle", "-ovc", "xvid", "-nosound", "-o", "NUL", "in.avi" }
        << QStringList{ "-demuxer", "lavf", "-mc", "0", "-ovc", "xvid", "-nosound", "-o", "/dev/null", "in.avi" } << true;
    QTest::newRow("mencoder other priority dropped, normal priority")
        << TToolKind::MEncoder << QStringList{ "-priority", "high", "x" } << QStringList{ "x" } << false;
    // Only a whole argument equal to NUL is replaced; a file name that merely starts with it is
    // kept. The ffmpeg rows show the same for title=NUL, while lower case nul is replaced.
    QTest::newRow("mencoder real output kept")
        << TToolKind::MEncoder << QStringList{ "-o", "NUL.avi", "in" } << QStringList{ "-o", "NUL.avi", "in" }
        << false;
    QTest::newRow("ffmpeg null output")
        << TToolKind::FFmpeg << QStringList{ "-i", "in", "-pass", "1", "-f", "mp4", "-y", "nul" }
        << QStringList{ "-i", "in", "-pass", "1", "-f", "mp4", "-y", "/dev/null" } << false;
    QTest::newRow("ffmpeg values left alone")
        << TToolKind::FFmpeg << QStringList{ "-metadata", "title=NUL", "out.mp4" }
        << QStringList{ "-metadata", "title=NUL", "out.mp4" } << false;
    // For the generic kind even -priority and NUL pass through, since they may mean something else
    // to an unknown program.
    QTest::newRow("generic untouched")
        << TToolKind::Generic << QStringList{ "-priority", "idle", "-o", "NUL" }
        << QStringList{ "-priority", "idle", "-o", "NUL" } << false;
}

void TestCommandLine::adapt()
{
    QFETCH(TToolKind, kind);
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QFETCH(bool, idle);
    const TAdaptedArguments adapted = AdaptArguments(kind, in);
    QCOMPARE(adapted.Arguments, out);
    QCOMPARE(adapted.IdlePriority, idle);
}

void TestCommandLine::toolKind_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<TToolKind>("kind");

    QTest::newRow("ffmpeg") << "/opt/durivo/FFmpeg/ffmpeg" << TToolKind::FFmpeg;
    // Letter case and an .exe ending don't matter. The next row has an MEncoder folder but an
    // mplayer file, so the file name decides and not the folder.
    QTest::newRow("mencoder windows name") << "MEncoder/Mencoder.exe" << TToolKind::MEncoder;
    QTest::newRow("mplayer") << "/opt/durivo/MEncoder/mplayer" << TToolKind::MPlayer;
    QTest::newRow("mp4box") << "/opt/durivo/MP4Box" << TToolKind::MP4Box;
    QTest::newRow("youtube-dl") << "/opt/durivo/youtube-dl/youtube-dl" << TToolKind::YoutubeDl;
    QTest::newRow("convert") << "/opt/durivo/convert" << TToolKind::Convert;
    QTest::newRow("dvdrenametool") << "/opt/durivo/dvdrenametool" << TToolKind::RenameTool;
    // The name must match as a whole: starting with ffmpeg isn't enough to get the ffmpeg rules.
    QTest::newRow("other") << "/usr/bin/ffmpeg-wrapper" << TToolKind::Generic;
}

void TestCommandLine::toolKind()
{
    QFETCH(QString, program);
    QFETCH(TToolKind, kind);
    QCOMPARE(ToolKindOf(program), kind);
}

// Creates a QCoreApplication, so the tests run without a display. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
