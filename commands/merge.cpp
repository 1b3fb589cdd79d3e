/*
 * Merges another copy of the data file into the open one, slot by slot, as a three-way comparison
 * whose base is pieced together from the two journals and, failing those, from older backups.
 * planFor() gathers copies, journals and backups and passes them to plan(), which only reads and
 * sorts the differences into changes to take over, conflicts and slots to append. apply() first
 * checks that the open file still is what the plan was made on, then has resolve() turn plan and
 * choices into writes, stores them as one unit and moves a conflict copy into the backup folder.
 */
#include "commands/merge.h"

#include "commands/messages.h"
#include "commands/slot_write.h"
#include "store/backup.h"
#include "store/data_file.h"
#include "store/site_record.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace merge {

namespace {

using journal::Kind;
using journal::Record;

// "sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX" with a real date and time and a device ID's letters.
bool isConflictTag(QStringView tag)
{
    static const QRegularExpression pattern(
        QStringLiteral("^sync-conflict-(\\d{8})-(\\d{6})-[A-Z2-7]{7}$"));
    const auto match = pattern.match(tag.toString());
    if (!match.hasMatch())
        return false;
    // The pattern only counts digits: 20240230 passes it, but gives an invalid QDate here and is
    // turned down.
    const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmss"));
    return day.isValid() && time.isValid();
}

constexpr int TagLength = 37; // "sync-conflict-" + 8 + 1 + 6 + 1 + 7

bool recordHasSlot(Kind kind)
{
    return kind == Kind::Write || kind == Kind::Undo || kind == Kind::Redo ||
           kind == Kind::UnitSlot;
}

// What one copy's own journal records (those the other copy's journal does not hold too) say.
struct History {
    QHash<int, QByteArray> firstBefore; // the bytes before this copy's first own write of a slot
    // The bytes this copy's latest own write of a slot left; historyOf() compares them with the
    // copy itself.
    QHash<int, QByteArray> lastAfter;
    QSet<int> added;        // first written as a new slot at the end
    qint64 baseLength = -1; // the least length before an own write
    qint64 earliest = -1;   // the time of the first own write
    // How many slots had their journal history dropped because the copy holds other bytes than it
    // says.
    int setAside = 0;
};

// Records found in both journals date from before the copies parted, so leaving them out keeps
// what this copy alone did. The journal is walked from oldest to newest: the first own record of a
// slot gives its earlier bytes, the last one its present bytes.
History historyOf(const Copy& side, const Copy& other)
{
    // The records both journals hold: found by their time, kind, slot and lengths, then compared
    // whole.
    const auto keyOf = [](const Record& r) {
        return qHashMulti(0, r.time, int(r.kind), r.slot, r.lengthBefore, r.lengthAfter, r.unit);
    };
    // A multi-hash, since different records can have the same key; same() has the final word. It
    // holds pointers into other.journal, which must not change while they are in use.
    QMultiHash<size_t, const Record*> shared;
    shared.reserve(qsizetype(other.journal.size()));
    for (const Record& record : other.journal)
        shared.insert(keyOf(record), &record);
    const auto same = [](const Record& x, const Record& y) {
        return x.kind == y.kind && x.extended == y.extended && x.slot == y.slot &&
               x.reused == y.reused && x.time == y.time && x.lengthBefore == y.lengthBefore &&
               x.lengthAfter == y.lengthAfter && x.entries == y.entries && x.unit == y.unit &&
               x.before == y.before && x.after == y.after;
    };
    const auto isShared = [&](const Record& record) {
        for (auto it = shared.constFind(keyOf(record));
             it != shared.cend() && it.key() == keyOf(record); ++it)
            if (same(**it, record))
                return true;
        return false;
    };
    History history;
    for (const Record& record : side.journal) {
        // Skipped before anything is counted, so the time of such a record never moves `earliest`.
        if (record.kind == Kind::Gap || record.kind == Kind::UnitEnd)
            continue;
        if (isShared(record))
            continue;
        if (history.earliest < 0 || record.time < history.earliest)
            history.earliest = record.time;
        if (journal::isOneSlot(record.kind) || journal::isUnitHead(record.kind)) {
            // The least length wins, not the first: it marks the slots that were there before any
            // recorded own write that counts here.
            if (history.baseLength < 0 || record.lengthBefore < history.baseLength)
                history.baseLength = record.lengthBefore;
        }
        if (!recordHasSlot(record.kind) || record.slot < 1)
            continue;
        // Only a slot's first own record gets in here. When slot 7 goes from A to B and later from
        // B to C, firstBefore keeps A while lastAfter ends up as C.
        if (!history.firstBefore.contains(record.slot) && !history.added.contains(record.slot)) {
            if (record.extended)
                history.added.insert(record.slot);
            else
                history.firstBefore.insert(record.slot, record.before);
        }
        history.lastAfter.insert(record.slot, record.after);
    }
    // A record's slot must hold what the copy's last own write left there; where it does not, the
    // journal is not this copy's (or not of these bytes), and it is set aside for that slot.
    QByteArray bytes(slot::Size, ' ');
    for (auto it = history.lastAfter.begin(); it != history.lastAfter.end();) {
        const int n = it.key();
        // The count is tested first, so a slot past the end of the copy is a mismatch without
        // being read.
        const bool matches =
            n <= side.count && side.read(n, 1, bytes.data()) > 0 && bytes == it.value();
        if (!matches) {
            // With its history gone the slot counts as not written by this copy, and plan() has to
            // find its base elsewhere. baseLength and earliest keep what the dropped records gave
            // them.
            history.firstBefore.remove(n);
            history.added.remove(n);
            ++history.setAside;
            it = history.lastAfter.erase(it);
        } else {
            ++it;
        }
    }
    return history;
}

bool isDeleted(const QByteArray& bytes)
{
    return slot::bytesDeleted(bytes.constData(), bytes.size());
}

QByteArray slotOf(const SlotReader& read, int n)
{
    // Filled with spaces beforehand, so a short read still gives a full slot. An empty result
    // therefore means that nothing could be read, and callers test for that.
    QByteArray bytes(slot::Size, ' ');
    if (read(n, 1, bytes.data()) <= 0)
        return {};
    return bytes;
}

struct Differing {
    int slot = 0;
    QByteArray ours;
    QByteArray theirs;
};

// The slots from `first` to `last` where the two copies differ, read a block at a time; nothing
// when either cannot be read.
std::optional<std::vector<Differing>> differingSlots(const Copy& ours, const Copy& theirs,
                                                     int first, int last)
{
    std::vector<Differing> out;
    constexpr int Block = DataFile::ScanBlockSlots;
    const qsizetype blockBytes = qsizetype(Block) * slot::Size;
    std::unique_ptr<char[]> a(new char[size_t(blockBytes)]);
    std::unique_ptr<char[]> b(new char[size_t(blockBytes)]);
    for (int from = first; from <= last; from += Block) {
        const int n = qMin(Block, last - from + 1);
        const qint64 want = qint64(n) * slot::Size;
        const qint64 gotA = ours.read(from, n, a.get());
        const qint64 gotB = theirs.read(from, n, b.get());
        // One unreadable block fails the whole range: a partial list of differences would pass for
        // a complete one.
        if (gotA < 0 || gotB < 0)
            return std::nullopt;
        // A copy shorter than it was counted reads as spaces from where it ends.
        std::memset(a.get() + gotA, ' ', size_t(want - qMin(gotA, want)));
        std::memset(b.get() + gotB, ' ', size_t(want - qMin(gotB, want)));
        // Equal blocks are done with after one comparison; the slots are looked at singly only in
        // a block that differs somewhere.
        if (std::memcmp(a.get(), b.get(), size_t(want)) == 0)
            continue;
        for (int i = 0; i < n; ++i) {
            const char* x = a.get() + qsizetype(i) * slot::Size;
            const char* y = b.get() + qsizetype(i) * slot::Size;
            if (std::memcmp(x, y, slot::Size) != 0)
                out.push_back({from + i, QByteArray(x, slot::Size), QByteArray(y, slot::Size)});
        }
    }
    return out;
}

} // namespace

