// The category commands without a window: ENVIRONMENT SET's captions, the category editor's
// loading and DATA SAVE, and load_categories, on real item entry files.

#include "commands/categories.h"
#include "commands/environment_table.h"
#include "commands/item_editing.h"
#include "commands/messages.h"
#include "file_fixture.h"

#include <QTest>

using namespace fixture;

namespace {

// Builds the entry that a save test hands over. The number in each name is one more than its
// index, so with prefix "n" names[0] is "n1" and names[23] is "n24".
ItemEntry entryOf(const QString& title, const QString& prefix)
{
    ItemEntry entry;
    entry.title = title;
    for (int k = 1; k <= 24; ++k)
        entry.names[size_t(k - 1)] = prefix + QString::number(k);
    return entry;
}

} // namespace

// QTest runs each private slot as a test, except that saveItemFile_data only supplies the rows for
// saveItemFile, matched by the "_data" ending.
class TestCategoryCommands : public QObject {
    Q_OBJECT
private slots:
    void optionCaptions();
    void loadCategories();
    void saveItemFile_data();
    void saveItemFile();
    void loadItemEditor();
};

// A title from each readable file, the placeholder for a missing, unnamed or folder one.
void TestCategoryCommands::optionCaptions()
{
    WorkFolder folder;
    folder.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("One & more")));
    folder.write(QStringLiteral("x.zvl"), itemFile(QStringLiteral("Three")));
    // A folder under a name the table points to exists but cannot be read as a file. The mkdir is
    // verified because a failed one would leave just another missing file, the case slot 1 already
    // covers.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("env004.zvl")));
    EnvTable table = EnvTable::initial();
    // Indexes are one less than the number in the placeholder: item_name[2] supplies captions[2],
    // and the emptied item_name[4] falls back to "ENV005 FILE".
    table.item_name[2] = QStringLiteral("x.zvl");
    table.item_name[4] = QString();
    const std::array<QString, 8> captions = commands::option_captions(table);
    // The ampersand comes back single, just as the title was written.
    QCOMPARE(captions[0], QStringLiteral("One & more"));
    QCOMPARE(captions[1], QStringLiteral("ENV002 FILE"));
    QCOMPARE(captions[2], QStringLiteral("Three"));
    QCOMPARE(captions[3], QStringLiteral("ENV004 FILE"));
    QCOMPARE(captions[4], QStringLiteral("ENV005 FILE"));
}

void TestCategoryCommands::loadCategories()
{
    WorkFolder folder;
    folder.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("T"), QStringLiteral("c")));
    commands::CategoriesOutcome read = commands::load_categories(QStringLiteral("env001.zvl"));
    QVERIFY(!read.error);
    QCOMPARE(read.entry.title, QStringLiteral("T"));
    QCOMPARE(read.entry.names[6], QStringLiteral("c7"));

    const commands::CategoriesOutcome missing = commands::load_categories(QStringLiteral("no.zvl"));
    QVERIFY(missing.error);
    QVERIFY2(messages::text(*missing.error).contains(QStringLiteral("\"no.zvl\"")),
             qPrintable(messages::text(*missing.error)));
    // A failed load still returns an entry that can be shown: no title, and ten asterisks for each
    // name. load_item_editor differs here, giving empty names.
    QCOMPARE(missing.entry.title, QString());
    for (const QString& name : missing.entry.names)
        QCOMPARE(name, QStringLiteral("**********"));
}

void TestCategoryCommands::saveItemFile_data()
{
    QTest::addColumn<int>("envNo");
    QTest::addColumn<QString>("shownFrom"); // the file the main window's names came from
    QTest::addColumn<bool>("saved");
    QTest::newRow("names of the current file") << 0 << QStringLiteral("env001.zvl") << true;
    QTest::newRow("names of another file before SET DATA")
        << 0 << QStringLiteral("env002.zvl") << false;
    // Differs from the row above only in envNo. With 0, names shown from env002.zvl are refused
    // for env001.zvl; with 1, the first table slot is chosen and the same mismatch is accepted.
    QTest::newRow("after SET DATA the slot's file takes them")
        << 1 << QStringLiteral("env002.zvl") << true;
}

void TestCategoryCommands::saveItemFile()
{
    // Name and type must match a column declared in saveItemFile_data, or the fetch fails at run
    // time.
    QFETCH(int, envNo);
    QFETCH(QString, shownFrom);
    QFETCH(bool, saved);
    WorkFolder folder;
    const QByteArray before = itemFile(QStringLiteral("Old"));
    folder.write(QStringLiteral("env001.zvl"), before);
    RunState run;
    run.env_no = qint16(envNo);
    run.item_file = QStringLiteral("env001.zvl");
    run.shownCategoriesFile = shownFrom;
    const EnvTable table = EnvTable::initial();

    const auto error =
        commands::save_item_file(run, table, entryOf(QStringLiteral("New"), QStringLiteral("n")));

    if (saved) {
        // The message argument can be evaluated even when the check passes, so the empty error
        // must not be dereferenced there.
        QVERIFY2(!error, error ? qPrintable(messages::text(*error)) : "");
        QCOMPARE(folder.read(QStringLiteral("env001.zvl")),
                 itemFile(QStringLiteral("New"), QStringLiteral("n")));
        // A successful save also makes the written file the source of the shown names, so in the
        // third row this moves from env002.zvl to env001.zvl.
        QCOMPARE(run.shownCategoriesFile, QStringLiteral("env001.zvl"));
    } else {
        QVERIFY(error);
        QCOMPARE(messages::text(*error),
                 QStringLiteral("The names shown come from item entry file \"env002.zvl\", but "
                                "the current item entry file is now \"env001.zvl\". Nothing was "
                                "saved; choose DATA RELOAD first."));
        // A refused save must leave the old file byte for byte as it was.
        QCOMPARE(folder.read(QStringLiteral("env001.zvl")), before);
    }
}

// With env_no set, the table as the dialog holds it names the file; an unreadable one loads as
// empty names and is told.
void TestCategoryCommands::loadItemEditor()
{
    WorkFolder folder;
    folder.write(QStringLiteral("b.zvl"), itemFile(QStringLiteral("Bee"), QStringLiteral("b")));
    RunState run;
    // env_no counts from 1, so 2 selects index 1 of item_name and data_path below.
    run.env_no = 2;
    EnvTable table = EnvTable::initial();
    table.item_name[1] = QStringLiteral("b.zvl");
    table.data_path[1] = QStringLiteral("b.dat");

    commands::ItemEditorOutcome outcome = commands::load_item_editor(run, table);
    QVERIFY(!outcome.error);
    QCOMPARE(run.item_file, QStringLiteral("b.zvl"));
    QCOMPARE(run.data_file, QStringLiteral("b.dat"));
    QCOMPARE(run.shownCategoriesFile, QStringLiteral("b.zvl"));
    QCOMPARE(outcome.entry.title, QStringLiteral("Bee"));
    QCOMPARE(outcome.entry.names[23], QStringLiteral("b24"));

    // The second load reuses the same run, so values left from b.zvl would show up in the checks
    // that follow.
    table.item_name[1] = QStringLiteral("gone.zvl");
    outcome = commands::load_item_editor(run, table);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.entry.title, QString());
    QCOMPARE(outcome.entry.names[0], QString());
    // The shown file moves on even though the load failed, so it names the file that was asked
    // for, not the last one read.
    QCOMPARE(run.shownCategoriesFile, QStringLiteral("gone.zvl"));
}

// Runs the tests without a GUI application object, so code reached from here must not need
// widgets. The moc include follows because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCategoryCommands)
#include "tst_category_commands.moc"
