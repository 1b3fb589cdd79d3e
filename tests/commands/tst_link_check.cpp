// The link check against a server of the test's own on loopback addresses: each kind of answer
// and the result it gives, the requests sent for it, and the limits on requests at once.

#include "commands/link_check.h"
#include "http_fixture.h"

#include <QFile>
#include <QNetworkProxy>
#include <QSettings>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

// QTest::addColumn() and QFETCH carry values through Qt's meta-type system; this lets LinkOutcome
// be a column type in answers_data().
Q_DECLARE_METATYPE(LinkOutcome)

namespace {

// What one run reported. Results are keyed by slot, so a second result for a slot would replace
// the first without a trace, and a test must give its targets distinct slots. `stopped` also stays
// false when the run never finished, so it proves nothing without a look at the results.
struct Run {
    QHash<int, LinkResult> results;
    QList<QPair<int, int>> progress;
    bool stopped = false;
};

// Runs one check to its end and returns what its signals said. The wait turns the event loop, so
// the caller gets the results as if from a plain call. On a timeout it only warns and returns what
// had arrived; a slot with no result then reads as a default LinkResult, and the caller's
// comparisons have to catch that.
Run runCheck(const QList<LinkTarget>& targets, const LinkCheckOptions& options, int waitMs = 20'000)
{
    // Declared before the checker, so it outlives the checker and the slots that write to it by
    // reference.
    Run run;
    LinkChecker checker(options);
    QObject::connect(
        &checker, &LinkChecker::checked,
        [&](const LinkTarget& t, const LinkResult& r) { run.results.insert(t.slot, r); });
    QObject::connect(&checker, &LinkChecker::progress, [&](int done, int total) {
        run.progress.append({done, total});
    });
    // The spy has to exist before start(), or an early signal would be lost. The wait below counts
    // only signals that arrive during it, so `finished` has to come from the event loop and not
    // from inside start().
    QSignalSpy finished(&checker, &LinkChecker::finished);
    checker.start(targets);
    if (finished.wait(waitMs))
        run.stopped = finished.first().first().toBool();
    else
        qWarning("the check did not finish");
    return run;
}

// The 64 equal bytes are the same for every target made here. planSkipsRecent() relies on this: a
// result stored under the same bytes belongs to the target, and one stored under other bytes does
// not.
LinkTarget target(int slot, const QString& address)
{
    return LinkTarget{slot, QByteArray(64, 'a'), address};
}

} // namespace

class TestLinkCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void requestHeaders();
    void tlsFailure();
    void redirectToAnotherHost();
    void redirectsFollowed_data();
    void redirectsFollowed();
    void lookupWithinTheTimeLimit();
    void systemLookup();
    void notCheckable_data();
    void notCheckable();
    void limits_data();
    void limits();
    void stopEndsAtOnce();
    void planSkipsRecent();
    void settings();

private:
    // Shared by the test functions, with the routes of initTestCase() in place for all of them.
    // Its request log keeps growing, so a test that compares requests calls clearLog() before its
    // run.
    http::Server m_server;
};

void TestLinkCheck::initTestCase()
{
    // A failure in initTestCase() makes QTest skip the other test functions, so a server that
    // could not listen gives one clear failure instead of one in each test.
    QVERIFY(m_server.isListening());
    using http::Route;
    m_server.route("/ok", Route::answer(200));
    m_server.route("/moved", Route::redirect(301, "/ok"));
    m_server.route("/found", Route::redirect(302, "/ok"));
    m_server.route("/see-other", Route::redirect(303, "/ok"));
    m_server.route("/temporary", Route::redirect(307, "/ok"));
    m_server.route("/permanent", Route::redirect(308, "/ok"));
    m_server.route("/chain", Route::redirect(301, "/found")); // 301 then 302: not permanent
    m_server.route("/moved-gone", Route::redirect(301, "/missing"));
    // Five redirects in a row before /ok, the longest chain that is still followed to its end.
    m_server.route("/r1", Route::redirect(301, "/r2"));
    m_server.route("/r2", Route::redirect(301, "/r3"));
    m_server.route("/r3", Route::redirect(301, "/r4"));
    m_server.route("/r4", Route::redirect(301, "/r5"));
    m_server.route("/r5", Route::redirect(301, "/ok"));
    // Points at itself, so a run ends only through the limit on redirects.
    m_server.route("/loop", Route::redirect(301, "/loop"));
    m_server.route("/to-ftp", Route::redirect(301, "ftp://files.example/x"));
    m_server.route("/missing", Route::answer(404));
    m_server.route("/removed", Route::answer(410));
    m_server.route("/broken", Route::answer(500));
    m_server.route("/forbidden", Route::answer(403));
    // HEAD refused; GET's headers promise a body that never comes, so only a check that stops
    // at the headers finishes in time.
    for (const auto& [path, headStatus, endless] :
         {std::tuple{"/nohead", 405, true}, {"/head-501", 501, true}, {"/head-404", 404, false}}) {
        // The 200 is what GET gets, while headStatus answers HEAD alone. A check that believed the
        // HEAD answer would report an error or a dead link here, so an Ok result proves that GET
        // was asked too.
        Route r = Route::answer(200);
        r.headStatus = headStatus;
        r.endlessBody = endless;
        m_server.route(path, r);
    }
    // An error page whose body never ends: the result comes from the headers alone.
    Route endlessMissing = Route::answer(404);
    endlessMissing.endlessBody = true;
    m_server.route("/endless-404", endlessMissing);
    Route slow = Route::answer(200);
    // The request is taken but gets no answer, so only the checker's own time limit can end it.
    slow.never = true;
    m_server.route("/slow", slow);
    // A redirect rather than a plain answer, because the cookie could only come back in a second
    // request of the same run.
    Route cookie = Route::redirect(302, "/ok");
    cookie.setCookie = "session=secret";
    m_server.route("/cookie", cookie);
}

