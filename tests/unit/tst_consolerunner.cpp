/*
 * Runs TConsoleRunner against a real child process, a fixture program whose arguments are steps to
 * perform, and checks what the runner reports. A test creates the runner, attaches a TRecorder
 * before the start so that no signal is missed, sets the command and calls Run. The recorder's
 * wait methods then process events until the wanted text or termination arrives, because results
 * come through signals. Besides captured text, the tests check exit codes, process ids, priorities
 * and whole process trees, partly by reading /proc, so they need Linux.
 */
#include "core/tools/commandline.h"
#include "core/tools/consolerunner.h"

#include <QFile>
#include <QtTest>

#include <sched.h>
#include <sys/resource.h>

using namespace durivo;

Q_DECLARE_METATYPE(durivo::TToolKind)

namespace {

// The folder is a string literal supplied by the build and joined to the file name by the
// preprocessor's literal concatenation.
const QString Scripted = QStringLiteral(DURIVO_FIXTURE_DIR "/fixture_scripted");
// Milliseconds, used as an upper limit only: the waits return as soon as their condition holds, so
// a generous value costs time only on failure.
constexpr int Timeout = 60000;

// Everything a runner reports, in order.
struct TRecorder
{
    // One TextRead signal. Text is the whole current line and not just the part that was added, so
    // a delivery without NewLine replaces the previous text.
    struct TDelivery
    {
        QString Text;
        bool NewLine;
    };
    // Grows over all runs of the runner, like Terminations; nothing here resets between runs.
    QList<TDelivery> Deliveries;
    // Keeps texts and terminations in one sequence, which the separate fields can't show. An exit
    // with code 7 is recorded as "X:7:0".
    QStringList Events; // "T:text" and "X:code:crashed"
    // A count rather than a flag, so that a signal sent twice is noticed and several runs can be
    // told apart.
    int Terminations = 0;
    int ExitCode = 0;
    bool Crashed = false;
    // Starts at -1 because 0 is the value expected in the handler; a handler that never ran can't
    // be mistaken for a pass.
    qint64 PidAtTermination = -1;
    QStringList OutputAtTermination;

    explicit TRecorder(TConsoleRunner& runner)
    {
        QObject::connect(&runner, &TConsoleRunner::TextRead, &runner, [this](const QString& text, bool newLine) {
            Deliveries.append({ text, newLine });
            Events.append("T:" + text);
        });
        // The process id and output are read inside the handler, since the tests are about what a
        // listener sees at that very moment and not some time later.
        QObject::connect(&runner, &TConsoleRunner::Terminated, &runner, [this, &runner](int code, bool crashed) {
            ++Terminations;
            ExitCode = code;
            Crashed = crashed;
            PidAtTermination = runner.ProcessID();
            OutputAtTermination = runner.GetConsoleOutput();
            Events.append(QStringLiteral("X:%1:%2").arg(code).arg(crashed));
        });
    }

