// The zorval: link as the browser hands it over: what it fills in, and every link that comes
// from a hostile page refused or cleaned.

#include "commands/zorval_link.h"

#include <QTest>

using zorval_link::Refusal;

// Qt Test pairs the two slots by name: read_data() fills a table once, then read() runs afresh for
// each row. A new case therefore needs only a new row, and a failing row does not stop the ones
// after it.
class TestZorvalLink : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
};

// Values are streamed in the order of the columns, with matching types: link, refusal, address,
// title. Refused rows leave the last two null.
void TestZorvalLink::read_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    const auto s = [](const char* text) { return QString::fromUtf8(text); };

    QTest::newRow("address and title")
        << s("zorval:add?url=https%3A%2F%2Fexample.org%2F&title=Example") << Refusal::None
        << s("https://example.org/") << s("Example");
    // The adjacent literals join before decoding, so "%E3%" and "82%B9" give %E3%82%B9, the last
    // character, ス.
    QTest::newRow("Japanese title, percent-encoded UTF-8")
        << s("zorval:add?url=https%3A%2F%2Fwww.nhk.or.jp%2F&title=%E3%83%8B%E3%83%A5%E3%83%BC%E3%"
             "82%B9")
        << Refusal::None << s("https://www.nhk.or.jp/") << s("ニュース");
    QTest::newRow("scheme in capitals, no title")
        << s("ZORVAL:add?url=http://a.example/x?y") << Refusal::None << s("http://a.example/x?y")
        << QString();
    // The link has to be split at "&" before its values are decoded. Decoded first, %26 would
    // become a separator and the address would end at "?q=1".
    QTest::newRow("query inside the url kept")
        << s("zorval:add?url=https%3A%2F%2Fa.example%2F%3Fq%3D1%26r%3D2&title=A") << Refusal::None
        << s("https://a.example/?q=1&r=2") << s("A");
    // CR and LF together become one space, while the lone tab and the NUL become one each.
    QTest::newRow("control characters in the title")
        << s("zorval:add?url=https%3A%2F%2Fa.example%2F&title=A%0D%0ABcc%3A%09x%00y")
        << Refusal::None << s("https://a.example/") << s("A Bcc: x y");
    // %E2%80%AE is U+202E, which shows the text after it from right to left, so "gpj.exe" would
    // look like "exe.jpg".
    QTest::newRow("bidirectional override in the title")
        << s("zorval:add?url=https%3A%2F%2Fa.example%2F&title=abc%E2%80%AEgpj.exe") << Refusal::None
        << s("https://a.example/") << s("abc gpj.exe");
    // As a browser reads an address: line ends and tabs dropped, other controls written "%XX".
    QTest::newRow("control characters in the address")
        << s("zorval:add?url=https%3A%2F%2Fa.example%2Fa%0Ab%01c") << Refusal::None
        << s("https://a.example/ab%01c") << QString();
    QTest::newRow("long title cut")
        << s("zorval:add?url=https%3A%2F%2Fa.example%2F&title=") + QString(500, QLatin1Char('t'))
        << Refusal::None << s("https://a.example/") << QString(120, QLatin1Char('t'));
    // Refused outright, unlike the 500 characters above, which are accepted and cut to 120.
    QTest::newRow("a title of 10 MB") << s("zorval:add?url=https%3A%2F%2Fa.example%2F&title=") +
                                             QString(10 * 1024 * 1024, QLatin1Char('t'))
                                      << Refusal::TooLong << QString() << QString();
    QTest::newRow("javascript: url")
        << s("zorval:add?url=javascript%3Aalert(document.cookie)&title=x") << Refusal::NotWebPage
        << QString() << QString();
    // Leading spaces and mixed case must give the same answer as the plain spelling above.
    QTest::newRow("javascript: hidden behind spaces and case")
        << s("zorval:add?url=%20%20JaVaScRiPt%3Aalert(1)") << Refusal::NotWebPage << QString()
        << QString();
    QTest::newRow("file: url") << s("zorval:add?url=file%3A%2F%2F%2Fetc%2Fpasswd")
                               << Refusal::NotWebPage << QString() << QString();
    QTest::newRow("data: url") << s("zorval:add?url=data%3Atext%2Fhtml%2C%3Cscript%3E")
                               << Refusal::NotWebPage << QString() << QString();
    // The scheme alone is not enough: https with nothing after the slashes is refused too.
    QTest::newRow("no host") << s("zorval:add?url=https%3A%2F%2F") << Refusal::NotWebPage
                             << QString() << QString();
    QTest::newRow("missing url") << s("zorval:add?title=Example") << Refusal::NoAddress << QString()
                                 << QString();
    // An empty value counts as a missing one, not as a bad address.
    QTest::newRow("empty url") << s("zorval:add?url=&title=Example") << Refusal::NoAddress
                               << QString() << QString();
    // The action must match as well as the scheme.
    QTest::newRow("another action") << s("zorval:delete?url=https%3A%2F%2Fa.example%2F")
                                    << Refusal::NotOurs << QString() << QString();
    QTest::newRow("another scheme")
        << s("https://a.example/") << Refusal::NotOurs << QString() << QString();
}

void TestZorvalLink::read()
{
    QFETCH(QString, link);
    QFETCH(Refusal, refusal);
    QFETCH(QString, address);
    QFETCH(QString, title);
    // This local hides the slot's own name, hence the qualified call below.
    DroppedLink read;
    QCOMPARE(zorval_link::read(link, &read), refusal);
    // A refusal needs a text to show and must leave the address empty. The title is not compared
    // for these rows.
    if (refusal != Refusal::None) {
        QVERIFY(!zorval_link::refusalText(refusal).isEmpty());
        QCOMPARE(read.address, QString());
        return;
    }
    QCOMPARE(read.address, address);
    QCOMPARE(read.title, title);
}

QTEST_GUILESS_MAIN(TestZorvalLink)
#include "tst_zorval_link.moc"
