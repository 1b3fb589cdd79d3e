/*
 * Produces FIND's finished list: findSlots gives the matching slot numbers in ascending order, and
 * this code then narrows them by link outcome and puts them in the order of one column. A list
 * wanted in slot order with no LINK condition is returned straight from the search, reversed if
 * descending. Otherwise the file is opened a second time and the listed slots are read again, so
 * slots may have changed or gone since the search. The filter must run before the sort, because
 * both rely on outcomes lying at the same index as their slots.
 */
#include "commands/find_listing.h"

#include "commands/slot_table_model.h"
#include "store/site_record.h"
#include "store/slot_blocks.h"

#include <algorithm>
#include <cstring>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c;
}

bool isLead(unsigned char u)
{
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

// The field's bytes of one stored slot for a text column, without the filling spaces.
QByteArrayView fieldOf(const char* bytes, int column)
{
    const int start = column == SlotTableModel::NameColumn      ? slot::NameOffset
                      : column == SlotTableModel::AddressColumn ? slot::AddressOffset
                                                                : slot::CommentOffset;
    // Trimming bytes is enough here, since a space (0x20) is never the second byte of a two-byte
    // character. A field of nothing but spaces gives an empty view.
    int end = SiteRecord::TextWidth;
    while (end > 0 && bytes[start + end - 1] == ' ')
        --end;
    return QByteArrayView(bytes + start, end);
}

// The link outcome of each listed slot as the file holds it now, or why the slots could not be
// read.
struct LinkOutcomes {
    std::vector<LinkOutcome> outcomes;
    std::optional<StoreError> error;
};

// NotChecked where the slot has no result, is deleted, is past the end or has changed since its
// check.
LinkOutcomes linkOutcomes(const SlotBlocks& blocks, const std::vector<int>& list,
                          const LinkResults& results)
{
    LinkOutcomes found;
    found.outcomes.assign(list.size(), LinkOutcome::NotChecked);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto entry = results.entries().constFind(list[i]);
        // Slots without a stored result are passed over before any read, so only slots that were
        // checked cost a file access.
        if (entry == results.entries().constEnd() || list[i] > blocks.slotCount())
            continue;
        char bytes[slot::Size];
        StoreError error;
        if (!blocks.readSlot(list[i], bytes, &error)) {
            found.error = error;
            return found;
        }
        if (slot::bytesDeleted(bytes, slot::Size))
            continue;
        // A result counts only for the exact bytes that were checked; a slot edited since then has
        // another hash and stays NotChecked.
        if (linkSlotHash(QByteArrayView(bytes, slot::Size)) == entry->hash)
            found.outcomes[i] = entry->result.outcome;
    }
    return found;
}

// Cuts both vectors in step, so that outcomes[i] still belongs to list[i] when sortByLink runs
// next. An empty `only` would drop every slot, so the caller skips the call then.
void filterByLink(std::vector<int>& list, std::vector<LinkOutcome>& outcomes,
                  const std::vector<LinkOutcome>& only)
{
    std::vector<int> kept;
    std::vector<LinkOutcome> keptOutcomes;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (std::find(only.begin(), only.end(), outcomes[i]) != only.end()) {
            kept.push_back(list[i]);
            keptOutcomes.push_back(outcomes[i]);
        }
    }
    list = std::move(kept);
    outcomes = std::move(keptOutcomes);
}

void sortByLink(std::vector<int>& list, const std::vector<LinkOutcome>& outcomes, bool ascending)
{
    // OK, MOVED, GONE, ERROR, UNREACHABLE, NOT CHECKED.
    static constexpr int rank[] = {5, 0, 1, 2, 3, 4};
    std::vector<std::pair<int, int>> keyed;
    keyed.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        keyed.emplace_back(rank[int(outcomes[i])], list[i]);
    // Descending swaps the operands instead of reversing the result, so slots of equal rank keep
    // ascending slot order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = keyed[i].second;
}