    // The count is the total since the recorder was made, so waiting for a second run needs 2.
    // Returns at once if that many have already arrived, and false when the deadline passes.
    bool WaitTerminated(int count = 1)
    {
        QDeadlineTimer deadline(Timeout);
        // Signals are delivered only while events are processed, so sleeping here would never see
        // the end. The 50 ms limit per pass lets the deadline be checked regularly.
        while (Terminations < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return Terminations >= count;
    }

    // Waits for a delivery of exactly this text after the first `from` deliveries; returns its index or -1.
    int WaitText(const QString& text, int from = 0)
    {
        QDeadlineTimer deadline(Timeout);
        for (;;) {
            // The scan comes before the exit check, so a text delivered just ahead of a
            // termination is still found. After any termination there is no further waiting, which
            // limits this method to a runner's first run.
            for (int i = from; i < Deliveries.size(); ++i)
                if (Deliveries[i].Text == text)
                    return i;
            if (deadline.hasExpired() || Terminations > 0)
                return -1;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }

    // The list a listener builds from the newLine flags.
    QStringList Replayed() const
    {
        QStringList list;
        for (const TDelivery& d : Deliveries) {
            // Deliveries of "50%" with the flag and "75%" without it leave the single line "75%".
            // The very first delivery is appended whatever its flag, as there is no line to
            // replace yet.
            if (d.NewLine || list.isEmpty())
                list.append(d.Text);
            else
                list.last() = d.Text;
        }
        return list;
    }
};

QString Script(const QStringList& steps)
{
    // The leading blank makes the program token empty, so every step reaches the fixture as an
    // argument. Joining quotes the steps, which may hold blanks.
    return " " + JoinCommandLine(steps);
}

// Fields of /proc/<pid>/stat after the command name: [0] is field 3 (state).
QStringList ProcStat(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    // The command name is in parentheses and may itself contain blanks or parentheses, so the
    // search is for the last one. Adding 2 skips it and the blank after it; field n of the file is
    // then at index n - 3.
    return QString::fromLatin1(all.mid(all.lastIndexOf(')') + 2)).split(' ');
}

bool ProcessGone(qint64 pid)
{
    const QStringList stat = ProcStat(pid);
    // A killed process stays visible as a zombie until its parent collects it, so state Z counts
    // as gone, as does a missing stat file.
    return stat.isEmpty() || stat[0] == "Z" || stat[0] == "X";
}

} // namespace

class TestConsoleRunner : public QObject
{
    Q_OBJECT
private slots:
    void deliveries_data();
    void deliveries();
    void partialLineAtChunkEnd();
    void utf8SplitAcrossReads_data();
    void utf8SplitAcrossReads();
    void terminationAfterLastText_data();
    void terminationAfterLastText();
    void stopKillsChildAndWhatItStarted();
    void writeLineReachesStandardInput();
    void commandLineModes_data();
    void commandLineModes();
    void argumentListRunsAsItIs();
    void nastyArgumentsReachChild();
    void startFailure_data();
    void startFailure();
    void priority_data();
    void priority();
    void separateStandardError();
    void environment();
    void runAgainFromTerminationHandler();
};

void TestConsoleRunner::deliveries_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("line feeds") << QStringList{ "w:one\\ntwo\\n" } << QStringList{ "one", "two" };
    QTest::newRow("empty lines") << QStringList{ "w:\\n\\nx\\n" } << QStringList{ "", "", "x" };
    // A carriage return only moves the write position to column 0; nothing is erased. XY replaces
    // ab and cdef stays.
    QTest::newRow("CR keeps the older longer tail") << QStringList{ "w:abcdef\\rXY\\n" } << QStringList{ "XYcdef" };
    // The second text is 15 characters long and leaves ":00:01" of the first, giving "frame=22
    // time=2:00:01". Then "end" covers "fra". The pauses are there to let the pieces arrive in
    // separate reads, so the write position must survive between them.
    QTest::newRow("CR rewrites over reads")
        << QStringList{ "w:frame=1 time=00:00:01\\r", "s:20", "w:frame=22 time=2\\r", "s:20", "w:end\\n" }
        << QStringList{ "endme=22 time=2:00:01" };
    QTest::newRow("CRLF ends a line cleanly") << QStringList{ "w:a\\r\\nbc\\r\\n" } << QStringList{ "a", "bc" };
    QTest::newRow("CR and LF in separate reads") << QStringList{ "w:abc\\r", "s:20", "w:\\n" } << QStringList{ "abc" };
    // Backspace moves left without deleting: from column 4 two steps lead to column 2, where X
    // replaces c. At column 0 it has no effect, as the next row shows.
    QTest::newRow("backspace") << QStringList{ "w:abcd\\b\\bX\\n" } << QStringList{ "abXd" };
    QTest::newRow("backspace at line start") << QStringList{ "w:\\b\\bab\\n" } << QStringList{ "ab" };
    // A tab always writes eight blanks and doesn't advance to a tab stop. After a carriage return
    // it overwrites: columns 0 to 7 become blank, x replaces the 8, and 9AB remains.
    QTest::newRow("tab is 8 blanks") << QStringList{ "w:a\\tb\\n" } << QStringList{ "a        b" };
    QTest::newRow("tab overwrites") << QStringList{ "w:0123456789AB\\r\\tx\\n" } << QStringList{ "        x9AB" };
    QTest::newRow("NUL and BEL are blanks") << QStringList{ "w:a\\0b\\ac\\n" } << QStringList{ "a b c" };
    QTest::newRow("last line without line feed") << QStringList{ "w:one\\nno end" } << QStringList{ "one", "no end" };
    QTest::newRow("UTF-8") << QStringList{ "w:x\\xC3\\xA9y \\xE2\\x82\\xAC \\xF0\\x9F\\x98\\x80\\n" }
                           << QStringList{ "xéy € 😀" };
    QTest::newRow("non-BMP characters between others") << QStringList{ "w:\\xF0\\x9F\\x98\\x80x\\xF0\\x9F\\x8E\\xACy\\n" }
                                                      << QStringList{ "😀x🎬y" };
    // The emoji takes two UTF-16 units in a QString, but one backspace must step over both.
    // Otherwise b would replace half of the pair and leave a broken character.
    QTest::newRow("backspace over a non-BMP character") << QStringList{ "w:a\\xF0\\x9F\\x98\\x80\\bb\\n" }
                                                        << QStringList{ "ab" };
    QTest::newRow("invalid byte") << QStringList{ "w:bad\\xFF!\\n" } << QStringList{ "bad\uFFFD!" };
    // A lone first byte is held back in case the rest follows. At the end of the output nothing
    // more can come, so it turns into one replacement character.
    QTest::newRow("output ends inside a sequence") << QStringList{ "w:cut\\xC3" } << QStringList{ "cut\uFFFD" };
    QTest::newRow("standard error merged in order")
        << QStringList{ "w:out\\n", "E:err\\n", "w:out2\\n" } << QStringList{ "out", "err", "out2" };
}

void TestConsoleRunner::deliveries()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);

    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    runner.SetCommandLine(Script(steps));
    QVERIFY2(runner.Run(), qPrintable(runner.ErrorString()));
    QVERIFY(rec.WaitTerminated());

    // The same lines are checked two ways: as stored by the runner and as rebuilt from the
    // signals. This proves that the newLine flags are enough for a listener to keep an equal list.
    QCOMPARE(runner.GetConsoleOutput(), lines);
    QCOMPARE(rec.Replayed(), lines);
    QVERIFY(!rec.Deliveries.isEmpty());
    QCOMPARE(rec.Deliveries.last().Text, lines.last());
    QCOMPARE(rec.Terminations, 1);
}

