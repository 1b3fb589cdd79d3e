#pragma once

#include "commands/messages.h"
#include "commands/slot_write.h"
#include "store/bookmark_parse.h"
#include "store/data_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

// IMPORT BOOKMARK: a browser's bookmark file (or this program's own export) read into a plan that
// says what will happen to every entry before anything is written, then written in one batch.
namespace bookmark_in {

// What the file's entry is, against the open list and the slot's widths.
enum class State {
    New,         // a new address
    InList,      // the same address as a live entry of the list (addressKey)
    Repeated,    // the same address as an earlier entry of this file
    LongAddress, // the address takes more than 120 bytes in code page 932
    NotAnAddress // empty, or an address that runs or embeds content (javascript:, data:...)
};

struct Entry {
    // Code page 932, whole (may exceed 120 bytes); '?' where it cannot hold. Read as a browser
    // reads it (storedAddress), so it holds no control character.
    QByteArray address;
    QByteArray name;     // code page 932, whole
    QString rawAddress;  // as in the file, kept only when code page 932 cannot hold all of it
    QString rawName;     // likewise
    int folderPath = -1; // index into Plan::folderPaths, -1 for none
    int sameAs = -1;     // Repeated: the index of the first entry of this file with its address
    QList<int> tags;     // indexes into Plan::tags
    State state = State::New;
    bool nameCut = false;          // the name takes more than 120 bytes and is cut
    bool unmappable = false;       // characters code page 932 cannot hold (in the address or name)
    bool folderUnmappable = false; // likewise in the folder path, which COMMENT may hold
    bool longAddress = false;      // the address takes more than 120 bytes
};

// Entry i of a list with its texts read back, or why they could not be (ImportNotReadBack: the
// temporary file that keeps them could not be read); the entry then has no texts.
struct EntryRead {
    Entry entry;
    std::optional<CommandError> error;
};

// The address alone of entry i, or why it could not be read back.
struct AddressRead {
    QByteArray address;
    std::optional<CommandError> error;
};

// The entries of a plan, in file order. What counting and choosing need stays in memory, 16 bytes
// an entry; the four texts go to a temporary file once they pass `textMemory` bytes, so a file of
// any size is planned in bounded memory. The file has no name: it is gone from its folder as soon
// as it is made, and with the list. Not for two threads at once.
class EntryList {
public:
    static constexpr qsizetype DefaultTextMemory = qsizetype(4) << 20;

    explicit EntryList(qsizetype textMemory = DefaultTextMemory);
    ~EntryList();
    EntryList(EntryList&&) noexcept;
    EntryList& operator=(EntryList&&) noexcept;

    std::size_t size() const { return m_brief.size(); }
    bool empty() const { return m_brief.empty(); }
    // The whole entry, its texts read back.
    [[nodiscard]] EntryRead at(std::size_t i) const;
    // The entry without its four texts, which are left empty.
    void brief(std::size_t i, Entry* out) const;
    // Its address alone.
    [[nodiscard]] AddressRead address(std::size_t i) const;
    // Appends; returns why not (ImportTemporary) when its texts cannot be kept.
    std::optional<CommandError> append(const Entry& entry);

private:
    struct Brief {
        quint64 atAndBits = 0; // where its texts start (low 48 bits), its state and flags
        qint32 folderPath = -1;
        qint32 extra = -1; // where its sameAs and tags are in m_extra, -1 for neither
    };
    // The temporary file of the texts, closed with the list.
    struct TextFile {
        int fd = -1;
        ~TextFile();
    };
    // `n` bytes of the texts from `at`, or nullptr with the system's error in `systemError`.
    const char* textAt(qint64 at, qint64 n, int* systemError) const;
    std::optional<CommandError> spill();

    qsizetype m_textMemory;
    std::deque<Brief> m_brief;
    std::vector<qint32> m_extra; // for each entry that has them: sameAs, the tag count, the tags
    QByteArray m_text;           // the texts from m_textStart on, not yet in the file
    qint64 m_textStart = 0;
    std::unique_ptr<TextFile> m_file;
    mutable QByteArray m_window; // texts read back from the file, from m_windowStart
    mutable qint64 m_windowStart = -1;
};

struct Plan {
    QString file;
    QString encoding;
    EntryList entries;
    QStringList folders;           // every folder name met, in file order, each once
    QList<QList<int>> folderPaths; // each a path of indexes into `folders`, outermost first
    QStringList tags;              // every tag met, in file order, each once

