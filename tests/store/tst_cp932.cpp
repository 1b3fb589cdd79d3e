/*
 * Checks the cp932 decoder and encoder against a table of byte sequences and code points read from
 * a tab-separated file, then against hand-written cases for broken input, surrogates and
 * fixed-width fields. initTestCase loads the table into three members that the later tests only
 * read: the lines themselves, the valid byte sequences and the round-trip characters. Qt Test runs
 * it before the other slots and skips them if it fails, so they can rely on a complete table. The
 * JIS forms are a separate list, consulted wherever the table alone would predict a question mark.
 */
#include "store/cp932.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <vector>

namespace {

// One line of the table. RT and D bytes decode to codePoint; an RT character is written as the
// same bytes again, a D character as bytes2. BF bytes must not decode to codePoint, and the bytes
// of a U line are not tested. bytes2 stays empty for kinds other than D.
struct Vector {
    QByteArray kind;
    QByteArray bytes;
    char32_t codePoint;
    QByteArray bytes2;
};

// A lone surrogate stays a single UTF-16 unit, as it would in text typed or read.
QString textOf(char32_t cp)
{
    // One unit is exact up to 0xFFFF. Above that two units are needed: U+1F600 becomes D83D DE00.
    if (cp <= 0xFFFF)
        return QString(QChar(char16_t(cp)));
    return QString::fromUcs4(&cp, 1);
}

// Text typed or copied on Linux holds the JIS forms of these characters. Each is written as the
// bytes of its JIS character, which read back as the code point Windows gives those bytes.
struct JisForm {
    char32_t typed;
    QByteArray bytes;
    // Differs from typed in every row, so writing such a character and reading it back does not
    // return the same text.
    char32_t readBack;
};
const JisForm kJisForms[] = {
    {0x301C, "\x81\x60", 0xFF5E}, // WAVE DASH, read back as FULLWIDTH TILDE
    {0x2016, "\x81\x61", 0x2225}, // DOUBLE VERTICAL LINE, as PARALLEL TO
    {0x2212, "\x81\x7C", 0xFF0D}, // MINUS SIGN, as FULLWIDTH HYPHEN-MINUS
    {0x2014, "\x81\x5C", 0x2015}, // EM DASH, as HORIZONTAL BAR
    {0x00A2, "\x81\x91", 0xFFE0}, // CENT SIGN, as FULLWIDTH CENT SIGN
    {0x00A3, "\x81\x92", 0xFFE1}, // POUND SIGN, as FULLWIDTH POUND SIGN
    {0x00AC, "\x81\xCA", 0xFFE2}, // NOT SIGN, as FULLWIDTH NOT SIGN
};

// Searches by the typed form only. A readBack character such as U+FF5E gives null and is left to
// the table.
const JisForm* jisFormOf(char32_t cp)
{
    for (const JisForm& form : kJisForms)
        if (form.typed == cp)
            return &form;
    return nullptr;
}

// Takes raw UTF-16 units so that a case can hold lone or reversed surrogates next to ordinary
// text.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s.append(QChar(u));
    return s;
}

} // namespace

class TestCp932 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void vectors_data();
    void vectors();
    void invalidSequencesDecodeToReplacement();
    void characterOutsideTableEncodesToQuestionMark();
    void decodeSequences_data();
    void decodeSequences();
    void encodeText_data();
    void encodeText();
    void encodeField_data();
    void encodeField();
    void jisForms_data();
    void jisForms();

private:
    std::vector<Vector> m_vectors;
    // Sequences that must decode to a character; whatever is absent counts as invalid.
    QSet<QByteArray> m_validSequences;
    QSet<char32_t> m_roundTripChars;
};

