/*
 * Checks how the line reader, the environment file and the item entry files are read and written,
 * down to single bytes. Each test runs inside a fresh temporary folder made the current one,
 * because the environment file is addressed by the relative name env.dat. The reader is tested
 * first on its own, from memory buffers, and then through the file functions, which fill an
 * EnvTable, a RunState or an ItemEntry. Failure tests check the message and also that the caller's
 * values, or the files on disk, are as before. Cases that need a limit on memory or on file size
 * run in a child process, so that the limit does not stay on for the other tests.
 */
#include "store/env_file.h"
#include "store/env_ops.h"
#include "store/item_file.h"
#include "store/line_reader.h"
#include "store/store_fixture.h"
#include "tests/store_reports.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// env.dat built by hand: the slot line, then the 16 names, each ended by CR LF.
QByteArray envBytes(const QByteArray& firstLine, const QList<QByteArray>& names)
{
    // The first line gets no check, so callers can pass a malformed or empty slot line.
    QByteArray bytes = firstLine + "\r\n";
    for (const QByteArray& name : names)
        bytes += name + "\r\n";
    return bytes;
}

// Gives item1.zvl to item8.zvl at indexes 0 to 7 and the data paths at 8 to 15. Only odd slots
// have a path: slot 3 has /data/d3.dat at index 10, while slot 2 has an empty one at index 9. This
// way the load tests also cover empty lines.
QList<QByteArray> sixteenNames()
{
    QList<QByteArray> names;
    for (int k = 1; k <= 8; ++k)
        names << "item" + QByteArray::number(k) + ".zvl";
    for (int k = 1; k <= 8; ++k)
        names << (k % 2 ? "/data/d" + QByteArray::number(k) + ".dat" : QByteArray());
    return names;
}

} // namespace

class TestTextFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lineReader_data();
    void lineReader();
    void longLine();
    void hugeSparseLine_data();
    void hugeSparseLine();
    void envRoundTrip();
    void envFirstLine_data();
    void envFirstLine();
    void shortEnvFile();
    void missingEnvFile();
    void envWriteFailure_data();
    void envWriteFailure();
    void saveEnvFile();
    void selectEnvSlot();
    void itemRoundTrip();
    void shortItemFile();
    void itemReadFailures_data();
    void itemReadFailures();

private:
    // Held by pointer so that init can make a new folder for every test, or data row, and cleanup
    // can delete it.
    QTemporaryDir* m_dir = nullptr;
    QString m_oldCurrent;
};

void TestTextFiles::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Remembered so that cleanup can leave the folder again.
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestTextFiles::cleanup()
{
    // Step out of the folder before deleting it; otherwise the process would be left with a
    // current folder that no longer exists.
    QDir::setCurrent(m_oldCurrent);
    delete m_dir;
    m_dir = nullptr;
}