    int count(State state) const;
    int namesCut() const;
};

// What the user chose in the preview. Categories are 1..24, 0 for none.
struct Choices {
    bool includeInList = false;    // also write entries whose address is already there
    bool cutLongAddresses = false; // write long addresses cut to 120 bytes
    bool acceptUnmappable = false; // write "?" for characters code page 932 cannot hold
    bool folderInComment = false;  // the folder path goes into COMMENT
    QList<int> folderCategory;     // one per Plan::folders
    QList<int> tagCategory;        // one per Plan::tags
};

// The address as IMPORT stores it: read as a browser reads it (browserAddress), and any ASCII
// control character still in it written as "%XX", as a browser sends it.
QString storedAddress(const QString& address);

// Whether the entry holds characters code page 932 cannot hold in what these choices write: its
// address and name, and its folder path when that goes into COMMENT.
bool unmappable(const Entry& entry, const Choices& choices);

// The open list as a read on another thread compares against it: by its path and identity (the
// read opens it afresh and never touches the DataFile the window uses) and its slot count.
struct ListSnapshot {
    bool open = false;
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    int count = 0;
    static ListSnapshot of(const DataFile& list);
};

// Where a read stands, for another thread to show, and how that thread stops it. The units of
// `done` and `total` are only to be compared with each other.
struct ReadProgress {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};
};

// How a read holds the file: the parser's pieces, the memory for the entries' texts, and the
// threads that parse the pieces (0: one for a file of fewer than two pieces, else one for each
// processor, as many as FIND takes at most). The plan is the same whatever the lanes.
struct ReadLimits {
    qsizetype pieceBytes = DefaultPieceBytes;
    qsizetype textMemory = EntryList::DefaultTextMemory;
    int lanes = 0;
};

// A plan read, or why not (one of the Import kinds, its path the file read).
struct PlanRead {
    Plan plan;
    std::optional<CommandError> error;
};

// Reads and plans the file at `path` against the entries of `list` (the open data file; a
// closed one counts as empty). Fails for a file that is missing, unreadable, not a regular file,
// larger than MaxFileBytes, binary, or in a character set this program cannot read, and when the
// entries cannot be kept in or read back from their temporary file. The file is read twice, a
// part at a time (the character set, then the entries), and never held whole. `pieceBytes` as for
// parse().
PlanRead readPlan(const QString& path, const DataFile& list,
                  qsizetype pieceBytes = DefaultPieceBytes);
constexpr qint64 MaxFileBytes = qint64(256) << 20;
// The same on any thread; `progress` may be null. A read cancelled through it fails with
// ImportCancelled.
PlanRead readPlan(const QString& path, const ListSnapshot& list, ReadProgress* progress,
                  const ReadLimits& limits = {});

// The same from text already in memory; the plan names no file and the error has no path.
PlanRead planFromBytes(const QByteArray& bytes, const DataFile& list,
                       qsizetype pieceBytes = DefaultPieceBytes);
PlanRead planFromBytes(const QByteArray& bytes, const DataFile& list, const ReadLimits& limits);

// The default choices: a folder or tag whose name equals one of the 24 category names (spaces
// at either end aside) ticks that category; everything else maps to none.
Choices defaultChoices(const Plan& plan, const std::array<QString, 24>& categoryNames);

// Whether the entry is written under these choices.
bool writes(const Entry& entry, const Choices& choices);
// What the preview says of the entry, e.g. "NEW", "ALREADY IN THE LIST (SKIPPED)".
QString stateText(const Entry& entry, const Choices& choices);
// The entry's folder path as COMMENT would hold it ("News/Local"), empty for none.
QString folderPathText(const Plan& plan, const Entry& entry);
// How many entries are written under these choices.
int writtenCount(const Plan& plan, const Choices& choices);
// The counts of the preview's summary line.
messages::ImportTally tally(const Plan& plan, const Choices& choices);

// The stored slots of every entry written, in file order, 384 bytes each, as APPEND would store
// them: the category marks from the folder and tag mapping (an entry that is skipped because its
// address came earlier in the file adds its categories to that earlier one, so a list exported
// grouped by category comes back with every category of each entry), the address and the name cut
// at 120 bytes (never inside a two-byte character), COMMENT the folder path when chosen.
QByteArray buildSlots(const Plan& plan, const Choices& choices);

// What the batch write of a plan did.
struct Written {
    int count = 0;    // entries written (0 when there were none to write)
    SlotBatch placed; // where their slots went
    // Entries whose texts could not be read back from their temporary file: each was written as a
    // deleted slot rather than as a wrong entry. `readBackError` is the system's error of the
    // first.
    int notReadBack = 0;
    int readBackError = 0;
    // To tell the user: a backup that could not be made (as writeSlots tells it), then the
    // entries not read back.
    QStringList warnings;
    std::optional<CommandError> error; // nothing was written (the store's report, InStore)
};

// Writes the plan's slots in one batch through writeSlots, made a block at a time as they are
// written: all or nothing.
Written write(RunState& run, const Plan& plan, const Choices& choices);

} // namespace bookmark_in