// One row for each kind of answer. `requests` is the exact list in order, so a row also fails on a
// needless or missing request, not just on a wrong result. In these rows `permanent` is true only
// for a Moved result whose redirects were all 301 or 308; one temporary step, or an end that
// fails, makes it false.
void TestLinkCheck::answers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<LinkOutcome>("outcome");
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("finalAddress");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QList<QByteArray>>("requests");

    const auto at = [this](const char* path) { return m_server.url(path); };
    using L = QList<QByteArray>;
    constexpr int normal = 10'000;
    QTest::newRow("200") << at("/ok") << normal << LinkOutcome::Ok << false << 200 << QString()
                         << QString() << L{"HEAD /ok"};
    QTest::newRow("301 to another path")
        << at("/moved") << normal << LinkOutcome::Moved << true << 200 << at("/ok") << QString()
        << L{"HEAD /moved", "HEAD /ok"};
    QTest::newRow("302") << at("/found") << normal << LinkOutcome::Moved << false << 200
                         << at("/ok") << QString() << L{"HEAD /found", "HEAD /ok"};
    QTest::newRow("303") << at("/see-other") << normal << LinkOutcome::Moved << false << 200
                         << at("/ok") << QString() << L{"HEAD /see-other", "HEAD /ok"};
    QTest::newRow("307") << at("/temporary") << normal << LinkOutcome::Moved << false << 200
                         << at("/ok") << QString() << L{"HEAD /temporary", "HEAD /ok"};
    QTest::newRow("308") << at("/permanent") << normal << LinkOutcome::Moved << true << 200
                         << at("/ok") << QString() << L{"HEAD /permanent", "HEAD /ok"};
    QTest::newRow("301 then 302") << at("/chain") << normal << LinkOutcome::Moved << false << 200
                                  << at("/ok") << QString()
                                  << L{"HEAD /chain", "HEAD /found", "HEAD /ok"};
    QTest::newRow("five redirects")
        << at("/r1") << normal << LinkOutcome::Moved << true << 200 << at("/ok") << QString()
        << L{"HEAD /r1", "HEAD /r2", "HEAD /r3", "HEAD /r4", "HEAD /r5", "HEAD /ok"};
    // The first request and five followed redirects make six requests, and the sixth 301 passes
    // the limit. The code is that of the last redirect, and the outcome is Error, so a loop is not
    // offered as a new address.
    QTest::newRow("sixth redirect")
        << at("/loop") << normal << LinkOutcome::Error << false << 301 << at("/loop")
        << QStringLiteral("more than 5 redirects") << L(6, "HEAD /loop");
    // The target is reported but not asked: one request, the redirect's own 301 as the code, and
    // the reason naming the scheme that stopped the chain.
    QTest::newRow("moved to ftp") << at("/to-ftp") << normal << LinkOutcome::Moved << true << 301
                                  << QStringLiteral("ftp://files.example/x")
                                  << QStringLiteral("not followed: ftp:") << L{"HEAD /to-ftp"};
    // The last answer decides: a permanent redirect to a missing page is Gone, not Moved. The GET
    // that confirms the 404 goes to the address reached, so /moved-gone is not asked again.
    QTest::newRow("301 to a 404") << at("/moved-gone") << normal << LinkOutcome::Gone << false
                                  << 404 << at("/missing") << QString()
                                  << L{"HEAD /moved-gone", "HEAD /missing", "GET /missing"};
    // An error answer to HEAD is confirmed with GET before it counts, since some servers answer
    // the two differently; "404 to HEAD only" below is the case where this changes the result.
    QTest::newRow("404") << at("/missing") << normal << LinkOutcome::Gone << false << 404
                         << QString() << QString() << L{"HEAD /missing", "GET /missing"};
    QTest::newRow("404 with a body that never ends")
        << at("/endless-404") << normal << LinkOutcome::Gone << false << 404 << QString()
        << QString() << L{"HEAD /endless-404", "GET /endless-404"};
    QTest::newRow("410") << at("/removed") << normal << LinkOutcome::Gone << false << 410
                         << QString() << QString() << L{"HEAD /removed", "GET /removed"};
    // Statuses other than 404 and 410 carry the status text as their reason. For those two it
    // stays empty, as the outcome Gone already says it.
    QTest::newRow("500") << at("/broken") << normal << LinkOutcome::Error << false << 500
                         << QString() << QStringLiteral("Internal Server Error")
                         << L{"HEAD /broken", "GET /broken"};
    QTest::newRow("403") << at("/forbidden") << normal << LinkOutcome::Error << false << 403
                         << QString() << QStringLiteral("Forbidden")
                         << L{"HEAD /forbidden", "GET /forbidden"};
    QTest::newRow("HEAD refused (405)")
        << at("/nohead") << normal << LinkOutcome::Ok << false << 200 << QString() << QString()
        << L{"HEAD /nohead", "GET /nohead"};
    QTest::newRow("HEAD not implemented (501)")
        << at("/head-501") << normal << LinkOutcome::Ok << false << 200 << QString() << QString()
        << L{"HEAD /head-501", "GET /head-501"};
    QTest::newRow("404 to HEAD only")
        << at("/head-404") << normal << LinkOutcome::Ok << false << 200 << QString() << QString()
        << L{"HEAD /head-404", "GET /head-404"};
    // The 300 ms limit appears in the reason as 0.3 s. No GET follows a HEAD that timed out, which
    // would double the wait, and the code is 0 because no status line came.
    QTest::newRow("no answer within the limit")
        << at("/slow") << 300 << LinkOutcome::Unreachable << false << 0 << QString()
        << QStringLiteral("timed out after 0.3 s") << L{"HEAD /slow"};
    // The connection is refused before a request can be sent, so the list of requests is empty and
    // there is no HTTP code.
    QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/").arg(http::closedPort())
                                 << normal << LinkOutcome::Unreachable << false << 0 << QString()
                                 << QStringLiteral("connection refused") << L{};
}

