// APPEND, RECORD UPDATE, VIEW NEXT/BACK and the record deletion as commands, without a window: a
// data file drawn as a pattern, the slot displayed and the entry, then the outcome, the run state
// and the file's bytes after the command.

#include "commands/append_record.h"
#include "commands/data_file_open.h"
#include "commands/delete_record.h"
#include "commands/messages.h"
#include "commands/update_record.h"
#include "commands/view_records.h"
#include "file_fixture.h"

#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace fixture;

namespace {

// Commands and checks must use the same name, so it is kept in one place.
const QString dataName = QStringLiteral("sites.dat");

// The entry of every writing command: boxes 2 and 24, three texts.
EntryFields entry()
{
    EntryFields fields;
    // The array counts from 0 and the boxes from 1, so indexes 1 and 23 are the boxes that
    // liveFlags({2, 24}) stands for in the checks.
    fields.checked[1] = true;
    fields.checked[23] = true;
    fields.address = QStringLiteral("http://new.example/");
    fields.hp_name = QStringLiteral("New");
    fields.comment = QStringLiteral("note");
    return fields;
}

// Builds the slot expected after a write. The three texts repeat those of entry(), so a change to
// one function needs the same change in the other; only the flags differ between a live and a
// deleted record.
QByteArray entered(const QByteArray& flags)
{
    return slotBytes(flags, "http://new.example/", "New", "note");
}

RecordOutcome run(RunState& state, const QString& command)
{
    if (command == QLatin1String("next"))
        return commands::view_next(state);
    if (command == QLatin1String("back"))
        return commands::view_back(state);
    if (command == QLatin1String("append"))
        return commands::append(state, entry());
    if (command == QLatin1String("update"))
        return commands::update(state, entry());
    // Deletion is the fallback, so a misspelt command name in a table would run it.
    return commands::delete_record(state, entry());
}

// The outcome in words, for a table: "write=2 beep show=slot3 caption empty clear close".
QString describe(const RecordOutcome& outcome)
{
    // The parts are added in a fixed order, and the outcome column is compared as a whole string,
    // so its words must follow the order of these tests.
    QStringList parts;
    if (outcome.error)
        parts << QStringLiteral("error");
    // Slots are numbered from 1, which leaves 0 to mean that nothing was written.
    if (outcome.written)
        parts << QStringLiteral("write=%1").arg(outcome.written);
    if (outcome.beep)
        parts << QStringLiteral("beep");
    if (outcome.shown)
        parts << QStringLiteral("show=") +
                     outcome.shown->address.trimmed().remove(QStringLiteral("http://")).chopped(1);
    if (outcome.refreshCaption)
        parts << QStringLiteral("caption");
    if (outcome.emptyTexts)
        parts << QStringLiteral("empty");
    if (outcome.clearEntry)
        parts << QStringLiteral("clear");
    if (outcome.closeDeleteQuestion)
        parts << QStringLiteral("close");
    return parts.join(QLatin1Char(' '));
}

void openData(RunState& state, const WorkFolder& folder)
{
    state.data_file = folder.path(dataName);
    const auto error = commands::open_data_file(state);
    // The condition keeps *error from being read when the opening succeeded and there is no error
    // to describe.
    QVERIFY2(!error, error ? qPrintable(messages::text(*error)) : "");
}

} // namespace

class TestRecordCommands : public QObject {
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void shownRecordIsTheSlot();
    void refused_data();
    void refused();
    void openDataFile();
};

