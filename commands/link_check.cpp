/*
 * Asks the web addresses of stored entries whether they still answer. collectLinkTargets reads the
 * entries, planLinkCheck leaves out those that cannot be or need not be asked, and LinkChecker
 * sends the requests from one event loop, within limits on the total and on each host. In a run,
 * pump starts waiting jobs, onFinished judges each reply, follow handles redirects, and complete
 * reports a result and calls pump again. m_run and m_running tell late callbacks and signal
 * handlers whether their run is still the current one.
 */
#include "commands/link_check.h"

#include "commands/messages.h"
#include "store/data_file.h"
#include "store/site_record.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <optional>

#ifndef ZORVAL_VERSION
// Used when the build defines no version, so that the user agent still has a number.
#define ZORVAL_VERSION "0"
#endif

// One target's way through the check, across all its redirects and its possible change from HEAD
// to GET. m_jobs owns it; the host queues and callbacks hold plain pointers, so those must be gone
// or cut off before a job is destroyed.
struct LinkChecker::Job {
    quint64 serial = 0; // tells the job from a later one at the same address
    int index = 0;      // into m_targets
    QUrl url;           // the address asked for now: the entry's, then each redirect's
    QString host;       // the host whose share of requests this job holds or waits for
    int redirects = 0;
    bool permanent = true; // every redirect so far was 301 or 308
    bool useGet = false;
    bool timedOut = false;
    // Set only while a request is under way. onFinished and endRun clear it before letting the
    // reply go, so a further signal finds nothing to do.
    QPointer<QNetworkReply> reply;
    // A child of the reply, deleted with it; each request makes a new one.
    QTimer* timer = nullptr;
    // A GET is cut off at its headers; what they said is kept here.
    int status = 0;
    QByteArray reasonPhrase;
    QByteArray location;
    // The hosts asked so far, the entry's first; a redirect waiting for hosts to be looked up
    // before it is followed or refused, with its status code.
    QStringList chain;
    QUrl next;
    int redirectStatus = 0;
    int lookups = 0; // still to come in this round
    // Numbers the job's rounds of lookups, so that an answer or a timeout of an earlier round is
    // not counted in a later one.
    int lookupRound = 0;
};

namespace {

// Times are kept to the second, as the side file stores them.
QDateTime nowToTheSecond()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}

// Other 3xx codes, such as 300 and 304, are not followed and end as errors in onFinished.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// For messages: 15000 gives "15", 2500 gives "2.5".
QString seconds(int ms)
{
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000, 'f', 1);
}

// Used when no HTTP status arrived. Failures without a case of their own keep Qt's error text.
QString unreachableReason(QNetworkReply* reply)
{
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("name not found");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connection closed before an answer");
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("TLS failure: %1").arg(reply->errorString());
    case QNetworkReply::TimeoutError:
        return QStringLiteral("timed out");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("no network: %1").arg(reply->errorString());
    default:
        break;
    }
    return reply->errorString();
}

// The address when `host` is one (QUrl gives IPv6 ones without brackets).
QHostAddress addressOf(const QString& host)
{
    QString text = host;
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    // Null when the text is a name and not an address, which callers use to tell the two apart.
    return QHostAddress(text);
}

} // namespace

bool isLocalAddress(const QString& text)
{
    // A host name gives false here, since it is no address; isLocalHostName judges names.
    const QHostAddress address = addressOf(text);
    if (address.isNull())
        return false;
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4); // an IPv4-mapped IPv6 address as well
    if (v4) {
        // Compares the leading bits only. For the 12-bit range, 0xAC1F0001 and 0xAC100000 both
        // shift down to 0xAC1 and match, while 0xAC200001 gives 0xAC2 and does not.
        const auto in = [ip](quint32 net, int bits) {
            return ip >> (32 - bits) == net >> (32 - bits);
        };
        return in(0x7F000000, 8)      // loopback
               || in(0x00000000, 8)   // "this host": connecting to it reaches this machine
               || in(0x0A000000, 8)   // private
               || in(0xAC100000, 12)  // private
               || in(0xC0A80000, 16)  // private
               || in(0xA9FE0000, 16); // link-local
    }
    return address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast() ||
           address.isSiteLocal() || address == QHostAddress(QHostAddress::AnyIPv6);
}