void TestCp932::initTestCase()
{
    QFile file(QStringLiteral(ZORVAL_TEST_DATA "/cp932_vectors.tsv"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QMap<QByteArray, int> counts;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split('\t');
        // Guards the accesses to f[0] to f[2] below, as QVERIFY2 leaves the function on failure.
        QVERIFY2(f.size() >= 3, line.constData());
        bool ok = false;
        Vector v{f[0], QByteArray::fromHex(f[1]), char32_t(f[2].toUInt(&ok, 16)), {}};
        QVERIFY2(ok, line.constData());
        if (v.kind == "D") {
            QVERIFY2(f.size() == 4, line.constData());
            v.bytes2 = QByteArray::fromHex(f[3]);
        }
        // BF and U lines do not show that their bytes read as their character, so they add nothing
        // to the valid set.
        if (v.kind == "RT" || v.kind == "D")
            m_validSequences.insert(v.bytes);
        if (v.kind == "RT")
            m_roundTripChars.insert(v.codePoint);
        ++counts[v.kind];
        m_vectors.push_back(v);
    }
    // The counts the file's header announces: a truncated copy must not pass.
    QCOMPARE(counts.value("RT"), 9402);
    QCOMPARE(counts.value("D"), 398);
    QCOMPARE(counts.value("BF"), 84);
    QCOMPARE(counts.value("U"), 13);
}

void TestCp932::vectors_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("chars");
    QTest::addColumn<QByteArray>("bytes2");
    for (const Vector& v : m_vectors) {
        // Gives names such as "RT 8160 FF5E", so a failing row can be found in the table.
        const QByteArray name = v.kind + ' ' + v.bytes.toHex().toUpper() + ' ' +
                                QByteArray::number(quint32(v.codePoint), 16).toUpper();
        QTest::newRow(name.constData()) << v.kind << v.bytes << textOf(v.codePoint) << v.bytes2;
    }
}

void TestCp932::vectors()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, chars);
    QFETCH(QByteArray, bytes2);
    if (kind == "RT") {
        QCOMPARE(cp932::decode(bytes), chars);
        QCOMPARE(cp932::encode(chars), bytes);
    } else if (kind == "D") {
        QCOMPARE(cp932::decode(bytes), chars);
        QCOMPARE(cp932::encode(chars), bytes2);
    } else if (kind == "BF") {
        // Best-fit bytes belong to another character, so reading them must not give this one.
        QVERIFY(cp932::decode(bytes) != chars);
        // The three JIS forms among the best-fit lines are written as their best-fit bytes.
        const JisForm* form = jisFormOf(chars.toUcs4().value(0));
        // A character outside the JIS list must become a question mark, not the lookalike bytes
        // its line names.
        QCOMPARE(cp932::encode(chars), form ? form->bytes : QByteArray("?"));
        if (form)
            QCOMPARE(bytes, form->bytes);
    } else {
        // Any kind not handled above fails here, so a new kind in the table cannot pass untested.
        QCOMPARE(kind, QByteArray("U"));
        const JisForm* form = jisFormOf(chars.toUcs4().value(0));
        QCOMPARE(cp932::encode(chars), form ? form->bytes : QByteArray("?"));
    }
}

// Closed world: every byte and every lead-and-trail pair the vectors do not list is invalid.
void TestCp932::invalidSequencesDecodeToReplacement()
{
    const QChar replacement(0xFFFD);
    int leads = 0;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        if (m_validSequences.contains(one))
            continue;
        ++leads;
        QVERIFY2(cp932::decode(one) == QString(replacement), one.toHex().constData());
        for (int t = 0; t < 256; ++t) {
            QByteArray two = one;
            two.append(char(t));
            if (m_validSequences.contains(two))
                continue;
            // Looks for the replacement anywhere, since a second byte outside the trail range is
            // read on its own: 81 30 gives U+FFFD and then the digit 0.
            QVERIFY2(cp932::decode(two).contains(replacement), two.toHex().constData());
        }
    }
    // Lead bytes are 81 to 9F (31) and E0 to FC (29), 60 in all; the other 196 bytes read as
    // characters on their own.
    QCOMPARE(leads, 60);
}