// Each row gives raw bytes, the items expected from them in order and the number of lines counted.
// An item is a whole line: commas and quotes have no special meaning, leading spaces are dropped
// and trailing ones are kept.
void TestTextFiles::lineReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("lines");
    QTest::newRow("leading spaces")
        << QByteArray("   abc\r\n d e\r\n")
        << QStringList{QStringLiteral("abc"), QStringLiteral("d e")} << 2;
    QTest::newRow("trailing spaces kept")
        << QByteArray("x  \r\n") << QStringList{QStringLiteral("x  ")} << 1;
    // Dropping the leading spaces leaves nothing, yet the line still yields an empty item and is
    // counted. Without that, every later value in a file would move up one place.
    QTest::newRow("only spaces") << QByteArray("   \r\nz\r\n")
                                 << QStringList{QStringLiteral(""), QStringLiteral("z")} << 2;
    QTest::newRow("empty line") << QByteArray("a\r\n\r\nb\r\n")
                                << QStringList{QStringLiteral("a"), QStringLiteral(""),
                                               QStringLiteral("b")}
                                << 3;
    QTest::newRow("comma") << QByteArray("a,b\r\nc\r\n")
                           << QStringList{QStringLiteral("a,b"), QStringLiteral("c")} << 2;
    QTest::newRow("leading quote")
        << QByteArray("\"x\",y\r\n\"\r\n")
        << QStringList{QStringLiteral("\"x\",y"), QStringLiteral("\"")} << 2;
    // Only spaces are skipped. In the second line the space goes, the tab stops the skipping and
    // stays in the item.
    QTest::newRow("tab kept") << QByteArray("\tx\r\n \ty\r\n")
                              << QStringList{QStringLiteral("\tx"), QStringLiteral("\ty")} << 2;
    QTest::newRow("LF only") << QByteArray("a\nb\n\nc\n")
                             << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                            QStringLiteral(""), QStringLiteral("c")}
                             << 4;
    // A CR alone ends a line, so the two in a row enclose an empty one: a, b, empty, c.
    QTest::newRow("CR only") << QByteArray("a\rb\r\rc")
                             << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                            QStringLiteral(""), QStringLiteral("c")}
                             << 4;
    // CR LF is one line end, but in the reverse order each byte ends a line by itself, which gives
    // an empty item between a and b.
    QTest::newRow("LF CR is two ends")
        << QByteArray("a\n\rb")
        << QStringList{QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b")} << 3;
    QTest::newRow("no final newline")
        << QByteArray("a\r\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 2;
    // The length is given because a QByteArray made from a plain literal would stop at the NUL.
    // The five bytes are a, NUL, b, CR and LF.
    QTest::newRow("NUL") << QByteArray("a\0b\r\n", 5)
                         << QStringList{QString(QStringLiteral("a")) + QChar(0) + QLatin1Char('b')}
                         << 1;
    // Both bytes are the first half of a two-byte character in code page 932. The one before CR LF
    // must not swallow the CR as its second half, and the one at the end of the file has no second
    // half at all. Each becomes one replacement character.
    QTest::newRow("invalid bytes")
        << QByteArray("a\x81\r\n\xE0")
        << QStringList{QStringLiteral("a\uFFFD"), QStringLiteral("\uFFFD")} << 2;
    // Two double-byte characters followed by plain ASCII, to show that the text is decoded as code
    // page 932 and not as UTF-8 or Latin-1.
    QTest::newRow("code page 932")
        << QByteArray("\x93\xFA\x96\x7B,x\r\n") << QStringList{QStringLiteral("日本,x")} << 1;
    QTest::newRow("empty file") << QByteArray() << QStringList{} << 0;
}

void TestTextFiles::lineReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    QFETCH(int, lines);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    LineItemReader reader(&buffer);
    for (const QString& item : items)
        QCOMPARE(reader.next(), item);
    QVERIFY(reader.atEnd());
    // Past the end every item is empty and counts as no line.
    QCOMPARE(reader.next(), QString());
    // Asked twice, so that a line count that grows on reads past the end would show in the check
    // below.
    QCOMPARE(reader.next(), QString());
    QCOMPARE(reader.linesRead(), lines);
    QVERIFY(reader.ok());
}

void TestTextFiles::longLine()
{
    // 50 MiB, far above both the 64 KiB that is kept of a line and the 1 MiB that the position
    // check allows for reading ahead.
    const qsizetype size = 50 * 1024 * 1024;
    QByteArray bytes = "  first\r\n";
    // Where the long line starts: 9 bytes in, after two spaces, "first" and CR LF.
    const qsizetype firstEnd = bytes.size();
    bytes += QByteArray(size, 'w');
    bytes += "\r\nlast";
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    LineItemReader reader(&buffer);
    QCOMPARE(reader.next(), QStringLiteral("first"));
    // Reading one short item leaves the long line where it is.
    QVERIFY(buffer.pos() - firstEnd < 1024 * 1024);
    // A line keeps its first 64 KiB; the rest is passed over to its end.
    const QString longItem = reader.next();
    QCOMPARE(longItem, QString(64 * 1024, QLatin1Char('w')));
    QCOMPARE(reader.next(), QStringLiteral("last"));
    QCOMPARE(reader.linesRead(), 3);
    QCOMPARE(reader.longLines(), 1);
    QCOMPARE(reader.firstLongLine(), 2);
}

// A 2 GiB line (a sparse file: no room on the disk) is read in seconds and in the memory of any
// short file; the values after it keep their places and the message says what was cut.
void TestTextFiles::hugeSparseLine_data()
{
    QTest::addColumn<bool>("env");
    QTest::newRow("env.dat") << true;
    QTest::newRow("item entry file") << false;
}