// One letter of the pattern makes one slot, so "LDL" is a file of three slots with the middle one
// deleted. A dspNo of 0 means that no slot is displayed yet.
void TestRecordCommands::command_data()
{
    QTest::addColumn<QByteArray>("pattern"); // the file before: L live, D deleted, q first flag ?
    QTest::addColumn<int>("dspNo");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("dspAfter");
    QTest::addColumn<int>("recAfter");

    struct Row {
        const char* pattern;
        int dspNo;
        const char* command;
        const char* outcome;
        int dspAfter;
        int recAfter;
    };
    // Viewing skips deleted slots: "LDL" goes from 1 to 3, and with no live slot left it beeps and
    // stays. Append takes the first deleted slot, so "LDLD" writes slot 2 and keeps its count of
    // 4, while "LLL" grows to slot 4 and refreshes the caption. Update writes the displayed slot,
    // then moves on, so "LDDL" writes 1 and shows 4. A q slot is shown by next in "LqL", but
    // update passes over it and append does not reuse it.
    const Row rows[] = {
        {"", 0, "next", "beep", 0, 0},
        {"LDL", 0, "next", "show=slot1 caption", 1, 3},
        {"LDL", 1, "next", "show=slot3 caption", 3, 3},
        {"LDL", 3, "next", "beep", 3, 3},
        {"LDD", 1, "next", "beep", 1, 3},
        {"DDD", 0, "next", "beep", 0, 3},
        {"DDDL", 0, "next", "show=slot4 caption", 4, 4},
        {"LqL", 1, "next", "show=slot2 caption", 2, 3},
        {"", 0, "back", "beep", 1, 0},
        {"LDL", 3, "back", "show=slot1 caption", 1, 3},
        {"LDL", 1, "back", "beep", 1, 3},
        {"DL", 2, "back", "beep", 2, 2},
        {"", 0, "append", "write=1 caption clear", 0, 1},
        {"LDLD", 0, "append", "write=2 clear", 0, 4},
        {"LLL", 2, "append", "write=4 caption clear", 2, 4},
        {"LqL", 0, "append", "write=4 caption clear", 0, 4},
        {"DD", 2, "append", "write=1 clear", 2, 2},
        {"LLL", 1, "update", "write=1 show=slot2 close", 2, 3},
        {"LLL", 3, "update", "write=3 beep", 3, 3},
        {"L", 1, "update", "write=1 beep", 1, 1},
        {"LDDL", 1, "update", "write=1 show=slot4 close", 4, 4},
        {"LqL", 1, "update", "write=1 show=slot3 close", 3, 3},
        {"LDD", 1, "update", "write=1 beep", 1, 3},
        {"LL", 0, "update", "beep", 0, 2},
        {"LLL", 2, "delete", "write=2 empty clear close", 0, 3},
        {"L", 1, "delete", "write=1 empty clear close", 0, 1},
        {"LLL", 0, "delete", "beep close", 0, 3},
        {"", 1, "delete", "beep close", 1, 0},
    };
    for (const Row& row : rows)
        QTest::addRow("%s %s from %d", row.command, row.pattern, row.dspNo)
            << QByteArray(row.pattern) << row.dspNo << QString::fromLatin1(row.command)
            << QString::fromLatin1(row.outcome) << row.dspAfter << row.recAfter;
}

void TestRecordCommands::command()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, dspNo);
    QFETCH(QString, command);
    QFETCH(QString, outcome);
    QFETCH(int, dspAfter);
    QFETCH(int, recAfter);

    WorkFolder folder;
    const QByteArray before = patternFile(pattern);
    folder.write(dataName, before);
    RunState state;
    openData(state, folder);
    QCOMPARE(state.rec_count, int(pattern.size()));
    // Set only after the opening, because open_data_file() puts dsp_no back to 0.
    state.dsp_no = dspNo;

    const RecordOutcome result = run(state, command);

    QCOMPARE(describe(result), outcome);
    QCOMPARE(state.dsp_no, dspAfter);
    QCOMPARE(state.rec_count, recAfter);
    // The whole file is compared, starting from the old bytes with just the written slot replaced,
    // so a change in a neighbouring slot fails, and so does a write that the outcome does not
    // report.
    QByteArray after = before;
    if (result.written) {
        // A deletion changes more than the flags: the slot also receives the texts of the entry,
        // not those it held before, so both cases share entered().
        const bool deleting = command == QLatin1String("delete");
        after =
            withSlot(before, result.written, entered(deleting ? deletedFlags : liveFlags({2, 24})));
        // The run state keeps the flags of the entry as live flags even when the file received
        // deleted ones.
        QCOMPARE(state.edit_flags, QString::fromLatin1(liveFlags({2, 24})));
    }
    QCOMPARE(folder.read(dataName), after);
}

