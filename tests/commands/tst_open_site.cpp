// OPEN SITE's rule: which addresses are opened, as what, and which are refused with a warning
// naming them. The desktop call is a function the test passes in.

#include "commands/messages.h"
#include "commands/open_site.h"

#include <QTest>

// Qt Test runs the three slots in the order declared, except that rule_data() is not a test
// itself: its suffix ties it to rule(), which then runs once for each row.
class TestOpenSite : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void opener();
};

// A row fills either the second column or the third: an empty second column means a refusal, and
// the third then holds text that the message must contain.
void TestOpenSite::rule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened"); // empty: refused
    QTest::addColumn<QString>("named");  // what the refusal names

    // A hundred spaces serve two rows: after an address they must be dropped, and alone they must
    // count as no address.
    const QString padding(100, QLatin1Char(' '));
    QTest::newRow("https, padded") << QStringLiteral("https://www.qt.io/") + padding
                                   << QStringLiteral("https://www.qt.io/") << QString();
    QTest::newRow("http") << QStringLiteral("http://example.org/a?b=1#c")
                          << QStringLiteral("http://example.org/a?b=1#c") << QString();
    QTest::newRow("ftp") << QStringLiteral("ftp://ftp.example.org/pub/")
                         << QStringLiteral("ftp://ftp.example.org/pub/") << QString();
    QTest::newRow("file") << QStringLiteral("file:///home/user/page.html")
                          << QStringLiteral("file:///home/user/page.html") << QString();
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTP://Example.org/")
                                       << QStringLiteral("http://example.org/") << QString();
    QTest::newRow("no scheme") << QStringLiteral("www.example.org/page")
                               << QStringLiteral("http://www.example.org/page") << QString();
    QTest::newRow("host and port, no scheme")
        << QStringLiteral("localhost:8080/x") << QStringLiteral("http://localhost:8080/x")
        << QString();
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QString()
                                << QStringLiteral("\"javascript:\"");
    // The digit after the colon has the same form as "localhost:8080", yet the row must be
    // refused, so the port reading may not win over this scheme.
    QTest::newRow("javascript looking like a port")
        << QStringLiteral("JavaScript:1") << QString() << QStringLiteral("\"javascript:\"");
    QTest::newRow("javascript with a tab inside") << QStringLiteral("java\tscript:alert(1)")
                                                  << QString() << QStringLiteral("\"javascript:\"");
    QTest::newRow("vbscript after controls") << QStringLiteral("\x01\x1f vbscript:msgbox(1)")
                                             << QString() << QStringLiteral("\"vbscript:\"");
    // Line breaks are removed wherever they stand, not only at the ends: "ht\ntps" becomes "https"
    // and "a\r\nb" becomes "ab".
    QTest::newRow("line break inside https")
        << QStringLiteral("ht\ntps://example.org/a\r\nb")
        << QStringLiteral("https://example.org/ab") << QString();
    QTest::newRow("data") << QStringLiteral("data:text/html,<b>x</b>") << QString()
                          << QStringLiteral("\"data:\"");
    QTest::newRow("mailto") << QStringLiteral("mailto:someone@example.org") << QString()
                            << QStringLiteral("\"mailto:\"");
    QTest::newRow("empty") << padding << QString() << QStringLiteral("no address");
    QTest::newRow("the default text")
        << QStringLiteral("http://") << QString() << QStringLiteral("\"http://\"");
}

void TestOpenSite::rule()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    QFETCH(QString, named);
    const OpenSiteOutcome outcome = siteUrl(address);
    if (opened.isEmpty()) {
        QCOMPARE(outcome.status, OpenSiteOutcome::Status::Refused);
        const QString message = messages::text(outcome.error);
        QVERIFY2(message.contains(named), qPrintable(message));
    } else {
        QCOMPARE(outcome.status, OpenSiteOutcome::Status::Opened);
        // QUrl compares parsed addresses, and parsing lowers the case of scheme and host, so this
        // comparison does not depend on how either is capitalised.
        QCOMPARE(outcome.url, QUrl(opened));
    }
}

void TestOpenSite::opener()
{
    QList<QUrl> calls;
    // The lambda records each URL before it answers, so the failed call is also in the list.
    const SiteOpener watch = [&calls](const QUrl& url) {
        calls << url;
        return calls.size() == 1; // the desktop takes the first and fails the second
    };
    QCOMPARE(openSite(u"example.org", watch).status, OpenSiteOutcome::Status::Opened);
    const OpenSiteOutcome failed = openSite(u"https://example.org/x", watch);
    QCOMPARE(failed.status, OpenSiteOutcome::Status::Failed);
    QVERIFY(messages::text(failed.error).contains(QLatin1String("https://example.org/x")));
    QCOMPARE(openSite(u"javascript:void(0)", watch).status, OpenSiteOutcome::Status::Refused);
    QCOMPARE(calls, (QList<QUrl>{QUrl(QStringLiteral("http://example.org")),
                                 QUrl(QStringLiteral("https://example.org/x"))}));
}

QTEST_GUILESS_MAIN(TestOpenSite)
#include "tst_open_site.moc"