void TestLinkCheck::answers()
{
    QFETCH(QString, address);
    QFETCH(int, timeoutMs);
    QFETCH(LinkOutcome, outcome);
    QFETCH(bool, permanent);
    QFETCH(int, code);
    QFETCH(QString, finalAddress);
    QFETCH(QString, reason);
    QFETCH(QList<QByteArray>, requests);

    m_server.clearLog();
    LinkCheckOptions options;
    options.timeoutMs = timeoutMs;
    // One second of slack lets a time kept in whole seconds pass: with a start at 12:00:05.700, a
    // checkedAt of 12:00:05.000 is still later than 12:00:04.700.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Slot 7 rather than 0 or 1, so a result filed under a default value or a list position would
    // not be found.
    const Run run = runCheck({target(7, address)}, options);
    QVERIFY(!run.stopped);
    QCOMPARE(run.results.size(), 1);
    const LinkResult r = run.results.value(7);
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.permanent, permanent);
    QCOMPARE(r.httpCode, code);
    QCOMPARE(r.finalAddress, finalAddress);
    QCOMPARE(r.reason, reason);
    QVERIFY(r.checkedAt >= before && r.checkedAt <= QDateTime::currentDateTimeUtc());
    QCOMPARE(m_server.requestLines(), requests);
    // Progress counts addresses, not requests: a chain of six requests still gives the single
    // report of 1 out of 1.
    QCOMPARE(run.progress, (QList<QPair<int, int>>{{1, 1}}));
}

void TestLinkCheck::requestHeaders()
{
    m_server.clearLog();
    const Run run = runCheck({target(1, m_server.url("/cookie"))}, LinkCheckOptions{});
    QCOMPARE(run.results.value(1).outcome, LinkOutcome::Moved);
    // One request for /cookie and one for /ok. Without this count the loop below could pass with
    // no second request to look at.
    QCOMPARE(m_server.heads().size(), 2);
    for (const QByteArray& head : m_server.heads()) {
        // The line breaks on both sides make this match a whole header line with exactly this
        // value, not a part of a longer one.
        QVERIFY2(head.contains("\r\nUser-Agent: " + linkCheckUserAgent() + "\r\n"), head);
        // A cookie one answer sets is never sent back.
        QVERIFY2(!head.toLower().contains("\r\ncookie:"), head);
    }
    QVERIFY(linkCheckUserAgent().startsWith("FELDO-ZORVAL/1."));

    // A user name and password in the address are not sent.
    m_server.clearLog();
    QString withUser = m_server.url("/ok");
    withUser.insert(int(qstrlen("http://")), QStringLiteral("someone:secret@"));
    const Run second = runCheck({target(2, withUser)}, LinkCheckOptions{});
    // Dropping the user name and password does not count as a move: the outcome stays Ok.
    QCOMPARE(second.results.value(2).outcome, LinkOutcome::Ok);
    QCOMPARE(m_server.heads().size(), 1);
    QVERIFY2(!m_server.heads().first().toLower().contains("\r\nauthorization:"),
             m_server.heads().first());
    // Needed beside the header check: basic authorization would send the password in base64, which
    // this search cannot see, while the password in the request line or another header would
    // escape the first check.
    QVERIFY2(!m_server.heads().first().contains("secret"), m_server.heads().first());
}

