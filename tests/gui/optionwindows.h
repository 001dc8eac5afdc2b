/*
 * Builds the surroundings in which the option windows are tested. Init makes a temporary folder
 * tree, writes two profile files into it and installs a message handler that stores each message
 * in FMessages and answers with FAnswer. The Make functions then build windows on these same
 * paths, so Init has to run before them. Cleanup takes the handler away again and deletes the
 * tree. The free functions work controls the way a user does, or turn folders, fonts and lists
 * into string lists that a test can compare whole.
 */
#pragma once
// What the option-window tests share: a private program and data folder with two built-in profiles,
// recorded message boxes, the windows made as the program makes them, and small control helpers.
#include "core/app/folders.h"
#include "core/app/inifile.h"
#include "core/options/optionitems.h"
#include "core/options/optionrules.h"
#include "core/options/optionsnapshot.h"
#include "core/options/profiles.h"
#include "gui/advancedoptionsform.h"
#include "gui/effectform.h"
#include "gui/fontlist.h"
#include "gui/messages.h"
#include "gui/profileform.h"
#include "gui/settingsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace durivo;

namespace durivo::testing {

// Unscoped, so the values turn into int by themselves: the data tables of the tests keep the
// window in an int column and compare it with these names.
enum TWindow { wSettings, wCodec, wFilters, wProfile };

inline const QList<TFontInfoPair> kFonts = {
    {QStringLiteral("Alpha Sans Regular"), QStringLiteral("/fonts/alpha.ttf")},
    {QStringLiteral("Beta Serif Bold"), QStringLiteral("/fonts/beta-bold.ttf")},
    {QStringLiteral("Gamma Mono Book"), QStringLiteral("/fonts/gamma.ttf")},
};

// Replaces whatever the file held. The folder must exist, since opening does not create one. A
// failed check leaves only this function: the test is marked as failed, but its caller runs on.
inline void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(data);
}

// Every file below a folder, relative to it.
inline QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files are listed too, so a stray dot file shows up. Folders are not, so an empty one
    // leaves no trace in the list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting lets two listings be compared directly.
    files.sort();
    return files;
}

// The files below a folder with a digest of their contents.
inline QStringList FilesAndContents(const QString& folder)
{
    QStringList out;
    for (const QString& name : FilesBelow(folder)) {
        QFile f(folder + u'/' + name);
        // A file that cannot be opened keeps its line, with the digest of this marker text,
        // instead of dropping out of the list.
        const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        out << name + u' ' + QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
    }
    return out;
}

inline QStringList FontTexts(const QList<TFontInfoPair>& fonts)
{
    QStringList out;
    for (const TFontInfoPair& f : fonts)
        out << f.FontName + u'|' + f.FontFilePath;
    return out;
}

inline QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// What a user's pick in a list does: the index, then the list's user signal.
inline void Pick(QComboBox* combo, int index)
{
    // Setting the index in code does not send activated, which Qt keeps for user action, so it is
    // sent by hand. It also goes out when the index stays the same, as when a user picks the
    // current item again.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

inline void Type(QLineEdit* edit, const QString& text)
{
    // The text arrives as single key events, so the edit's handlers also run for each unfinished
    // text: typing 854 passes through 8 and 85.
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace durivo::testing

using namespace durivo::testing;

// A test class derives from this too and calls Init and Cleanup from its init and cleanup.
class TOptionWindowsFixture {
protected:
    void Init();
    void Cleanup();
    std::unique_ptr<TSettingsForm> MakeSettings(int processors = 4);
    std::unique_ptr<TAdvancedOptionsForm> MakeCodec(TProfileForm* editor = nullptr,
                                                    const TMainOptions& main = {});
    std::unique_ptr<TEffectForm> MakeFilters();
    std::unique_ptr<TProfileForm> MakeEditor();
    QStringList Texts() const;

    // Owns the temporary tree; dropping it deletes the files on disk.
    std::unique_ptr<QTemporaryDir> FRoot;
    QString FInfoFile;
    QString FProgramFolder;
    TWorkingFolders FFolders;
    QList<TMessageRecord> FMessages;
    // Read anew at each message, so a test may change the answer between two steps.
    QMessageBox::StandardButton FAnswer = QMessageBox::Yes;
};

// A failed check leaves at once. When this happens inside a test's init slot, QtTest does not run
// the test function, so no test works on half a folder tree.
inline void TOptionWindowsFixture::Init()
{
    FRoot = std::make_unique<QTemporaryDir>();
    QVERIFY(FRoot->isValid());
    const QString root = FRoot->path() + u'/';
    // One test object serves all tests of a run, so what the last test left in the fields is
    // cleared first.
    FFolders = {};
    FFolders.AppDataFolder = root + QStringLiteral("data/Durivo/");
    FProgramFolder = root + QStringLiteral("prog");
    QVERIFY(QDir().mkpath(FFolders.AppDataFolder));
    QVERIFY(QDir().mkpath(FProgramFolder + QStringLiteral("/Profiles")));
    FInfoFile = FFolders.AppDataFolder + QStringLiteral("info.dat");

    TProfile a;
    a.VCodec = vcMpeg2;
    a.VideoSize = QStringLiteral("720x576(PAL)");
    a.Width = QStringLiteral("720 (pal)");
    a.Height = QStringLiteral("576");
    QVERIFY(WriteProfileFile(FProgramFolder + QStringLiteral("/Profiles/Built A.pdo"), a));
    TProfile b;
    b.VCodec = vcH264;
    b.ACodec = acAAC;
    b.Container = ctMKV;
    QVERIFY(WriteProfileFile(FProgramFolder + QStringLiteral("/Profiles/Built B.pdo"), b));

    FMessages.clear();
    FAnswer = QMessageBox::Yes;
    SetMessageHandler([this](const TMessageRecord& r) {
        FMessages << r;
        return FAnswer;
    });
}

inline void TOptionWindowsFixture::Cleanup()
{
    // The handler holds a pointer to this fixture, so it must not stay installed longer than the
    // fixture lives.
    SetMessageHandler(nullptr);
    FRoot.reset();
}

// The processor count and the fonts are passed in, so the window does not get them from the
// machine that runs the test.
inline std::unique_ptr<TSettingsForm> TOptionWindowsFixture::MakeSettings(int processors)
{
    TSettingsFormEnvironment env;
    env.InfoFile = FInfoFile;
    env.AppDataFolder = FFolders.AppDataFolder;
    env.Title = QStringLiteral("Durivo");
    env.LogicalProcessors = processors;
    env.Fonts = [] { return kFonts; };
    return std::make_unique<TSettingsForm>(env);
}

// The editor is handed over as a plain pointer and stays owned by the caller; without one the
// window gets null.
inline std::unique_ptr<TAdvancedOptionsForm> TOptionWindowsFixture::MakeCodec(TProfileForm* editor,
                                                                        const TMainOptions& main)
{
    return std::make_unique<TAdvancedOptionsForm>(FInfoFile, editor, main);
}

inline std::unique_ptr<TEffectForm> TOptionWindowsFixture::MakeFilters()
{
    return std::make_unique<TEffectForm>(FInfoFile);
}

inline std::unique_ptr<TProfileForm> TOptionWindowsFixture::MakeEditor()
{
    return std::make_unique<TProfileForm>(FFolders, FProgramFolder);
}

inline QStringList TOptionWindowsFixture::Texts() const
{
    QStringList texts;
    for (const TMessageRecord& r : FMessages)
        texts << r.Caption + QStringLiteral(": ") + r.Text;
    return texts;
}