bool isConflictCopyName(const QString& name, const QString& fileName)
{
    // The exact length makes the later tests sound: stem, dot, tag and extension must fill the
    // name without overlap. For "list.dat" it is 8 + 37 + 1 = 46, as in
    // "list.sync-conflict-20240131-101500-ABCDEFG.dat".
    if (fileName.isEmpty() || name.size() != fileName.size() + TagLength + 1)
        return false;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "name.ext" -> "name.<tag>.ext"; "name" -> "name.<tag>".
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    // A dot in first place starts no extension: for ".list" the stem is the whole name, and the
    // tag comes at the end.
    const QString ext = dot > 0 ? fileName.mid(dot) : QString();
    if (!name.startsWith(stem + QLatin1Char('.')) || !name.endsWith(ext))
        return false;
    return isConflictTag(QStringView(name).mid(stem.size() + 1, TagLength));
}

QStringList conflictCopiesOf(const QString& path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    QStringList found;
    // Hidden files are included because the copies of a file whose name starts with a dot start
    // with one too.
    const QStringList names = info.absoluteDir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (isConflictCopyName(name, fileName))
            found.append(info.absoluteDir().filePath(name));
    }
    // The tag's date and time sort as the times do.
    const qsizetype stemLength = fileName.lastIndexOf(QLatin1Char('.')) > 0
                                     ? fileName.lastIndexOf(QLatin1Char('.')) + 1
                                     : fileName.size() + 1;
    std::sort(found.begin(), found.end(), [stemLength](const QString& a, const QString& b) {
        // Skips the 14 characters of "sync-conflict-" and takes the 15 of date, hyphen and time.
        // For "list.dat" stemLength is 5, so the date starts at position 19. Copies with equal
        // times are ordered by path, which keeps the result the same from call to call.
        const QString x = QFileInfo(a).fileName().mid(stemLength + 14, 15);
        const QString y = QFileInfo(b).fileName().mid(stemLength + 14, 15);
        return x != y ? x < y : a < b;
    });
    return found;
}

