// The bookmark writer against bytes built here from the file's rules: the fixed lines in code
// page 932 spelled out byte by byte, one entry line per slot, and the failures that must leave an
// existing bookmark file exactly as it was.

#include "bookmark_expected.h"
#include "file_fixture.h"
#include "store/bookmark_writer.h"
#include "store/cp932.h"
#include "store/data_file.h"
#include "store/store_fixture.h"
#include "tests/store_reports.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using expected::entry;
using expected::head;

// The default comment text is there to be missed: expected entries are built from address and name
// alone, so a comment that leaked into the output would fail the byte comparison.
QByteArray slotBytes(const QByteArray& flags, const QByteArray& address, const QByteArray& name,
                     const QByteArray& comment = "comment never exported")
{
    return fixture::slotBytes(flags, address, name, comment);
}

// 24 flag bytes with `@` in the first and third place. The 24 `?` below mark a deleted slot, which
// the writer still exports when it is called without options.
const QByteArray live = "@.@.....................";
const QByteArray deleted(24, '?');

// Wraps entry lines in the fixed lines: eight come from head() and the ninth is the closing line
// here. With no entries this is the complete file for an empty data file.
QByteArray file(const QByteArray& title, const QByteArray& entries)
{
    return head(title) + entries + "</DL><p>\r\n";
}

// A device that takes `limit` bytes and then fails, like a disk that fills up.
class FailingDevice : public QIODevice {
public:
    // The device opens itself, so a test can hand it to the writer straight away. A limit of 0
    // makes the very first write fail.
    explicit FailingDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Fails in two stages. The write that crosses the limit is accepted in part and returns the
    // smaller count; the next one finds no room and returns -1. With a limit of 100 and a first
    // write of 150 bytes, 100 are kept and reported, and the error comes on the following call.
    // The caller therefore has to handle a short count as well as -1.
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = m_limit - written.size();
        if (room <= 0) {
            // failingDevice() expects exactly this text back as the writer's message, so the two
            // must change together.
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 take = qMin(room, size);
        written.append(data, take);
        return take;
    }

private:
    qint64 m_limit;
};

// Many stored, enough to cross read blocks and output flushes, and their entry lines.
void manySlots(int count, QByteArray* stored, QByteArray* entries)
{
    for (int n = 1; n <= count; ++n) {
        const QByteArray num = QByteArray::number(n);
        *stored += slotBytes(n % 7 ? live : deleted, "http://s" + num + ".example/ page " + num,
                             "Site " + num + " & co");
        *entries += entry("http://s" + num + ".example/page" + num, "Site" + num + "&amp;co");
    }
}

