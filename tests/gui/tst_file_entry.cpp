// The entry dialog: OPEN's captions and notice, ENTRY writing env.dat and making the data file,
// its refusals, CANCEL and the close box with the environment dialog's modes.

#include "files_fixture.h"
#include "store/env_file.h"
#include "ui/environment/envcont.h"
#include "ui/files/file_entry.h"

#include <QRadioButton>

using namespace fixture;

// Clicks through the entry dialog in a prepared working folder and compares env.dat, the data
// file, the environment table in memory and the visible windows with what they should be. Each
// test makes a WorkFolder and then an Entry over it, which starts the program and opens the file
// access window. From there open() types a name and brings up the dialog, and enter() picks an
// option and presses Command1. Tests of a refusal or a cancel copy env.dat before the click, so
// that an unwanted write shows.
class TestFileEntry : public QObject {
    Q_OBJECT
private slots:
    void openReadsCaptions();
    void entry_data();
    void entry();
    void entryRefused_data();
    void entryRefused();
    void entryAfterAccessClosed();
    void cancelAndCloseBox();
};

// Declare it after its WorkFolder: locals go in reverse order, so the program ends while the
// folder still exists.
struct Entry {
    Program program;
    Access* a = nullptr;
    explicit Entry(const WorkFolder& work)
    {
        // The tree has to be in place before start(), as the tests expect captions and paths taken
        // from it.
        writeTree(work);
        program.start();
        trigger(program.main, "file_open");
        a = new Access(program.app.fileaccess());
    }
    // The body runs before the members are destroyed, so the Access goes while the program it
    // drives is still there.
    ~Entry() { delete a; }
    // Looked up anew on each call: a hidden dialog is still found, but once a closed one is
    // destroyed the result is null until OPEN makes another.
    FileEntry* dialog() const { return program.main->findChild<FileEntry*>(); }
    QRadioButton* option(int k) const
    {
        return dialog()->findChild<QRadioButton*>(QStringLiteral("Option%1").arg(k));
    }
    void open(const QString& name) const
    {
        a->typeName(name);
        a->click(1);
    }
    void enter(int k) const
    {
        // The option comes first because Command1 acts on the slot checked at that moment.
        QTest::mouseClick(option(k), Qt::LeftButton);
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("Command1")),
                          Qt::LeftButton);
    }
};

void TestFileEntry::openReadsCaptions()
{
    WorkFolder work;
    Entry e(work);
    e.open(QStringLiteral("a.txt"));
    QVERIFY(e.dialog()->isVisible());
    QCOMPARE(e.option(1)->text(), QStringLiteral("My Sites"));
    // Starts at 2: slot 1 has an item file with a title, the others fall back to their number, so
    // k = 4 gives "ENV004 FILE".
    for (int k = 2; k <= 8; ++k)
        QCOMPARE(e.option(k)->text(), QStringLiteral("ENV00%1 FILE").arg(k));
    QVERIFY(e.option(1)->isChecked());
    // Moves the choice off the default, so the check after the second click can tell a kept option
    // from a reset one.
    QTest::mouseClick(e.option(4), Qt::LeftButton);

    // Read again on the next click: a title that appeared, one that went.
    work.write(QStringLiteral("env002.zvl"), itemFile(QStringLiteral("Second")));
    QFile::remove(work.path(QStringLiteral("env001.zvl")));
    e.a->click(1);
    QCOMPARE(e.option(1)->text(), QStringLiteral("ENV001 FILE"));
    QCOMPARE(e.option(2)->text(), QStringLiteral("Second"));
    QVERIFY(e.option(4)->isChecked());

    // An empty FILE NAME: captions read, the notice, nothing opened.
    e.dialog()->hide();
    // Written while the dialog is hidden, so "Third" can come only from the click that follows,
    // although that click ends in the notice.
    work.write(QStringLiteral("env003.zvl"), itemFile(QStringLiteral("Third")));
    e.a->text(1)->clear();
    e.a->click(1);
    QCOMPARE(e.option(3)->text(), QStringLiteral("Third"));
    QVERIFY(e.dialog()->isHidden());
    QCOMPARE(e.program.app.message()->text(), QStringLiteral("              No Filename"));
    QVERIFY(e.program.app.message()->isVisible());
}

