#pragma once

#include "commands/command_error.h"
#include "store/journal.h"
#include "store/run_state.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// MERGE: the open list and another copy of it (a copy a sync tool put beside it, or any file
// picked) brought together slot by slot against their common base.
namespace merge {

// A copy a sync tool made of `fileName` when two machines changed it apart:
// "<stem>.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX.<ext>" for "<stem>.<ext>" (a name without an
// extension gets the part at its end). The date and time must be real, the last part seven
// letters or digits of a device ID (A to Z, 2 to 7).
bool isConflictCopyName(const QString& name, const QString& fileName);
// The conflict copies of the file at `path` that lie beside it, oldest first (by their names'
// time stamps).
QStringList conflictCopiesOf(const QString& path);

// One copy's slots read `count` at a time from slot `first` (from 1) into `out`; the bytes read,
// fewer where the copy ends, -1 on a failure.
using SlotReader = std::function<qint64(int first, int count, char* out)>;

struct Copy {
    SlotReader read;
    int count = 0;                        // the copy's slot count
    std::vector<journal::Record> journal; // its journal's records, oldest first (may be empty)
};

// An older version of the list both copies come from (a day's backup), usable as the base where
// the journals do not reach.
struct Backup {
    SlotReader read;
    int count = 0;
    QDate day;
};

enum class BaseSource {
    Journals, // every difference explained by the journals' records
    Backups,  // some only by a day's backup
    None,     // some by neither: those are conflicts
};

struct Conflict {
    int slot = 0; // in the open list
    QByteArray ours;
    QByteArray theirs;
};

// A slot the other copy alone changed, with what the open list holds there now.
struct Change {
    int slot = 0;
    QByteArray ours;
    QByteArray theirs;
};

// What the merge would do, before the user chose.
struct Plan {
    // Slots the other copy alone changed: its bytes go into the open list's slot.
    std::vector<Change> theirs;
    // Slots the other copy added at the end (after the base), appended after the open list's.
    QByteArray appended; // whole slots
    std::vector<Conflict> conflicts;
    int fromOurs = 0;  // slots the open list alone changed or added, kept as they are
    int same = 0;      // slots both changed to the same bytes
    int baseSlots = 0; // the common base's slot count as far as it is known
    int ourSlots = 0;  // the open list's slot count when planned
    BaseSource base = BaseSource::Journals;
    int setAside = 0;     // journal records that do not match their copy's slots, not used
    QString otherJournal; // the other copy's journal that was read, empty when none was
    std::optional<CommandError> error;
};

// The three-way rule: every slot where the copies differ is explained by a base (each copy's
// journal: the bytes a slot held before that copy's first write of it that the other copy's
// journal does not hold too; else a backup dated before that first write), then:
// changed on one side only: that side's bytes; on both to the same bytes: once; on both
// differently, or deleted on one side and changed on the other: a conflict; no base: a conflict.
// Slots added after the base on both sides are all kept, the other copy's appended.
Plan plan(const Copy& ours, const Copy& theirs, const std::vector<Backup>& backups = {});

enum class Choice { Ours, Theirs, Both };

// The slots to write for `plan` with one choice per conflict: slot overwrites (slot, bytes) and
// whole slots appended at the end. "Both" keeps the open list's bytes in the slot and appends the
// other copy's as a new entry (unless it is a deleted slot, whose texts the base holds).
struct Writes {
    std::vector<std::pair<int, QByteArray>> overwrites;
    QByteArray appended;
};
Writes resolve(const Plan& plan, const std::vector<Choice>& choices);

// What the merge wrote, for the user's message.
struct Outcome {
    bool written = false;
    int fromOurs = 0;
    int fromTheirs = 0;
    int conflicts = 0;
    int keptBoth = 0;
    QString movedTo; // where the other copy went (backup/), empty when it stayed
    std::optional<CommandError> error;
    QStringList warnings;
};

// Reads everything the merge compares and plans it: the open data file and its journal, the copy
// at `otherPath` and the journal that goes with it (of the candidates "<otherPath>.journal" and
// the conflict copies of the open file's journal, the one whose records match the copy's slots
// best), the open file's backups. A plan with `error` when something cannot be read.
Plan planFor(const RunState& run, const QString& otherPath);

// Writes `writes` into the open data file as one step of its journal (one RECORD UNDO takes it
// back whole), then moves the copy at `otherPath` (and its journal copy) into the backup folder.
Outcome apply(RunState& run, const Plan& plan, const std::vector<Choice>& choices,
              const QString& otherPath);

// Where a copy named `name` goes in `folder`: that name, or with ".2", ".3"… after it when taken.
QString movedName(const QString& folder, const QString& name);

// "1,000 from this list, 1,000 from the other copy, 12 conflicts kept both"
QString summary(const Outcome& outcome);

} // namespace merge