// A field as the plain path writes it: decoded, encoded again, every space dropped, & < > "
// escaped. The writer works on the stored bytes directly and must give exactly this.
QByteArray decodedAndEncoded(const QByteArray& field)
{
    QByteArray out;
    // Going byte by byte is enough here because trail bytes in code page 932 start at 0x40, above
    // the space and the four escaped characters. A match is therefore never half of a two-byte
    // character, and the full-width space 81 40 passes through whole.
    for (char c : cp932::encode(cp932::decode(field))) {
        switch (c) {
        case ' ':
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A random stored field: ASCII runs, spaces, the escaped characters, kanji and kana, half-width
// katakana and characters with two stored forms, cut anywhere (a pair may be cut in half), filled
// with spaces or filling the whole width; one field in two also has broken bytes and random pairs.
QByteArray randomField(QRandomGenerator& random)
{
    static const QList<QByteArray> valid = {"http://www.example.com/",
                                            "index.html",
                                            "abcdefghijklmnop",
                                            "0123456789",
                                            "?a=1",
                                            " ",
                                            "  ",
                                            "&",
                                            "<",
                                            ">",
                                            "\"",
                                            "\t",
                                            "~",
                                            "\x7f",
                                            "\x93\xfa\x96\x7b",         // 日本
                                            "\x83\x54\x83\x43\x83\x67", // サイト
                                            "\x82\xa0\x82\xa2",
                                            "\x81\x40", // あい and the full-width space
                                            "\xb1\xb2\xb3",
                                            "\xa1",
                                            "\xdf", // ｱｲｳ ｡ ﾟ
                                            "\x87\x90",
                                            "\x81\xe0",
                                            "\xed\x40",
                                            "\xfa\x5c",
                                            "\xee\xf9",
                                            "\x87\x54"}; // two forms
    // Several of these put lead byte 82 or 81 before a byte that cannot be a trail byte, such as a
    // space, `&` or 7F. The second byte must then still be treated as a character of its own:
    // dropped, escaped or kept.
    static const QList<QByteArray> broken = {"\x80",     "\xa0",     "\xfd",  "\xfe",
                                             "\xff",     "\x82",     "\x82 ", "\x82\x7f",
                                             "\x85\x40", "\xeb\x40", "\x82&", "\x81\x3f"};
    // Decided once per field, so about half the fields are built from valid pieces alone and a
    // fault in ordinary text is not hidden among broken bytes.
    const bool clean = random.bounded(2) == 0;
    // A quarter of the fields are forced to the full 120 bytes, where no padding separates them
    // from what follows. The others get a width from 0 to 120, since the bound 121 is exclusive;
    // width 0 yields a field of nothing but spaces.
    const int width = random.bounded(4) == 0 ? 120 : int(random.bounded(121));
    QByteArray field;
    while (field.size() < width) {
        // Drawn for clean fields too. In the others, 1 pick in 20 adds two random bytes and 1 in
        // 20 a broken sequence. The number and order of draws fix the data that a given seed
        // produces, so reordering them changes every later field.
        const int pick = int(random.bounded(20));
        if (!clean && pick == 0) {
            field += char(random.bounded(256));
            field += char(random.bounded(256));
        } else if (!clean && pick == 1) {
            field += broken[int(random.bounded(broken.size()))];
        } else {
            field += valid[int(random.bounded(valid.size()))];
        }
    }
    // The loop may overshoot by part of a piece, and this cut brings the field back to the chosen
    // width. It can split a pair, so even a clean field may end in a lone lead byte, followed by a
    // padding space or, at full width, by the next field.
    return fixture::padded(field.left(width), 120);
}

} // namespace

// Each test, and each data row, runs in a fresh temporary directory that init() makes the current
// one, so relative names such as "BookMark.htm" land there. A test stores its slots through
// openData(), runs the writer, and compares the output with bytes assembled by file() and entry().
// The file tests also compare the directory listing before and after, to catch leftovers.
class TestBookmarkWriter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exampleEntryLine();
    void content_data();
    void content();
    void twoFormsWrittenAlike_data();
    void twoFormsWrittenAlike();
    void manySlotsAcrossBlocks();
    void randomFieldsAsDecodedAndEncoded();
    void dataFileEndsEarly();
    void failingDevice_data();
    void failingDevice();
    void generateTwiceKeepsSecond();
    void fileFailuresKeepOldFile_data();
    void fileFailuresKeepOldFile();
    void fullDiskKeepsOldFile();

private:
    DataFile* openData(const QByteArray& bytes);
    // QDir sorts by name by default, so two listings can be compared directly as lists.
    QStringList entries() const
    {
        return QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The "<missing>" text keeps a file that cannot be opened apart from one that is empty.
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Must stay void, because QVERIFY and QCOMPARE leave the function with a plain return. A
    // failure here is recorded for the test, but the caller carries on.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the data file behind the pointer that openData() returns; tests only borrow it.
    std::unique_ptr<DataFile> m_data;
    QString m_oldCurrent;
};

void TestBookmarkWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Has to be read before the directory changes, or cleanup() could not go back.
    m_oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
}

// Undoes init() in reverse. The data file is released while its directory still exists, and the
// process moves out before the directory is deleted, so it is never left in a current directory
// that is gone.
void TestBookmarkWriter::cleanup()
{
    m_data.reset();
    QDir::setCurrent(m_oldCurrent);
    m_dir.reset();
}

// Stores the bytes as sites.dat and opens them. A failed open gives only a warning and the pointer
// is returned regardless, which is why content() checks isOpen(). A second call in the same test
// destroys the earlier DataFile, so pointers from before it must not be used again.
DataFile* TestBookmarkWriter::openData(const QByteArray& bytes)
{
    write(QStringLiteral("sites.dat"), bytes);
    m_data = std::make_unique<DataFile>();
    QString message;
    if (m_data->open(path(QStringLiteral("sites.dat")), reported::into(&message)) !=
        DataFile::OpenResult::Opened)
        qWarning("cannot open the data file: %s", qPrintable(message));
    return m_data.get();
}

void TestBookmarkWriter::exampleEntryLine()
{
    DataFile* data = openData(slotBytes(live, "a b", "N"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString message;
    QVERIFY2(reported::write(&out, QStringLiteral("T"), *data, 1, &message), qPrintable(message));
    // Splitting at LF leaves the CR on each line and an empty element after the final one. Indexes
    // 0 to 7 are the head, 8 is the entry, 9 the closing line and 10 the empty rest.
    const QList<QByteArray> lines = out.data().split('\n');
    QCOMPARE(lines.size(), 11); // nine lines, the entry, and nothing after the last CR LF
    QCOMPARE(lines[8], QByteArray("    <DT><A HREF=\"ab\"ADD_DATE=\"000000000\" "
                                  "LAST_VISIT=\"000000000\" LAST_MODIFIED=\"000000000\">N</A>\r"));
    // 92 bytes of fixed markup, two for "ab" and one for "N" make 95; the extra one is the CR.
    QCOMPARE(lines[8].size(), 95 + 1);
    QCOMPARE(lines[10], QByteArray());
}

void TestBookmarkWriter::content_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("titleBytes");
    QTest::addColumn<QByteArray>("entries");

    QTest::newRow("empty data file")
        << QStringLiteral("My Sites") << QByteArray() << QByteArray("My Sites") << QByteArray();
    QTest::newRow("empty title") << QString() << slotBytes(live, "http://a/", "A") << QByteArray()
                                 << entry("http://a/", "A");
    // Titles keep their spaces, while addresses and names lose theirs.
    QTest::newRow("title untrimmed") << QStringLiteral("  Two  words ") << QByteArray()
                                     << QByteArray("  Two  words ") << QByteArray();
    QTest::newRow("deleted slot written")
        << QStringLiteral("G")
        << slotBytes(live, "http://one/", "One") + slotBytes(deleted, "http://gone/", "Gone")
        << QByteArray("G") << entry("http://one/", "One") + entry("http://gone/", "Gone");
    QTest::newRow("spaces inside removed")
        << QStringLiteral("G") << slotBytes(live, " http://x/my folder/ a.html", "Two Words")
        << QByteArray("G") << entry("http://x/myfolder/a.html", "TwoWords");
    // A slot with blank fields is not skipped: it yields an entry line with an empty address and
    // name.
    QTest::newRow("all spaces") << QStringLiteral("G") << slotBytes(live, "", "", "")
                                << QByteArray("G") << entry("", "");
    // The expected name is split into two literals because `B` is a hex digit and would otherwise
    // be read as part of the \x40 escape.
    QTest::newRow("full-width space and tab kept")
        << QStringLiteral("G") << slotBytes(live, "http://t/\ta b", "A\x81\x40 B")
        << QByteArray("G")
        << entry("http://t/\tab", "A\x81\x40"
                                  "B");
    // Text that already looks like an entity gets no special treatment: the `&` of "&copy" is
    // escaped like any other.
    QTest::newRow("& < > \" escaped")
        << QStringLiteral("A&B <\"x\">")
        << slotBytes(live, "http://e/?a=1&b=\"2\"<>", "<b>&copy \"q\"")
        << QByteArray("A&amp;B &lt;&quot;x&quot;&gt;")
        << entry("http://e/?a=1&amp;b=&quot;2&quot;&lt;&gt;", "&lt;b&gt;&amp;copy&quot;q&quot;");
    QTest::newRow("kanji and half-width katakana")
        << QStringLiteral("日本 ｱｲ") << slotBytes(live, "http://j/", "\xb1\xb2 \x93\xfa\x96\x7b")
        << QByteArray("\x93\xfa\x96\x7b \xb1\xb2")
        << entry("http://j/", "\xb1\xb2\x93\xfa\x96\x7b");
    // The trail byte 7B is also the ASCII code of `{`, so the scan has to step over whole pairs
    // and still notice the `&` and `<` that follow them directly.
    QTest::newRow("escape next to a two-byte character")
        << QStringLiteral("G") << slotBytes(live, "http://k/", "\x93\xfa&\x96\x7b<")
        << QByteArray("G") << entry("http://k/", "\x93\xfa&amp;\x96\x7b&lt;");
    // Broken sequences are read as the program reads them and written as '?'.
    QTest::newRow("lead byte before a space")
        << QStringLiteral("G") << slotBytes(live, "http://b/", "A\x82 B") << QByteArray("G")
        << entry("http://b/", "A?B");
    // Only the lead byte becomes `?`; 7F is kept as its own character.
    QTest::newRow("lead byte before a non-trail byte")
        << QStringLiteral("G") << slotBytes(live, "http://b/", "A\x82\x7f") << QByteArray("G")
        << entry("http://b/", "A?\x7f");
    // Here both bytes are consumed: 85 40 has the shape of a pair, so it turns into a single `?`
    // and `Z` follows unchanged.
    QTest::newRow("undefined pair")
        << QStringLiteral("G") << slotBytes(live, "http://b/", "A\x85\x40Z") << QByteArray("G")
        << entry("http://b/", "A?Z");
    // 119 letters and one lead byte fill the 120-byte address. The next stored byte is the `N` of
    // the name, 4E, which lies in the trail byte range, so the writer must stop at the field's end
    // and not pair across it.
    QTest::newRow("lead byte ending the field")
        << QStringLiteral("G") << slotBytes(live, QByteArray(119, 'a') + "\x82", "N")
        << QByteArray("G") << entry(QByteArray(119, 'a') + "?", "N");
    // 584 bytes count as two stored; the second ends inside its name.
    QTest::newRow("short last slot")
        << QStringLiteral("G")
        << slotBytes(live, "http://one/", "One") +
               slotBytes(live, "http://short/", QByteArray(50, 'x') + " y").left(200)
        << QByteArray("G")
        << entry("http://one/", "One") + entry("http://short/", QByteArray(50, 'x') + "y");
}

void TestBookmarkWriter::content()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, titleBytes);
    QFETCH(QByteArray, entries);
    DataFile* data = openData(stored);
    QVERIFY(data->isOpen());
    const QByteArray before = read(QStringLiteral("sites.dat"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString message;
    QVERIFY2(reported::write(&out, title, *data, data->slotCount(), &message), qPrintable(message));
    QCOMPARE(out.data(), file(titleBytes, entries));
    // Nine fixed lines plus one per slot: the rows with two slots must contain 11 CR LF pairs. The
    // slot count includes a last slot that is cut short.
    QCOMPARE(out.data().count("\r\n"), 9 + data->slotCount());
    QCOMPARE(read(QStringLiteral("sites.dat")), before); // only ever read
}

void TestBookmarkWriter::twoFormsWrittenAlike_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    // The same character stored in two forms (JIS row 1 / NEC row 13, NEC-selected / IBM).
    QTest::newRow("U+2252") << QByteArray("\x81\xe0") << QByteArray("\x87\x90");
    QTest::newRow("U+7E8A") << QByteArray("\xed\x40") << QByteArray("\xfa\x5c");
    QTest::newRow("U+FFE2") << QByteArray("\x81\xca") << QByteArray("\xee\xf9");
    QTest::newRow("U+2160") << QByteArray("\x87\x54") << QByteArray("\xfa\x4a");
}

// Does not prescribe which stored form is written, only that both slots come out the same and that
// the result is one of the two.
void TestBookmarkWriter::twoFormsWrittenAlike()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    DataFile* data =
        openData(slotBytes(live, "http://f/", first) + slotBytes(live, "http://f/", second));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString message;
    QVERIFY2(reported::write(&out, QStringLiteral("G"), *data, 2, &message), qPrintable(message));
    const QList<QByteArray> lines = out.data().split('\n');
    QCOMPARE(lines[8], lines[9]);
    // entry() ends in CR LF while the split lines have lost their LF, so one byte is taken off
    // before comparing.
    const bool oneOfThem = lines[8] == entry("http://f/", first).chopped(1) ||
                           lines[8] == entry("http://f/", second).chopped(1);
    QVERIFY2(oneOfThem, lines[8].constData());
}

