#pragma once

#include "commands/bookmark_parse.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "store/data_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>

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
};

struct Plan {
    QString file;
    QString encoding;
    std::deque<Entry> entries;     // grows without moving what it holds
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

// Reads and plans the file at `path` against the entries of `list` (the open data file; a
// closed one counts as empty). Fails, with `error` (one of the Import kinds, its path the file),
// for a file that is missing, unreadable, not a regular file, larger than MaxFileBytes, binary,
// or in a character set this program cannot read. `pieceBytes` as for parse().
bool readPlan(const QString& path, const DataFile& list, Plan* plan, CommandError* error,
              qsizetype pieceBytes = DefaultPieceBytes);
constexpr qint64 MaxFileBytes = qint64(256) << 20;

// The same from text already in memory; `file` only names it in the plan (the error has no path).
bool planFromBytes(const QByteArray& bytes, const DataFile& list, Plan* plan, CommandError* error,
                   qsizetype pieceBytes = DefaultPieceBytes);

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

// Writes the plan's slots in one batch through writeSlots, made a block at a time as they are
// written: all or nothing. Returns the number of
// entries written (0 when there were none to write) or -1 on failure, with `error` (the store's
// report as CommandError::Kind::Store). `warnings` as for writeSlots (a backup that could not be
// made).
int write(RunState& run, const Plan& plan, const Choices& choices, SlotBatch* placed,
          CommandError* error, QStringList* warnings = nullptr);

} // namespace bookmark_in
