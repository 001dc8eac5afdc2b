// The pieces of a batch on other machines that need no machine: login lists, what a check's answer
// means, and parallel's job log.
#include "core/engine/machinecheck.h"
#include "core/engine/remotebatch.h"

#include <QtTest>

using namespace durivo;

// Each test hands literal text to a parser and looks at the result. No ssh or parallel process is
// started, and the only outside state touched is one environment variable.
class TestRemoteBatch : public QObject {
    Q_OBJECT

private slots:
    // The three lists run in parallel, one entry for each login. The line is kept as written, with
    // its job count, while the host has the count removed.
    void logins_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QStringList>("locals");
        // ":" is parallel's name for the machine it runs on, so only that host counts as local.
        QTest::newRow("this machine and one other")
            << "1/:\n1/worker1\n" << QStringList{"1/:", "1/worker1"} << QStringList{":", "worker1"}
            << QStringList{"yes", "no"};
        // Blanks around a line and the CR are stripped, comment and empty lines give no login, and
        // ":" is accepted without a job count.
        QTest::newRow("comments, blanks and CR LF")
            << "# farm\r\n\r\n  8/user@host.example  \r\n:\n" << QStringList{"8/user@host.example", ":"}
            << QStringList{"user@host.example", ":"} << QStringList{"no", "yes"};
        // With an ssh command in place of a host, the host is its last word. The options before it
        // must not end up in the name.
        QTest::newRow("an ssh command of its own") << "2/ssh -p 2222 me@box\n" << QStringList{"2/ssh -p 2222 me@box"}
                                                   << QStringList{"me@box"} << QStringList{"no"};
        QTest::newRow("nothing") << "\n# none\n" << QStringList{} << QStringList{} << QStringList{};
    }
    // Collecting into lists first makes a missing, extra or reordered login show up in the
    // comparison.
    void logins()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, locals);
        const QList<TMachineLogin> logins = ParseMachineLogins(text);
        QStringList gotLines, gotHosts, gotLocals;
        for (const TMachineLogin& l : logins) {
            gotLines << l.Line;
            gotHosts << l.Host;
            gotLocals << (l.IsLocal() ? "yes" : "no");
        }
        QCOMPARE(gotLines, lines);
        QCOMPARE(gotHosts, hosts);
        QCOMPARE(gotLocals, locals);
    }

    void sshOfALogin()
    {
        qputenv("PARALLEL_SSH", "ssh -F /etc/farm.conf");
        const QList<TMachineLogin> logins = ParseMachineLogins("worker1\nssh -p 2222 box\n");
        // Unset straight after parsing, before any check can return early, so the value cannot
        // leak into later tests. It also shows that the variable is read during parsing and not
        // when Ssh is used.
        qunsetenv("PARALLEL_SSH");
        QCOMPARE(logins[0].Ssh.mid(0, 3), (QStringList{"ssh", "-F", "/etc/farm.conf"}));
        // Never a question on the terminal, never a wait without end.
        QVERIFY(logins[0].Ssh.contains("BatchMode=yes"));
        QVERIFY(logins[0].Ssh.join(u' ').contains("ConnectTimeout="));
        // A login's own ssh command takes the place of PARALLEL_SSH, but still gets the batch
        // option added.
        QCOMPARE(logins[1].Ssh.mid(0, 3), (QStringList{"ssh", "-p", "2222"}));
        QVERIFY(logins[1].Ssh.contains("BatchMode=yes"));
    }

    // Answers and usable are separate: a machine can be reached and still be unfit for work. Only
    // an unusable one has a reason, and only a usable one a version.
    void machineStates_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("reason");
        QTest::newRow("works") << "worker1" << 0 << true << "durivo-cli 0.1.0\n" << "" << true << true << "0.1.0" << "";
        // ssh itself exits with 255 when it cannot connect, which is why this code means "does not
        // answer".
        QTest::newRow("closed port")
            << "dead" << 255 << true << "" << "ssh: connect to host 127.0.0.1 port 9: Connection refused\n" << false
            << false << "" << "does not answer: ssh: connect to host 127.0.0.1 port 9: Connection refused";
        // 127 is the shell's code for a command not found. A shell did run there, so the machine
        // answers.
        QTest::newRow("no durivo-cli there") << "w2" << 127 << true << ""
                                             << "bash: line 1: durivo-cli: command not found\n" << true << false << ""
                                             << "durivo-cli is not there: bash: line 1: durivo-cli: command not found";
        // Exit code 0 alone is not enough; the output must be the expected version line. With no
        // error text, the output is quoted in the reason.
        QTest::newRow("something else answers") << "w3" << 0 << true << "hello\n" << "" << true << false << ""
                                                << "durivo-cli does not work (exit code 0: hello)";
        // 134 is 128 plus signal 6, SIGABRT, as a shell reports it.
        QTest::newRow("crashes") << "w4" << 134 << true << "" << "Aborted\n" << true << false << ""
                                 << "durivo-cli does not work (exit code 134: Aborted)";
        // When the program never started, the exit code means nothing and no text exists to quote.
        // This machine still counts as answering.
        QTest::newRow("not here") << ":" << -1 << false << "" << "" << true << false << ""
                                  << "durivo-cli cannot be started here";
    }
    void machineStates()
    {
        QFETCH(QString, machine);
        QFETCH(int, exitCode);
        QFETCH(bool, started);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        const TMachineState s = MachineStateOf(machine, exitCode, started, output, errors);
        QCOMPARE(s.Machine, machine);
        QTEST(s.Answers, "answers");
        QTEST(s.Usable(), "usable");
        QTEST(s.Version, "version");
        QTEST(s.Reason, "reason");
    }

    // Complete lines only, the header and damaged lines skipped.
    void jobLog()
    {
        // The third entry has a tab inside its command, so surplus fields must not spoil a line.
        // "x" is no sequence number, and the last line has no line end, as when parallel is still
        // writing it.
        const QString log = "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
                            "2\t:\t1797588840.009\t     0.312\t0\t50\t0\t0\tdurivo-cli run --index 1\n"
                            "1\tworker1\t1797588840.002\t     0.503\t2000\t729\t1\t0\tdurivo-cli run --index 0\n"
                            "3\tdead\t1797588840.1\t0.1\t0\t0\t255\t0\tdurivo-cli run\t--index 2\n"
                            "x\tworker1\t1\t1\t0\t0\t0\t0\tcmd\n"
                            "4\tworker1\t1797588840";
        const QList<TJobLogEntry> entries = ParseJobLog(log);
        QCOMPARE(entries.size(), 3);
        // Entries keep the order of the log, in which job 2 stands before job 1. A job is
        // therefore identified by Seq and not by its position.
        QCOMPARE(entries[0].Seq, 2);
        QCOMPARE(entries[0].Host, QStringLiteral(":"));
        QCOMPARE(entries[1].ExitValue, 1);
        QCOMPARE(entries[1].Host, QStringLiteral("worker1"));
        QCOMPARE(entries[2].ExitValue, 255);
    }
};

QTEST_GUILESS_MAIN(TestRemoteBatch)
#include "tst_remotebatch.moc"
