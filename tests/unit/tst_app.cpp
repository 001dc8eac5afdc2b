// Application core: time texts, the branding file, the INI store, log lines and working-file clean-up.
#include "core/app/branding.h"
#include "core/app/cleanup.h"
#include "core/app/folders.h"
#include "core/app/helpers.h"
#include "core/app/inifile.h"
#include "core/app/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

// The open check returns from this helper alone, so by default a failure is recorded and the
// calling test carries on. The file is closed, and its data flushed, when `f` goes out of scope,
// so callers can read it back at once.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

// A branding file made of the given plain lines, scrambled one per line with CR LF endings.
QByteArray ScrambledFile(const QStringList& lines)
{
    // Lines are scrambled one by one because the key restarts on every line. The result is hex
    // text, which Latin-1 holds without loss, and a caller can append a raw, damaged line after
    // it.
    QByteArray out;
    for (const QString& line : lines)
        out += ScrambleLine(line).toLatin1() + "\r\n";
    return out;
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in `_data` is no
// test itself: it fills the table from which the slot of the same name runs once per row.
class TestApp : public QObject {
    Q_OBJECT

private slots:
    void timeToInt_data();
    void timeToInt();
    void integerToTime_data();
    void integerToTime();
    void isStringNumeric_data();
    void isStringNumeric();

    void scrambleLine();
    void unscrambleLine_data();
    void unscrambleLine();
    void loadBranding();
    void loadBrandingFailures_data();
    void loadBrandingFailures();

    void iniDocument();
    void iniFileWritersKeepEachOthersKeys();

    void formatLogLine();
    void logSinkBacklog();

    void clearTempFolder();
    void clearTempFolderMissing();
    void privateFolder_data();
    void privateFolder();
};

// The text must be exactly eight characters long and split at the colons into three parts;
// anything else counts as 0. A valid text gives hours * 3600 + minutes * 60 + seconds, so
// "01:02:03" is 3600 + 120 + 3 = 3723. A part that is no number adds 0, so "aa:02:03" leaves 120 +
// 3 = 123.
void TestApp::timeToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    QTest::newRow("worked example") << "01:02:03" << 3723;
    QTest::newRow("seven characters") << "1:02:03" << 0;
    QTest::newRow("letters count as 0") << "aa:02:03" << 123;
    QTest::newRow("zero") << "00:00:00" << 0;
    QTest::newRow("99 hours") << "99:59:59" << 359999;
    // The length is right here but there is a single colon, so the count of parts has to be
    // checked as well as the length.
    QTest::newRow("eight characters, two parts") << "0102:030" << 0;
    QTest::newRow("eight characters, four parts") << "1:2:3:45" << 0;
    QTest::newRow("nine characters") << "100:00:00" << 0;
    // 999999 * 3600 is 3599996400, more than an int holds, so the result stops at the largest int
    // instead of wrapping to a wrong value. The two empty parts count as 0.
    QTest::newRow("six-digit hours, no overflow") << "999999::" << 2147483647;
    // The sign takes one of the eight characters. -99999 * 3600 = -359996400 fits an int and comes
    // back as it is, not raised to 0.
    QTest::newRow("six-digit negative hours") << "-99999::" << -359996400;
    QTest::newRow("empty") << "" << 0;
}

void TestApp::timeToInt()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(TimeToInt(text), seconds);
}

// Negative seconds give the zero time, and hours go on past 24 instead of wrapping to days. At
// 360000 s the hours need three digits; the nine-character text is one that TimeToInt turns into
// 0, so the two functions undo each other only up to 99:59:59.
void TestApp::integerToTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("negative") << -5 << "00:00:00";
    QTest::newRow("one second") << 1 << "00:00:01";
    QTest::newRow("worked example") << 3723 << "01:02:03";
    QTest::newRow("just under a day") << 86399 << "23:59:59";
    QTest::newRow("100 hours") << 360000 << "100:00:00";
}

void TestApp::integerToTime()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(IntegerToTime(seconds), text);
}

// A numeric text is one or more ASCII digits and nothing else: no sign, point or blank, and not
// the empty text.
void TestApp::isStringNumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("digits") << "12" << true;
    QTest::newRow("leading zeros") << "007" << true;
    QTest::newRow("sign") << "-1" << false;
    QTest::newRow("point") << "1.0" << false;
    QTest::newRow("blank") << " 1" << false;
    // U+0661 is a decimal digit to QChar::isDigit, so a check built on that function would let it
    // through.
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0661") << false;
}