// Judges by the text alone, without a lookup. False therefore means only that the name does not
// show it is local; follow looks such a name up.
bool isLocalHostName(const QString& host)
{
    if (!addressOf(host).isNull())
        return isLocalAddress(host);
    QString name = host.toLower();
    // A name may be written with a closing dot that marks it as complete; without this step
    // "localhost." would not be recognised.
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name == QLatin1String("localhost"))
        return true;
    // The leading dot makes the suffix match whole labels: "printer.local" is local, "mylocal" is
    // not.
    for (const char* suffix : {".localhost", ".local", ".home.arpa", ".internal"}) {
        if (name.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

HostLookup systemHostLookup()
{
    return [](const QString& host, QObject* context, std::function<void(const QStringList&)> done) {
        // The context object ties the callback to its owner: once that is destroyed, the answer is
        // dropped. A failed lookup arrives as an empty list, which lookUp takes as not local.
        QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
            QStringList addresses;
            for (const QHostAddress& a : info.addresses())
                addresses.append(a.toString());
            done(addresses);
        });
    };
}

LinkCheckOptions LinkCheckOptions::fromSettings(QSettings& settings)
{
    LinkCheckOptions options;
    bool ok = false;
    const double secs = settings.value(QStringLiteral("links/timeout_seconds")).toDouble(&ok);
    // A missing, unreadable or out-of-range value leaves the default timeout in place. Fractions
    // are kept to the millisecond: 2.5 becomes 2500.
    if (ok && secs >= 0.1 && secs <= 600)
        options.timeoutMs = int(secs * 1000);
    options.userAgent = linkCheckUserAgent();
    return options;
}

QByteArray linkCheckUserAgent()
{
    return QByteArray("FELDO-ZORVAL/") + ZORVAL_VERSION + " (link check)";
}

int linkRecheckDays(QSettings& settings)
{
    bool ok = false;
    const int days = settings.value(QStringLiteral("links/recheck_days")).toInt(&ok);
    // Zero and negative values fall back to 30 as well, so this setting cannot switch the waiting
    // period off.
    return ok && days >= 1 && days <= 36500 ? days : 30;
}

