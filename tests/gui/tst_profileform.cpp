// The Profile Editor: items from Codec Options, new names, save, delete, reset, closing and a missing folder.
#include "optionwindows.h"

// Tests the editor against real profile files in folders the fixture prepares. A test makes the
// editor first and then the Codec Options window, because the editor's lists stay empty until that
// window fills them. Profile names come from a function set with SetNameAsker, and message boxes
// end up in FMessages and are answered with FAnswer, so no dialog waits for a user. Texts()
// returns what has gathered since the last clear, which is why messages are cleared between steps.
// The Modified flag ties the steps together: it decides whether closing asks a question.
class TestProfileForm : public QObject, public TOptionWindowsFixture {
    Q_OBJECT

private slots:
    // QtTest looks for init and cleanup among the private slots of the test class and runs them
    // around each test and each data row. The fixture's own methods are therefore called from
    // here.
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void profileEditorGetsItemsFromCodecOptions();
    void profileNewRefusesBadNames_data();
    void profileNewRefusesBadNames();
    void profileSaveDeleteReset();
    void profileShowAndCloseQuestion();
    void profileFolderMissing();
};

void TestProfileForm::profileEditorGetsItemsFromCodecOptions()
{
    auto editor = MakeEditor();
    // Three of the lists are sampled before the Codec Options window exists, to show that the
    // items checked below come from it.
    for (const char* name : {"VCodecList", "VSizeList", "EncoderList"})
        QCOMPARE(editor->findChild<QComboBox*>(name)->count(), 0);
    TMainOptions main;
    main.VideoCodec = vcH264;
    main.AudioCodec = acOpus;
    main.Encoder = enFFmpeg;
    main.Container = ctMKV;
    auto codec = MakeCodec(editor.get(), main);
    // The first four rows expect the choices set in main, the others the fixed design index of
    // their list. Enum values serve as combo indexes here, so the order of the items has to follow
    // the order of the enumerators.
    const struct {
        QComboBox* List;
        QStringList Items;
        int Index;
    } expected[] = {
        {editor->VCodecList(), VideoEncoderItems, vcH264},
        {editor->ACodecList(), AudioEncoderItems, acOpus},
        {editor->EncoderList(), EncoderItems, enFFmpeg},
        {editor->LContainerList(), ContainerItems, ctMKV},
        {editor->VBitrateList(), VideoBitrateItems, VideoBitrateDesignIndex},
        {editor->VSizeList(), VideoSizeItems, VideoSizeDesignIndex},
        {editor->VFPSList(), FrameRateItems, FrameRateDesignIndex},
        {editor->VASRList(), AspectRatioItems, AspectRatioDesignIndex},
        {editor->ABitrateList(), AudioBitrateItems, AudioBitrateDesignIndex},
        {editor->ASampleRateList(), SampleRateItems, SampleRateDesignIndex},
        {editor->AChanList(), ChannelItems, ChannelsDesignIndex},
    };
    for (const auto& e : expected) {
        QCOMPARE(ComboItems(e.List), e.Items);
        QCOMPARE(e.List->currentIndex(), e.Index);
    }
    // Filling the lists changes their current index, but must not count as an edit, or an
    // untouched editor would ask before closing.
    QVERIFY(!editor->Modified());
}

void TestProfileForm::profileNewRefusesBadNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused"); // false: nothing happens at all
    QTest::newRow("slash") << "a/b" << true;
    // A profile's name becomes part of its file name, so separators and parent steps would lead
    // out of the profile folder.
    QTest::newRow("climbing") << "../../evil" << true;
    QTest::newRow("backslash") << "a\\b" << true;
    QTest::newRow("star") << "*" << true;
    QTest::newRow("question mark") << "x?y" << true;
    QTest::newRow("colon") << "c:d" << true;
    QTest::newRow("quote") << "say \"hi\"" << true;
    QTest::newRow("angle") << "<x>" << true;
    QTest::newRow("pipe") << "a|b" << true;
    QTest::newRow("dot dot") << ".." << true;
    QTest::newRow("line break") << "two\nlines" << true;
    // 300 characters exceed the 255 bytes that common Linux file systems allow for a file name.
    QTest::newRow("too long") << QString(300, u'n') << true;
    QTest::newRow("cancelled") << "" << false;
}

void TestProfileForm::profileNewRefusesBadNames()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    auto editor = MakeEditor();
    auto codec = MakeCodec(editor.get());
    // Stands in for the question about the name. The lambda holds its own copy of the text.
    editor->SetNameAsker([name] { return name; });
    // Takes in the entire root with file contents, so a file created or changed in another folder
    // below it would show up as well, not just one beside the profiles.
    const QStringList before = FilesAndContents(FRoot->path());
    const QStringList names = editor->ProfileNames();
    editor->NewProfileBtnClick();
    // A refused name gives exactly one error. The remaining row expects no message at all, and in
    // both cases the list of names stays as it was.
    QCOMPARE(Texts(), refused ? QStringList{"Error: Given profile name is not valid!"} : QStringList{});
    QCOMPARE(editor->ProfileNames(), names);
    QVERIFY(!editor->Modified());
    // Save has nothing to write to; nothing appears anywhere.
    editor->SaveProfileBtnClick();
    QCOMPARE(FilesAndContents(FRoot->path()), before);
}

