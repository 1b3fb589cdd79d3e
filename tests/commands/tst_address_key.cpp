/*
 * Runs addressKey() over a table of addresses as a slot stores them, padded with spaces, and
 * compares the key byte for byte. The rows fix its rule: trailing spaces go, then one trailing
 * slash, and letters become small up to the end of the host, while path and query keep their case.
 */
#include "commands/address_key.h"

#include <QTest>

class TestAddressKey : public QObject {
    Q_OBJECT
private slots:
    void key_data();
    void key();
};

void TestAddressKey::key_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("padding") << QByteArray("http://a.example/x   ")
                             << QByteArray("http://a.example/x");
    QTest::newRow("one slash") << QByteArray("http://a.example/  ")
                               << QByteArray("http://a.example");
    QTest::newRow("two slashes keep one")
        << QByteArray("http://a.example//") << QByteArray("http://a.example/");
    QTest::newRow("scheme and host") << QByteArray("HTTPS://WWW.Example.COM/Path/Q?A=B")
                                     << QByteArray("https://www.example.com/Path/Q?A=B");
    QTest::newRow("no scheme") << QByteArray("Example.COM/Page") << QByteArray("example.com/Page");
    // The host ends at a question mark too, so the capital Q and A after it stay.
    QTest::newRow("query right after host")
        << QByteArray("http://EX.com?Q=A") << QByteArray("http://ex.com?Q=A");
    // 0x83 0x41 is katakana A: the 'A' trail byte after a lead byte stays as stored.
    QTest::newRow("two-byte host") << QByteArray("http://\x83\x41"
                                                 "B.jp/")
                                   << QByteArray("http://\x83\x41"
                                                 "B.jp");
    // Padding alone gives an empty key.
    QTest::newRow("empty") << QByteArray("     ") << QByteArray();
}

void TestAddressKey::key()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, key);
    QCOMPARE(addressKey(stored), key);
}

QTEST_GUILESS_MAIN(TestAddressKey)
#include "tst_address_key.moc"