// How a sort ended when it did not sort: cancelled, or the slots could not be read.
struct SortStopped {
    std::optional<StoreError> error; // none: cancelled
};

// The listed slots in the order of a text or the categories column (stable: equal keys keep
// their order), the slots read block by block. Slots past the end of a file cut since the search
// keep an empty key. Nothing when sorted.
std::optional<SortStopped> sortByColumn(std::vector<int>& list, SlotBlocks& blocks, int column,
                                        bool ascending, const std::atomic<bool>* cancel)
{
    struct Key {
        int slot;
        std::uint32_t offset;
        std::uint32_t size;
    };
    // Ascending slot numbers let one block read serve all its listed slots, and they become the
    // order of equal keys in the stable sort below.
    std::vector<int> bySlot = list;
    std::sort(bySlot.begin(), bySlot.end());
    std::vector<Key> keys;
    keys.reserve(bySlot.size());
    std::vector<char> arena;
    const auto append = [&](const char* bytes, int n) {
        const std::size_t at = arena.size();
        if (column == SlotTableModel::CategoriesColumn) {
            // Category 1 ticked first, then category 2, and so on.
            for (int k = 0; k < SiteRecord::FlagsWidth; ++k)
                arena.push_back(bytes[k] == '@' ? '0' : '1');
        } else {
            const QByteArrayView field = fieldOf(bytes, column);
            arena.insert(arena.end(), field.begin(), field.end());
        }
        // Keys hold offsets, not pointers, because the arena may move each time it grows.
        keys.push_back({n, std::uint32_t(at), std::uint32_t(arena.size() - at)});
    };
    std::size_t next = 0;
    while (next < bySlot.size()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return SortStopped{};
        const int n = bySlot[next];
        if (n < 1 || n > blocks.slotCount()) {
            keys.push_back({n, std::uint32_t(arena.size()), 0});
            ++next;
            continue;
        }
        // The first slot of the block holding n: slot BlockSlots still gives 1, slot BlockSlots +
        // 1 gives BlockSlots + 1.
        const int first = (n - 1) / SlotBlocks::BlockSlots * SlotBlocks::BlockSlots + 1;
        StoreError error;
        const int got = blocks.read(first, &error);
        if (got < 0)
            return SortStopped{error};
        for (; next < bySlot.size() && bySlot[next] < first + got; ++next)
            append(blocks.data() + qsizetype(bySlot[next] - first) * slot::Size, bySlot[next]);
        // A short read leaves listed slots of this block without bytes. They must be stepped over
        // here with an empty key, or the outer loop would read the same block again without end.
        while (next < bySlot.size() && bySlot[next] < first + SlotBlocks::BlockSlots &&
               bySlot[next] >= first + got) {
            keys.push_back({bySlot[next], std::uint32_t(arena.size()), 0});
            ++next;
        }
    }
    // Taken only now that the arena has stopped growing; an earlier pointer could dangle.
    const char* base = arena.data();
    const bool categories = column == SlotTableModel::CategoriesColumn;
    const auto less = [base, categories](const Key& a, const Key& b) {
        const QByteArrayView x(base + a.offset, a.size), y(base + b.offset, b.size);
        if (categories) {
            // Full keys all have the same length, so the sizes decide only against an empty key,
            // which comes first in ascending order.
            const int c = std::memcmp(x.data(), y.data(), std::min(a.size, b.size));
            return c != 0 ? c < 0 : a.size < b.size;
        }
        return naturalLess(x, y);
    };
    if (ascending)
        std::stable_sort(keys.begin(), keys.end(), less);
    else
        std::stable_sort(keys.begin(), keys.end(),
                         [&less](const Key& a, const Key& b) { return less(b, a); });
    // The loop above made exactly one key for each listed slot, so the sizes agree. The list is
    // untouched until here, so a cancelled or failed sort leaves it as it was.
    for (std::size_t i = 0; i < keys.size(); ++i)
        list[i] = keys[i].slot;
    return std::nullopt;
}

} // namespace