// A redirect to another host waits for that host's share of requests and is followed there.
void TestLinkCheck::redirectToAnotherHost()
{
    // A different loopback address counts as another host, so both ends of the redirect have their
    // own limit.
    http::Server other(QHostAddress(QStringLiteral("127.0.0.3")));
    QVERIFY(other.isListening());
    other.route("/away", http::Route::redirect(301, m_server.url("/ok").toLatin1()));
    m_server.clearLog();
    // Six targets with the same address, three times what one host may have at once, so some have
    // to wait both here and at the redirect's target.
    QList<LinkTarget> targets;
    for (int i = 1; i <= 6; ++i)
        targets.append(target(i, other.url("/away")));
    const Run run = runCheck(targets, {});
    QCOMPARE(run.results.size(), 6);
    for (const LinkResult& r : run.results) {
        QCOMPARE(r.outcome, LinkOutcome::Moved);
        QVERIFY(r.permanent);
        QCOMPARE(r.finalAddress, m_server.url("/ok"));
    }
    QCOMPARE(other.heads().size(), 6);
    // Each target makes its own request for /ok; results for equal addresses are not shared.
    QCOMPARE(m_server.requestLines(), QList<QByteArray>(6, "HEAD /ok"));
    QVERIFY(other.maxWaiting() <= 2);
}

// Which redirects are followed. Names are looked up in the test's own table, so "public.example"
// stands for a site on the internet; requests to names go through a proxy of the test's (requests
// to loopback addresses and "localhost" go straight), which answers for every name, and a service
// on another loopback port stands for what a site must not reach.
void TestLinkCheck::redirectsFollowed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("location"); // the answer of the first request, a 301
    QTest::addColumn<QByteArray>("then");     // the answer at `location` when it is a redirect too
    QTest::addColumn<QString>("reason");      // empty: followed to the end
    QTest::addColumn<bool>("serviceAsked");

    const QString publicSite = QStringLiteral("http://public.example/start");
    // A start on loopback, for the rows where the entry itself is local and may therefore lead to
    // other local addresses.
    const QString ownSite = m_server.url("/start");
    const QString notLocal = QStringLiteral("not followed: %1 is a local address");
    // A placeholder, because the service gets its port only when redirectsFollowed() starts it.
    // SERVICE-PORT in other rows stands for the port alone, for hosts written in another form.
    const QByteArray service = "SERVICE"; // the service's loopback address and port
    QTest::newRow("file:") << ownSite << QByteArray("file:///etc/passwd") << QByteArray()
                           << QStringLiteral("not followed: file:") << false;
    QTest::newRow("FILE: from a site")
        << publicSite << QByteArray("FILE:///etc/passwd") << QByteArray()
        << QStringLiteral("not followed: file:") << false;
    QTest::newRow("ftp:") << publicSite << QByteArray("ftp://files.example/x") << QByteArray()
                          << QStringLiteral("not followed: ftp:") << false;
    QTest::newRow("javascript:") << publicSite << QByteArray("javascript:alert(1)") << QByteArray()
                                 << QStringLiteral("not followed: javascript:") << false;
    QTest::newRow("site to a site") << publicSite << QByteArray("http://other.example/ok")
                                    << QByteArray() << QString() << false;
    QTest::newRow("site to loopback, another port")
        << publicSite << "http://" + service + "/secret" << QByteArray()
        << notLocal.arg(QStringLiteral("127.0.0.1")) << false;
    QTest::newRow("site to loopback written as one number")
        << publicSite << QByteArray("http://2130706433:SERVICE-PORT/secret") << QByteArray()
        << notLocal.arg(QStringLiteral("127.0.0.1")) << false;
    // In this short form 0x7f is the first byte, 127, and the last part fills the other three
    // bytes, so the host is again 127.0.0.1.
    QTest::newRow("site to loopback written in hex")
        << publicSite << QByteArray("http://0x7f.1:SERVICE-PORT/secret") << QByteArray()
        << notLocal.arg(QStringLiteral("127.0.0.1")) << false;
    QTest::newRow("site to a name that is loopback")
        << publicSite << QByteArray("http://internal.example:SERVICE-PORT/secret") << QByteArray()
        << notLocal.arg(QStringLiteral("internal.example")) << false;
    QTest::newRow("site to localhost")
        << publicSite << QByteArray("http://localhost:SERVICE-PORT/secret") << QByteArray()
        << notLocal.arg(QStringLiteral("localhost")) << false;
    QTest::newRow("site to ::1") << publicSite << QByteArray("http://[::1]:SERVICE-PORT/secret")
                                 << QByteArray() << notLocal.arg(QStringLiteral("::1")) << false;
    QTest::newRow("site to IPv4-mapped loopback")
        << publicSite << QByteArray("http://[::ffff:127.0.0.1]:SERVICE-PORT/secret") << QByteArray()
        << notLocal.arg(QStringLiteral("::ffff:127.0.0.1")) << false;
    QTest::newRow("site to a name with an IPv4-mapped private address")
        << publicSite << QByteArray("http://mapped.example/") << QByteArray()
        << notLocal.arg(QStringLiteral("mapped.example")) << false;
    // One local address among a name's addresses is enough to refuse it, because the connection
    // could go to either one.
    QTest::newRow("site to a name with one private address of two")
        << publicSite << QByteArray("https://mixed.example/") << QByteArray()
        << notLocal.arg(QStringLiteral("mixed.example")) << false;
    // One address from each kind of local range: the three private IPv4 blocks (172.31 is the last
    // part of 172.16 to 172.31), link-local, the unspecified address, and for IPv6 link-local and
    // unique local.
    for (const char* host : {"10.1.2.3", "172.31.0.1", "192.168.1.1", "169.254.169.254", "0.0.0.0",
                             "[fe80::1]", "[fd12:3456::1]"}) {
        // An address needs brackets around an IPv6 host, but the reason shows the host without
        // them.
        QString shown = QLatin1String(host);
        shown.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        QTest::addRow("site to %s", host) << publicSite << "http://" + QByteArray(host) + "/"
                                          << QByteArray() << notLocal.arg(shown) << false;
    }
    // The first redirect is followed and the second refused, so each step has to be judged, not
    // just the first.
    QTest::newRow("site to a site to loopback")
        << publicSite << QByteArray("http://other.example/next") << "http://" + service + "/secret"
        << notLocal.arg(QStringLiteral("127.0.0.1")) << false;
    QTest::newRow("own loopback entry to another loopback port")
        << ownSite << "http://" + service + "/secret" << QByteArray() << QString() << true;
    QTest::newRow("own entry on a private name, to loopback")
        << QStringLiteral("http://router.example/start") << "http://" + service + "/secret"
        << QByteArray() << QString() << true;
    // Starting locally is not enough for the whole chain: once it has gone through a public site,
    // a way back to loopback is refused.
    QTest::newRow("own loopback entry to a site and back")
        << ownSite << QByteArray("http://public.example/back") << "http://" + service + "/secret"
        << notLocal.arg(QStringLiteral("127.0.0.1")) << false;
}