void TestConsoleRunner::partialLineAtChunkEnd()
{
    // The child waits for an answer after each piece, so a piece is only seen if it was delivered on its own.
    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    runner.SetCommandLine(Script({ "w:50%", "read", "w:\\r75%", "read", "w:\\rdone\\n" }));
    QVERIFY(runner.Run());

    // The child is now waiting for input, so "50%" can only be found if unfinished lines are
    // reported without waiting for a line feed.
    int i = rec.WaitText("50%");
    QVERIFY(i >= 0);
    QVERIFY(rec.Deliveries[i].NewLine);
    QVERIFY(runner.WriteLine("go"));
    // The search starts after the earlier hit. The flag must be false this time, because the
    // carriage return rewrites the same line instead of beginning another.
    i = rec.WaitText("75%", i + 1);
    QVERIFY(i >= 0);
    QVERIFY(!rec.Deliveries[i].NewLine);
    QCOMPARE(runner.GetConsoleOutput(), QStringList{ "75%" });
    QVERIFY(runner.WriteLine("go"));
    QVERIFY(rec.WaitTerminated());
    QCOMPARE(runner.GetConsoleOutput(), QStringList{ "done" });
}

void TestConsoleRunner::utf8SplitAcrossReads_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("seenFirst");
    QTest::addColumn<QString>("line");

    // Each row cuts a character after the given number of bytes. For the first, the child writes
    // ab and C3, only "ab" may be shown, and A9 then completes the é.
    QTest::newRow("2-byte after 1") << "ab\\xC3" << "\\xA9cd\\n" << "ab" << "abécd";
    QTest::newRow("3-byte after 1") << "p\\xE2" << "\\x82\\xACq\\n" << "p" << "p€q";
    QTest::newRow("3-byte after 2") << "p\\xE2\\x82" << "\\xACq\\n" << "p" << "p€q";
    QTest::newRow("4-byte after 2") << "x\\xF0\\x9F" << "\\x98\\x80\\n" << "x" << "x😀";
}