// The same huge first line is tried as the slot line of env.dat and as the title of an item entry
// file. In both cases reading succeeds and the message carries a warning.
void TestTextFiles::hugeSparseLine()
{
    QFETCH(bool, env);
    const QString path = m_dir->filePath(env ? QStringLiteral("env.dat") : QStringLiteral("i.zvl"));
    const qint64 huge = qint64(2) * 1024 * 1024 * 1024;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(huge)); // NUL bytes, none of them stored
        QVERIFY(file.seek(huge));
        // These 12 bytes end the huge line and add a second one: CR LF, two spaces, "second", CR
        // LF. The size check at the end counts on the same 12.
        QCOMPARE(file.write("\r\n  second\r\n"), qint64(12));
    }
    const QString what =
        env ? QStringLiteral("environment file") : QStringLiteral("item entry file");
    const QString warning =
        QStringLiteral("Line 1 of %1 \"%2\" is too long: only its first 65536 bytes were read")
            .arg(what, path);
    // In a child whose address space may grow by 256 MiB at most (a whole-line reader needs
    // gigabytes and dies of it); sanitizer builds reserve their shadow memory up front, so there
    // the limit is left off and the result alone is checked.
    const int status = inChild([&] {
#if !defined(__SANITIZE_ADDRESS__)
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return false;
        // The first number in statm is the size of the process's address space in pages.
        // Multiplied by the page size and raised by 256 MiB, it becomes the limit, so the room for
        // growth is the same however large the test program already is.
        const rlim_t pages = statm.readAll().split(' ').value(0).toULongLong();
        const rlim_t limit = pages * rlim_t(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit as{limit, limit};
        if (::setrlimit(RLIMIT_AS, &as) != 0)
            return false;
#endif
        // Out of memory is a failure of the child, not a hang in the test's crash handler.
        ::signal(SIGABRT, SIG_DFL);
        try {
            QString message;
            if (env) {
                EnvFileContents contents;
                return reported::readEnvFile(path, &contents, &message) && message == warning &&
                       contents.names[0] == QStringLiteral("second") && contents.lines == 2 &&
                       contents.stored_slot == 0;
            }
            ItemEntry entry;
            // The title keeps the 65536 NUL characters, and the value after it is still the first
            // name. names[1] is empty because the file ends there.
            return reported::readItemFile(path, &entry, &message) && message == warning &&
                   entry.title == QString(65536, QChar(0)) &&
                   entry.names[0] == QStringLiteral("second") && entry.names[1].isEmpty();
        } catch (const std::bad_alloc&) {
            // Running into the memory limit counts as a failed child, so the parent sees a status
            // other than 0.
            return false;
        }
    });
    QCOMPARE(status, 0);
    QCOMPARE(QFileInfo(path).size(), huge + 12);
}

// Writes a table with commas, quotes, backslashes and trailing spaces, compares the file byte for
// byte and then reads it back. None of these characters may be escaped or trimmed.
void TestTextFiles::envRoundTrip()
{
    EnvTable table = EnvTable::initial();
    table.item_name[2] = QStringLiteral("cat, three.zvl");
    table.item_name[7] = QStringLiteral("\"quoted\" name");
    table.data_path[0] = QStringLiteral("/home/u/sites.dat");
    table.data_path[2] = QStringLiteral("C:\\web\\a,b.dat");
    table.data_path[4] = QStringLiteral("trailing  ");
    QString message;
    QVERIFY2(reported::writeEnvFile(env_file_name, 5, table, &message), qPrintable(message));

    QByteArray expected = "Current Environment Data File = 5\r\n";
    for (int k = 1; k <= 8; ++k) {
        // k counts slots from 1 and the table from 0, so slots 3 and 8 are item_name[2] and
        // item_name[7], which were changed above. The others keep the names that EnvTable::initial
        // gives them.
        expected += k == 3   ? QByteArray("cat, three.zvl")
                    : k == 8 ? QByteArray("\"quoted\" name")
                             : "env00" + QByteArray::number(k) + ".zvl";
        expected += "\r\n";
    }
    // The eight data paths, with indexes 0, 2 and 4 filled. An empty path is still written as an
    // empty line, because a value is known only by its place in the file.
    expected += "/home/u/sites.dat\r\n\r\nC:\\web\\a,b.dat\r\n\r\ntrailing  \r\n\r\n\r\n\r\n";
    QCOMPARE(fileBytes(env_file_name), expected);

    EnvFileContents contents;
    QVERIFY2(reported::readEnvFile(env_file_name, &contents, &message), qPrintable(message));
    QCOMPARE(contents.stored_slot, 5);
    // One slot line, eight item names and eight data paths.
    QCOMPARE(contents.lines, 17);
    for (int k = 0; k < 8; ++k) {
        QCOMPARE(contents.names[k], table.item_name[k]);
        QCOMPARE(contents.names[k + 8], table.data_path[k]);
    }
}