void TestBookmarkWriter::manySlotsAcrossBlocks()
{
    QByteArray stored, entries;
    manySlots(5000, &stored, &entries);
    DataFile* data = openData(stored);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString message;
    QVERIFY2(reported::write(&out, QStringLiteral("Big"), *data, 5000, &message),
             qPrintable(message));
    // Sizes are compared first, so a missing or extra piece shows up as two numbers instead of a
    // plain "not equal" for the whole output.
    QCOMPARE(out.data().size(), file("Big", entries).size());
    QVERIFY(out.data() == file("Big", entries));
}

void TestBookmarkWriter::randomFieldsAsDecodedAndEncoded()
{
    // Enough slots to cross read blocks and output flushes; the seed keeps a failure repeatable.
    QRandomGenerator random(20240611);
    constexpr int count = 8000;
    QByteArray stored, expected;
    for (int n = 0; n < count; ++n) {
        // Address and name are drawn in separate statements, which fixes their order; as arguments
        // of one call their evaluation order would be up to the compiler, and the seed would no
        // longer pin the data.
        const QByteArray address = randomField(random);
        const QByteArray name = randomField(random);
        // Both fields are already 120 bytes wide, so the slot is laid out directly: 24 + 120 + 120
        // + 120 = 384 bytes.
        stored += live + address + name + fixture::padded("comment", 120);
        expected += entry(decodedAndEncoded(address), decodedAndEncoded(name));
    }
    DataFile* data = openData(stored);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString message;
    QVERIFY2(reported::write(&out, QStringLiteral("R"), *data, count, &message),
             qPrintable(message));
    const QList<QByteArray> got = out.data().split('\n');
    const QList<QByteArray> want = file("R", expected).split('\n');
    // Comparing the counts first also protects the loop, which indexes both lists by the length of
    // one. Going line by line lets a failure show the entry concerned.
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QCOMPARE(got[i], want[i]);
}