// Gives either a url or a reason, never both, and callers test url to tell which. Strict parsing
// reports a malformed address where the tolerant mode would repair it. The order of the tests
// decides the wording: "ftp" with a host gets as far as the scheme test, while a bare word is
// relative and stops before it.
CheckableAddress checkableAddress(const QString& address)
{
    const QString text = address.trimmed();
    const QUrl parsed(text, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    CheckableAddress checkable;
    if (text.isEmpty()) {
        checkable.reason = QStringLiteral("no address");
    } else if (!parsed.isValid() || parsed.isRelative()) {
        checkable.reason =
            !parsed.isValid() && (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                                  text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
                ? QStringLiteral("not a valid address")
                : QStringLiteral("not an http or https address");
    } else if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        checkable.reason = QStringLiteral("%1: is not checked").arg(scheme);
    } else if (parsed.host().isEmpty()) {
        checkable.reason = QStringLiteral("no host name");
    } else {
        checkable.url = parsed;
    }
    return checkable;
}

std::optional<CommandError> collectLinkTargets(const DataFile& file, int count,
                                               const QList<int>& only, QList<LinkTarget>* targets)
{
    targets->clear();
    // An empty `only` selects every slot, not none.
    const QSet<int> wanted(only.begin(), only.end());
    constexpr int Block = 1024;
    std::vector<char> buffer(size_t(Block) * slot::Size);
    // Reads in blocks to bound the memory used: a count of 2500 is read as 1024, 1024 and 452
    // slots.
    for (int first = 1; first <= count; first += Block) {
        const int n = qMin(Block, count - first + 1);
        StoreError error;
        const qint64 got = file.readSlots(first, n, buffer.data(), &error);
        if (got < 0)
            return CommandError::of(error);
        for (int i = 0; i < n; ++i) {
            const int slotNo = first + i;
            const qint64 at = qint64(i) * slot::Size;
            // The file may end inside the block. With 384-byte slots and 1000 bytes read, the
            // third slot has 232 bytes left and is filled up with 152 spaces below; the fourth has
            // none and ends the block.
            const qint64 avail = qMin<qint64>(got - at, slot::Size);
            if (avail <= 0)
                break;
            if (!wanted.isEmpty() && !wanted.contains(slotNo))
                continue;
            // A short last slot reads as its bytes filled up with spaces, as everywhere else.
            char bytes[slot::Size];
            std::memset(bytes, ' ', sizeof bytes);
            std::memcpy(bytes, buffer.data() + at, size_t(avail));
            if (slot::bytesDeleted(bytes, slot::Size))
                continue;
            const SiteRecord record = slot::decode(bytes, slot::Size);
            // The hash covers the filled-up slot and goes with the number, so that a stored result
            // can later be matched to this very content.
            targets->append(LinkTarget{slotNo, linkSlotHash(QByteArrayView(bytes, slot::Size)),
                                       record.address.trimmed()});
        }
    }
    return std::nullopt;
}

LinkPlan planLinkCheck(const QList<LinkTarget>& targets, const LinkResults& known, int recheckDays,
                       const QDateTime& now)
{
    LinkPlan plan;
    for (const LinkTarget& target : targets) {
        if (!checkableAddress(target.address).url) {
            plan.notCheckable.append(target);
            continue;
        }
        if (recheckDays > 0) {
            // Looked up by slot and hash together: an entry edited since its last check finds no
            // earlier result and is asked again.
            const LinkResult* before = known.find(target.slot, target.hash);
            if (before && before->outcome != LinkOutcome::NotChecked &&
                before->checkedAt.isValid() &&
                before->checkedAt.secsTo(now) < qint64(recheckDays) * 86400) {
                // With 30 days the limit is 2592000 seconds, and a result exactly that old is due
                // again. The product is taken in 64 bits because 36500 days exceed the range of an
                // int.
                ++plan.recent;
                continue;
            }
        }
        plan.contact.append(target);
    }
    return plan;
}

LinkChecker::LinkChecker(LinkCheckOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    if (m_options.userAgent.isEmpty())
        m_options.userAgent = linkCheckUserAgent();
    if (!m_options.lookup)
        m_options.lookup = systemHostLookup();
}

LinkChecker::~LinkChecker()
{
    if (m_running)
        endRun(true);
}

void LinkChecker::start(const QList<LinkTarget>& targets)
{
    // A run still going is ended first and reports finished(true) before the new one begins.
    if (m_running)
        endRun(true);
    m_targets = targets;
    m_jobs.clear();
    m_hosts.clear();
    m_hostOrder.clear();
    m_localHosts.clear();
    m_inFlight = 0;
    m_done = 0;
    m_running = true;
    const quint64 run = ++m_run;
    // Work begins from the event loop, so none of the new run's signals arrive before start
    // returns. If the run is stopped and another started meanwhile, the number no longer matches
    // and this call does nothing.
    QTimer::singleShot(0, this, [this, run] {
        if (m_running && m_run == run)
            kick();
    });
}

void LinkChecker::kick()
{
    m_manager = new QNetworkAccessManager(this);
    // Nothing is remembered from one site for the next: no cookies, no cache.
    m_manager->setCookieJar(nullptr);
    m_manager->setCache(nullptr);
    QList<int> notCheckable;
    for (int i = 0; i < m_targets.size(); ++i) {
        // Host names are lower-cased so that different spellings share one queue and one limit.
        if (const auto url = checkableAddress(m_targets[i].address).url)
            queue(url->host().toLower(), Waiting{i, nullptr}, false);
        else
            notCheckable.append(i);
    }
    const quint64 run = m_run;
    for (int i : notCheckable) {
        LinkResult result;
        result.reason = checkableAddress(m_targets[i].address).reason;
        result.checkedAt = nowToTheSecond();
        ++m_done;
        emit checked(m_targets[i], result);
        // A handler of checked may stop the run or start another, after which m_targets and the
        // counters no longer belong to this loop. The same test follows the signals in complete.
        if (!m_running || m_run != run)
            return;
    }
    if (!notCheckable.isEmpty())
        emit progress(m_done, total());
    if (m_done == total())
        endRun(false);
    else
        pump();
}

// Adds a job to its host's queue and makes sure the host has a turn. `listed` keeps a host from
// entering m_hostOrder twice, which would give it more than its share of turns. Redirected jobs go
// to the front, ahead of targets not yet begun.
void LinkChecker::queue(const QString& hostName, Waiting waiting, bool front)
{
    Host& host = m_hosts[hostName];
    if (front)
        host.waiting.push_front(waiting);
    else
        host.waiting.push_back(waiting);
    if (!host.listed) {
        host.listed = true;
        if (front)
            m_hostOrder.push_front(hostName);
        else
            m_hostOrder.push_back(hostName);
    }
}

void LinkChecker::pump()
{
    // A call made while the loop below is running only leaves a note, and the outer call goes
    // round once more. Two loops at once would both take from the same queues.
    if (m_pumping) {
        m_pumpAgain = true;
        return;
    }
    m_pumping = true;
    do {
        m_pumpAgain = false;
        // At most maxParallel / maxPerHost hosts are full, so few are passed over each turn.
        std::vector<QString> full;
        while (m_running && m_inFlight < m_options.maxParallel && !m_hostOrder.empty()) {
            // Hosts take turns, one request each. With a limit of 2 per host, A holding three jobs
            // and B one, the order is A, B, A; then A is set aside until one of its requests ends.
            const QString name = m_hostOrder.front();
            m_hostOrder.pop_front();
            Host& host = m_hosts[name];
            if (host.waiting.empty()) {
                host.listed = false;
                continue;
            }
            if (host.active >= m_options.maxPerHost) {
                full.push_back(name);
                continue;
            }
            const Waiting next = host.waiting.front();
            host.waiting.pop_front();
            Job* job = next.job;
            // No job yet means a target's first request. A redirected job comes with its own and
            // keeps its redirect count and chain.
            if (!job) {
                auto made = std::make_unique<Job>();
                made->serial = ++m_serial;
                made->index = next.index;
                made->url = checkableAddress(m_targets[next.index].address).url.value_or(QUrl());
                made->chain.append(name);
                job = made.get();
                m_jobs.push_back(std::move(made));
            }
            // release gives back the share counted here by way of job->host, so the name and the
            // two counters must change together.
            job->host = name;
            ++host.active;
            ++m_inFlight;
            if (host.waiting.empty())
                host.listed = false;
            else
                m_hostOrder.push_back(name);
            send(job);
        }
        // Put back in reverse so that the order survives: with A and B set aside and C waiting, B
        // and then A go to the front, giving A, B, C.
        for (auto it = full.rbegin(); it != full.rend(); ++it)
            m_hostOrder.push_front(*it);
    } while (m_pumpAgain && m_running);
    m_pumping = false;
}

void LinkChecker::send(Job* job)
{
    // A user name and password written into an address are the user's to give a site, not the
    // check's: the request goes without them.
    QUrl address = job->url;
    address.setUserInfo(QString());
    QNetworkRequest request(address);
    // Redirects come back as ordinary replies, so that follow can judge each one before the next
    // host is contacted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    // The job may have made a request before; its old status would make onHeaders ignore the new
    // reply.
    job->status = 0;
    job->reasonPhrase.clear();
    job->location.clear();
    job->timedOut = false;
    QNetworkReply* reply = job->useGet ? m_manager->get(request) : m_manager->head(request);
    job->reply = reply;
    job->timer = new QTimer(reply);
    job->timer->setSingleShot(true);
    connect(job->timer, &QTimer::timeout, this, [job] {
        // Set before the abort, which emits finished at once: onFinished must already see that the
        // time ran out.
        job->timedOut = true;
        if (job->reply)
            job->reply->abort();
    });
    if (job->useGet)
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, job] { onHeaders(job); });
    connect(reply, &QNetworkReply::finished, this, [this, job] { onFinished(job); });
    job->timer->start(m_options.timeoutMs);
}