// The last character of the line decides: 1 to 8 is a slot, anything else gives 0, meaning no
// slot. So "12" gives 2, and a line consisting only of "4" gives 4.
void TestTextFiles::envFirstLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("slot");
    const QByteArray start = "Current Environment Data File = ";
    QTest::newRow("3") << start + "3" << 3;
    QTest::newRow("8") << start + "8" << 8;
    QTest::newRow("12 is 2") << start + "12" << 2;
    QTest::newRow("0") << start + "0" << 0;
    QTest::newRow("9") << start + "9" << 0;
    QTest::newRow("letter") << start + "x" << 0;
    QTest::newRow("space") << start << 0;
    QTest::newRow("empty line") << QByteArray() << 0;
    QTest::newRow("only a digit") << QByteArray("4") << 4;
}

void TestTextFiles::envFirstLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, slot);
    const QList<QByteArray> names = sixteenNames();
    putFile(env_file_name, envBytes(line, names));

    QCOMPARE(storedSlotFromLine(QString::fromLatin1(line)), slot);
    // The run and the table start with values that no row would load, slot 6 and the "before"
    // names, so that a value left alone can be told from one that was set.
    RunState run;
    run.item_file = QStringLiteral("before.zvl");
    run.data_file = QStringLiteral("before.dat");
    EnvTable table = EnvTable::initial();
    table.selected_slot = 6;
    QString message;
    QVERIFY2(reported::load_env_file(run, table, &message), qPrintable(message));
    for (int k = 0; k < 8; ++k) {
        QCOMPARE(table.item_name[k], QString::fromLatin1(names[k]));
        QCOMPARE(table.data_path[k], QString::fromLatin1(names[k + 8]));
    }
    // Loading chooses the slot in the table but leaves env_no at 0. In saveEnvFile it is a
    // successful save that sets it.
    QCOMPARE(run.env_no, qint16(0));
    // Without a usable slot number the sixteen names are still loaded, while the selected slot and
    // the files in use stay as they were.
    if (slot == 0) {
        QCOMPARE(table.selected_slot, 6);
        QCOMPARE(run.item_file, QStringLiteral("before.zvl"));
        QCOMPARE(run.data_file, QStringLiteral("before.dat"));
    } else {
        QCOMPARE(table.selected_slot, slot);
        QCOMPARE(run.item_file, QString::fromLatin1(names[slot - 1]));
        // slot - 1 for counting from 0, plus 8 to pass the item names. Slot 3 reads names[10],
        // which is /data/d3.dat. For slot 2 the path is empty, and that empty value still replaces
        // before.dat.
        QCOMPARE(run.data_file, QString::fromLatin1(names[slot + 7]));
    }
}

// A line that is present but empty overwrites the table, while a line beyond the end of the file
// leaves the table's value alone.
void TestTextFiles::shortEnvFile()
{
    // Five lines: the slot line and the item names of slots 1 to 4, the last without CR LF.
    putFile(env_file_name, "Current Environment Data File = 2\r\na.zvl\r\nb.zvl\r\n\r\nd.zvl");
    EnvFileContents contents;
    QString message;
    QVERIFY(reported::readEnvFile(env_file_name, &contents, &message));
    QCOMPARE(contents.lines, 5);

    RunState run;
    EnvTable table = EnvTable::initial();
    // The file ends before the data paths, so this value must survive the load and then become the
    // run's data file, as slot 2 is selected.
    table.data_path[1] = QStringLiteral("kept.dat");
    QVERIFY(reported::load_env_file(run, table, &message));
    QCOMPARE(table.item_name[0], QStringLiteral("a.zvl"));
    QCOMPARE(table.item_name[1], QStringLiteral("b.zvl"));
    // The third name is an empty line in the file, so the default env003.zvl is replaced by
    // nothing.
    QCOMPARE(table.item_name[2], QString());
    QCOMPARE(table.item_name[3], QStringLiteral("d.zvl"));
    // Slot 5 lies beyond the last line and keeps its default.
    QCOMPARE(table.item_name[4], QStringLiteral("env005.zvl"));
    QCOMPARE(table.data_path[1], QStringLiteral("kept.dat"));
    QCOMPARE(table.selected_slot, 2);
    QCOMPARE(run.item_file, QStringLiteral("b.zvl"));
    QCOMPARE(run.data_file, QStringLiteral("kept.dat"));
}

