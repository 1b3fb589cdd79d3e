/*
 * Checks the note a user gets when a text does not fit its field or holds characters that code
 * page 932 lacks. Qt Test runs the test function once for each row of its data function, passing
 * the text through the storability check and then through the message formatter. An empty expected
 * note stands for a text that is stored whole, and the result's own verdict has to agree with
 * that.
 */
#include "commands/messages.h"
#include "commands/storability.h"

#include <QTest>

class TestStorability : public QObject {
    Q_OBJECT
private slots:
    void note_data();
    void note();
};

void TestStorability::note_data()
{
    QTest::addColumn<QString>("text");
    // The width counts bytes in code page 932, not characters; 0 means no limit.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    const QString tooLong157 = QStringLiteral("157 bytes in code page 932: only the first 120 are "
                                              "stored");
    QTest::newRow("fine") << QStringLiteral("http://example.org/") << 120 << QString();
    QTest::newRow("empty") << QString() << 120 << QString();
    QTest::newRow("exactly 120 bytes") << QString(120, u'x') << 120 << QString();
    // A shown slot's fill is not part of what the user sees.
    QTest::newRow("fill beyond the width")
        << QString(100, u'x') + QString(40, u' ') << 120 << QString();
    QTest::newRow("157 ASCII bytes") << QString(157, u'x') << 120 << tooLong157;
    // 60 kanji of two bytes each are 120 bytes; one more letter is one too many.
    QTest::newRow("two-byte text at 120") << QString(60, QChar(0x6F22)) << 120 << QString();
    QTest::newRow("two-byte text at 121")
        << QString(60, QChar(0x6F22)) + u'a' << 120
        << QStringLiteral("121 bytes in code page 932: only the first 120 are stored");
    QTest::newRow("one character lost")
        << QStringLiteral("caf\u00E9") << 120
        << QStringLiteral("\u00E9 cannot be stored and is written as ?");
    // Characters are named in the order they first appear, and the one outside the BMP, two UTF-16
    // units in a QString, is named as one.
    QTest::newRow("two characters lost, each named once")
        << QStringLiteral("\u00E9 \U0001F600 \u00E9") << 120
        << QStringLiteral("\u00E9 and \U0001F600 cannot be stored and are written as ?");
    QTest::newRow("three characters lost")
        << QStringLiteral("\u00E9\u00FC\u0107") << 0
        << QStringLiteral("\u00E9, \u00FC and \u0107 cannot be stored and are written as ?");
    // U+0452 to U+045D are 12 characters: the note names the first eight and counts the other 4.
    QString cyrillic;
    for (char16_t c = 0x0452; c < 0x045E;
         ++c) // not in code page 932, unlike U+0401 and U+0410 to U+044F
        cyrillic += QChar(c);
    QTest::newRow("many characters lost")
        << cyrillic << 120
        << QStringLiteral("\u0452, \u0453, \u0454, \u0455, \u0456, \u0457, \u0458, \u0459 and 4 "
                          "more cannot be stored and are written as ?");
    // A question mark the user typed must not be mistaken for the one that replaces a lost
    // character.
    QTest::newRow("a question mark is stored") << QStringLiteral("a?b") << 120 << QString();
    QTest::newRow("JIS wave dash is stored") << QStringLiteral("\u301C") << 120 << QString();
    QTest::newRow("half-width katakana") << QStringLiteral("\uFF71\uFF72") << 120 << QString();
    // The lost character still takes one byte, as its ?, so 157 + 1 gives 158. The length line
    // comes before the lost characters.
    QTest::newRow("both") << QString(157, u'x') + QStringLiteral("\u00E9") << 120
                          << QStringLiteral("158 bytes in code page 932: only the first 120 are "
                                            "stored\n\u00E9 cannot be stored and is written as ?");
    QTest::newRow("text line has no width") << QString(300, u'x') << 0 << QString();
}

void TestStorability::note()
{
    // QFETCH finds a column by its name and type, so these must match the addColumn calls.
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    const storability::Result result = storability::check(text, width);
    QCOMPARE(messages::storageNote(result), expected);
    // Guards against a result that calls itself fine yet yields a note, or the reverse.
    QCOMPARE(result.fine(), expected.isEmpty());
}

QTEST_GUILESS_MAIN(TestStorability)
#include "tst_storability.moc"