void TestProfileForm::profileSaveDeleteReset()
{
    auto editor = MakeEditor();
    auto codec = MakeCodec(editor.get());
    QSignalSpy changed(editor.get(), &TProfileForm::ProfilesChanged);
    // A user profile is stored directly in the application data folder, under its list name plus
    // ".pdo". The folder's path already ends with a separator, since the file name is simply
    // appended.
    const QString userFile = FFolders.AppDataFolder + QStringLiteral("[User] Phone.pdo");

    // Save without a profile.
    editor->SaveProfileBtnClick();
    QCOMPARE(Texts(), QStringList{
        "Error: Please select an existing profile or create a new one using \"New\" button."});
    FMessages.clear();

    // New: listed and selected, nothing written yet.
    editor->SetNameAsker([] { return QStringLiteral("Phone"); });
    editor->NewProfileBtnClick();
    QCOMPARE(editor->ProfileList()->currentText(), QStringLiteral("[User] Phone"));
    QVERIFY(editor->Modified());
    QVERIFY(!QFile::exists(userFile));

    TProfile p;
    p.VCodec = vcX265;
    p.VBitrate = QStringLiteral("900");
    // The blank at the end belongs to the list's item text. It has to survive saving and loading,
    // because the second editor below finds the item again at index 17.
    p.VideoSize = QStringLiteral("854x480 ");
    p.Width = QStringLiteral("854");
    p.Height = QStringLiteral("480");
    p.FPS = QStringLiteral("29.97");
    p.VAR = 2;
    p.ACodec = acOpus;
    p.ABitrate = QStringLiteral("96");
    p.ASR = sr48000;
    p.AChan = chMono;
    p.Encoder = enFFmpeg;
    p.Container = ctMKV;
    p.CustomAudio = QStringLiteral("-vbr on");
    p.CustomVideo = QStringLiteral("-x265-params log-level=none");
    editor->Apply(p);
    // Apply and Gather must be exact inverses: a value lost between the widgets and the profile
    // would otherwise be blamed on the file further down.
    QCOMPARE(editor->Gather(), p);

    editor->SaveProfileBtnClick();
    QVERIFY2(FMessages.isEmpty(), qPrintable(Texts().join('\n')));
    QVERIFY(!editor->Modified());
    TProfile onDisk;
    QVERIFY(ReadProfileFile(userFile, &onDisk));
    QCOMPARE(onDisk, p);
    // The program's own profile folder keeps just its two built-in files, so user profiles are not
    // written there.
    QCOMPARE(FilesBelow(FProgramFolder), (QStringList{"Profiles/Built A.pdo", "Profiles/Built B.pdo"}));
    // Built-in profiles come before user ones, which puts Phone at index 2, the number the second
    // editor is opened with.
    QCOMPARE(editor->ProfileNames(), (QStringList{"Built A", "Built B", "[User] Phone"}));
    QCOMPARE(editor->ProfileList()->currentText(), QStringLiteral("[User] Phone"));
    QCOMPARE(changed.count(), 1);
    // takeFirst also empties the spy, so the next count starts from zero again.
    QCOMPARE(changed.takeFirst().at(0).toString(), QStringLiteral("[User] Phone"));

    // A second editor shows the saved profile unchanged, size item with its blank.
    {
        auto other = MakeEditor();
        auto otherCodec = MakeCodec(other.get());
        other->ShowEditor(2);
        QCOMPARE(other->Gather(), p);
        QCOMPARE(other->VSizeList()->currentIndex(), 17);
        QVERIFY(!other->Modified());
        // Choosing another profile loads its values into the widgets. That is a change of profile
        // and not an edit, so the flag must stay clear.
        Pick(other->ProfileList(), 0);
        QVERIFY(!other->Modified());
    }

    // Reset Values: fixed choices; container, size edits and custom texts stay.
    editor->ResetBtnClick();
    // Starts as a copy of p, so the fields not assigned below are expected unchanged: Width "854",
    // Height "480", the MKV container and both custom texts.
    TProfile reset = p;
    reset.VCodec = vcXvid;
    reset.VBitrate = QStringLiteral("512");
    reset.VideoSize = QStringLiteral("352x288");
    reset.FPS = QStringLiteral("Same as source");
    reset.VAR = 1;
    reset.ACodec = acAAC;
    reset.ABitrate = QStringLiteral("128");
    reset.ASR = sr44100;
    reset.AChan = chStereo;
    reset.Encoder = enMEncoder;
    QCOMPARE(editor->Gather(), reset);
    QVERIFY(editor->Modified());

    // Delete asks first.
    FAnswer = QMessageBox::No;
    editor->DeleteBtnClick();
    // Answered No, the question leaves the file alone. The spy is not emptied in between, so the
    // count of 1 after the second attempt also shows that Reset and the declined delete sent no
    // signal.
    QCOMPARE(Texts(), QStringList{"Confirm: Delete the profile \"[User] Phone\"?"});
    QVERIFY(QFile::exists(userFile));
    FMessages.clear();
    FAnswer = QMessageBox::Yes;
    editor->DeleteBtnClick();
    QVERIFY(!QFile::exists(userFile));
    QCOMPARE(editor->ProfileNames(), (QStringList{"Built A", "Built B"}));
    // The last one went: the one before it is selected, in both lists.
    QCOMPARE(editor->ProfileList()->currentText(), QStringLiteral("Built B"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toString(), QStringLiteral("Built B"));
    // Reset had marked the editor as modified. Loading the neighbouring profile after the delete
    // clears that.
    QVERIFY(!editor->Modified());
    FMessages.clear();

    // A new profile never saved has no file to delete, and a refresh drops it.
    editor->SetNameAsker([] { return QStringLiteral("Draft"); });
    editor->NewProfileBtnClick();
    editor->DeleteBtnClick();
    // The error is the sole message, so the missing file is noticed before the confirmation
    // question would be asked.
    QCOMPARE(Texts(), QStringList{"Error: Selected profile somehow does not exist!"});
    editor->RefreshBtnClick();
    QCOMPARE(editor->ProfileNames(), (QStringList{"Built A", "Built B"}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toString(), QString());
}

void TestProfileForm::profileShowAndCloseQuestion()
{
    auto editor = MakeEditor();
    auto codec = MakeCodec(editor.get());
    QSignalSpy closed(editor.get(), &TProfileForm::Closed);

    // "(PAL)" is dropped from the size texts.
    editor->ShowEditor(0);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->ProfileList()->currentText(), QStringLiteral("Built A"));
    QCOMPARE(editor->VSizeList()->currentText(), QStringLiteral("720x576"));
    // The comparison is exact, including the blank after the number.
    QCOMPARE(editor->findChild<QLineEdit*>("WidthEdit")->text(), QStringLiteral("720 "));
    QCOMPARE(editor->VCodecList()->currentIndex(), int(vcMpeg2));
    QVERIFY(!editor->Modified());

    // Unchanged: closes without a question.
    editor->close();
    QVERIFY(!editor->isVisible());
    QCOMPARE(closed.count(), 1);
    QVERIFY(FMessages.isEmpty());

    editor->ShowEditor(1);
    QCOMPARE(editor->LContainerList()->currentIndex(), int(ctMKV));
    Pick(editor->LContainerList(), ctMP4);
    QVERIFY(editor->Modified());
    FAnswer = QMessageBox::No;
    editor->close();
    QCOMPARE(Texts(), QStringList{"Confirm: You changed some values. Close anyway?"});
    // No keeps the window open and sends no second Closed signal, so the count stays at 1 until
    // the close that is answered Yes.
    QVERIFY(editor->isVisible());
    QCOMPARE(closed.count(), 1);
    FAnswer = QMessageBox::Yes;
    editor->close();
    QVERIFY(!editor->isVisible());
    QCOMPARE(closed.count(), 2);
    // Yes drops the edits, and the flag goes with them, so the next showing starts unmodified.
    QVERIFY(!editor->Modified());
    // Nothing was written.
    TProfile b;
    QVERIFY(ReadProfileFile(FProgramFolder + QStringLiteral("/Profiles/Built B.pdo"), &b));
    // The file still holds MKV although MP4 was picked, so closing discarded the choice and did
    // not save it.
    QCOMPARE(b.Container, int(ctMKV));
}

void TestProfileForm::profileFolderMissing()
{
    TProfile p;
    // A valid user profile is in place, so the empty list at the end shows that the missing
    // program folder stops the whole load and not just the built-in part.
    QVERIFY(WriteProfileFile(FFolders.AppDataFolder + QStringLiteral("[User] Mine.pdo"), p));
    QVERIFY(QDir(FProgramFolder + QStringLiteral("/Profiles")).removeRecursively());
    // The folder must be gone before this call, because the editor loads the profiles while it is
    // being made and reports the error then.
    auto editor = MakeEditor();
    QCOMPARE(Texts(), QStringList{"Error: Cannot load profiles!"});
    QVERIFY(editor->ProfileNames().isEmpty());
}

QTEST_MAIN(TestProfileForm)
#include "tst_profileform.moc"