void TestCp932::characterOutsideTableEncodesToQuestionMark()
{
    // Covers the whole BMP, lone surrogates included. D characters are not skipped as such: they
    // are written as bytes2, so this holds only if each of them also has an RT line.
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if (m_roundTripChars.contains(cp) || jisFormOf(cp))
            continue;
        QVERIFY2(cp932::encode(textOf(cp)) == "?", qPrintable(QString::number(cp, 16)));
    }
}

void TestCp932::decodeSequences_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // An undefined pair of lead and trail-range byte is one broken character; a byte outside the
    // trail range after a lead is read on its own.
    QTest::newRow("lead at end") << QByteArray::fromHex("4181") << units({0x41, 0xFFFD});
    QTest::newRow("lead alone") << QByteArray::fromHex("E0") << units({0xFFFD});
    // 85 is a lead and 40 lies in the trail range, so both go into one U+FFFD and 41 is read as A.
    QTest::newRow("undefined pair") << QByteArray::fromHex("854041") << units({0xFFFD, 0x41});
    QTest::newRow("undefined pair high trail")
        << QByteArray::fromHex("85FC8140") << units({0xFFFD, 0x3000});
    QTest::newRow("user area end +1") << QByteArray::fromHex("FC4C") << units({0xFFFD});
    // 7F is the gap between the trail ranges 40 to 7E and 80 to FC, so it survives as a character
    // of its own.
    QTest::newRow("trail 7F") << QByteArray::fromHex("817F") << units({0xFFFD, 0x7F});
    QTest::newRow("trail digit") << QByteArray::fromHex("8130") << units({0xFFFD, 0x30});
    QTest::newRow("trail line feed")
        << QByteArray::fromHex("820A41") << units({0xFFFD, 0x0A, 0x41});
    QTest::newRow("trail FD") << QByteArray::fromHex("82FD") << units({0xFFFD, 0xF8F1});
    // After the broken 81 the space is read alone and pairing starts afresh: 81 81 is U+FF1D, and
    // 40 is left over as @.
    QTest::newRow("lead then ascii lead")
        << QByteArray::fromHex("8120818140") << units({0xFFFD, 0x20, 0xFF1D, 0x40});
    // EF is a lead but also lies in the trail range, so the two bytes are one undefined pair and
    // give one replacement.
    QTest::newRow("two leads at end") << QByteArray::fromHex("EFEF") << units({0xFFFD});
    // The letter after a \x escape must not be a hex digit, or the compiler takes it into the
    // escape; h is none.
    QTest::newRow("ascii runs around a pair")
        << QByteArray("abcdefg\x82\xA0hijklmnop") << QStringLiteral("abcdefg\u3042hijklmnop");
    QTest::newRow("lead at end after a run")
        << QByteArray("abcdefgh\x81") << QStringLiteral("abcdefgh\uFFFD");
    QTest::newRow("undefined pair inside a run")
        << QByteArray("abcdefg\x85\x40hijklmnop") << QStringLiteral("abcdefg\uFFFDhijklmnop");
}

void TestCp932::decodeSequences()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(cp932::decode(bytes), expected);
}

void TestCp932::encodeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("mixed") << units({0x61, 0x3042, 0xFF71, 0x20, 0x4E9C})
                           << QByteArray::fromHex("6182A0B120889F");
    // A proper surrogate pair is one character and gives one question mark. In the rows below each
    // lone unit gives its own, and the A behind a lone high surrogate is kept.
    QTest::newRow("pair then ascii") << units({0xD83D, 0xDE00, 0x41}) << QByteArray("?A");
    QTest::newRow("two lone highs") << units({0xD800, 0xD800, 0x41}) << QByteArray("??A");
    QTest::newRow("low before high") << units({0xDC00, 0xD800}) << QByteArray("??");
    QTest::newRow("high at end") << units({0x41, 0xDBFF}) << QByteArray("A?");
    QTest::newRow("ascii runs around a pair") << QStringLiteral("abcdefghi\u3042jklmnopq\uFF71")
                                              << QByteArray("abcdefghi\x82\xA0jklmnopq\xB1");
    QTest::newRow("pair after a run")
        << QStringLiteral("abcdefgh\U0001F600") << QByteArray("abcdefgh?");
}