void TestFileEntry::entry_data()
{
    QTest::addColumn<QString>("name"); // FILE NAME, in the working folder
    QTest::addColumn<int>("slot");
    // The marker keeps a missing file apart from an existing empty one.
    QTest::addColumn<QByteArray>("content"); // of the file before ENTRY; "-" none
    QTest::newRow("new file, slot 3") << "new.dat" << 3 << QByteArray("-");
    QTest::newRow("existing file, slot 8") << "my file.dat" << 8 << QByteArray("my file.dat");
    // 385 bytes is one more than a 384-byte slot, so rounding the file to whole slots would show.
    QTest::newRow("odd length kept") << "odd.dat" << 2 << QByteArray(385, '\x81');
    QTest::newRow("the open data file")
        << "sites.dat" << 1 << slotBytes(liveFlags({2}), "http://open/");
    QTest::newRow("Japanese name") << "日本語.dat" << 5 << QByteArray("-");
}

void TestFileEntry::entry()
{
    QFETCH(QString, name);
    QFETCH(int, slot);
    QFETCH(QByteArray, content);
    WorkFolder work;
    if (content != "-")
        work.write(name, content);
    // Comes after the write above; the "sites.dat" row thus also needs writeTree to leave an
    // existing data file alone.
    Entry e(work);
    if (content == "-")
        QVERIFY(!work.exists(name));
    // An edit not yet saved by SET DATA is written too.
    EnvTable table = e.program.app.envcont()->table();
    // Index 6 is slot 7, the k == 7 case in the expected names.
    table.item_name[6] = QStringLiteral("edited.zvl");
    e.program.app.envcont()->setTable(table);
    const int recCount = e.program.app.run.rec_count;

    e.open(name);
    e.enter(slot);

    QVERIFY(work.exists(name));
    // A new file is made empty; an existing one keeps its bytes.
    QCOMPARE(work.read(name), content == "-" ? QByteArray() : content);
    const QString path = work.path(name);
    QStringList paths{QStringLiteral("sites.dat")};
    while (paths.size() < 8)
        paths << QString();
    // Slot 3 gives "sites.dat", empty, the full path, then five empty entries; slot 1 replaces the
    // relative "sites.dat" with its full path.
    paths[slot - 1] = path;
    QStringList items;
    for (int k = 1; k <= 8; ++k)
        items << (k == 7 ? QStringLiteral("edited.zvl")
                         : QStringLiteral("env%1.zvl").arg(k, 3, 10, QLatin1Char('0')));
    // 17 lines, each ended by CR LF: the slot number, eight item names, eight data paths. An
    // unused path still takes its own empty line.
    QByteArray expected = "Current Environment Data File = " + QByteArray::number(slot) + "\r\n";
    for (const QString& v : items + paths)
        expected += v.toUtf8() + "\r\n"; // ASCII paths; the Japanese row is checked below
    if (name.front().unicode() < 128)
        QCOMPARE(work.read(QStringLiteral("env.dat")), expected);
    EnvFileContents read;
    QVERIFY(readEnvFile(work.path(QStringLiteral("env.dat")), &read, nullptr));
    QCOMPARE(read.stored_slot, slot);
    // names holds the eight item files before the data paths, so slot 3 is at index 10.
    QCOMPARE(read.names[8 + slot - 1], path);
    QCOMPARE(e.program.app.envcont()->table().data_path[slot - 1], path);
    // The new slot number goes to env.dat alone; the table in memory gets the path but stays on
    // slot 1.
    QCOMPARE(e.program.app.envcont()->table().selected_slot, 1);

    QVERIFY(e.dialog()->isHidden());
    QVERIFY(e.a->w->isHidden());
    QVERIFY(e.program.app.envcont()->isVisible());
    QVERIFY(e.program.app.warnings().isEmpty());
    // The running program keeps its environment and its open file.
    QCOMPARE(e.program.app.run.data_file, QStringLiteral("sites.dat"));
    QVERIFY(e.program.app.run.data_handle.isOpen());
    QCOMPARE(e.program.app.run.rec_count, recCount);
    QVERIFY(e.program.app.envcont()->isLockedMode());
}

void TestFileEntry::entryRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("created"); // a file that must not appear
    QTest::newRow("missing folder") << "nowhere/x.dat"
                                    << "nowhere";
    QTest::newRow("through a regular file") << "a.txt/x.dat"
                                            << "";
    QTest::newRow("a folder's name") << "sub"
                                     << "";
    // Here the data file itself could be made, so the row checks that none is left behind when the
    // second write fails.
    QTest::newRow("env.dat cannot be written") << "made.dat"
                                               << "made.dat";
}