void TestLinkCheck::redirectsFollowed()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, then);
    QFETCH(QString, reason);
    QFETCH(bool, serviceAsked);

    http::Server proxy;
    http::Server service;
    QVERIFY(proxy.isListening() && service.isListening());
    service.route("/secret", http::Route::answer(200));
    const auto withPort = [&](QByteArray text) {
        return text.replace("SERVICE-PORT", QByteArray::number(service.port()))
            .replace("SERVICE", service.url("").mid(7).toLatin1());
    };
    location = withPort(location);
    then = withPort(then);
    const QUrl start(address);
    const QUrl second = start.resolved(QUrl::fromEncoded(location));
    // Works out where the chain should end, followed or not, from the same inputs the servers get;
    // it is compared with finalAddress below.
    const QUrl last = then.isEmpty() ? second : second.resolved(QUrl::fromEncoded(then));
    // The proxy is asked with the whole address; the loopback server with the path.
    const auto routeFor = [&](const QUrl& url, const http::Route& r) {
        if (url.host() == QLatin1String("127.0.0.1") && url.port() == m_server.port())
            m_server.route(url.path().toLatin1(), r);
        else
            proxy.route(url.toEncoded(), r);
    };
    // The first redirect is a 301 and the second a 302, so the code of a refused chain tells which
    // step it stopped at.
    routeFor(start, http::Route::redirect(301, location));
    if (!then.isEmpty())
        routeFor(second, http::Route::redirect(302, then));
    else if (second.scheme().startsWith(QLatin1String("http")))
        routeFor(second, http::Route::answer(200));

    // The test's whole name service, so no row depends on the machine's resolver. A name that is
    // not here, such as localhost, would get an empty list.
    const QHash<QString, QStringList> names{
        {QStringLiteral("public.example"), {QStringLiteral("198.51.100.7")}},
        {QStringLiteral("other.example"), {QStringLiteral("2001:db8::8")}},
        {QStringLiteral("internal.example"), {QStringLiteral("127.0.0.1")}},
        {QStringLiteral("mapped.example"), {QStringLiteral("::ffff:192.168.0.10")}},
        {QStringLiteral("mixed.example"),
         {QStringLiteral("198.51.100.9"), QStringLiteral("10.0.0.5")}},
        {QStringLiteral("router.example"), {QStringLiteral("192.168.1.1")}},
    };
    QStringList looked;
    LinkCheckOptions options;
    options.timeoutMs = 5'000;
    // Answers from the event loop, as a real lookup does, so the checker cannot come to rely on an
    // answer before the call returns. The timer is tied to `context`, so an answer is dropped if
    // that object is gone. The captures by reference hold because runCheck() returns before they
    // go out of scope.
    options.lookup = [&](const QString& host, QObject* context,
                         std::function<void(const QStringList&)> done) {
        looked.append(host);
        QTimer::singleShot(0, context, [done, list = names.value(host)] { done(list); });
    };
    // The application proxy is global to the process. It is set just for this run and taken back
    // before the first comparison, because a failed QCOMPARE returns at once and would leave later
    // tests going through a proxy that no longer exists.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    m_server.clearLog();
    const Run run = runCheck({target(1, address)}, options);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    const LinkResult r = run.results.value(1);
    // A refused redirect is still Moved: the answer did say the page has gone elsewhere, and the
    // reason says why it was not followed.
    QCOMPARE(r.outcome, LinkOutcome::Moved);
    QCOMPARE(r.reason, reason);
    // A new address is offered only for a chain followed to its end; a refused target stays
    // visible in finalAddress but is not passed on as a replacement.
    QCOMPARE(linkNewAddress(r), reason.isEmpty() ? r.finalAddress : QString());
    QCOMPARE(r.finalAddress, last.toString(QUrl::FullyEncoded));
    // 200 when the end was reached, otherwise the code of the redirect that was refused: 301 at
    // the first step, 302 at the second.
    QCOMPARE(r.httpCode, reason.isEmpty() ? 200 : then.isEmpty() ? 301 : 302);
    QCOMPARE(service.heads().size(), serviceAsked ? 1 : 0);
    // Nothing but the chain's own requests went out: none through the proxy to a local name.
    for (const QByteArray& line : proxy.requestLines())
        QVERIFY2(line.contains("public.example") || line.contains("other.example") ||
                     line.contains("router.example"),
                 line);
}

