/*
 * Pins the byte layout of a stored site record by comparing the encoder's output with bytes
 * assembled independently here. Qt Test calls each _data slot first, then runs the slot of the
 * same name once per row, so the two must agree on column names and types. The layout test goes
 * both ways, encoding a record and then decoding the result. The deletion test asks the same
 * question of a record and of its raw bytes, and the last two tests cover input that ends early
 * and text whose characters take two bytes.
 */
#include "store/site_record.h"

#include <QTest>

// The stored slot built by hand: 24 flag bytes, then three 120-byte text fields.
static QByteArray field(const QByteArray& text, int width)
{
    // Cutting first keeps the padding length on the next line from going negative. Width counts
    // bytes, so "abc" at 120 gets 117 spaces.
    QByteArray bytes = text.left(width);
    bytes.append(QByteArray(width - bytes.size(), ' '));
    return bytes;
}

class TestSlot : public QObject {
    Q_OBJECT
private slots:
    void fitField_data();
    void fitField();
    void layout_data();
    void layout();
    void isDeleted_data();
    void isDeleted();
    void shortSlot();
    void twoByteText();
};

void TestSlot::fitField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << 5 << QStringLiteral("     ");
    QTest::newRow("short") << QStringLiteral("ab") << 5 << QStringLiteral("ab   ");
    QTest::newRow("exact") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
    QTest::newRow("long") << QStringLiteral("abcdefg") << 5 << QStringLiteral("abcde");
    // Four characters in a width of five gain one space; the text's own leading and trailing
    // spaces are not trimmed.
    QTest::newRow("trailing spaces kept") << QStringLiteral(" a  ") << 5 << QStringLiteral(" a   ");
}

void TestSlot::fitField()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(SiteRecord::fitField(text, width), expected);
}

void TestSlot::layout_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray blank24 = QByteArray(24, '.');
    const QByteArray spaces120 = QByteArray(120, ' ');
    const QByteArray long130 = QByteArray("0123456789").repeated(13);

    QTest::newRow("address abc") << blank_flags << QStringLiteral("abc") << QString() << QString()
                                 << blank24 + QByteArray("abc") + QByteArray(117, ' ') + spaces120 +
                                        spaces120;
    // The ten digits repeated 13 times lose their last 10 bytes, and the name field must still
    // start at byte 144, untouched by the overflow.
    QTest::newRow("130 characters cut to 120")
        << blank_flags << QString::fromLatin1(long130) << QString() << QString()
        << blank24 + long130.left(120) + spaces120 + spaces120;
    QTest::newRow("category 1 only")
        << QStringLiteral("@") + QString(23, QLatin1Char('.')) << QString() << QString()
        << QString() << QByteArray("@") + QByteArray(23, '.') + spaces120 + spaces120 + spaces120;
    QTest::newRow("deleted") << deleted_marker << QStringLiteral("x") << QStringLiteral("y")
                             << QStringLiteral("z")
                             << QByteArray(24, '\x3F') + field("x", 120) + field("y", 120) +
                                    field("z", 120);
    // Three flag characters are filled up with 21 spaces, not with dots. The quotes, the comma and
    // the outer spaces of the comment are stored as they are.
    QTest::newRow("all fields") << QStringLiteral("@.@") << QStringLiteral("http://a.example/")
                                << QStringLiteral("A, \"site\"") << QStringLiteral("  note ")
                                << field("@.@", 24) + field("http://a.example/", 120) +
                                       field("A, \"site\"", 120) + field("  note ", 120);
}

void TestSlot::layout()
{
    QFETCH(QString, flags);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(QByteArray, expected);

    SiteRecord record;
    record.setFlags(flags);
    record.setAddress(address);
    record.setHpName(name);
    record.setComment(comment);
    const QByteArray bytes = slot::encode(record);
    // 24 + 3 * 120 = 384 bytes, whatever the lengths of the texts.
    QCOMPARE(bytes.size(), slot::Size);
    QCOMPARE(bytes, expected);

    const SiteRecord back = slot::decode(bytes.constData(), bytes.size());
    // Decoding keeps the padding, so each field is compared with the fitted text and not with the
    // text that was set.
    QCOMPARE(back.flags, SiteRecord::fitField(flags, 24));
    QCOMPARE(back.address, SiteRecord::fitField(address, 120));
    QCOMPARE(back.hp_name, SiteRecord::fitField(name, 120));
    QCOMPARE(back.comment, SiteRecord::fitField(comment, 120));
}

void TestSlot::isDeleted_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("marker") << deleted_marker << true;
    // One differing character at either end is enough to make the record not deleted, so a test of
    // only the first or last flag would fail one of these two rows.
    QTest::newRow("23 marks and a dot")
        << QString(23, QLatin1Char('?')) + QLatin1Char('.') << false;
    QTest::newRow("dot first") << QLatin1Char('.') + QString(23, QLatin1Char('?')) << false;
    QTest::newRow("blank") << blank_flags << false;
}

void TestSlot::isDeleted()
{
    QFETCH(QString, flags);
    QFETCH(bool, deleted);
    SiteRecord record;
    record.setFlags(flags);
    QCOMPARE(is_deleted(record), deleted);
    const QByteArray bytes = slot::encode(record);
    // The raw-byte check must agree with the record check above for the same flags, without
    // decoding the slot.
    QCOMPARE(slot::bytesDeleted(bytes.constData(), bytes.size()), deleted);
}

void TestSlot::shortSlot()
{
    // 30 bytes present: the 24 flags and "abcdef"; everything after reads as spaces.
    const QByteArray bytes = QByteArray(24, '?') + "abcdef";
    const SiteRecord record = slot::decode(bytes.constData(), bytes.size());
    QCOMPARE(record.flags, deleted_marker);
    // Six address bytes are present, so 120 - 6 = 114 spaces are filled in.
    QCOMPARE(record.address, QStringLiteral("abcdef") + QString(114, QLatin1Char(' ')));
    QCOMPARE(record.hp_name, QString(120, QLatin1Char(' ')));
    QCOMPARE(record.comment, QString(120, QLatin1Char(' ')));
    QVERIFY(slot::bytesDeleted(bytes.constData(), bytes.size()));
    // All 20 bytes are question marks, but fewer than the 24 flags are present, so the slot does
    // not count as deleted.
    QVERIFY(!slot::bytesDeleted(bytes.constData(), 20));
}

void TestSlot::twoByteText()
{
    // "日本" is 93 FA 96 7B in code page 932: two characters take four of the 120 bytes, and the
    // value read back is the text followed by the 116 spaces left over.
    SiteRecord record;
    record.setHpName(QStringLiteral("日本"));
    const QByteArray bytes = slot::encode(record);
    QCOMPARE(bytes.mid(slot::NameOffset, 120),
             QByteArray("\x93\xFA\x96\x7B") + QByteArray(116, ' '));
    const SiteRecord back = slot::decode(bytes.constData(), bytes.size());
    // The padding is counted in bytes, so this string has 2 + 116 = 118 characters; a comparison
    // with the text fitted to 120 characters would fail.
    QCOMPARE(back.hp_name, QStringLiteral("日本") + QString(116, QLatin1Char(' ')));
}

QTEST_GUILESS_MAIN(TestSlot)
#include "tst_slot.moc"