void TestTextFiles::missingEnvFile()
{
    RunState run;
    run.item_file = QStringLiteral("i");
    EnvTable table = EnvTable::initial();
    QString message;
    // A failed load must change neither the table nor the run. Only the start of the message is
    // compared, since the reason after it comes from the failure itself.
    QVERIFY(!reported::load_env_file(run, table, &message));
    QVERIFY2(message.startsWith(QStringLiteral("Cannot read environment file \"env.dat\": ")),
             qPrintable(message));
    QCOMPARE(table.item_name[0], QStringLiteral("env001.zvl"));
    QCOMPARE(table.selected_slot, 1);
    QCOMPARE(run.item_file, QStringLiteral("i"));

    // A folder in place of env.dat exists but cannot be read as a file, and must be reported with
    // the same sentence as a missing one.
    QVERIFY(QDir().mkdir(env_file_name));
    QVERIFY(!reported::load_env_file(run, table, &message));
    QVERIFY2(message.startsWith(QStringLiteral("Cannot read environment file \"env.dat\": ")),
             qPrintable(message));
}

void TestTextFiles::envWriteFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("missing folder") << QStringLiteral("nodir/env.dat") << false;
    // Here "afile" is an ordinary file, so a path that treats it as a folder cannot be created.
    QTest::newRow("through a file") << QStringLiteral("afile/env.dat") << false;
    QTest::newRow("full disk") << QStringLiteral("env.dat") << true;
}