void TestConsoleRunner::utf8SplitAcrossReads()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, seenFirst);
    QFETCH(QString, line);

    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    runner.SetCommandLine(Script({ "w:" + first, "read", "w:" + second }));
    QVERIFY(runner.Run());
    // Seeing the first part before answering guarantees that the cut falls between two reads; the
    // child sends the rest only after it gets its line.
    QVERIFY(rec.WaitText(seenFirst) >= 0);
    QVERIFY(runner.WriteLine("go"));
    QVERIFY(rec.WaitTerminated());
    QCOMPARE(runner.GetConsoleOutput(), QStringList{ line });
    // The final line could be right even if a replacement character had been shown for a moment,
    // so every single delivery is checked.
    for (const auto& d : rec.Deliveries)
        QVERIFY2(!d.Text.contains(QChar::ReplacementCharacter), qPrintable(d.Text));
}

void TestConsoleRunner::terminationAfterLastText_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("crashed");

    QTest::newRow("exit 0") << QStringList{ "w:a\\nb\\nlast" } << 0 << false;
    QTest::newRow("exit 7") << QStringList{ "w:a\\nb\\nlast", "x:7" } << 7 << false;
    // Death by a signal is reported the way shells do it, as 128 plus the signal number, here 137,
    // together with the crashed flag.
    QTest::newRow("killed by a signal") << QStringList{ "w:a\\nb\\nlast", "k:9" } << 128 + 9 << true;
    // 100,000 characters exceed the default 64 KiB capacity of a Linux pipe, so the output can't
    // wait there in one piece. The text travels as one argument, which Linux limits to 128 KiB
    // with 4 KiB pages, so it can't grow much further.
    QTest::newRow("much output") << QStringList{ "w:" + QString("0123456789").repeated(10000) + "\\nlast", "x:3" }
                                 << 3 << false;
}

void TestConsoleRunner::terminationAfterLastText()
{
    QFETCH(QStringList, steps);
    QFETCH(int, exitCode);
    QFETCH(bool, crashed);

    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    runner.SetCommandLine(Script(steps));
    QVERIFY(runner.Run());
    QVERIFY(runner.ProcessID() > 0);
    QVERIFY(rec.WaitTerminated());

    QVERIFY(rec.Events.size() >= 2);
    QCOMPARE(rec.Events.last(), QStringLiteral("X:%1:%2").arg(exitCode).arg(crashed));
    // The unfinished line "last" must be delivered immediately before the termination: a listener
    // may treat the termination as the end of the output.
    QCOMPARE(rec.Events[rec.Events.size() - 2], QString("T:last"));
    QCOMPARE(rec.OutputAtTermination.last(), QString("last"));
    // Inside the handler the runner already counts as stopped, which is what allows a listener to
    // start the next command from there.
    QCOMPARE(rec.PidAtTermination, 0);
    QVERIFY(!runner.IsRunning());
    QCOMPARE(rec.Terminations, 1);
}

void TestConsoleRunner::stopKillsChildAndWhatItStarted()
{
    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    // The last step keeps the child alive far beyond the timeout, so an end seen by this test is
    // caused by Stop.
    runner.SetCommandLine(Script({ "spawn", "w:ready\\n", "s:3600000" }));
    QVERIFY(runner.Run());
    QVERIFY(rec.WaitText("ready") >= 0);

    const qint64 pid = runner.ProcessID();
    QVERIFY(pid > 0);
    // Both processes are shown to be alive first; without that, the later checks would also pass
    // if they had never run.
    QVERIFY(!ProcessGone(pid));
    QVERIFY(runner.GetConsoleOutput().first().startsWith("child="));
    // Skips the six characters of "child=" to get the process id that the fixture printed.
    const qint64 grandchild = runner.GetConsoleOutput().first().mid(6).toLongLong();
    QVERIFY(grandchild > 0);
    QVERIFY(!ProcessGone(grandchild));

    runner.Stop();
    QVERIFY(rec.WaitTerminated());
    QVERIFY(rec.Crashed);
    QVERIFY(rec.ExitCode != 0);
    QCOMPARE(runner.ProcessID(), 0);
    // The runner reports the end of its own child only, so the grandchild has to be polled: it may
    // vanish a little later.
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGone(grandchild), Timeout);
    QVERIFY(ProcessGone(pid));

    // Stopped again once it has ended: nothing is signalled, and its next run ends on its own.
    runner.Stop();
    runner.SetCommandLine(Script({ "w:again\\n" }));
    QVERIFY(runner.Run());
    // The earlier termination is still counted, hence 2. The captured lines also carry over from
    // the first run, which is why only the last one is compared below.
    QVERIFY(rec.WaitTerminated(2));
    QCOMPARE(rec.Terminations, 2);
    QCOMPARE(rec.ExitCode, 0);
    QVERIFY(!rec.Crashed);
    QCOMPARE(runner.GetConsoleOutput().last(), QStringLiteral("again"));
}