// A GET is only a HEAD the server refused: once its status line and headers are in, the body is
// not wanted, and the request is dropped.
void LinkChecker::onHeaders(Job* job)
{
    QNetworkReply* reply = job->reply;
    // metaDataChanged can come more than once for a reply; a status already noted means the
    // headers were taken.
    if (!reply || job->status != 0)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    job->status = status.toInt();
    job->reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    job->location = reply->rawHeader("Location");
    // Taken as finished now. The reply is deleted rather than aborted, which ends the transfer
    // without a second error when the whole error page came with the headers.
    onFinished(job);
}

void LinkChecker::onFinished(Job* job)
{
    QNetworkReply* reply = job->reply;
    if (!reply)
        return;
    // Cleared and disconnected before anything else, so this reply cannot end the job twice. It is
    // deleted later because this code may be running inside one of its own signals.
    job->reply = nullptr;
    job->timer->stop();
    reply->disconnect(this);
    reply->deleteLater();

    int status = job->status;
    QByteArray phrase = job->reasonPhrase;
    QByteArray location = job->location;
    if (status == 0) {
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // After a timeout a status that did arrive is not used, so the job is reported as timed
        // out.
        if (code.isValid() && !job->timedOut) {
            status = code.toInt();
            phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
            location = reply->rawHeader("Location");
        }
    }

    LinkResult result;
    result.checkedAt = nowToTheSecond();
    result.httpCode = status;
    if (job->redirects > 0)
        result.finalAddress = job->url.toString(QUrl::FullyEncoded);

    if (status <= 0) {
        result.outcome = LinkOutcome::Unreachable;
        result.reason =
            job->timedOut ? QStringLiteral("timed out after %1 s").arg(seconds(m_options.timeoutMs))
                          : unreachableReason(reply);
        complete(job, result);
        return;
    }

    if (isRedirect(status)) {
        // A relative Location is resolved against the address just asked: "/new" keeps its scheme
        // and host.
        const QUrl next = job->url.resolved(QUrl::fromEncoded(location.trimmed()));
        // Emptiness is tested separately because an empty Location resolves to the address just
        // asked, which is valid and would be asked again.
        if (location.trimmed().isEmpty() || !next.isValid()) {
            result.outcome = LinkOutcome::Error;
            result.reason = QStringLiteral("redirect without a valid Location");
            complete(job, result);
            return;
        }
        // job->redirects counts those accepted so far: with a limit of 5 the sixth is reported as
        // an error, together with the address it pointed to.
        if (job->redirects >= m_options.maxRedirects) {
            result.outcome = LinkOutcome::Error;
            result.reason = QStringLiteral("more than %1 redirects").arg(m_options.maxRedirects);
            result.finalAddress = next.toString(QUrl::FullyEncoded);
            complete(job, result);
            return;
        }
        ++job->redirects;
        // A single temporary redirect makes the whole chain temporary, even when later ones are
        // permanent.
        job->permanent = job->permanent && (status == 301 || status == 308);
        const QString scheme = next.scheme().toLower();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        if (!web || next.host().isEmpty()) {
            // Moved somewhere this check does not go: the address is all it can report.
            result.outcome = LinkOutcome::Moved;
            result.permanent = job->permanent;
            result.finalAddress = next.toString(QUrl::FullyEncoded);
            result.reason =
                web ? messages::linkNotFollowedNoHost() : messages::linkNotFollowedScheme(scheme);
            complete(job, result);
            return;
        }
        job->next = next;
        job->redirectStatus = status;
        follow(job);
        return;
    }

    // Many servers answer HEAD with 405 or 501, and some with another error while GET works: an
    // error is only reported once GET says so too.
    if (!job->useGet && status >= 400) {
        // The job keeps its share of the host and its place in the chain. Nothing sets useGet
        // back, so later redirects are asked with GET from the start.
        job->useGet = true;
        send(job);
        return;
    }

    if (status >= 200 && status < 300) {
        result.outcome = job->redirects > 0 ? LinkOutcome::Moved : LinkOutcome::Ok;
        result.permanent = job->redirects > 0 && job->permanent;
    } else if (status == 404 || status == 410) {
        result.outcome = LinkOutcome::Gone;
    } else {
        // Takes in whatever is left, such as 403, 500 or an unfollowed 3xx, with the server's own
        // phrase as the reason.
        result.outcome = LinkOutcome::Error;
        result.reason = QString::fromLatin1(phrase).trimmed();
    }
    complete(job, result);
}

