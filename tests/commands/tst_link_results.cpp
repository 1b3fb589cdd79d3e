// The side file of link check results: its bytes, reading it back, results dropped when their
// slot changes, damaged files ignored, and failed writes that leave the old file as it was. Also
// the entries a check reads from the data file.

#include "commands/link_check.h"
#include "commands/link_results.h"
#include "commands/messages.h"
#include "file_fixture.h"
#include "store/data_file.h"
#include "store/store_fixture.h"
#include "tests/store_reports.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Name and note are fixed, so two slots built here differ only in their flags and address.
QByteArray slotBytes(const QByteArray& flags, const QByteArray& address)
{
    return fixture::slotBytes(flags, address, "name", "note");
}

// The digest comes out as 64 lower-case hex digits. The tests use it both for the checksum on the
// END line and for the expected hash of a slot, so the two share one notation.
QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A UTC time in whole seconds, because the file stores times as text such as 2026-12-01T09:30:05Z.
// Milliseconds would be lost there and the comparison after reading back would fail.
const QDateTime when(QDate(2026, 12, 1), QTime(9, 30, 5), Qt::UTC);

LinkResults sample()
{
    // The slots are set in the order 3, 1, 12, 7, while the expected file lists 1, 3, 7, 12. A
    // save must therefore sort by number: sorted as text, 12 would come right after 1.
    LinkResults results;
    // The tab in this address is deliberate. Tab separates the fields of a line, so written as it
    // is it would split this line into eight fields instead of seven.
    results.set(
        3, QByteArray(64, 'c'),
        LinkResult{
            LinkOutcome::Moved, true, 200, QStringLiteral("https://new.example/a\tb"), {}, when});
    results.set(1, QByteArray(64, 'a'), LinkResult{LinkOutcome::Ok, false, 200, {}, {}, when});
    results.set(12, QByteArray(64, 'e'),
                LinkResult{LinkOutcome::Unreachable,
                           false,
                           0,
                           {},
                           QStringLiteral("connection refused"),
                           when.addDays(-3)});
    // This result has no time of check. The invalid QDateTime is written as "-" in the time field,
    // which keeps the number of fields the same.
    results.set(
        7, QByteArray(64, 'd'),
        LinkResult{
            LinkOutcome::NotChecked, false, 0, {}, QStringLiteral("ftp: is not checked"), {}});
    return results;
}

// The file sample() gives, built by hand from the format.
QByteArray sampleBytes()
{
    // Each line holds seven fields: slot, slot hash, time, result word, status, final address and
    // reason. Empty ones keep their tabs, so the OK line ends in two tabs before its CRLF.
    QByteArray body = "FELDO ZORVAL LINKS 1\r\n"
                      "1\t" +
                      QByteArray(64, 'a') +
                      "\t2026-12-01T09:30:05Z\tOK\t200\t\t\r\n"
                      "3\t" +
                      QByteArray(64, 'c') +
                      "\t2026-12-01T09:30:05Z\tMOVED-PERMANENT\t200\thttps://new.example/a b\t\r\n"
                      "7\t" +
                      QByteArray(64, 'd') +
                      "\t-\tNOT-CHECKED\t0\t\tftp: is not checked\r\n"
                      "12\t" +
                      QByteArray(64, 'e') +
                      "\t2026-11-28T09:30:05Z\tUNREACHABLE\t0\t\tconnection refused\r\n";
    // The checksum covers the bytes before the END line, header and line ends included, but not
    // the END line itself. The count, 4 here, is the number of result lines.
    return body + "END\t4\t" + sha256Hex(body) + "\r\n";
}

} // namespace

class TestLinkResults : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order they are declared. This one has to stay ahead of the
    // others that leave files in the shared folder, because it compares the folder's whole list of
    // files with a single name.
    void writtenBytes();
    void readBack();
    void missingFile();
    void changedSlotDropsResult();
    void damaged_data();
    void damaged();
    void saveFailures_data();
    void saveFailures();
    void saveOnFullDisk();
    void targetsFromDataFile();
    void texts();
    void newAddress();

private:
    // One folder serves the whole run, so the tests keep apart by using different file names in
    // it.
    QTemporaryDir m_dir;
};