// Works out each side's own history first, then how many slots the common base had and which
// backups can stand for it, and only then compares the copies. The base is needed to tell which
// side changed a differing slot. When a copy cannot be read, `error` is set and the rest of the
// plan is incomplete.
Plan plan(const Copy& ours, const Copy& theirs, const std::vector<Backup>& backups)
{
    Plan result;
    result.ourSlots = ours.count;
    const History mine = historyOf(ours, theirs);
    const History other = historyOf(theirs, ours);
    result.setAside = mine.setAside + other.setAside;

    const int common = qMin(ours.count, theirs.count);
    int baseSlots = common;
    // Without any recorded own write, all slots common to both copies count as base. Otherwise the
    // lesser of the two base lengths limits it: with 12 slots here, 11 there and a first own write
    // made at a length of 10 slots, the base has 10, and slot 11 is an addition on both sides.
    if (mine.baseLength >= 0 || other.baseLength >= 0) {
        qint64 length = -1;
        for (qint64 l : {mine.baseLength, other.baseLength})
            if (l >= 0 && (length < 0 || l < length))
                length = l;
        baseSlots = qMin(common, DataFile::slotCountForLength(length));
    }
    result.baseSlots = baseSlots;

    // Backups older than the first own write of either side can stand for the base.
    qint64 earliest = -1;
    for (qint64 t : {mine.earliest, other.earliest})
        if (t >= 0 && (earliest < 0 || t < earliest))
            earliest = t;
    std::vector<const Backup*> usable;
    if (earliest >= 0) {
        // Backups carry only a day, so one from the day of the first own write is left out too: it
        // may already hold that write. Without any own write there is no such day and no backup is
        // used.
        const QDate divergence = QDateTime::fromMSecsSinceEpoch(earliest).date();
        for (const Backup& b : backups)
            if (b.day.isValid() && b.day < divergence)
                usable.push_back(&b);
        // Newest first, so baseOf() takes the bytes closest to the moment the copies parted.
        std::sort(usable.begin(), usable.end(),
                  [](const Backup* a, const Backup* b) { return a->day > b->day; });
    }

    const auto baseOf = [&](int n, QByteArray* base) {
        const bool inMine = mine.firstBefore.contains(n);
        const bool inOther = other.firstBefore.contains(n);
        if (inMine && inOther) {
            // Two journals that disagree about the earlier bytes give no base; the slot becomes a
            // conflict instead of one side being believed.
            if (mine.firstBefore[n] != other.firstBefore[n])
                return false;
            *base = mine.firstBefore[n];
            return true;
        }
        // Only one side wrote the slot according to the journals, so the bytes before that write
        // are the base for both.
        if (inMine || inOther) {
            *base = inMine ? mine.firstBefore[n] : other.firstBefore[n];
            return true;
        }
        for (const Backup* b : usable) {
            // A backup too short to hold the slot says nothing about it; an older one may still do
            // so.
            if (n > b->count)
                continue;
            const QByteArray bytes = slotOf(b->read, n);
            if (bytes.isEmpty())
                continue;
            *base = bytes;
            result.base = BaseSource::Backups;
            return true;
        }
        return false;
    };

    // A differing slot within both copies.
    const auto differing = [&](int n, const char* a, const char* b) {
        const QByteArray o(a, slot::Size);
        const QByteArray t(b, slot::Size);
        // A slot number beyond the base does not mean the same entry on both sides. When both
        // copies grew from 10 to 11 slots, their slots 11 are two separate entries, and taking one
        // over the other would lose an entry.
        if (n > baseSlots || mine.added.contains(n) || other.added.contains(n)) {
            // Both added a slot here: ours stays, theirs comes after the open list's end.
            ++result.fromOurs;
            result.appended += t;
            return;
        }
        QByteArray base;
        // Without a base nobody can tell which side changed the slot, so the choice is left to the
        // user.
        if (!baseOf(n, &base)) {
            result.base = BaseSource::None;
            result.conflicts.push_back({n, o, t});
            return;
        }
        // The side that still equals the base did not change the slot. With base A, ours A and
        // theirs B, B is taken over; ours C and theirs A keeps C; ours C and theirs B is a
        // conflict.
        if (base == o)
            result.theirs.push_back({n, o, t});
        else if (base == t)
            ++result.fromOurs;
        else
            result.conflicts.push_back({n, o, t});
    };

    // The two copies are compared on two threads, each over half the slots it reads of both; the
    // few slots that differ are then weighed in order here.
    std::optional<std::vector<Differing>> found[2];
    // For 7 common slots the halves are 1 to 3 and 4 to 7. With 0 or 1 common slots a half is an
    // empty range, which gives an empty list and not an error.
    const int half = common / 2;
    {
        // Both threads call the same two read functions at once, so these must not share a buffer
        // or a file position. Each thread fills its own element of `found`, and the join comes
        // before either is looked at.
        std::thread second([&] { found[1] = differingSlots(ours, theirs, half + 1, common); });
        found[0] = differingSlots(ours, theirs, 1, half);
        second.join();
    }
    if (!found[0] || !found[1]) {
        result.error = CommandError::about(CommandError::Kind::MergeUnreadable, {});
        return result;
    }
    // First half, then second: the slots come in ascending order, and so do the conflicts and the
    // appended slots made from them. resolve() matches choices to conflicts by their position in
    // that order.
    for (const std::optional<std::vector<Differing>>& part : found)
        for (const Differing& d : *part)
            differing(d.slot, d.ours.constData(), d.theirs.constData());
    // Slots only the open list has stay; those it added count as its own.
    result.fromOurs += qMax(0, ours.count - qMax(common, baseSlots));
    // Slots only the other copy has: added there, or cut off here (an import taken back); those
    // the open list cut off and the other copy left as they were stay cut off.
    for (int n = common + 1; n <= theirs.count; ++n) {
        const QByteArray t = slotOf(theirs.read, n);
        if (t.isEmpty()) {
            result.error = CommandError::about(CommandError::Kind::MergeUnreadable, {});
            return result;
        }
        if (mine.firstBefore.contains(n) && mine.firstBefore[n] == t)
            continue;
        result.appended += t;
    }
    return result;
}