void TestCp932::encodeText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(cp932::encode(text), expected);
}

void TestCp932::encodeField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");
    const QChar a(0x3042);  // 82 A0
    const QChar ka(0xFF71); // half-width katakana A: B1
    QTest::newRow("ascii padded") << QStringLiteral("abc") << 6 << QByteArray("abc   ");
    QTest::newRow("trailing spaces kept") << QStringLiteral("ab  ") << 5 << QByteArray("ab   ");
    QTest::newRow("empty") << QString() << 4 << QByteArray("    ");
    QTest::newRow("width 0") << QStringLiteral("abc") << 0 << QByteArray();
    QTest::newRow("ascii exact") << QString(120, u'x') << 120 << QByteArray(120, 'x');
    QTest::newRow("ascii cut at 120") << QString(130, u'x') << 120 << QByteArray(120, 'x');
    // 119 letters leave one byte free. The two-byte character is dropped whole, a space fills byte
    // 120, and the b behind it is not moved up.
    QTest::newRow("two-byte straddles cut")
        << QString(119, u'a') + a + u'b' << 120 << QByteArray(119, 'a') + ' ';
    QTest::newRow("two-byte ends at cut")
        << QString(118, u'a') + a + u'b' << 120 << QByteArray(118, 'a') + "\x82\xA0";
    QTest::newRow("two-byte padded") << QString(a) + a << 6 << QByteArray::fromHex("82A082A02020");
    QTest::newRow("only two-byte, width 1") << QString(a) << 1 << QByteArray(" ");
    QTest::newRow("half-width katakana") << QString(ka) << 3 << QByteArray::fromHex("B12020");
    QTest::newRow("half-width katakana at cut")
        << QString(119, u'a') + ka + u'b' << 120 << QByteArray(119, 'a') + '\xB1';
    // The unmappable character takes one byte as a question mark, which leaves one space.
    QTest::newRow("unmappable") << QStringLiteral("a\u00E9") << 3 << QByteArray("a? ");
}

void TestCp932::encodeField()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    const QByteArray field = cp932::encodeField(text, width);
    // Compared first so that a wrong width shows as two plain numbers.
    QCOMPARE(field.size(), expected.size());
    QCOMPARE(field, expected);
}

void TestCp932::jisForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readBack");
    // arg() pads to four digits and writes hex letters in lower case, so the cent sign's row is
    // named U+00a2.
    for (const JisForm& form : kJisForms)
        QTest::newRow(
            qPrintable(QStringLiteral("U+%1").arg(quint32(form.typed), 4, 16, QLatin1Char('0'))))
            << textOf(form.typed) << form.bytes << textOf(form.readBack);
}

// Written as the JIS character's bytes, both alone and inside a field; read back unchanged from
// before, as the Windows code point, which is written as the same bytes again.
void TestCp932::jisForms()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readBack);
    QCOMPARE(cp932::encode(typed), bytes);
    QCOMPARE(cp932::encode(QStringLiteral("a") + typed + QStringLiteral("b")), "a" + bytes + "b");
    // Two bytes in a field of width 4 leave two spaces; counting characters instead of bytes would
    // leave three.
    QCOMPARE(cp932::encodeField(typed, 4), bytes + "  ");
    QCOMPARE(cp932::decode(bytes), readBack);
    // Closes the loop: writing text that was read back changes no bytes.
    QCOMPARE(cp932::encode(readBack), bytes);
}

QTEST_GUILESS_MAIN(TestCp932)
#include "tst_cp932.moc"