// A name whose lookup never answers holds its redirect no longer than a request may take.
void TestLinkCheck::lookupWithinTheTimeLimit()
{
    m_server.route("/to-silent", http::Route::redirect(302, "http://silent.example/x"));
    LinkCheckOptions options;
    options.timeoutMs = 300;
    int asked = 0;
    // Counts the call and drops the callback, so no answer ever comes and only the time limit can
    // end the wait.
    options.lookup = [&](const QString&, QObject*, std::function<void(const QStringList&)>) {
        ++asked;
    };
    // The wait is far above the 300 ms limit and below the usual 20 s, so a check that hangs fails
    // soon.
    const Run run = runCheck({target(1, m_server.url("/to-silent"))}, options, 5'000);
    QVERIFY(!run.stopped);
    const LinkResult r = run.results.value(1);
    QCOMPARE(r.outcome, LinkOutcome::Unreachable);
    QCOMPARE(r.reason, QStringLiteral("timed out after 0.3 s"));
    QCOMPARE(r.finalAddress, QStringLiteral("http://silent.example/x"));
    // The silent name is looked up once and not tried again, and the start, a literal loopback
    // address, needs no lookup.
    QCOMPARE(asked, 1);
}

// The system's resolver answers from the event loop, with addresses as text.
void TestLinkCheck::systemLookup()
{
    QObject context;
    bool called = false;
    QStringList addresses;
    systemHostLookup()(QStringLiteral("localhost"), &context, [&](const QStringList& found) {
        called = true;
        addresses = found;
    });
    // Turns the event loop until the resolver answers; a plain check right after the call would
    // come too early.
    QTRY_VERIFY_WITH_TIMEOUT(called, 10'000);
    QVERIFY(!addresses.isEmpty());
    for (const QString& a : addresses)
        QVERIFY2(isLocalAddress(a), qPrintable(a));
}

// A server whose certificate no one vouches for: UNREACHABLE, with the TLS failure as its reason.
void TestLinkCheck::tlsFailure()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("this machine's Qt has no TLS backend");
    QFile certFile(QStringLiteral(ZORVAL_TEST_DATA "/tls_test_cert.pem"));
    QFile keyFile(QStringLiteral(ZORVAL_TEST_DATA "/tls_test_key.pem"));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    QSslServer server;
    server.setSslConfiguration(tls);
    // Port 0 lets the system choose a free one. The server lives in this thread and does its part
    // of the handshake while runCheck() turns the event loop.
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const Run run =
        runCheck({target(1, QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort()))}, {});
    const LinkResult r = run.results.value(1);
    QCOMPARE(r.outcome, LinkOutcome::Unreachable);
    // Only the start is compared, as the rest of the text depends on the TLS backend.
    QVERIFY2(r.reason.startsWith(QLatin1String("TLS failure: ")), qPrintable(r.reason));
    QCOMPARE(r.httpCode, 0);
}

