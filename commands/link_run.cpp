/*
 * Checks the addresses found in one data file and keeps the results in step with a side file.
 * prepare() reads the entries and drops remembered results that no longer match their slot; plan()
 * picks the addresses to contact; start() hands them to a LinkChecker, whose signals come back
 * here to record each result and save at intervals. prepare() must come before plan() and start(),
 * which work from the entries, hashes and side path it stores.
 */
#include "commands/link_run.h"

#include "store/data_file.h"

#include <QSet>

LinkRun::LinkRun(LinkResults& results, QObject* parent) : QObject(parent), m_results(results) {}

LinkRun::~LinkRun()
{
    if (!isRunning())
        return;
    // Disconnected before stopping, so that a finished signal cannot run the lambda from start(),
    // which would emit from an object being destroyed.
    m_checker->disconnect(this);
    m_checker->stop();
    save(); // nobody is left to tell of a failure
}

LinkPrepared LinkRun::prepare(const DataFile& file, int count, const QList<int>& only)
{
    if (isRunning())
        stop();
    m_entries.clear();
    m_hashes.clear();
    m_results.clear();
    m_only = only;
    m_dataPath = file.path();
    m_sidePath = LinkResults::sidePath(m_dataPath);
    LinkPrepared prepared;
    prepared.error = collectLinkTargets(file, count, {}, &m_entries);
    if (prepared.error)
        return prepared;
    for (const LinkTarget& t : m_entries)
        m_hashes.insert(t.slot, t.hash);
    StoreError note;
    if (!m_results.load(m_sidePath, &note))
        prepared.sideNote = CommandError::of(note);
    m_results.retainMatching(m_hashes);
    return prepared;
}

LinkPlan LinkRun::plan(bool skipRecent) const
{
    QList<LinkTarget> wanted;
    if (m_only.isEmpty()) {
        wanted = m_entries;
    } else {
        const QSet<int> only(m_only.begin(), m_only.end());
        for (const LinkTarget& t : m_entries) {
            if (only.contains(t.slot))
                wanted.append(t);
        }
    }
    return planLinkCheck(wanted, m_results, skipRecent ? m_recheckDays : 0,
                         QDateTime::currentDateTimeUtc());
}

const LinkResult* LinkRun::resultOf(int slot) const
{
    return m_results.find(slot, m_hashes.value(slot));
}

void LinkRun::start(bool skipRecent, const LinkCheckOptions& options)
{
    if (isRunning())
        return;
    const LinkPlan p = plan(skipRecent);
    // The old checker goes only now, so done() and total() still answer for a finished run until
    // the next one begins.
    delete m_checker;
    m_checker = new LinkChecker(options, this);
    m_unsaved = 0;
    connect(m_checker, &LinkChecker::checked, this,
            [this](const LinkTarget& target, const LinkResult& result) {
                m_results.set(target.slot, target.hash, result);
                ++m_unsaved;
                emit resultChanged(target.slot);
                if (m_unsaved >= SaveEvery)
                    save(); // a failure is told at the end, when the last save fails too
            });
    connect(m_checker, &LinkChecker::progress, this, &LinkRun::progress);
    connect(m_checker, &LinkChecker::finished, this,
            [this](bool stopped) { emit finished(stopped, save()); });
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Cut to whole seconds: 10:15:30.250 becomes 10:15:30.000.
    now = now.addMSecs(-now.time().msec());
    for (const LinkTarget& t : p.notCheckable) {
        LinkResult result;
        result.reason = checkableAddress(t.address).reason;
        result.checkedAt = now;
        m_results.set(t.slot, t.hash, result);
        emit resultChanged(t.slot);
    }
    m_checker->start(p.contact);
}

void LinkRun::stop()
{
    if (m_checker)
        m_checker->stop();
}

std::optional<CommandError> LinkRun::save()
{
    // Reset even when the write then fails, so the next attempt waits for another SaveEvery
    // results.
    m_unsaved = 0;
    StoreError error;
    if (m_results.save(m_sidePath, &error))
        return std::nullopt;
    return CommandError::of(error);
}
