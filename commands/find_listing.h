#pragma once

#include "commands/find_search.h"
#include "commands/link_results.h"

#include <vector>

// FIND's list as the table shows it: the search, then the LINK condition, then the order of one
// column, all from a descriptor of its own, so the whole of it runs off the GUI thread. A read
// that fails anywhere fails the list: its hits are then empty and `message` says why, never a
// list that looks complete.
struct FindListing {
    FindQuery query;
    std::vector<LinkOutcome> linkOnly; // only the entries with one of these link outcomes; any
                                       // when empty
    int column = 0;                    // a SlotTableModel::Column
    bool ascending = true;
};

// `links` are the results the LINK column reads (a copy: the thread keeps it). `firstHits` hears
// of the list's first rows before the search is over when they are known then: in slot order
// with no LINK condition, the search's first hits are the list's first rows.
FindOutcome findListing(const QString& path, quint64 device, quint64 inode,
                        const FindListing& listing, const LinkResults& links,
                        const std::atomic<bool>* cancel = nullptr,
                        const FindProgress& progress = {}, const FindFirstHits& firstHits = {});

// The order of a text column: ASCII letters case folded, runs of digits by their value ("item 9"
// before "item 10"), every other character by its code (kana in the order of the syllabary).
// `a` and `b` are a field's stored bytes without its filling spaces.
bool naturalLess(QByteArrayView a, QByteArrayView b);