void TestApp::isStringNumeric()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(IsStringNumeric(text), numeric);
}

void TestApp::scrambleLine()
{
    // 'A' (0x41) XOR the first key byte 0x5A.
    QCOMPARE(ScrambleLine(QStringLiteral("A")), QStringLiteral("1B"));
    // The key restarts on every line and runs through all eight bytes.
    const QString line = QStringLiteral("Name=Dürivo [Ω] 1Checked_Caption=Convert");
    // The round trip covers text beyond ASCII: the line holds a character outside Latin-1, so a
    // Latin-1 step on the plain text would lose it. An empty line scrambles to an empty line.
    QString back;
    QVERIFY(UnscrambleLine(ScrambleLine(line), &back));
    QCOMPARE(back, line);
    QCOMPARE(ScrambleLine(QString()), QString());
}

// For rows that must fail, `plain` is a filler: the test compares the text only when the call
// succeeds, so nothing is fixed about the output after a failure.
void TestApp::unscrambleLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty line") << "" << true << "";
    // Two hex digits make one byte, so the added "7" is half a pair. It is dropped and does not
    // make the line fail.
    QTest::newRow("odd length ignores the last character") << ScrambleLine("Skin=Fusion") + "7" << true << "Skin=Fusion";
    QTest::newRow("lower-case hex") << ScrambleLine("Name=X").toLower() << true << "Name=X";
    QTest::newRow("non-hex pair") << "1G" << false << "";
    // One bad pair fails the whole line, even when the pairs before it are good.
    QTest::newRow("non-hex pair after good ones") << ScrambleLine("ab") + "zz" << false << "";
}

void TestApp::unscrambleLine()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QString, plain);
    QString out;
    QCOMPARE(UnscrambleLine(line, &out), ok);
    if (ok)
        QCOMPARE(out, plain);
}

void TestApp::loadBranding()
{
    QTemporaryDir dir;
    const QString file = BrandingFilePath(dir.path());
    QVERIFY(file.endsWith(QStringLiteral("/durivo.dll")));
    // The number in a page key counts from 1 while the arrays count from 0: "2Checked=0" hides
    // PageVisible[1]. Pages 1 and 3 have no key here and stay visible, and a hidden page still
    // gets its caption. The key "skin" in lower case must be found too.
    WriteFile(file, ScrambledFile({"[SYSTEM]", "Name=Durivo", "Version=1.2", "skin=Fusion Dark", "2Checked=0",
                                   "2Checked_Caption=Rip"}));
    TBranding b;
    QString error;
    QVERIFY2(LoadBranding(file, &b, &error), qPrintable(error));
    QCOMPARE(b.Name, QStringLiteral("Durivo"));
    QCOMPARE(b.Version, QStringLiteral("1.2"));
    QCOMPARE(b.Skin, QStringLiteral("Fusion Dark"));
    QCOMPARE(b.PageVisible, (std::array<bool, 3>{true, false, true}));
    QCOMPARE(b.PageCaption[1], QStringLiteral("Rip"));
}

// The name is required, counts only in the [SYSTEM] section and may not be a path such as "../x".
// The file's absence is a failure as well, not a reason to fall back to defaults.
void TestApp::loadBrandingFailures_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing file") << false << QByteArray();
    QTest::newRow("damaged line") << true << ScrambledFile({"[SYSTEM]"}) + "4E61ZZ\r\n";
    QTest::newRow("no Name") << true << ScrambledFile({"[SYSTEM]", "Version=1.2"});
    QTest::newRow("Name in another section") << true << ScrambledFile({"[OTHER]", "Name=Durivo"});
    QTest::newRow("Name is a path") << true << ScrambledFile({"[SYSTEM]", "Name=../x"});
}

void TestApp::loadBrandingFailures()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString file = BrandingFilePath(dir.path());
    if (exists)
        WriteFile(file, content);
    TBranding b;
    QString error;
    QVERIFY(!LoadBranding(file, &b, &error));
    // The message must name the file, whichever of the failures it was.
    QVERIFY2(error.contains(file), qPrintable(error));
}