void TestLinkResults::writtenBytes()
{
    const QString path = m_dir.filePath(QStringLiteral("sites.dat.links"));
    QString message;
    QVERIFY2(reported::save(sample(), path, &message), qPrintable(message));
    QCOMPARE(fileBytes(path), sampleBytes());
    QCOMPARE(LinkResults::sidePath(QStringLiteral("/x/sites.dat")),
             QStringLiteral("/x/sites.dat.links"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files),
             QStringList{QStringLiteral("sites.dat.links")});
}

void TestLinkResults::readBack()
{
    // The file is put there from the hand-built bytes rather than by a save, so a mistake made
    // alike in writing and reading cannot cancel itself out.
    const QString path = m_dir.filePath(QStringLiteral("back.links"));
    putFile(path, sampleBytes());
    LinkResults results;
    StoreError error;
    QVERIFY2(results.load(path, &error), qPrintable(messages::text(error)));
    QCOMPARE(results.size(), 4);
    const LinkResults expected = sample();
    for (auto it = expected.entries().cbegin(); it != expected.entries().cend(); ++it) {
        const LinkResult* got = results.find(it.key(), it->hash);
        QVERIFY(got);
        LinkResult want = it->result;
        want.finalAddress.replace(QLatin1Char('\t'), QLatin1Char(' ')); // stored as a space
        QCOMPARE(*got, want);
        // QDateTime compares moments, so a local time for the same moment would pass the
        // comparison above. The time spec is checked separately for that reason; a default
        // QDateTime, as in the result not checked, has local time.
        QCOMPARE(got->checkedAt.timeSpec(), want.checkedAt.isValid() ? Qt::UTC : Qt::LocalTime);
    }
    // The same slot with other bytes has no result.
    QVERIFY(!results.find(1, QByteArray(64, 'b')));
    // The hash belongs to slot 1, so a known hash under another slot number finds nothing: both
    // must match.
    QVERIFY(!results.find(2, QByteArray(64, 'a')));
}

void TestLinkResults::missingFile()
{
    // Starting from four results shows that load() empties what was held before. A missing side
    // file counts as success with no results, as before the first check of a list.
    LinkResults results = sample();
    StoreError error;
    QVERIFY(results.load(m_dir.filePath(QStringLiteral("none.links")), &error));
    QCOMPARE(results.size(), 0);
}

void TestLinkResults::changedSlotDropsResult()
{
    const QString dataPath = m_dir.filePath(QStringLiteral("changed.dat"));
    putFile(dataPath, slotBytes(QByteArray(24, '.'), "http://one.example/") +
                          slotBytes(QByteArray(24, '.'), "http://two.example/"));
    QString message;
    QList<LinkTarget> targets;
    {
        // The block ends the life of this DataFile before the data file is rewritten below; the
        // changed bytes are then read through a new one.
        DataFile file;
        QCOMPARE(file.open(dataPath, reported::into(&message)), DataFile::OpenResult::Opened);
        QVERIFY(reported::done(collectLinkTargets(file, 2, {}, &targets), &message));
    }
    LinkResults results;
    for (const LinkTarget& t : targets)
        results.set(t.slot, t.hash, LinkResult{LinkOutcome::Gone, false, 404, {}, {}, when});
    const QString side = LinkResults::sidePath(dataPath);
    QVERIFY(reported::save(results, side, &message));

    // One character of slot 2's comment changes.
    QByteArray bytes = fileBytes(dataPath);
    // Slot 2 starts at byte 384. Its flags, address and name take 24 + 120 + 120 = 264 bytes, so
    // offset 300 lies in the comment. The address stays the same, which shows that the hash covers
    // more than the address.
    bytes[384 + 300] = 'X';
    putFile(dataPath, bytes);

    DataFile file;
    QCOMPARE(file.open(dataPath, reported::into(&message)), DataFile::OpenResult::Opened);
    // The list is filled anew, not added to. Otherwise targets[1] would still carry the hash from
    // before the change and the lookup for slot 2 below would succeed.
    QVERIFY(reported::done(collectLinkTargets(file, 2, {}, &targets), &message));
    LinkResults later;
    StoreError error;
    // load() is given only the side file, so it cannot know that slot 2 has changed. The old
    // result is found out by its hash at lookup, and removed by retainMatching() further down.
    QVERIFY(later.load(side, &error));
    QVERIFY(later.find(1, targets[0].hash));
    QVERIFY(!later.find(2, targets[1].hash));
    QHash<int, QByteArray> current;
    for (const LinkTarget& t : targets)
        current.insert(t.slot, t.hash);
    later.retainMatching(current);
    QCOMPARE(later.entries().keys(), QList<int>{1});
}

