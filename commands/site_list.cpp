/*
 * Wraps the commands that change the open list so that each change is followed by signals. A
 * method takes a snapshot with remember(), runs the command on m_run, and then compares the new
 * state with the snapshot: announce() does this for written slots, opened() for a newly opened
 * file. Signals go out after the command has returned, so a receiver reads the new state.
 */
#include "commands/site_list.h"

#include "commands/append_record.h"
#include "commands/data_file_open.h"
#include "commands/delete_record.h"
#include "commands/link_run.h"
#include "commands/slot_write.h"
#include "commands/undo.h"
#include "commands/update_record.h"

SiteList::SiteList(QObject* parent) : QObject(parent), m_linkRun(new LinkRun(m_links, this))
{
    connect(m_linkRun, &LinkRun::resultChanged, this, [this](int slot) {
        // A result for another file is dropped, as its slot number means nothing in the list now
        // open.
        if (m_linkRun->dataPath() == path())
            emit linkResultChanged(slot);
    });
    connect(m_linkRun, &LinkRun::finished, this, [this] { emit linkCheckFinished(); });
}

// Left to the QObject parent, the run would be deleted only after the members, m_links among them,
// were gone.
SiteList::~SiteList()
{
    delete m_linkRun; // saves what a run under way found, while the results still exist
    m_linkRun = nullptr;
}

QString SiteList::path() const
{
    return m_run.data_handle.isOpen() ? m_run.data_handle.path() : QString();
}

// No open file counts as read-only, so closing or failing to open a writable one changes this too.
bool SiteList::readOnly() const
{
    return !m_run.data_handle.isOpen() || m_run.data_handle.isReadOnly();
}

SiteList::Before SiteList::remember() const
{
    return {m_run.rec_count, readOnly(), path()};
}

void SiteList::recount()
{
    const int count = m_run.data_handle.slotCount();
    // A negative count keeps the old rec_count.
    if (count >= 0)
        m_run.rec_count = count;
}

void SiteList::announce(const Before& before, int written, bool batch)
{
    if (batch) {
        // The larger count covers slots that are gone as well: going from 120 slots to 100
        // announces 1 to 120, then the count 100. Receivers must accept slot numbers beyond the
        // new count.
        const int last = qMax(before.count, m_run.rec_count);
        if (last > 0)
            emit slotsWritten(1, last);
    } else if (written > 0) {
        emit slotsWritten(written, written);
    }
    if (m_run.rec_count != before.count)
        emit countChanged(m_run.rec_count);
    if (readOnly() != before.readOnly)
        emit readOnlyChanged(readOnly());
}

RecordOutcome SiteList::recorded(const Before& before, RecordOutcome outcome)
{
    announce(before, outcome.written, outcome.manyWritten);
    return outcome;
}

RecordOutcome SiteList::append(const EntryFields& entry)
{
    // Taken in a statement of its own, because C++ does not fix the order in which arguments are
    // evaluated: inside the call below, the snapshot could already hold the count after the
    // append.
    const Before before = remember();
    return recorded(before, commands::append(m_run, entry));
}

RecordOutcome SiteList::update(const EntryFields& entry)
{
    const Before before = remember();
    return recorded(before, commands::update(m_run, entry));
}

RecordOutcome SiteList::deleteRecord(const EntryFields& entry)
{
    const Before before = remember();
    return recorded(before, commands::delete_record(m_run, entry));
}

RecordOutcome SiteList::undo()
{
    const Before before = remember();
    return recorded(before, commands::record_undo(m_run));
}

RecordOutcome SiteList::redo()
{
    const Before before = remember();
    return recorded(before, commands::record_redo(m_run));
}

RecordOutcome SiteList::restore(int slot)
{
    const Before before = remember();
    return recorded(before, commands::restore(m_run, slot));
}

void SiteList::loadLinks()
{
    // A check still running over this very file keeps the results it has; another file's run
    // ends here (what it found is in its own side file).
    if (m_linkRun->isRunning() && m_linkRun->dataPath() == path())
        return;
    // The run puts its results in m_links, so it is stopped before that set is loaded anew or
    // cleared.
    if (m_linkRun->isRunning())
        m_linkRun->stop();
    StoreError note; // a damaged side file reads as nothing checked; CHECK LINKS tells why
    if (m_run.data_handle.isOpen())
        m_links.load(LinkResults::sidePath(m_run.data_handle.path()), &note);
    else
        m_links.clear();
}

void SiteList::opened(const Before& before)
{
    // Comes before the signals, so that a view redrawing on reopened() finds the links of the new
    // file.
    loadLinks();
    emit reopened();
    if (m_run.rec_count != before.count)
        emit countChanged(m_run.rec_count);
    if (readOnly() != before.readOnly)
        emit readOnlyChanged(readOnly());
}

commands::StartUpOutcome SiteList::load_sequence(EnvTable& table)
{
    const Before before = remember();
    commands::StartUpOutcome outcome = commands::load_sequence(m_run, table);
    opened(before);
    return outcome;
}

commands::SetDataOutcome SiteList::set_data(const EnvTable& table)
{
    const Before before = remember();
    commands::SetDataOutcome outcome = commands::set_data(m_run, table);
    // A refusal changed nothing, so the views are left alone. A mere openWarning still announces
    // the reopening.
    if (!outcome.refused)
        opened(before);
    return outcome;
}

std::optional<CommandError> SiteList::open_data_file()
{
    const Before before = remember();
    std::optional<CommandError> error = commands::open_data_file(m_run);
    // Also done when opening failed, since what was shown before is stale either way.
    opened(before);
    return error;
}

void SiteList::close()
{
    // The link check is stopped before the files close. No signal tells of the closing.
    if (m_linkRun->isRunning())
        m_linkRun->stop();
    commands::close_files(m_run);
}

QStringList SiteList::takeWarnings()
{
    // The leading :: is needed: the member of the same name hides the free function.
    return ::takeWarnings(m_run);
}