void TestConsoleRunner::writeLineReachesStandardInput()
{
    TConsoleRunner runner;
    TRecorder rec(runner);
    // Without a running child the call reports failure instead of keeping the line for a later
    // run.
    QVERIFY(!runner.WriteLine("nobody listens"));
    runner.SetExecutable(Scripted);
    runner.SetCommandLine(Script({ "echo", "echo", "w:end\\n" }));
    QVERIFY(runner.Run());
    // Written straight after Run, with no wait for the child to ask. Both lines must arrive
    // complete and in order.
    QVERIFY(runner.WriteLine("seek 10 2"));
    QVERIFY(runner.WriteLine("hello wörld"));
    QVERIFY(rec.WaitTerminated());
    QCOMPARE(runner.GetConsoleOutput(), (QStringList{ "seek 10 2", "hello wörld", "end" }));
}

void TestConsoleRunner::commandLineModes_data()
{
    QTest::addColumn<bool>("withExecutable");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<TToolKind>("kind");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("leading blank") << true << " argv \"a b\" \"\" c" << TToolKind::Generic
                                   << QStringList{ "[argv]", "[a b]", "[]", "[c]" };
    // The first token is dropped even though it looks like an option, because the executable was
    // set separately. A command text without a leading blank therefore loses its first argument.
    QTest::newRow("first token dropped") << true << "-y argv x" << TToolKind::Generic
                                         << QStringList{ "[argv]", "[x]" };
    // Without an executable the first token names the program. It is quoted since the fixture's
    // path may contain blanks.
    QTest::newRow("empty executable") << false << QuoteArgument(Scripted) + " argv \"a b\"" << TToolKind::Generic
                                      << QStringList{ "[argv]", "[a b]" };
    // Shows that the runner itself applies the rules of the tool kind: NUL is replaced and the
    // priority option never reaches the child.
    QTest::newRow("adapter applied") << true << " argv -o NUL -priority idle" << TToolKind::MEncoder
                                     << QStringList{ "[argv]", "[-o]", "[/dev/null]" };
}

void TestConsoleRunner::commandLineModes()
{
    QFETCH(bool, withExecutable);
    QFETCH(QString, commandLine);
    QFETCH(TToolKind, kind);
    QFETCH(QStringList, lines);

    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(withExecutable ? Scripted : QString());
    runner.SetCommandLine(commandLine);
    runner.SetToolKind(kind);
    QVERIFY2(runner.Run(), qPrintable(runner.ErrorString()));
    QCOMPARE(runner.ProgramRun(), Scripted);
    QVERIFY(rec.WaitTerminated());
    QCOMPARE(runner.GetConsoleOutput(), lines);

    QStringList ran;
    // The fixture prints each argument in brackets. Cutting them off turns "[a b]" into "a b" and
    // "[]" into an empty argument, which gives the list the runner should say it ran.
    for (const QString& l : lines)
        ran.append(l.mid(1, l.size() - 2));
    QCOMPARE(runner.ArgumentsRun(), ran);
    QCOMPARE(runner.CommandRunText(), ShellQuote(QStringList{ Scripted } + ran));
}

// A planned argument list runs as it is: no split, no rule of the tool, whatever its kind.
void TestConsoleRunner::argumentListRunsAsItIs()
{
    const QStringList arguments{ "argv", "-o", "NUL", "-priority", "idle", "a \"b\" c" };
    // The arguments contain "-priority idle" in both passes, yet the reported priority must follow
    // the flag given to SetCommand alone.
    for (const bool idle : { false, true }) {
        TConsoleRunner runner;
        TRecorder rec(runner);
        runner.SetToolKind(TToolKind::MEncoder);
        runner.SetCommand(Scripted, arguments, idle);
        QVERIFY2(runner.Run(), qPrintable(runner.ErrorString()));
        QVERIFY(rec.WaitTerminated());
        QCOMPARE(runner.GetConsoleOutput(),
                 (QStringList{ "[argv]", "[-o]", "[NUL]", "[-priority]", "[idle]", "[a \"b\" c]" }));
        QCOMPARE(runner.ArgumentsRun(), arguments);
        QCOMPARE(runner.IdlePriorityRun(), idle);
    }
}