void TestTextFiles::envWriteFailure()
{
    QFETCH(QString, path);
    QFETCH(bool, fullDisk);
    putFile(QStringLiteral("afile"), "plain");
    const QByteArray old = envBytes("Current Environment Data File = 1", sixteenNames());
    putFile(env_file_name, old);
    // Listed after the setup and compared at the end, so that a temporary file left behind by a
    // failed write would be noticed.
    const QStringList before = QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    EnvTable table = EnvTable::initial();
    // Makes the new contents longer than 400 bytes, well over the 100 bytes the child is allowed.
    table.data_path[0] = QString(400, QLatin1Char('p'));
    const QString expected = QStringLiteral("Cannot write environment file \"%1\": ").arg(path);
    if (fullDisk) {
        // The child may write 100 bytes to any file: the new env.dat needs more.
        const int status = inChild([&] {
            // The limit is set in the child only; in the test process it would also hit the files
            // of later tests.
            if (!fillDiskAt(100))
                return false;
            QString message;
            return !reported::writeEnvFile(path, 3, table, &message) &&
                   message.startsWith(expected);
        });
        QCOMPARE(status, 0);
    } else {
        QString message;
        QVERIFY(!reported::writeEnvFile(path, 3, table, &message));
        // The message must go on after the colon, that is, give a reason.
        QVERIFY2(message.startsWith(expected) && message.size() > expected.size(),
                 qPrintable(message));
    }
    // However the write failed, the env.dat that was there before must still be complete, which
    // rules out emptying it first and then filling it.
    QCOMPARE(fileBytes(env_file_name), old);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestTextFiles::saveEnvFile()
{
    RunState run;
    EnvTable table = EnvTable::initial();
    table.selected_slot = 5;
    QString message;
    QVERIFY2(reported::save_env_file(run, table, &message), qPrintable(message));
    // After a successful save the run's env_no is the selected slot.
    QCOMPARE(run.env_no, qint16(5));
    QVERIFY(
        fileBytes(env_file_name).startsWith("Current Environment Data File = 5\r\nenv001.zvl\r\n"));

    // env.dat cannot be replaced: env_no and the file stay as they were.
    QVERIFY(QFile::remove(env_file_name));
    QVERIFY(QDir().mkdir(env_file_name));
    table.selected_slot = 7;
    QVERIFY(!reported::save_env_file(run, table, &message));
    QVERIFY2(message.startsWith(QStringLiteral("Cannot write environment file \"env.dat\": ")),
             qPrintable(message));
    QCOMPARE(run.env_no, qint16(5));
    QVERIFY(QFileInfo(env_file_name).isDir());
}

// The slot is taken from run.env_no and not from the table's selected_slot. The same run is used
// throughout, so each step also shows what the one before left in place.
void TestTextFiles::selectEnvSlot()
{
    EnvTable table = EnvTable::initial();
    table.item_name[1] = QStringLiteral("two.zvl");
    table.data_path[1] = QStringLiteral("two.dat");
    RunState run;
    run.item_file = QStringLiteral("from env.dat");
    table.selected_slot = 2;
    select_env_slot(run, table);
    // Slot 2 is selected in the table, but env_no has not been set yet, so nothing is copied.
    QCOMPARE(run.item_file, QStringLiteral("from env.dat"));
    run.env_no = 2;
    select_env_slot(run, table);
    QCOMPARE(run.item_file, QStringLiteral("two.zvl"));
    QCOMPARE(run.data_file, QStringLiteral("two.dat"));
    run.env_no = 9;
    // The table entry is changed so that a copy made by mistake would be seen. With env_no at 9,
    // outside 1 to 8, the earlier names must stay.
    table.item_name[1] = QStringLiteral("changed");
    select_env_slot(run, table);
    QCOMPARE(run.item_file, QStringLiteral("two.zvl"));
}

// The title is written with its leading spaces but read back without them, since reading drops
// spaces at the start of a line. The names come back unchanged because none of them starts with a
// space.
void TestTextFiles::itemRoundTrip()
{
    ItemEntry entry;
    entry.title = QStringLiteral("  My sites");
    for (int k = 1; k <= 24; ++k)
        entry.names[k - 1] = QStringLiteral("cat%1").arg(k);
    entry.names[2] = QStringLiteral("news, weather");
    entry.names[5] = QString();
    QString message;
    QVERIFY2(reported::writeItemFile(QStringLiteral("env001.zvl"), entry, &message),
             qPrintable(message));

    QByteArray expected = "  My sites\r\n";
    for (int k = 1; k <= 24; ++k)
        expected += (k == 3   ? QByteArray("news, weather")
                     : k == 6 ? QByteArray()
                              : "cat" + QByteArray::number(k)) +
                    "\r\n";
    QCOMPARE(fileBytes(QStringLiteral("env001.zvl")), expected);

    ItemEntry back;
    QVERIFY(reported::readItemFile(QStringLiteral("env001.zvl"), &back, &message));
    QCOMPARE(back.title, QStringLiteral("My sites"));
    for (int k = 0; k < 24; ++k)
        QCOMPARE(back.names[k], entry.names[k]);

    QString title;
    // Only the first line matters for the title, so bytes after it that are not valid text must
    // not make the call fail.
    putFile(QStringLiteral("t.zvl"), "Title only\r\n\xFF\xFF garbage, more\r\n");
    QVERIFY(reported::readGroupTitle(QStringLiteral("t.zvl"), &title, &message));
    QCOMPARE(title, QStringLiteral("Title only"));
}

void TestTextFiles::shortItemFile()
{
    putFile(QStringLiteral("s.zvl"), "Group\r\none\r\ntwo");
    ItemEntry entry;
    // A leftover in the entry the caller passes in. Names the file does not reach are emptied,
    // unlike in the environment table, where such values are kept.
    entry.names[5] = QStringLiteral("stale");
    QString message;
    QVERIFY(reported::readItemFile(QStringLiteral("s.zvl"), &entry, &message));
    QCOMPARE(entry.title, QStringLiteral("Group"));
    QCOMPARE(entry.names[0], QStringLiteral("one"));
    QCOMPARE(entry.names[1], QStringLiteral("two"));
    for (int k = 2; k < 24; ++k)
        QCOMPARE(entry.names[k], QString());
}

// A missing file and a folder give the reading error with the path in it; an empty path has a
// sentence of its own, as there is nothing to quote.
void TestTextFiles::itemReadFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << QStringLiteral("none.zvl")
                             << QStringLiteral("Cannot read item entry file \"none.zvl\": ");
    QTest::newRow("folder") << QStringLiteral(".")
                            << QStringLiteral("Cannot read item entry file \".\": ");
    QTest::newRow("empty name") << QString() << QStringLiteral("No item entry file is named");
}

void TestTextFiles::itemReadFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    ItemEntry entry;
    // Both functions must leave the caller's value alone on failure, so each target is filled
    // beforehand.
    entry.title = QStringLiteral("kept");
    QString message;
    QVERIFY(!reported::readItemFile(path, &entry, &message));
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    QCOMPARE(entry.title, QStringLiteral("kept"));
    QString title = QStringLiteral("kept");
    // Emptied so that the next check cannot pass on the message left by readItemFile.
    message.clear();
    QVERIFY(!reported::readGroupTitle(path, &title, &message));
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    QCOMPARE(title, QStringLiteral("kept"));
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_text_files.moc"