void TestLinkResults::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = sampleBytes();
    // Gives a body a correct checksum, so that a row built with it can be refused only for the
    // fault it was made for and not for a checksum that no longer fits.
    const auto withChecksum = [](const QByteArray& body, int count) {
        return body + "END\t" + QByteArray::number(count) + "\t" + sha256Hex(body) + "\r\n";
    };
    const QByteArray header = "FELDO ZORVAL LINKS 1\r\n";
    const QByteArray line = "1\t" + QByteArray(64, 'a') + "\t2026-12-01T09:30:05Z\tOK\t200\t\t\r\n";
    QTest::newRow("empty") << QByteArray();
    // The END line is 72 bytes long, so taking off 30 cuts into the checksum and leaves all four
    // result lines whole.
    QTest::newRow("cut short") << good.left(good.size() - 30);
    QTest::newRow("end line missing") << good.left(good.indexOf("END\t"));
    // The line is still well formed with status 201; only the checksum tells that it was altered.
    QTest::newRow("one byte changed") << QByteArray(good).replace("OK\t200", "OK\t201");
    QTest::newRow("other header") << QByteArray(good).replace("LINKS 1", "LINKS 2");
    // The length is given because the first byte is zero: without it QByteArray would stop there,
    // and this row would repeat the empty one.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\x13\x80garbage\r\n", 13);
    QTest::newRow("count wrong") << withChecksum(header + line, 2);
    // The count of 2 agrees with the two lines, leaving the repeated slot as the only thing wrong.
    QTest::newRow("same slot twice") << withChecksum(header + line + line, 2);
    QTest::newRow("unknown result")
        << withChecksum(header + QByteArray(line).replace("\tOK\t", "\tFINE\t"), 1);
    QTest::newRow("short hash") << withChecksum(
        header + QByteArray(line).replace(QByteArray(64, 'a'), "abc"), 1);
    // Slots are numbered from 1, so 0 cannot name one even though it reads as a number.
    QTest::newRow("slot 0") << withChecksum(header + QByteArray(line).replace(0, 1, "0"), 1);
    QTest::newRow("bad time") << withChecksum(
        header + QByteArray(line).replace("09:30:05", "99:30:05"), 1);
    // Dropping one of the two closing tabs removes the empty reason field, leaving six fields
    // where seven are needed.
    QTest::newRow("six fields") << withChecksum(
        header + QByteArray(line).replace("\t\t\r\n", "\t\r\n"), 1);
    QTest::newRow("LF endings") << QByteArray(good).replace("\r\n", "\n");
}

// Whatever is wrong, the whole file is ignored: every entry reads as not checked, and a save
// replaces it with a sound one.
void TestLinkResults::damaged()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("damaged.links"));
    putFile(path, bytes);
    // Filled beforehand, so the size of 0 below proves that a failed load drops the earlier
    // results too, instead of leaving them to pass for the file's contents.
    LinkResults results = sample();
    StoreError error;
    QVERIFY(!results.load(path, &error));
    QCOMPARE(results.size(), 0);
    QCOMPARE(error.kind, StoreError::Kind::LinksDamaged);
    QCOMPARE(messages::text(error),
             QStringLiteral("Cannot use the link check results file \"%1\": The file is damaged; "
                            "every entry reads as not checked yet")
                 .arg(path));
    QCOMPARE(fileBytes(path), bytes); // reading never changes it
    QString message;
    QVERIFY(reported::save(sample(), path, &message));
    QVERIFY(results.load(path, &error));
    QCOMPARE(results.size(), 4);
}

