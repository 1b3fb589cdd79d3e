#pragma once

#include "commands/command_error.h"
#include "commands/scan_kernel.h"

#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// FIND: which count of the data file hold a text and meet the category conditions.
//
// A query matches a field when the field holds it after both are folded (fold::query): ASCII
// case, full-width and half-width forms, and as an option hiragana and katakana as one. A match
// never starts inside a two-byte character, never runs from one field into the next, and never
// takes in the spaces that fill a field up. An empty query with no category condition finds every
// entry.

enum class Tick : unsigned char {
    Any,       // the category does not matter
    Ticked,    // its box must be ticked
    NotTicked, // its box must not be ticked
};

struct FindQuery {
    QString text;
    bool inAddress = true;
    bool inName = true;
    bool inComment = true;
    bool kanaAsOne = true;
    bool includeDeleted = false;
    std::array<Tick, 24> categories{}; // category K at K - 1

    bool operator==(const FindQuery&) const = default;
};

struct FindOutcome {
    enum class Status { Done, Cancelled, Failed };
    Status status = Status::Done;
    std::vector<int> hits;             // slot numbers, in slot order
    int slotCount = 0;                 // count in the file searched
    std::optional<CommandError> error; // why it failed
};

// Called after each block with the count searched so far and the file's slot count.
using FindProgress = std::function<void(int done, int total)>;
// Called once, as soon as the blocks searched from slot 1 on without a gap hold a hit: those
// blocks' hits in slot order (the first hits of the whole search), the last slot they cover and
// the file's slot count. Called on any of the search's threads; a search without a hit never
// calls it.
using FindFirstHits = std::function<void(std::vector<int> hits, int through, int total)>;

// Searches the data file at `path` (when `device` or `inode` is not 0, it must still be that file)
// block by block, reading it through a descriptor of its own, so it may run on any thread. Stops
// at the next block once `cancel` is set. Never writes.
FindOutcome findSlots(const QString& path, quint64 device, quint64 inode, const FindQuery& query,
                      const std::atomic<bool>* cancel = nullptr, const FindProgress& progress = {},
                      const FindFirstHits& firstHits = {});

// The same with the byte scan's kernel and the number of threads named (tests run each kernel the
// processor has, on one thread and on several).
FindOutcome findSlotsWith(ScanWay way, const QString& path, quint64 device, quint64 inode,
                          const FindQuery& query, const std::atomic<bool>* cancel = nullptr,
                          const FindProgress& progress = {}, const FindFirstHits& firstHits = {});

// Whether one stored slot (384 bytes) meets the query: the same rule, slot by slot.
bool slotMatches(const char* slotBytes, const FindQuery& query);