void TestFileEntry::entryRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, created);
    WorkFolder work;
    Entry e(work);
    QByteArray env = work.read(QStringLiteral("env.dat"));
    if (name == QStringLiteral("made.dat")) {
        // A folder where env.dat should be written: the file cannot be replaced.
        QFile::remove(work.path(QStringLiteral("env.dat")));
        // The old file must be removed first, or mkdir fails on the taken name. Both wait until
        // the program has started with a readable env.dat.
        QDir(work.path()).mkdir(QStringLiteral("env.dat"));
        env.clear();
    }
    const EnvTable table = e.program.app.envcont()->table();
    e.open(name);
    e.enter(3);

    QCOMPARE(e.program.app.warnings().size(), 1);
    // The warning has to name the file that failed: env.dat in the last row, the typed name in the
    // others.
    QVERIFY2(e.program.app.warnings().first().contains(
                 name == QStringLiteral("made.dat") ? QStringLiteral("env.dat") : name),
             qPrintable(e.program.app.warnings().first()));
    QCOMPARE(work.read(QStringLiteral("env.dat")), env);
    if (!created.isEmpty())
        QVERIFY(!work.exists(created));
    QVERIFY(QFileInfo(work.path(QStringLiteral("a.txt"))).isFile());
    // A refused ENTRY must not leave the path in memory either, where a later save would write it
    // out.
    QCOMPARE(e.program.app.envcont()->table().data_path, table.data_path);
    QVERIFY(e.dialog()->isVisible());
    QVERIFY(e.a->w->isVisible());
    QVERIFY(e.program.app.envcont()->isHidden());
}

void TestFileEntry::entryAfterAccessClosed()
{
    WorkFolder work;
    Entry e(work);
    const QByteArray env = work.read(QStringLiteral("env.dat"));
    e.open(QStringLiteral("new.dat"));
    QPointer<FileAccess> access = e.a->w;
    access->close();
    // The window is destroyed from the event loop after close(), so the test waits for the pointer
    // to clear before pressing ENTRY.
    QTRY_VERIFY(access.isNull());
    e.enter(2);
    QCOMPARE(e.program.app.message()->text(), QStringLiteral("              No Filename"));
    QVERIFY(e.program.app.message()->isVisible());
    QCOMPARE(work.read(QStringLiteral("env.dat")), env);
    QVERIFY(!work.exists(QStringLiteral("new.dat")));
    QVERIFY(e.dialog()->isVisible());
    // ENTRY must not bring the closed window back just to read a name from it.
    QVERIFY(e.program.app.fileaccessIfCreated() == nullptr);
}

void TestFileEntry::cancelAndCloseBox()
{
    WorkFolder work;
    Entry e(work);
    const QByteArray env = work.read(QStringLiteral("env.dat"));
    EnvCont* envcont = e.program.app.envcont();
    e.open(QStringLiteral("a.txt"));
    QTest::mouseClick(e.option(6), Qt::LeftButton);
    // Shown by hand, so that finding it hidden below proves CANCEL hid it.
    envcont->show();
    QTest::mouseClick(e.dialog()->findChild<QPushButton*>(QStringLiteral("Command2")),
                      Qt::LeftButton);
    QVERIFY(e.dialog()->isHidden());
    QVERIFY(envcont->isHidden());
    QVERIFY(e.a->w->isVisible());
    QVERIFY(e.a->button(1)->isVisible());
    QCOMPARE(work.read(QStringLiteral("env.dat")), env);
    // CANCEL only hides the dialog, and the lock stays with it; destroying the dialog is what
    // releases it.
    QVERIFY(envcont->isLockedMode());

    // OPEN again keeps the option; the close box discards the dialog and unlocks envcont.
    e.a->click(1);
    QVERIFY(e.option(6)->isChecked());
    QPointer<FileEntry> first = e.dialog();
    first->close();
    QTRY_VERIFY(first.isNull());
    QVERIFY(e.a->w->isVisible());
    QVERIFY(envcont->isHidden());
    e.a->click(1);
    // The choice of option 6 went with the destroyed dialog; the new one starts at option 1 and
    // locks envcont again.
    QVERIFY(e.option(1)->isChecked());
    QVERIFY(envcont->isLockedMode());
    e.dialog()->close();
    QTRY_VERIFY(!envcont->isLockedMode());
}

QTEST_MAIN(TestFileEntry)
#include "tst_file_entry.moc"