void TestConsoleRunner::nastyArgumentsReachChild()
{
    // No entry contains a line feed, as that would divide one printed argument into two captured
    // lines.
    const QStringList nasty{ "", "two  words", "say \"hi\"", "\"", "trail\\", "dir with blank\\\\",
                             "back\\\\\"quote", "-leading", "ünïcödé ファイル.mkv", "tab\tin", "it's", "$HOME *" };
    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    runner.SetCommandLine(" " + JoinCommandLine(QStringList{ "argv" } + nasty));
    QVERIFY(runner.Run());
    QVERIFY(rec.WaitTerminated());
    QStringList expected{ "[argv]" };
    // The child receives a real tab and prints it, and the capture turns it into eight blanks. The
    // copy is needed because replace changes the string in place.
    for (const QString& a : nasty)
        expected.append("[" + QString(a).replace('\t', "        ") + "]");
    QCOMPARE(runner.GetConsoleOutput(), expected);
}

void TestConsoleRunner::startFailure_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("commandLine");

    QTest::newRow("missing executable") << "/nonexistent/folder/tool" << " -i x";
    // A file that exists but lacks execute permission must fail in the same way as a missing one.
    QTest::newRow("not executable") << DURIVO_SOURCE_DIR "/CMakeLists.txt" << " x";
    QTest::newRow("missing program named in the text") << "" << "\"/nonexistent/tool\" x";
    // The leading blank leaves the program name empty and no executable is set, so there is
    // nothing to start.
    QTest::newRow("nothing to run") << "" << " x y";
}

void TestConsoleRunner::startFailure()
{
    QFETCH(QString, executable);
    QFETCH(QString, commandLine);

    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(executable);
    runner.SetCommandLine(commandLine);
    QVERIFY(!runner.Run());
    QVERIFY(!runner.ErrorString().isEmpty());
    QCOMPARE(rec.Terminations, 0); // comes from the event loop, after Run returned
    QCOMPARE(runner.ProcessID(), 0);
    QVERIFY(!runner.IsRunning());
    // A failed start still ends in a Terminated signal, with code -1 and the crashed flag, so a
    // listener can handle it in the same place as any other end.
    QVERIFY(rec.WaitTerminated());
    QCOMPARE(rec.ExitCode, -1);
    QVERIFY(rec.Crashed);
    QVERIFY(rec.Deliveries.isEmpty());

    // The runner is usable afterwards.
    runner.SetExecutable(Scripted);
    runner.SetCommandLine(Script({ "w:fine\\n" }));
    QVERIFY(runner.Run());
    QVERIFY(rec.WaitTerminated(2));
    QCOMPARE(runner.GetConsoleOutput(), QStringList{ "fine" });
    QCOMPARE(rec.Terminations, 2);
}

void TestConsoleRunner::priority_data()
{
    QTest::addColumn<bool>("idleSetting");
    QTest::addColumn<TToolKind>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("idle");

    QTest::newRow("normal") << false << TToolKind::Generic << "" << false;
    QTest::newRow("idle setting") << true << TToolKind::Generic << "" << true;
    QTest::newRow("mencoder -priority idle") << false << TToolKind::MEncoder << "-priority idle" << true;
}