// The record shown is the slot's stored record, trailing spaces included.
void TestRecordCommands::shownRecordIsTheSlot()
{
    WorkFolder folder;
    // The first slot is deleted, so from dsp_no 0 the command has to pass it and read slot 2; a
    // mix-up of slots would show in the texts.
    folder.write(dataName, patternFile("DL"));
    RunState state;
    openData(state, folder);
    const RecordOutcome result = commands::view_next(state);
    QVERIFY(result.shown);
    QCOMPARE(result.shown->flags, QString::fromLatin1(liveFlags({2})));
    // Each text fills 120 characters, and the comparison is made without trimming, so the padding
    // must come through unchanged.
    QCOMPARE(result.shown->address, QString::fromLatin1(padded("http://slot2/", 120)));
    QCOMPARE(result.shown->hp_name, QString::fromLatin1(padded("Site 2", 120)));
    QCOMPARE(result.shown->comment, QString::fromLatin1(padded("live", 120)));
}

// The first three failures stop all five commands. A read-only or replaced file is listed with the
// writing commands alone.
void TestRecordCommands::refused_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("named"); // part of the message
    const struct {
        const char* failure;
        // A vector lets each failure carry its own number of commands; the loop below makes one
        // test row from each pair.
        std::vector<const char*> commands;
        CommandError::Kind kind;
        const char* named;
    } rows[] = {
        {"no data file named",
         {"next", "back", "append", "update", "delete"},
         CommandError::Kind::NoDataFileNamed,
         "No data file is named for this environment; nothing was read or written."},
        {"path through a file",
         {"next", "back", "append", "update", "delete"},
         CommandError::Kind::DataFileNotOpen,
         "/sites.dat/x\" is not open; nothing was read or written"},
        {"cut to one slot",
         {"next", "back", "append", "update", "delete"},
         CommandError::Kind::DataFileCut,
         "now holds 1 slots instead of 3"},
        {"in use by another copy",
         {"append", "update", "delete"},
         CommandError::Kind::DataFileReadOnly,
         "is open read-only; nothing was written"},
        {"replaced",
         {"append", "update", "delete"},
         CommandError::Kind::DataFileReplaced,
         "was removed or replaced by another program; nothing was written. Use SET DATA to open "
         "it again."},
    };
    // The kind is stored as an int to match its column type, and refused() converts the actual
    // kind in the same way before comparing.
    for (const auto& row : rows) {
        for (const char* command : row.commands)
            QTest::addRow("%s / %s", row.failure, command)
                << QString::fromLatin1(row.failure) << QString::fromLatin1(command) << int(row.kind)
                << QString::fromLatin1(row.named);
    }
}