// A redirect to an http or https address: followed, unless it leads from a host that is not local
// to one that is. A host name is judged by its addresses, looked up first where it is not known
// yet in this run.
void LinkChecker::follow(Job* job)
{
    // Answers true, false or not known yet. The last sends the job to lookUp, which calls follow
    // again from the top once the answers are stored in m_localHosts.
    const auto judged = [this](const QString& host) -> std::optional<bool> {
        if (isLocalHostName(host))
            return true;
        if (!addressOf(host).isNull())
            return false;
        const auto found = m_localHosts.constFind(host);
        if (found == m_localHosts.constEnd())
            return std::nullopt;
        return *found;
    };
    const QUrl next = job->next;
    const QString target = next.host().toLower();
    // The same host again is what was just asked, whatever its kind.
    if (target != job->host) {
        const std::optional<bool> local = judged(target);
        if (!local) {
            lookUp(job, {target});
            return;
        }
        if (*local) {
            QStringList unknown;
            bool allLocal = true;
            for (const QString& host : job->chain) {
                const std::optional<bool> known = judged(host);
                if (!known)
                    unknown.append(host);
                else
                    allLocal = allLocal && *known;
            }
            // One host known not to be local settles the refusal, so the unknown ones are looked
            // up only while the answer still depends on them.
            if (allLocal && !unknown.isEmpty()) {
                lookUp(job, unknown);
                return;
            }
            if (!allLocal) {
                LinkResult result;
                result.checkedAt = nowToTheSecond();
                result.httpCode = job->redirectStatus;
                result.outcome = LinkOutcome::Moved;
                result.permanent = job->permanent;
                result.finalAddress = next.toString(QUrl::FullyEncoded);
                result.reason = messages::linkNotFollowedLocal(next.host());
                complete(job, result);
                return;
            }
        }
    }
    job->url = next;
    if (!job->chain.contains(target))
        job->chain.append(target);
    if (target == job->host) {
        // The job still holds its share of this host, so it can go on without queueing.
        send(job);
    } else {
        // The share of the old host is given back before the job waits for the new one; it then
        // counts against the new host's limit when pump takes it up.
        release(job);
        queue(target, Waiting{job->index, job}, true);
        pump();
    }
}

