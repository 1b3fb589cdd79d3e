#pragma once

#include "commands/link_results.h"
#include "commands/record_outcome.h"
#include "commands/set_data.h"
#include "commands/start_up.h"
#include "store/run_state.h"

#include <QObject>
#include <QStringList>
#include <optional>

class LinkRun;

// The open list: the data file, its slot count, its safety net (journal, backups, undo) and its
// link results, with the rest of the run's state beside them. Every write to the list goes
// through a method here, which runs the command and then announces what changed, so every window
// that shows the list follows it without asking. Qt Core only: a program without windows drives
// it the same way.
class SiteList : public QObject {
    Q_OBJECT
public:
    explicit SiteList(QObject* parent = nullptr);
    ~SiteList() override;

    // The state the commands take. Reading commands (VIEW, SHOW, GENERATE, the item editor) run
    // on it directly; whatever writes the data file or opens another goes through this class.
    RunState& run() { return m_run; }
    const RunState& run() const { return m_run; }
    int count() const { return m_run.rec_count; }
    QString path() const;
    bool readOnly() const;

    // The record commands: APPEND, RECORD UPDATE, the record deletion, RECORD UNDO, RECORD REDO,
    // FIND's RESTORE.
    RecordOutcome append(const EntryFields& entry);
    RecordOutcome update(const EntryFields& entry);
    RecordOutcome deleteRecord(const EntryFields& entry);
    RecordOutcome undo();
    RecordOutcome redo();
    RecordOutcome restore(int slot);
    // A batch of slots (IMPORT BOOKMARK), written by `write` on the run state: the slot count is
    // taken from the file afterwards and every slot announced.
    template <typename Write> auto writeBatch(Write&& write)
    {
        const Before before = remember();
        auto result = write(m_run);
        recount();
        announce(before, 0, true);
        return result;
    }

    // What a view of the list was made against: the data file and its slot count. The list has
    // changed since when either differs.
    struct Stamp {
        QString path;
        int count = -1;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const { return {m_run.data_file, m_run.rec_count}; }

    // The data file opened (the load sequence, SET DATA, the data file named in run().data_file).
    commands::StartUpOutcome load_sequence(EnvTable& table);
    commands::SetDataOutcome set_data(const EnvTable& table);
    std::optional<CommandError> open_data_file();
    // The end of the run: every file closed.
    void close();

    // What the journal and the backups have to tell (a damaged journal tail, a backup that
    // failed), taken once.
    QStringList takeWarnings();

    // The link check results of the open data file: its side file, and what a check under way
    // has found. The one set every view reads.
    const LinkResults& links() const { return m_links; }
    // The link check over this list; its results are links().
    LinkRun& linkRun() const { return *m_linkRun; }

signals:
    // Slots first .. last were written (a deleted slot made live, an entry changed, a batch).
    void slotsWritten(int first, int last);
    // The file holds `count` slots now.
    void countChanged(int count);
    // Another data file is open (or the same one again): everything shown of the list is stale.
    void reopened();
    void readOnlyChanged(bool readOnly);
    // The link check found a result for `slot`; the run over the list is over.
    void linkResultChanged(int slot);
    void linkCheckFinished();

private:
    struct Before {
        int count;
        bool readOnly;
        QString path;
    };
    Before remember() const;
    void recount();
    RecordOutcome recorded(const Before& before, RecordOutcome outcome);
    // `written` is the slot a command wrote (0 for none); `batch` announces every slot from the
    // first that may have changed.
    void announce(const Before& before, int written, bool batch);
    void opened(const Before& before);
    void loadLinks();

    RunState m_run;
    LinkResults m_links;
    LinkRun* m_linkRun;
};