void TestLinkResults::saveFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // The rows rely on a plain file and a folder made here. A path below a plain file cannot be
    // created, and a folder cannot be replaced by a file.
    putFile(m_dir.filePath(QStringLiteral("plain")), "x");
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.links"));
    QTest::newRow("missing folder")
        << m_dir.filePath(QStringLiteral("no/such/sites.dat.links")) << QString();
    QTest::newRow("path through a file")
        << m_dir.filePath(QStringLiteral("plain/sites.dat.links")) << QString();
    QTest::newRow("a folder of that name")
        << m_dir.filePath(QStringLiteral("folder.links")) << QString();
}

void TestLinkResults::saveFailures()
{
    QFETCH(QString, path);
    QString message;
    QVERIFY(!reported::save(sample(), path, &message));
    QVERIFY2(message.startsWith(
                 QStringLiteral("Cannot write the link check results file \"%1\": ").arg(path)),
             qPrintable(message));
    // Tests for a regular file rather than for existence, since in the last row the folder of that
    // name is still there.
    QVERIFY(!QFileInfo(path).isFile());
}

void TestLinkResults::saveOnFullDisk()
{
    const QString path = m_dir.filePath(QStringLiteral("full.links"));
    LinkResults small;
    small.set(1, QByteArray(64, 'a'), LinkResult{LinkOutcome::Ok, false, 200, {}, {}, when});
    QString message;
    QVERIFY(reported::save(small, path, &message));
    const QByteArray before = fileBytes(path);
    LinkResults big = sample();
    // Each of these 200 lines takes 100 bytes, about 20,000 in all, well past the 4096 passed to
    // fillDiskAt(). The file saved first, with its single result, is under 200 bytes.
    for (int slot = 100; slot < 300; ++slot)
        big.set(slot, QByteArray(64, 'f'), LinkResult{LinkOutcome::Ok, false, 200, {}, {}, when});
    // The lambda returns its checks as one value because QVERIFY leaves a function with a bare
    // return, which does not fit a lambda that returns bool.
    const int status = inChild([&] {
        QString childMessage;
        return fillDiskAt(4096) && !reported::save(big, path, &childMessage) &&
               childMessage.contains(QLatin1String("full.links"));
    });
    QCOMPARE(status, 0);
    QCOMPARE(fileBytes(path), before);
    // The pattern also matches a temporary file named after the target, so a count of 1 means the
    // failed save left none behind.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("full.links*")}, QDir::Files).size(), 1);
}

void TestLinkResults::targetsFromDataFile()
{
    const QString path = m_dir.filePath(QStringLiteral("targets.dat"));
    // The spaces around the address are trimmed from the target's address but still count in its
    // hash, which is taken over the stored bytes.
    const QByteArray live1 = slotBytes(QByteArray(24, '.'), "  http://one.example/  ");
    // Flags of '?' mark a deleted entry. It gives no target, yet it keeps its number, so the next
    // entry is slot 3.
    const QByteArray gone = slotBytes(QByteArray(24, '?'), "http://deleted.example/");
    // Neither the '@' among the flags nor the ftp address keeps an entry out: collecting does not
    // filter by scheme.
    const QByteArray live3 = slotBytes("@" + QByteArray(23, '.'), "ftp://three.example/");
    // 200 bytes hold the 24 flag bytes and the whole 120-byte address, and break off within the
    // name. The partial slot still counts, which makes slotCount() 4.
    const QByteArray shortSlot = slotBytes(QByteArray(24, '.'), "http://four.example/").left(200);
    putFile(path, live1 + gone + live3 + shortSlot);
    DataFile file;
    QString message;
    QCOMPARE(file.open(path, reported::into(&message)), DataFile::OpenResult::Opened);
    QCOMPARE(file.slotCount(), 4);
    QList<LinkTarget> targets;
    QVERIFY2(reported::done(collectLinkTargets(file, 4, {}, &targets), &message),
             qPrintable(message));
    QCOMPARE(targets.size(), 3);
    QCOMPARE(targets[0].slot, 1);
    QCOMPARE(targets[0].address, QStringLiteral("http://one.example/"));
    QCOMPARE(targets[0].hash, sha256Hex(live1));
    QCOMPARE(targets[1].slot, 3);
    QCOMPARE(targets[1].hash, sha256Hex(live3));
    QCOMPARE(targets[2].slot, 4);
    QCOMPARE(targets[2].address, QStringLiteral("http://four.example/"));
    // A short last slot is hashed as it reads: filled up with spaces to 384 bytes.
    QCOMPARE(targets[2].hash, sha256Hex(fixture::padded(shortSlot, 384)));

    // A list of slots narrows the collection, where the empty list above meant all of them. Slot 2
    // is asked for but deleted, so only slot 4 remains.
    QVERIFY(reported::done(collectLinkTargets(file, 4, {2, 4}, &targets), &message));
    QCOMPARE(targets.size(), 1);
    QCOMPARE(targets[0].slot, 4);
}