// Turns the plan into slots to overwrite and bytes to append. A conflict settled for our side
// needs no write, since the open list already holds those bytes.
Writes resolve(const Plan& plan, const std::vector<Choice>& choices)
{
    Writes writes;
    for (const Change& change : plan.theirs)
        writes.overwrites.emplace_back(change.slot, change.theirs);
    writes.appended = plan.appended;
    for (size_t i = 0; i < plan.conflicts.size(); ++i) {
        const Conflict& conflict = plan.conflicts[i];
        // A conflict without a choice keeps both versions, so a short or empty list of choices
        // drops no live entry of the other copy.
        const Choice choice = i < choices.size() ? choices[i] : Choice::Both;
        // Taking theirs overwrites the slot even when their version is a deletion. Keeping both
        // leaves ours in place and appends theirs, except for a deleted slot, which would only add
        // a dead entry at the end.
        if (choice == Choice::Theirs)
            writes.overwrites.emplace_back(conflict.slot, conflict.theirs);
        else if (choice == Choice::Both && !isDeleted(conflict.theirs))
            writes.appended += conflict.theirs;
    }
    // The changes taken over come before the settled conflicts, so the slots are out of order
    // until here: 3 and 9 followed by conflict 5 become 3, 5, 9.
    std::sort(writes.overwrites.begin(), writes.overwrites.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    return writes;
}

namespace {

// A file read for the merge: opened read-only, never through a link, a regular file.
class ReadFile {
public:
    // Nothing when it is open, else why not.
    std::optional<CommandError> open(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // The type and size are asked of the open descriptor, not of the path, so they belong to
        // the very file that is read later. After a failed open, fstat is not reached and errno
        // still tells why.
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return CommandError::about(CommandError::Kind::MergeOtherUnreadable, path, errno);
        if (!S_ISREG(st.st_mode))
            return CommandError::about(CommandError::Kind::MergeOtherNotRegular, path);
        m_size = st.st_size;
        return std::nullopt;
    }
    ~ReadFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    qint64 size() const { return m_size; }
    // Reads on until `length` bytes are there or the file ends, since one call may return fewer. A
    // result below `length` means the end of the file; any error gives -1, even after some bytes
    // were read. The offset is passed with each call, so two threads can read through one
    // descriptor.
    qint64 pread(qint64 offset, qint64 length, char* out) const
    {
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = ::pread(m_fd, out + done, size_t(length - done), offset + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }
    // Slots as DataFile reads them: a short last slot filled up with spaces.
    SlotReader reader() const
    {
        // Captures `this`, so the ReadFile must stay alive and in its place for as long as the
        // reader is used.
        return [this](int first, int count, char* out) -> qint64 {
            // Slots count from 1: slot 1 starts at byte 0, slot 3 at twice slot::Size.
            const qint64 at = qint64(first - 1) * slot::Size;
            const qint64 got = pread(at, qint64(count) * slot::Size, out);
            if (got < 0)
                return -1;
            if (got % slot::Size != 0) {
                // Rounded up to whole slots, which still fits the caller's buffer, because `got`
                // is at most `count` slots.
                const qint64 whole = got - got % slot::Size + slot::Size;
                std::memset(out + got, ' ', size_t(whole - got));
                return whole;
            }
            return got;
        };
    }

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

// Gives an empty list when the file cannot be opened or read in full; matching() then finds no
// hit, and planFor() passes over the candidate.
std::vector<Record> readJournal(const QString& path)
{
    std::vector<Record> records;
    ReadFile file;
    if (file.open(path))
        return records;
    const qint64 bound = Journal::readBound(1000) * 4;
    // Bytes after the last whole record are left out, and for a long journal only its end is read,
    // where the latest records are.
    const qint64 size = file.size() - file.size() % journal::RecordSize;
    const qint64 from = qMax<qint64>(0, size - bound);
    QByteArray bytes(qsizetype(size - from), Qt::Uninitialized);
    if (file.pread(from, bytes.size(), bytes.data()) != bytes.size())
        return records;
    for (qsizetype at = 0; at + journal::RecordSize <= bytes.size(); at += journal::RecordSize) {
        Record record;
        if (journal::decode(bytes.constData() + at, &record))
            records.push_back(std::move(record));
    }
    return records;
}

// How many of the journal's slot records name a slot whose bytes in `copy` are what they wrote.
int matching(const std::vector<Record>& records, const Copy& copy)
{
    // Goes from the newest record back and looks at each slot once, because only its latest write
    // can still be in the file. With slot 4 written as A and then as B, a copy holding B gives one
    // hit, and the record of A is not held against it.
    int hits = 0;
    QByteArray bytes(slot::Size, ' ');
    QSet<int> seen;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (!recordHasSlot(it->kind) || it->slot < 1 || it->slot > copy.count ||
            seen.contains(it->slot))
            continue;
        seen.insert(it->slot);
        if (copy.read(it->slot, 1, bytes.data()) > 0 && bytes == it->after)
            ++hits;
    }
    return hits;
}

} // namespace

QString movedName(const QString& folder, const QString& name)
{
    QString target = QDir(folder).filePath(name);
    // Tries "name", then "name.2", "name.3" and so on. exists() follows links and is false for a
    // link to nothing, so links are asked about separately; otherwise the rename would replace
    // one.
    for (int k = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++k)
        target = QDir(folder).filePath(name + QStringLiteral(".%1").arg(k));
    return target;
}

Plan planFor(const RunState& run, const QString& otherPath)
{
    Plan failed;
    const DataFile& file = run.data_handle;
    if (!file.isOpen()) {
        failed.error = CommandError::about(CommandError::Kind::DataFileNotOpen, run.data_file);
        return failed;
    }
    // Stops a merge of the open file with itself, also before its own path could be taken for a
    // copy and moved away.
    if (file.isFile(otherPath)) {
        failed.error = CommandError::about(CommandError::Kind::MergeOpenListItself, otherPath);
        return failed;
    }
    ReadFile other;
    if (std::optional<CommandError> unreadable = other.open(otherPath)) {
        failed.error = unreadable;
        return failed;
    }
    Copy ours;
    ours.count = qMax(0, file.slotCount());
    // Refers to the open file, so it is valid only during this call. The returned plan holds
    // copied bytes and no reader.
    ours.read = [&file](int first, int count, char* out) {
        return file.readSlots(first, count, out, nullptr);
    };
    ours.journal = run.safety.journalIfOpen().records();
    Copy theirs;
    theirs.count = DataFile::slotCountForLength(other.size());
    theirs.read = other.reader();

    // The other copy's journal: the candidate whose records its slots hold.
    const QString ourJournal = Journal::pathFor(file.path());
    QStringList candidates{Journal::pathFor(otherPath)};
    candidates += conflictCopiesOf(ourJournal);
    candidates.removeDuplicates();
    int best = 0;
    QString theirJournal;
    for (const QString& candidate : candidates) {
        // The open list's own journal is no evidence about the other copy: with it on both sides,
        // every record would count as shared and no own history would be left.
        if (QFileInfo(candidate).absoluteFilePath() == QFileInfo(ourJournal).absoluteFilePath())
            continue;
        std::vector<Record> records = readJournal(candidate);
        const int hits = matching(records, theirs);
        // A candidate needs at least one hit, and at equal hits the earlier one stays, which
        // favours the journal named after the other copy. If none has a hit, the other copy takes
        // part without a journal.
        if (hits > best) {
            best = hits;
            theirs.journal = std::move(records);
            theirJournal = candidate;
        }
    }

    // The open file's backups, as files kept open while the plan reads them.
    std::vector<std::unique_ptr<ReadFile>> open;
    std::vector<Backup> backups;
    const QString folder = backup::folderFor(file.path());
    const QString name = QFileInfo(file.path()).fileName();
    for (const QString& copy : backup::copiesOf(folder, name)) {
        // Held by pointer because its reader keeps the object's address, which must not change
        // when the vector grows.
        auto f = std::make_unique<ReadFile>();
        // Backups only help to find a base, so one that cannot be opened is passed over and the
        // merge goes on.
        if (f->open(QDir(folder).filePath(copy)))
            continue;
        Backup b;
        b.read = f->reader();
        b.count = DataFile::slotCountForLength(f->size());
        // What follows the file name and one more character is the day: "list.dat.2024-01-31"
        // gives 2024-01-31. Any other ending gives an invalid date, and plan() ignores that
        // backup.
        b.day = QDate::fromString(copy.mid(name.size() + 1), QStringLiteral("yyyy-MM-dd"));
        backups.push_back(std::move(b));
        open.push_back(std::move(f));
    }
    Plan result = plan(ours, theirs, backups);
    result.otherJournal = theirJournal;
    return result;
}

Outcome apply(RunState& run, const Plan& plan, const std::vector<Choice>& choices,
              const QString& otherPath)
{
    Outcome outcome;
    DataFile& file = run.data_handle;
    // The list must be as it was planned on: the same length, every slot to be written holding
    // what it held then.
    bool same = file.slotCount() == plan.ourSlots;
    // Both loops end at the first mismatch. Conflict slots are compared whatever was chosen for
    // them, as the choices were made on those bytes.
    for (size_t i = 0; same && i < plan.theirs.size(); ++i)
        same = slotOf([&file](int f, int c, char* o) { return file.readSlots(f, c, o, nullptr); },
                      plan.theirs[i].slot) == plan.theirs[i].ours;
    for (size_t i = 0; same && i < plan.conflicts.size(); ++i)
        same = slotOf([&file](int f, int c, char* o) { return file.readSlots(f, c, o, nullptr); },
                      plan.conflicts[i].slot) == plan.conflicts[i].ours;
    if (!same) {
        outcome.error = CommandError::about(CommandError::Kind::MergeListChanged, file.path());
        return outcome;
    }
    const Writes writes = resolve(plan, choices);
    const int overwrites = int(writes.overwrites.size());
    // Tested before anything is written, so a refused merge leaves the list as it was. Only
    // overwritten slots count towards the limit, not appended ones.
    if (overwrites > 2 * run.safety.limits().journalRecords) {
        outcome.error = CommandError::about(CommandError::Kind::MergeTooLarge, file.path());
        outcome.error->count = overwrites;
        return outcome;
    }
    QList<int> numbers;
    QByteArray bytes;
    bytes.reserve(qsizetype(overwrites) * slot::Size + writes.appended.size());
    // `numbers` and `bytes` are filled in the same order, with the appended slots last and without
    // a number. Two overwrites and one added slot give two numbers and three slots of bytes.
    for (const auto& [n, b] : writes.overwrites) {
        numbers.append(n);
        bytes += b;
    }
    bytes += writes.appended;
    // With nothing to write the merge still counts as done, and the conflict copy is still moved
    // away below.
    if (!bytes.isEmpty()) {
        if (std::optional<CommandError> failed =
                writeSlotUnit(run, numbers, bytes, &outcome.warnings)) {
            outcome.error = *failed;
            return outcome;
        }
        // Appended slots have made the file longer, so the count is taken from it again.
        run.rec_count = qMax(0, file.slotCount());
    }
    outcome.written = true;
    outcome.fromOurs = plan.fromOurs;
    outcome.conflicts = int(plan.conflicts.size());
    // Counts what the plan takes over without asking, so 4 changed and 2 added slots give 6;
    // conflicts are counted apart.
    outcome.fromTheirs = int(plan.theirs.size()) + int(plan.appended.size() / slot::Size);
    for (size_t i = 0; i < plan.conflicts.size(); ++i)
        if (i >= choices.size() || choices[i] == Choice::Both)
            ++outcome.keptBoth;

    // The other copy is kept in the backup folder, never deleted: a conflict copy moves there
    // with the journal copy that came with it.
    if (QFileInfo(otherPath).absoluteDir() == QFileInfo(file.path()).absoluteDir() &&
        isConflictCopyName(QFileInfo(otherPath).fileName(), QFileInfo(file.path()).fileName())) {
        const QString folder = backup::folderFor(file.path());
        QDir().mkpath(folder);
        // Reached only after the merge is written, so a failed write leaves the other copy where
        // it was. A move that fails is a warning and no error, as the list already holds the
        // result.
        const QString target = movedName(folder, QFileInfo(otherPath).fileName());
        if (::rename(QFile::encodeName(otherPath).constData(),
                     QFile::encodeName(target).constData()) == 0)
            outcome.movedTo = target;
        else
            outcome.warnings.append(
                messages::copyNotMoved(otherPath, folder, messages::reason(errno)));
        const QString journalCopy = plan.otherJournal;
        // The journal is moved only if it is a conflict copy of the open list's journal by name;
        // one found under another name stays where it is.
        if (!journalCopy.isEmpty() &&
            isConflictCopyName(QFileInfo(journalCopy).fileName(),
                               QFileInfo(Journal::pathFor(file.path())).fileName()))
            ::rename(QFile::encodeName(journalCopy).constData(),
                     QFile::encodeName(movedName(folder, QFileInfo(journalCopy).fileName()))
                         .constData());
    }
    return outcome;
}

QString summary(const Outcome& outcome)
{
    return messages::mergeSummary(outcome.fromOurs, outcome.fromTheirs, outcome.conflicts,
                                  outcome.keptBoth);
}

} // namespace merge