void TestApp::iniDocument()
{
    // The text mixes what a reader has to cope with: CR LF line ends, a comment, blanks around a
    // key and its value, and the key Player in two sections with different values.
    const TIniDocument ini(QStringLiteral("; comment\r\n[Options]\r\nPlayer = 5 \r\nName=Some Name\r\n"
                                          "Bad=abc\r\nFrac=1.5\r\nNeg=-3\r\n[Other]\r\nPlayer=9\r\n"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("OPTIONS"), QStringLiteral("player"), 0), 5);
    QCOMPARE(ini.ReadString(QStringLiteral("options"), QStringLiteral("NAME")), QStringLiteral("Some Name"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("Other"), QStringLiteral("Player"), 0), 9);
    QCOMPARE(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Neg"), 0), -3);
    // Not a number, or a missing key or section: the default.
    QCOMPARE(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Bad"), 7), 7);
    // "1.5" is not cut down to 1: a text that is not wholly an integer gives the default.
    QCOMPARE(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Frac"), 7), 7);
    QCOMPARE(ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Bad"), true), true);
    QCOMPARE(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Missing"), 4), 4);
    QCOMPARE(ini.ReadString(QStringLiteral("Nowhere"), QStringLiteral("Player"), QStringLiteral("d")),
             QStringLiteral("d"));

    // A write to a key in other case replaces it instead of adding a second one.
    TIniDocument doc = ini;
    doc.WriteString(QStringLiteral("options"), QStringLiteral("PLAYER"), QStringLiteral("6"));
    QCOMPARE(doc.ReadInteger(QStringLiteral("Options"), QStringLiteral("Player"), 0), 6);
    // The five keys are Player, Name, Bad, Frac and Neg. Had the write to PLAYER added a key
    // instead of replacing one, there would be six.
    QCOMPARE(doc.Keys(QStringLiteral("Options")).size(), 5);
    QCOMPARE(doc.Sections(), (QStringList{"Options", "Other"}));
    // The comment read at the top is kept when the text is written, and its CR LF comes out as LF.
    QVERIFY(doc.Text().startsWith(QStringLiteral("; comment\n")));
    // A value cannot smuggle in a key of its own.
    doc.WriteString(QStringLiteral("Options"), QStringLiteral("Name"), QStringLiteral("a\nPlayer=1"));
    QCOMPARE(doc.ReadInteger(QStringLiteral("Options"), QStringLiteral("Player"), 0), 6);
}

// Two objects on one path write in turn. Each write has to start from what the file holds at that
// moment; writing back a copy loaded earlier would erase the other object's keys.
void TestApp::iniFileWritersKeepEachOthersKeys()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.dat"));
    TIniFile first(path);
    TIniFile second(path);
    // The file does not exist yet, so reading gives the default and is no error.
    QCOMPARE(first.ReadString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("none")),
             QStringLiteral("none"));
    QVERIFY(first.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")));
    QVERIFY(second.WriteInteger(QStringLiteral("B"), QStringLiteral("y"), 2));
    // Section "a" must match the existing "A", which is why the list of sections below still has
    // two entries.
    QVERIFY(first.WriteBool(QStringLiteral("a"), QStringLiteral("Z"), true));
    QCOMPARE(second.ReadString(QStringLiteral("A"), QStringLiteral("X")), QStringLiteral("1"));
    QCOMPARE(first.ReadInteger(QStringLiteral("b"), QStringLiteral("Y"), 0), 2);
    QCOMPARE(second.ReadBool(QStringLiteral("A"), QStringLiteral("z"), false), true);
    QCOMPARE(first.Load().Sections(), (QStringList{"A", "B"}));

    // The parent folders do not exist and are not made by the write, so it fails and leaves an
    // error that names the file.
    TIniFile broken(dir.filePath(QStringLiteral("no/such/folder/info.dat")));
    QVERIFY(!broken.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")));
    QVERIFY(broken.LastError().contains(broken.FileName()));
}

void TestApp::formatLogLine()
{
    // An empty text stays empty and gets no time stamp, so it can serve as a blank line in the
    // log.
    QCOMPARE(FormatLogLine(QString()), QString());
    const QDateTime when(QDate(2024, 3, 9), QTime(13, 14, 15));
    const QString line = FormatLogLine(QStringLiteral("Encoding took 5"), when);
    QVERIFY2(line.startsWith(u'['), qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral("] Encoding took 5")), qPrintable(line));
    // Only the time of day is checked as text; the form of the date in the stamp is left open.
    QVERIFY2(line.contains(QStringLiteral("13:14:15")), qPrintable(line));
    QCOMPARE(line.count(QStringLiteral("] ")), 1);
}

void TestApp::logSinkBacklog()
{
    TLogSink sink;
    sink.AddToLog(liMain, QString());
    sink.AddToLog(liMain, QStringLiteral("Version: 1"));
    // Index 3 names no list: the line is dropped without a failure, and taking that backlog gives
    // nothing.
    sink.AddToLog(3, QStringLiteral("dropped"));
    // A raw line is stored as given, without the time stamp that AddToLog puts in front.
    sink.AddRawLine(liDVDCommandLines, QStringLiteral("raw"));
    const QStringList mainLines = sink.TakeBacklog(liMain);
    QCOMPARE(mainLines.size(), 2);
    QCOMPARE(mainLines[0], QString());
    QVERIFY(mainLines[1].endsWith(QStringLiteral("] Version: 1")));
    QCOMPARE(sink.TakeBacklog(liDVDCommandLines), QStringList{"raw"});
    // Taking a backlog empties it, so a line is handed out once.
    QVERIFY(sink.TakeBacklog(liMain).isEmpty());
    QVERIFY(sink.TakeBacklog(3).isEmpty());
}

void TestApp::clearTempFolder()
{
    QTemporaryDir dir;
    // Extensions match in any case, and hidden files go too.
    const QStringList gone = {"a.log", "B.LOG", "ffmpeg2pass-0.log.mbtree", "c.temp", "d.TMP", ".hidden.tmp"};
    // These come close to matching: "log" has no extension and "x.logs" has a longer one, so both
    // must stay.
    const QStringList kept = {"info.dat", "pos.dat", "keep.txt", "log", "x.logs"};
    for (const QString& name : gone + kept)
        WriteFile(dir.filePath(name), "x");
    // A folder whose name matches is not a working file: it and what it holds must survive.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub.log")));
    WriteFile(dir.filePath(QStringLiteral("sub.log/inner.log")), "x");

    QString error;
    QVERIFY(ClearTempFolder(dir.path() + u'/', &error));
    for (const QString& name : gone)
        QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sub.log/inner.log"))));
}

void TestApp::clearTempFolderMissing()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone/"));
    QString error;
    // A folder that is not there is reported as a failure, not taken as already clean.
    QVERIFY(!ClearTempFolder(missing, &error));
    QVERIFY2(error.contains(missing), qPrintable(error));
}

// The generated main uses a QCoreApplication, so no display is needed. It needs just the class
// declaration and can therefore stand before the last two definitions.
QTEST_GUILESS_MAIN(TestApp)
// The temp folder is the user's own: made 0700, tightened when it is ours, refused when it is a link or
// no folder (a folder of another user cannot be made here without privileges).
void TestApp::privateFolder_data()
{
    // `setup` says what the test puts at the path before the call; "none" leaves the path empty.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("missing, with missing parent") << "none" << true;
    QTest::newRow("ours, open to all") << "open" << true;
    QTest::newRow("link to a folder") << "link" << false;
    QTest::newRow("a file") << "file" << false;
}

void TestApp::privateFolder()
{
    QFETCH(QString, setup);
    QFETCH(bool, accepted);
    QTemporaryDir root;
    const QString path = root.path() + "/parent/Durivo-1/";
    QVERIFY(QDir().mkpath(root.path() + "/parent"));
    QVERIFY(QDir().mkpath(root.path() + "/elsewhere"));
    if (setup == "open") {
        QVERIFY(QDir().mkpath(path));
        // Qt's permission flags are hex digits, not octal ones: 0x7777 is read, write and execute
        // for owner, user, group and others.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x7777)));
    } else if (setup == "link") {
        // The link is made without the trailing slash that `path` has. The call gets the path with
        // the slash, which on Unix would make a plain look-up follow the link.
        QVERIFY(QFile::link(root.path() + "/elsewhere", root.path() + "/parent/Durivo-1"));
    } else if (setup == "file") {
        QFile f(root.path() + "/parent/Durivo-1");
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QString error;
    QCOMPARE(MakePrivateFolder(path, &error), accepted);
    QCOMPARE(error.isEmpty(), accepted);
    if (accepted) {
        QVERIFY(QFileInfo(path).isDir());
        // Qt reports the owner's rights twice, as Owner and as User flags, when the current user
        // owns the folder. Mode 0700 therefore reads as 0x7700, and any group or other bit left
        // over would fail the comparison.
        QCOMPARE(QFileInfo(path).permissions() & QFileDevice::Permissions(0x7777),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser | QFileDevice::ExeUser);
    } else {
        // A refused link must not have been followed: nothing may have been made in the folder it
        // points to.
        QCOMPARE(QDir(root.path() + "/elsewhere").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }
}

#include "tst_app.moc"