void TestConsoleRunner::priority()
{
    QFETCH(bool, idleSetting);
    QFETCH(TToolKind, kind);
    QFETCH(QString, extra);
    QFETCH(bool, idle);

    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    runner.SetToolKind(kind);
    runner.SetIdlePriority(idleSetting);
    // The extra text is appended outside Script so that "-priority idle" splits into two
    // arguments; as a single step it would be quoted into one.
    runner.SetCommandLine(Script({ "sched", "w:ready\\n", "s:3600000" }) + " " + extra);
    QVERIFY(runner.Run());
    QCOMPARE(runner.IdlePriorityRun(), idle);
    QVERIFY(!runner.ArgumentsRun().contains("-priority"));
    // The priority report is printed before "ready", so once this text is seen the first captured
    // line is complete.
    QVERIFY(rec.WaitText("ready") >= 0);

    const QStringList stat = ProcStat(runner.ProcessID());
    // Guards the index 38 below and also fails if the process has already gone, since the list is
    // then empty.
    QVERIFY(stat.size() > 38);
    // Index 16 is field 19 of the stat file, the nice value, and index 38 is field 41, the
    // scheduling policy.
    const int nice = stat[16].toInt();
    const int policy = stat[38].toInt();
    errno = 0;
    const int ownNice = getpriority(PRIO_PROCESS, 0);
    const int ownPolicy = sched_getscheduler(0);
    // A normal run inherits from the test process, so it is compared with the test's own values.
    // Fixed zeros would fail when the tests themselves run at a lowered priority.
    QCOMPARE(nice, idle ? 19 : ownNice);
    QCOMPARE(policy, idle ? SCHED_IDLE : ownPolicy);
    QCOMPARE(runner.GetConsoleOutput().first(), QStringLiteral("nice=%1 policy=%2").arg(nice).arg(policy));

    runner.Stop();
    QVERIFY(rec.WaitTerminated());
}

void TestConsoleRunner::separateStandardError()
{
    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    runner.SetMergedOutput(false);
    // The two bytes of é are written to standard error in separate steps, so its decoding has to
    // hold an incomplete character between reads too.
    runner.SetCommandLine(Script({ "w:out\\n", "E:err \\xC3", "E:\\xA9\\n", "w:out2\\n" }));
    QVERIFY(runner.Run());
    QVERIFY(rec.WaitTerminated());
    QCOMPARE(runner.GetConsoleOutput(), (QStringList{ "out", "out2" }));
    // Standard error is kept as plain text with its line feed, not as a list of lines, and none of
    // it shows up in the console output.
    QCOMPARE(runner.StandardErrorText(), QString("err é\n"));
}

void TestConsoleRunner::environment()
{
    TConsoleRunner runner;
    TRecorder rec(runner);
    // Starts from the inherited environment because the set given to the runner is meant to be
    // complete, not a list of additions.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DURIVO_TEST_VALUE", "a b ü");
    runner.SetEnvironment(env);
    runner.SetExecutable(Scripted);
    runner.SetCommandLine(Script({ "env:DURIVO_TEST_VALUE" }));
    QVERIFY(runner.Run());
    QVERIFY(rec.WaitTerminated());
    QCOMPARE(runner.GetConsoleOutput(), QStringList{ "a b ü" });
}

void TestConsoleRunner::runAgainFromTerminationHandler()
{
    // A queue starts its next command from the termination of the one before; the captured
    // list keeps the lines of every run until it is cleared.
    TConsoleRunner runner;
    TRecorder rec(runner);
    runner.SetExecutable(Scripted);
    int started = 1;
    // Slots run in the order they were connected, so the recorder notes a termination before this
    // one starts the next run. With started going from 1 to 3, two more runs follow and the third
    // termination starts nothing.
    QObject::connect(&runner, &TConsoleRunner::Terminated, &runner, [&] {
        if (started < 3) {
            ++started;
            runner.SetCommandLine(Script({ QStringLiteral("w:run %1 partial").arg(started) }));
            QVERIFY(!runner.IsRunning());
            // A failed check returns from the lambda only. The chain then stops, and the wait for
            // three terminations below fails as well.
            QVERIFY(runner.Run());
        }
    });
    // Exit code 1 shows that a failed command doesn't keep the next one from being started.
    runner.SetCommandLine(Script({ "w:run 1\\n", "x:1" }));
    QVERIFY(runner.Run());
    // The refused call must not produce a termination of its own, or the count of 3 at the end
    // would be exceeded.
    QVERIFY(!runner.Run()); // already running
    QVERIFY(rec.WaitTerminated(3));
    // Run 2 ends without a line feed, yet run 3 begins a new line rather than continuing or
    // overwriting that one.
    QCOMPARE(runner.GetConsoleOutput(), (QStringList{ "run 1", "run 2 partial", "run 3 partial" }));
    QCOMPARE(rec.Terminations, 3);

    runner.ClearConsoleOutput();
    QVERIFY(runner.GetConsoleOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestConsoleRunner)
#include "tst_consolerunner.moc"