// Asks for three slots where two are stored. The message counts slots from 1, so it must name slot
// 3, along with the path of the data file.
void TestBookmarkWriter::dataFileEndsEarly()
{
    DataFile* data =
        openData(slotBytes(live, "http://a/", "A") + slotBytes(live, "http://b/", "B"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString message;
    QVERIFY(!reported::write(&out, QStringLiteral("G"), *data, 3, &message));
    QVERIFY2(message.contains(QStringLiteral("slot 3")) &&
                 message.contains(path(QStringLiteral("sites.dat"))),
             qPrintable(message));
}

void TestBookmarkWriter::failingDevice_data()
{
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("nothing taken") << 1 << qint64(0);
    QTest::newRow("inside the fixed lines") << 1 << qint64(100);
    QTest::newRow("inside the last line") << 1 << qint64(file("G", entry("", "")).size() - 3);
    // The 5000 entry lines come to about 687,000 bytes, so this limit falls among the entries,
    // well after the writer has delivered data successfully.
    QTest::newRow("after the first flush") << 5000 << qint64(600000);
}

void TestBookmarkWriter::failingDevice()
{
    QFETCH(int, slotCount);
    QFETCH(qint64, limit);
    QByteArray stored, entries;
    manySlots(slotCount, &stored, &entries);
    DataFile* data = openData(stored);
    FailingDevice out(limit);
    QString message;
    QVERIFY(!reported::write(&out, QStringLiteral("G"), *data, slotCount, &message));
    QCOMPARE(message, QStringLiteral("No space left on device"));
    // What the device accepted must be an exact prefix of the full output, so nothing was skipped,
    // repeated or reordered before the failure.
    QCOMPARE(out.written, file("G", entries).left(limit));
}

void TestBookmarkWriter::generateTwiceKeepsSecond()
{
    DataFile* data = openData(slotBytes(live, "http://a/", "A"));
    const QString name = QStringLiteral("BookMark.htm");
    QString message;
    QVERIFY2(reported::writeFile(name, QStringLiteral("First title"), *data, 1, &message),
             qPrintable(message));
    QCOMPARE(read(name), file("First title", entry("http://a/", "A")));
    // The second title is shorter than the first, so the new file is shorter too, and any bytes
    // left over from the first would show at its end.
    QVERIFY2(reported::writeFile(name, QStringLiteral("Second"), *data, 1, &message),
             qPrintable(message));
    QCOMPARE(read(name), file("Second", entry("http://a/", "A")));
    // The listing holds just the bookmark file and the data file, so no working file is left
    // behind under a visible name.
    QCOMPARE(entries(), QStringList({name, QStringLiteral("sites.dat")}));
}

void TestBookmarkWriter::fileFailuresKeepOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("recCount");
    QTest::addColumn<QString>("start"); // how the message begins
    QTest::newRow("empty name") << QString() << 1
                                << QStringLiteral("Cannot write bookmark file: no file name");
    QTest::newRow("missing folder")
        << QStringLiteral("missing/BookMark.htm") << 1
        << QStringLiteral("Cannot write bookmark file \"missing/BookMark.htm\": ");
    QTest::newRow("path through a regular file")
        << QStringLiteral("plain/BookMark.htm") << 1
        << QStringLiteral("Cannot write bookmark file \"plain/BookMark.htm\": ");
    QTest::newRow("a folder of that name")
        << QStringLiteral("folder") << 1
        << QStringLiteral("Cannot write bookmark file \"folder\": ");
    // One slot is stored and four are requested. Writing fails at the first absent slot, number 2,
    // not at the requested count, and the data file's error is appended to the bookmark file's
    // prefix.
    QTest::newRow("data file ends before rec_count")
        << QStringLiteral("BookMark.htm") << 4
        << QStringLiteral("Cannot write bookmark file \"BookMark.htm\": Cannot read slot 2");
}

void TestBookmarkWriter::fileFailuresKeepOldFile()
{
    QFETCH(QString, name);
    QFETCH(int, recCount);
    QFETCH(QString, start);
    DataFile* data = openData(slotBytes(live, "http://a/", "A"));
    const QByteArray old = "old bookmarks\r\n";
    write(QStringLiteral("BookMark.htm"), old);
    write(QStringLiteral("plain"), "a plain file");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    // Taken after the old file, "plain" and "folder" are in place, so whatever differs later was
    // caused by the writer.
    const QStringList before = entries();

    QString message;
    QVERIFY(!reported::writeFile(name, QStringLiteral("G"), *data, recCount, &message));
    QVERIFY2(message.startsWith(start), qPrintable(message));
    QVERIFY2(message.size() > start.size() + 2, qPrintable(message)); // a reason follows
    QCOMPARE(entries(), before);
    QCOMPARE(read(QStringLiteral("BookMark.htm")), old);
    QCOMPARE(read(QStringLiteral("plain")), QByteArray("a plain file"));
    // entries() does not look into subdirectories, so the folder needs its own check.
    QVERIFY(QDir(path(QStringLiteral("folder"))).isEmpty());
}

void TestBookmarkWriter::fullDiskKeepsOldFile()
{
    QByteArray stored, entries_;
    manySlots(5000, &stored, &entries_);
    // The data file is about 1.9 MB, far above the child's limit, so it has to be written before
    // the fork.
    DataFile* data = openData(stored);
    const QByteArray old = "old bookmarks\r\n";
    write(QStringLiteral("BookMark.htm"), old);
    const QStringList before = entries();

    // The size limit is set in a child process so that the test runner itself can go on writing
    // files.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child must not return from this block or use the QVERIFY macros, or a second copy of the
    // test runner would carry on. It reports through its exit code: 0 for a failure with the right
    // message, 1 if the write succeeded, 2 for a wrong message, 3 if the limit could not be set.
    // _exit() also skips destructors, so the child does not delete the directory the parent still
    // needs.
    if (child == 0) {
        // A file may grow to 64 KiB and no further: the disk is full.
        if (!fillDiskAt(65536))
            ::_exit(3);
        QString message;
        const bool ok = reported::writeFile(QStringLiteral("BookMark.htm"), QStringLiteral("G"),
                                            *data, 5000, &message);
        const bool named =
            message.startsWith(QStringLiteral("Cannot write bookmark file \"BookMark.htm\": "));
        ::_exit(ok ? 1 : named ? 0 : 2);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this has to hold before the code is read.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(read(QStringLiteral("BookMark.htm")), old);
    QCOMPARE(entries(), before);
}

// The guiless main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestBookmarkWriter)
#include "tst_bookmark_writer.moc"