// Looks up `hosts` and judges the job's redirect again once every answer is in. The lookups
// share the time limit of a request.
void LinkChecker::lookUp(Job* job, const QStringList& hosts)
{
    // Set for all hosts before the first lookup begins, so an answer that comes at once cannot
    // bring the count to zero early. Meanwhile the job keeps its share of the old host, since only
    // follow and complete release it.
    job->lookups = int(hosts.size());
    const int round = ++job->lookupRound;
    const quint64 serial = job->serial;
    const quint64 run = m_run;
    // Finds the job by serial instead of holding its pointer, because it may have been completed
    // and destroyed by the time an answer comes.
    const auto waiting = [this, serial, run, round]() -> Job* {
        if (!m_running || m_run != run)
            return nullptr;
        Job* current = jobOf(serial);
        return current && current->lookupRound == round && current->lookups > 0 ? current : nullptr;
    };
    for (const QString& host : hosts) {
        m_options.lookup(host, this, [this, host, run, waiting](const QStringList& addresses) {
            if (!m_running || m_run != run)
                return;
            // Stored even when this job has stopped waiting, since other jobs of the run may need
            // it. One local address among several is enough to make the host local.
            m_localHosts.insert(host,
                                std::any_of(addresses.begin(), addresses.end(),
                                            [](const QString& a) { return isLocalAddress(a); }));
            if (Job* current = waiting(); current && --current->lookups == 0)
                follow(current);
        });
    }
    QTimer::singleShot(m_options.timeoutMs, this, [this, waiting] {
        Job* current = waiting();
        if (!current)
            return;
        // Makes this round's late answers find no waiting job.
        current->lookups = 0;
        LinkResult result;
        result.checkedAt = nowToTheSecond();
        result.outcome = LinkOutcome::Unreachable;
        result.httpCode = current->redirectStatus;
        result.finalAddress = current->next.toString(QUrl::FullyEncoded);
        result.reason = QStringLiteral("timed out after %1 s").arg(seconds(m_options.timeoutMs));
        complete(current, result);
    });
}