// A data file the commands cannot use: nothing stored changes, the run state stays, and the
// error names the file.
void TestRecordCommands::refused()
{
    QFETCH(QString, failure);
    QFETCH(QString, command);
    QFETCH(int, kind);
    QFETCH(QString, named);

    WorkFolder folder;
    const QByteArray bytes = patternFile("LLL");
    folder.write(dataName, bytes);
    RunState state;
    // A value of -1 means that no second descriptor was opened, so the end of the test knows
    // whether there is one to close.
    int other = -1;
    if (failure == QLatin1String("no data file named")) {
        // The path is left unset, so the opening must already report an error; the command that
        // follows must then report its own.
        QVERIFY(commands::open_data_file(state));
    } else if (failure == QLatin1String("path through a file")) {
        // The data file is a plain file and cannot act as a folder, so a path below it can be
        // neither opened nor created.
        state.data_file = folder.path(dataName) + QStringLiteral("/x");
        QVERIFY(commands::open_data_file(state));
    } else {
        if (failure == QLatin1String("in use by another copy")) {
            // A flock lock belongs to one opening of the file, not to the process, so this
            // separate descriptor stands in for another running copy. It must be locked before
            // open_data_file() runs and stay open until the command has been tried.
            other = ::open(QFile::encodeName(folder.path(dataName)).constData(), O_RDWR);
            QVERIFY(other >= 0);
            // LOCK_NB makes the call fail at once instead of waiting if the lock cannot be had.
            QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
            state.data_file = folder.path(dataName);
            QVERIFY(commands::open_data_file(state));
        } else {
            openData(state, folder);
        }
        // A slot other than 0 is displayed, so the later check would notice a command that resets
        // or moves it.
        state.dsp_no = 2;
        // One slot takes 384 bytes, so this leaves the first of three. The cut comes after the
        // opening, while rec_count still says 3, and that difference is what the command must
        // notice.
        if (failure == QLatin1String("cut to one slot"))
            QVERIFY(QFile::resize(folder.path(dataName), 384));
        if (failure == QLatin1String("replaced")) {
            // The new file has the same bytes and length, so only its identity tells it from the
            // old one. The rename puts it under the old name, while a descriptor opened earlier
            // still refers to the file that was there before.
            folder.write(QStringLiteral("new"), bytes);
            QVERIFY(::rename(QFile::encodeName(folder.path(QStringLiteral("new"))).constData(),
                             QFile::encodeName(folder.path(dataName)).constData()) == 0);
        }
    }
    // Taken after the failure has been set up, so the cut or replaced file is compared with itself
    // and only the command's own effect counts.
    const QByteArray before = folder.read(dataName);
    const int dspNo = state.dsp_no;
    const int recCount = state.rec_count;

    const RecordOutcome result = run(state, command);

    QVERIFY(result.error);
    QCOMPARE(int(result.error->kind), kind);
    const QString text = messages::text(*result.error);
    QVERIFY2(text.contains(named), qPrintable(text));
    // The single word also proves that no write, beep, shown record or clearing is reported beside
    // the error.
    QCOMPARE(describe(result), QStringLiteral("error"));
    QCOMPARE(folder.read(dataName), before);
    QCOMPARE(state.dsp_no, dspNo);
    QCOMPARE(state.rec_count, recCount);
    if (other >= 0)
        ::close(other);
}

// open_data_file: rec_count from the length, dsp_no 0; a missing file is created empty.
void TestRecordCommands::openDataFile()
{
    WorkFolder folder;
    // 1152 bytes divided by 384 give 3 slots. The filler is no valid record, which shows that the
    // count does not depend on the contents.
    folder.write(dataName, QByteArray(1152, 'x'));
    RunState state;
    // A leftover 7 makes the reset visible; with the starting value the check could pass without
    // one.
    state.dsp_no = 7;
    openData(state, folder);
    QCOMPARE(state.rec_count, 3);
    QCOMPARE(state.dsp_no, 0);

    // The same state is opened again on another path, so the count of 3 from the first file must
    // give way to 0.
    state.data_file = folder.path(QStringLiteral("new.dat"));
    state.dsp_no = 2;
    QVERIFY(!commands::open_data_file(state));
    QCOMPARE(state.rec_count, 0);
    QCOMPARE(state.dsp_no, 0);
    QCOMPARE(folder.read(QStringLiteral("new.dat")), QByteArray());
    // Checked apart from the contents, so the test demands a file that was really created, not
    // just an absence of bytes.
    QVERIFY(folder.exists(QStringLiteral("new.dat")));
}

// The guiless main starts a core application without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRecordCommands)
#include "tst_record_commands.moc"