bool naturalLess(QByteArrayView a, QByteArrayView b)
{
    qsizetype i = 0, j = 0;
    // A digit is never the second byte of a two-byte character, but a letter may be: those are
    // compared as they are.
    bool secondA = false, secondB = false;
    while (i < a.size() && j < b.size()) {
        if (!secondA && !secondB && isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            qsizetype si = i, sj = j; // leading zeros do not count
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            // Without leading zeros the longer run is the larger number: "007" against "12"
            // compares one digit with two, so 007 comes first. This also avoids converting runs
            // too long for an integer.
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int c = std::memcmp(a.data() + si, b.data() + sj, std::size_t(ei - si));
            if (c != 0)
                return c < 0;
            // The runs may differ in length, as "07" and "7" do, so i and j can part from here on.
            i = ei;
            j = ej;
            continue;
        }
        const char x = secondA ? a[i] : folded(a[i]);
        const char y = secondB ? b[j] : folded(b[j]);
        // Compared unsigned, as a signed char would put bytes from 0x80 on before ASCII.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        // A byte in the lead range starts a pair only when it is not itself a second byte. In 0x83
        // 0x41 the 0x41 is therefore not folded to 0x61, which would make two different characters
        // equal.
        secondA = !secondA && isLead(static_cast<unsigned char>(a[i]));
        secondB = !secondB && isLead(static_cast<unsigned char>(b[j]));
        ++i;
        ++j;
    }
    // Everything so far was equal, so the one with nothing left comes first: "item" before
    // "items". "07" and "7" both end here and count as equal.
    return a.size() - i < b.size() - j;
}

FindOutcome findListing(const QString& path, quint64 device, quint64 inode,
                        const FindListing& listing, const LinkResults& links,
                        const std::atomic<bool>* cancel, const FindProgress& progress,
                        const FindFirstHits& firstHits)
{
    const bool firstRowsEarly = listing.linkOnly.empty() &&
                                listing.column == SlotTableModel::SlotColumn && listing.ascending;
    FindOutcome outcome = findSlots(path, device, inode, listing.query, cancel, progress,
                                    firstRowsEarly ? firstHits : FindFirstHits());
    if (outcome.status != FindOutcome::Status::Done)
        return outcome;
    const bool byLink = listing.column == SlotTableModel::LinkColumn;
    const bool bySlot = listing.column == SlotTableModel::SlotColumn;
    if (listing.linkOnly.empty() && bySlot) {
        if (!listing.ascending)
            std::reverse(outcome.hits.begin(), outcome.hits.end());
        return outcome;
    }
    const auto failed = [&outcome](const StoreError& error) {
        outcome.status = FindOutcome::Status::Failed;
        outcome.hits.clear();
        outcome.error = CommandError::of(error);
        return outcome;
    };
    SlotBlocks blocks;
    if (StoreError error; !blocks.open(path, device, inode, &error))
        return failed(error);
    if (!listing.linkOnly.empty() || byLink) {
        LinkOutcomes found = linkOutcomes(blocks, outcome.hits, links);
        if (found.error)
            return failed(*found.error);
        if (!listing.linkOnly.empty())
            filterByLink(outcome.hits, found.outcomes, listing.linkOnly);
        if (byLink)
            sortByLink(outcome.hits, found.outcomes, listing.ascending);
    }
    // Slot order gets this far only with a LINK condition; the filter kept the search's ascending
    // order, so reversing is all that descending needs.
    if (bySlot) {
        if (!listing.ascending)
            std::reverse(outcome.hits.begin(), outcome.hits.end());
    } else if (!byLink) {
        if (const auto stopped =
                sortByColumn(outcome.hits, blocks, listing.column, listing.ascending, cancel)) {
            if (stopped->error)
                return failed(*stopped->error);
            outcome.status = FindOutcome::Status::Cancelled;
        }
    }
    return outcome;
}