LinkChecker::Job* LinkChecker::jobOf(quint64 serial) const
{
    for (const auto& job : m_jobs) {
        if (job->serial == serial)
            return job.get();
    }
    return nullptr;
}

// Every job that runs to its end passes through here. The job is released and destroyed before the
// signals go out, so handlers meet consistent counters and may stop or restart the run; only the
// index is kept, to name the target.
void LinkChecker::complete(Job* job, const LinkResult& result)
{
    release(job);
    const int index = job->index;
    retire(job);
    ++m_done;
    const quint64 run = m_run;
    emit checked(m_targets[index], result);
    if (!m_running || m_run != run)
        return;
    emit progress(m_done, total());
    if (!m_running || m_run != run)
        return;
    if (m_done == total())
        endRun(false);
    else
        pump();
}

void LinkChecker::release(Job* job)
{
    Host& host = m_hosts[job->host];
    --host.active;
    --m_inFlight;
    // pump drops a host from the order when its queue runs empty. If jobs wait and it is not
    // listed, it must be entered again here or they would never be sent.
    if (!host.waiting.empty() && !host.listed) {
        host.listed = true;
        m_hostOrder.push_back(job->host);
    }
}

// Its reply is already let go; nothing refers to the job any more.
void LinkChecker::retire(Job* job)
{
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                 [job](const std::unique_ptr<Job>& j) { return j.get() == job; });
    if (it == m_jobs.end())
        return;
    // Swapping with the last one avoids moving the rest; the order of m_jobs carries no meaning.
    std::swap(*it, m_jobs.back());
    m_jobs.pop_back();
}

void LinkChecker::stop()
{
    if (m_running)
        endRun(true);
}

void LinkChecker::endRun(bool stopped)
{
    // Cleared first, so that a callback arriving during or after the cleanup sees that the run is
    // over.
    m_running = false;
    for (const auto& job : m_jobs) {
        if (QNetworkReply* reply = job->reply) {
            job->reply = nullptr;
            job->timer->stop(); // it would fire into a job that is gone
            // Disconnected before the abort, which would otherwise emit finished into onFinished
            // and report a result for a request that was merely dropped.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
    m_jobs.clear();
    m_hosts.clear();
    m_hostOrder.clear();
    m_inFlight = 0;
    if (m_manager) {
        // Deleted later because the run can end inside a signal from one of the manager's replies.
        m_manager->deleteLater();
        m_manager = nullptr;
    }
    // Comes last, when the run's state is already cleared, so a handler may start a new run.
    emit finished(stopped);
}