void TestLinkCheck::notCheckable_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ftp") << QStringLiteral("ftp://files.example/a")
                         << QStringLiteral("ftp: is not checked");
    QTest::newRow("mailto") << QStringLiteral("mailto:someone@example.com")
                            << QStringLiteral("mailto: is not checked");
    QTest::newRow("scheme only") << QStringLiteral("http://") << QStringLiteral("no host name");
    // Without a scheme this is read as a relative address with only a path, so it gets the scheme
    // message and not "no host name".
    QTest::newRow("no scheme") << QStringLiteral("www.example.com/page")
                               << QStringLiteral("not an http or https address");
    QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("no address");
    // Ports end at 65535, so QUrl rejects the whole address.
    QTest::newRow("bad port") << QStringLiteral("http://example.com:99999/")
                              << QStringLiteral("not a valid address");
}

void TestLinkCheck::notCheckable()
{
    QFETCH(QString, address);
    QFETCH(QString, reason);
    m_server.clearLog();
    // Beside one checked address, so both kinds of result come from the same run.
    const Run run = runCheck({target(1, address), target(2, m_server.url("/ok"))}, {});
    QCOMPARE(run.results.value(1).outcome, LinkOutcome::NotChecked);
    QCOMPARE(run.results.value(1).reason, reason);
    QCOMPARE(run.results.value(2).outcome, LinkOutcome::Ok);
    // Nothing was sent for the address that cannot be checked; the only request is the other
    // target's.
    QCOMPARE(m_server.requestLines(), QList<QByteArray>{"HEAD /ok"});
    // Addresses that cannot be checked count in both numbers, so progress still reaches its total.
    QCOMPARE(run.progress.last(), (QPair<int, int>{2, 2}));
}

// Answers are held back until the checker has as many requests out as it may; then no more may
// come, and once released the run ends with every result.
void TestLinkCheck::limits_data()
{
    QTest::addColumn<int>("hosts");
    QTest::addColumn<int>("perHostMax");
    QTest::addColumn<int>("totalMax");
    // One host can only reach its own limit of 2, so the total is never the one that holds.
    QTest::newRow("one host: 2 at once") << 1 << 2 << 2;
    // Six hosts with 2 each would allow 12, so here the total of 8 is what stops the checker.
    QTest::newRow("six hosts: 8 at once, 2 to each") << 6 << 2 << 8;
}