void TestLinkResults::texts()
{
    QCOMPARE(linkResultText(LinkResult{LinkOutcome::Ok, false, 200, {}, {}, when}),
             QStringLiteral("OK"));
    // The flag after the outcome chooses between permanent and temporary. The status is left out
    // of the text for a move, unlike for GONE and ERROR.
    QCOMPARE(linkResultText(LinkResult{
                 LinkOutcome::Moved, true, 200, QStringLiteral("https://b.example/"), {}, when}),
             QStringLiteral("MOVED (permanent) to https://b.example/"));
    QCOMPARE(linkResultText(LinkResult{
                 LinkOutcome::Moved, false, 200, QStringLiteral("https://b.example/"), {}, when}),
             QStringLiteral("MOVED (temporary) to https://b.example/"));
    QCOMPARE(linkResultText(LinkResult{LinkOutcome::Gone, false, 410, {}, {}, when}),
             QStringLiteral("GONE (410)"));
    QCOMPARE(linkResultText(LinkResult{
                 LinkOutcome::Error, false, 503, {}, QStringLiteral("Service Unavailable"), when}),
             QStringLiteral("ERROR (503 Service Unavailable)"));
    QCOMPARE(linkResultText(LinkResult{
                 LinkOutcome::Unreachable, false, 0, {}, QStringLiteral("name not found"), when}),
             QStringLiteral("UNREACHABLE (name not found)"));
    // A default LinkResult must read as not checked, so an entry without a stored result needs no
    // case of its own.
    QCOMPARE(linkResultText(LinkResult{}), QStringLiteral("NOT CHECKED"));
    // A reason on a moved result follows the address in brackets and tells that the redirect was
    // not followed.
    QCOMPARE(linkResultText(LinkResult{LinkOutcome::Moved, true, 301,
                                       QStringLiteral("file:///etc/passwd"),
                                       QStringLiteral("not followed: file:"), when}),
             QStringLiteral("MOVED (permanent) to file:///etc/passwd (not followed: file:)"));
}

// "use the new address" is offered only where the redirects were followed to a web address,
// also for a result remembered from before redirects elsewhere were refused.
void TestLinkResults::newAddress()
{
    const auto moved = [](const char* address, const char* reason = "") {
        return linkNewAddress(LinkResult{LinkOutcome::Moved, true, 200, QLatin1String(address),
                                         QLatin1String(reason), when});
    };
    QCOMPARE(moved("https://b.example/x"), QStringLiteral("https://b.example/x"));
    // The scheme is matched without regard to case, and the address is given back as it was
    // stored, not normalised.
    QCOMPARE(moved("HTTP://b.example/"), QStringLiteral("HTTP://b.example/"));
    QCOMPARE(moved("file:///etc/passwd"), QString());
    QCOMPARE(moved("ftp://files.example/"), QString());
    // The scheme and host would do here; the reason alone rules the address out.
    QCOMPARE(moved("http://127.0.0.1:8080/", "not followed: 127.0.0.1 is a local address"),
             QString());
    // Three slashes leave the host empty, so the http scheme by itself is not enough.
    QCOMPARE(moved("http:///x"), QString());
    // A good address does not count unless the outcome is Moved.
    QCOMPARE(linkNewAddress(LinkResult{
                 LinkOutcome::Gone, false, 404, QStringLiteral("https://b.example/"), {}, when}),
             QString());
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLinkResults)
#include "tst_link_results.moc"
