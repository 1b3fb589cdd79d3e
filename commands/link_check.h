#pragma once

#include "commands/command_error.h"
#include "commands/link_results.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataFile;
class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

// One entry to check: its slot, the hash of its stored bytes when it was read, and its address.
struct LinkTarget {
    int slot = 0;
    QByteArray hash;
    QString address;
};

// Looks up the addresses of a host name, as text ("192.0.2.7", "::1"), for the redirect rule:
// `done` is called once, later, from the event loop of `context`'s thread (never once `context` is
// gone), with none when the name is not found.
using HostLookup = std::function<void(const QString& host, QObject* context,
                                      std::function<void(const QStringList& addresses)> done)>;

// The system's resolver (QHostInfo, whose cache the requests then use as well).
HostLookup systemHostLookup();

// True for a host this machine or its local network answers for: loopback, link-local and
// private addresses (10/8, 172.16/12, 192.168/16, 169.254/16, 0/8; ::1, ::, fe80::/10, fc00::/7,
// fec0::/10; an IPv4-mapped IPv6 address as its IPv4 one) and the names reserved for them
// (localhost, *.localhost, *.local, *.home.arpa, *.internal). `host` is a name or an address.
bool isLocalHostName(const QString& host);
bool isLocalAddress(const QString& address);

struct LinkCheckOptions {
    int timeoutMs = 10'000; // per request; a redirect or the GET after a refused HEAD gets its own
    int maxParallel = 8;
    int maxPerHost = 2;
    int maxRedirects = 5;
    QByteArray userAgent;
    HostLookup lookup; // systemHostLookup() when empty

    // The time limit from the settings (group links/, key timeout_seconds, 10 by default, from
    // 0.1 to 600), everything else as above, and linkCheckUserAgent().
    static LinkCheckOptions fromSettings(QSettings& settings);
};

// "FELDO-ZORVAL/<version> (link check)".
QByteArray linkCheckUserAgent();

// Days after which a later run checks an entry again when asked to skip recent ones (group
// links/, key recheck_days, 30 by default).
int linkRecheckDays(QSettings& settings);

// Whether the address (trimmed) is an http or https address with a host: its URL, or the reason
// it is not checked, as a result stores it.
struct CheckableAddress {
    std::optional<QUrl> url;
    QString reason; // when there is no url
};
CheckableAddress checkableAddress(const QString& address);

// The live slots among 1 .. count of the file, with their hashes and addresses. `only`, when not
// empty, limits them to those slot numbers. Returns nothing when they are read, else why not.
std::optional<CommandError> collectLinkTargets(const DataFile& file, int count,
                                               const QList<int>& only, QList<LinkTarget>* targets);

// What a run will do with `targets`: which addresses it contacts, and which entries it passes
// over. With recheckDays > 0, an entry checked less than that many days before `now` (and not
// changed since) is passed over.
struct LinkPlan {
    QList<LinkTarget> contact;
    QList<LinkTarget> notCheckable; // not http/https: listed as NOT CHECKED
    int recent = 0;                 // passed over as checked recently
};
LinkPlan planLinkCheck(const QList<LinkTarget>& targets, const LinkResults& known, int recheckDays,
                       const QDateTime& now);

// The check itself: HEAD requests (a GET that stops at the headers where HEAD is refused or
// answered with an error), redirects followed by hand so permanent and temporary ones are told
// apart, a time limit per request, at most maxParallel at once and maxPerHost to any one host.
// A redirect is followed only to an http or https address, and to a local host (isLocalHostName,
// or a name with any local address) only while every host of the chain so far was local too: a
// site on the internet cannot make the check knock on this machine's or its network's services,
// while the user's own entry on such a host is checked as asked. What is not followed is MOVED,
// with the reason.
// Everything runs on the calling thread's event loop; the network manager exists only while a
// run lasts, so nothing is contacted before start().
class LinkChecker : public QObject {
    Q_OBJECT
public:
    explicit LinkChecker(LinkCheckOptions options, QObject* parent = nullptr);
    ~LinkChecker() override;

    // Starts a run over `targets` (addresses that are not checkable come back as NotChecked). The
    // first signals come from the event loop, never from inside start().
    void start(const QList<LinkTarget>& targets);
    // Ends the run at once: requests under way are aborted and give no result; finished(true).
    void stop();

    bool isRunning() const { return m_running; }
    int done() const { return m_done; }
    int total() const { return int(m_targets.size()); }
    const LinkCheckOptions& options() const { return m_options; }

signals:
    // A receiver may call stop() but must not delete the checker from these.
    void checked(const LinkTarget& target, const LinkResult& result);
    void progress(int done, int total);
    void finished(bool stopped);

private:
    struct Job;
    // An address waiting for its host's share: a target not yet begun (job null), or a job
    // redirected there.
    struct Waiting {
        int index = 0;
        Job* job = nullptr;
    };
    struct Host {
        int active = 0;
        std::deque<Waiting> waiting;
        bool listed = false;
    };

    void kick();
    void queue(const QString& hostName, Waiting waiting, bool front);
    void pump();
    void send(Job* job);
    void onHeaders(Job* job);
    void onFinished(Job* job);
    void follow(Job* job);
    void lookUp(Job* job, const QStringList& hosts);
    Job* jobOf(quint64 serial) const;
    void complete(Job* job, const LinkResult& result);
    void release(Job* job);
    void retire(Job* job);
    void endRun(bool stopped);

    LinkCheckOptions m_options;
    QList<LinkTarget> m_targets;
    // Only the jobs under way exist (at most maxParallel, and those redirected to a busy host), so
    // a long list costs a host name per target, not a request's state.
    std::vector<std::unique_ptr<Job>> m_jobs;
    QHash<QString, Host> m_hosts;
    QHash<QString, bool> m_localHosts; // host names looked up in this run: local or not
    std::deque<QString> m_hostOrder;   // hosts with waiting jobs, served in turn
    QNetworkAccessManager* m_manager = nullptr;
    int m_inFlight = 0;
    int m_done = 0;
    bool m_running = false;
    bool m_pumping = false;
    bool m_pumpAgain = false;
    quint64 m_run = 0; // tells a deferred kick of an earlier run from this one
    quint64 m_serial = 0;
};