void TestLinkCheck::limits()
{
    QFETCH(int, hosts);
    QFETCH(int, perHostMax);
    QFETCH(int, totalMax);
    std::vector<std::unique_ptr<http::Server>> servers;
    QList<LinkTarget> targets;
    for (int h = 0; h < hosts; ++h) {
        servers.push_back(
            std::make_unique<http::Server>(QHostAddress(QStringLiteral("127.0.0.%1").arg(h + 2))));
        QVERIFY(servers.back()->isListening());
        servers.back()->route("/ok", http::Route::answer(200));
        // Held from the start, so requests pile up in the server and can be counted at rest.
        servers.back()->hold(true);
    }
    // Forty is well above both limits, so there is a queue in either row. Spread in turn over six
    // hosts, four of them get 7 targets and two get 6.
    for (int i = 0; i < 40; ++i)
        targets.append(target(i + 1, servers[size_t(i % hosts)]->url("/ok")));

    LinkChecker checker(LinkCheckOptions{});
    int results = 0;
    connect(&checker, &LinkChecker::checked, this, [&] { ++results; });
    QSignalSpy finished(&checker, &LinkChecker::finished);
    checker.start(targets);
    const auto waitingNow = [&] {
        int n = 0;
        for (const auto& s : servers)
            n += s->waiting();
        return n;
    };
    // Reaching the exact number shows that the checker uses its full share; the check after the
    // pause shows that it goes no further.
    QTRY_COMPARE_WITH_TIMEOUT(waitingNow(), totalMax, 10'000);
    QTest::qWait(300); // room for a request past the limit to arrive
    QCOMPARE(waitingNow(), totalMax);
    for (const auto& s : servers) {
        QVERIFY(s->waiting() <= perHostMax);
        s->release(); // from now on every request is answered at once
    }
    QVERIFY(finished.wait(20'000));
    QCOMPARE(results, 40);
    int requests = 0;
    for (const auto& s : servers) {
        // The highest number reached in the whole run, so the limit is also proved for the time
        // after the release, when requests start and end quickly.
        QVERIFY(s->maxWaiting() <= perHostMax);
        requests += int(s->heads().size());
    }
    // One HEAD for each target: a request that had to wait was neither lost nor sent twice.
    QCOMPARE(requests, 40);
}

void TestLinkCheck::stopEndsAtOnce()
{
    http::Server server(QHostAddress(QStringLiteral("127.0.0.9")));
    server.route("/ok", http::Route::answer(200));
    server.hold(true);
    QList<LinkTarget> targets;
    for (int i = 1; i <= 10; ++i)
        targets.append(target(i, server.url("/ok")));
    LinkChecker checker(LinkCheckOptions{});
    int results = 0;
    connect(&checker, &LinkChecker::checked, this, [&] { ++results; });
    QSignalSpy finished(&checker, &LinkChecker::finished);
    checker.start(targets);
    // Stops with both kinds of work present: two requests out, which is the limit for one host,
    // and eight targets still queued.
    QTRY_COMPARE_WITH_TIMEOUT(server.waiting(), 2, 10'000);
    checker.stop();
    // No event loop runs between stop() and this line, so `finished` has to be sent from within
    // stop() itself.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!checker.isRunning());
    // The aborted requests' connections close; nothing more is asked or reported.
    QTRY_COMPARE_WITH_TIMEOUT(server.abandoned(), 2, 10'000);
    // Lets the server answer again, and the short wait gives a late answer or a queued target the
    // chance to show itself before the counts are compared.
    server.release();
    QTest::qWait(100);
    QCOMPARE(results, 0);
    // Only the two requests that were out when stop() came; the eight queued targets were never
    // asked.
    QCOMPARE(server.heads().size(), 2);
    QCOMPARE(finished.size(), 1);
}

void TestLinkCheck::planSkipsRecent()
{
    // A fixed time passed in as the present, so the ages of 2 and 40 days do not depend on the
    // clock.
    const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    LinkResults known;
    LinkResult recent{LinkOutcome::Ok, false, 200, {}, {}, now.addDays(-2)};
    LinkResult old{LinkOutcome::Gone, false, 404, {}, {}, now.addDays(-40)};
    LinkResult notChecked{LinkOutcome::NotChecked, false, 0, {}, QStringLiteral("x"), now};
    known.set(1, QByteArray(64, 'a'), recent);
    known.set(2, QByteArray(64, 'a'), old);
    known.set(3, QByteArray(64, 'b'), recent); // slot 3 has changed since
    // Stored with the present time and still not recent: a NotChecked result says nothing about
    // the link and must not hold back a check.
    known.set(4, QByteArray(64, 'a'), notChecked);
    QList<LinkTarget> targets;
    for (int slot = 1; slot <= 5; ++slot)
        targets.append(target(slot, QStringLiteral("http://site%1.example/").arg(slot)));
    targets.append(target(6, QStringLiteral("ftp://site.example/")));

    const auto slotsOf = [](const QList<LinkTarget>& list) {
        QList<int> out;
        for (const LinkTarget& t : list)
            out.append(t.slot);
        return out;
    };
    // With 0 days no stored result counts as recent, so even slot 1 is contacted. Slot 6 is set
    // apart for its scheme, without a request.
    const LinkPlan all = planLinkCheck(targets, known, 0, now);
    QCOMPARE(slotsOf(all.contact), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(slotsOf(all.notCheckable), QList<int>{6});
    QCOMPARE(all.recent, 0);
    // With 30 days only slot 1 is left out, at 2 days old. Slot 2 is 40 days old, slot 3 has other
    // bytes, slot 4 was not checked and slot 5 has no result.
    const LinkPlan skip = planLinkCheck(targets, known, 30, now);
    QCOMPARE(slotsOf(skip.contact), (QList<int>{2, 3, 4, 5}));
    QCOMPARE(skip.recent, 1);
}

void TestLinkCheck::settings()
{
    QTemporaryDir dir;
    // A file in a temporary directory, so the settings of the user who runs the tests are neither
    // read nor changed.
    QSettings ini(dir.filePath(QStringLiteral("zorval.ini")), QSettings::IniFormat);
    // Nothing is set yet, so these are the defaults: 10 seconds and 30 days.
    QCOMPARE(LinkCheckOptions::fromSettings(ini).timeoutMs, 10'000);
    QCOMPARE(linkRecheckDays(ini), 30);
    // Seconds may have a fraction: 2.5 becomes 2500 ms, where reading a whole number would lose
    // the half second.
    ini.setValue(QStringLiteral("links/timeout_seconds"), 2.5);
    ini.setValue(QStringLiteral("links/recheck_days"), 7);
    QCOMPARE(LinkCheckOptions::fromSettings(ini).timeoutMs, 2'500);
    QCOMPARE(LinkCheckOptions::fromSettings(ini).userAgent, linkCheckUserAgent());
    QCOMPARE(linkRecheckDays(ini), 7);
    // Text that is no number, and a negative count of days, give the defaults back. Taken as 0,
    // they would mean no time to answer and a recheck of every link.
    ini.setValue(QStringLiteral("links/timeout_seconds"), QStringLiteral("soon"));
    ini.setValue(QStringLiteral("links/recheck_days"), -3);
    QCOMPARE(LinkCheckOptions::fromSettings(ini).timeoutMs, 10'000);
    QCOMPARE(linkRecheckDays(ini), 30);
}

// Gives the tests an event loop without a display. The include after it is needed because a
// Q_OBJECT class defined in a .cpp file has its moc output compiled in here.
QTEST_GUILESS_MAIN(TestLinkCheck)
#include "tst_link_check.moc"
