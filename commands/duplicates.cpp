#include "commands/duplicates.h"

#include "commands/address_key.h"
#include "commands/slot_blocks.h"
#include "store/site_record.h"

#include <QByteArray>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t Spaces = 0x2020202020202020ULL;

// The address without its filling spaces and one trailing "/", as addressKey cuts it.
int keyLength(const unsigned char* address)
{
    int end = SiteRecord::TextWidth;
    while (end >= 8) {
        std::uint64_t w;
        std::memcpy(&w, address + end - 8, sizeof w);
        if (w != Spaces)
            break;
        end -= 8;
    }
    while (end > 0 && address[end - 1] == ' ')
        --end;
    if (end > 0 && address[end - 1] == '/')
        --end;
    return end;
}

// Eight bytes with every ASCII capital letter in lower case.
inline std::uint64_t lowered(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    // A byte's high bit marks 'A' <= b <= 'Z' (bytes of 0x80 and more excluded).
    const std::uint64_t ascii = ~w & high;
    const std::uint64_t aboveA = (w | high) - ones * 0x41;
    const std::uint64_t aboveZ = (w | high) - ones * 0x5B;
    const std::uint64_t capital = aboveA & ~aboveZ & ascii;
    return w | (capital >> 2);
}

// A hash of the address with every ASCII letter in lower case. Two addresses with the same key
// have the same lowered text, so they meet here; others may too, and are told apart by their
// keys afterwards.
std::uint64_t addressHash(const unsigned char* address, int length)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ std::uint64_t(length);
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, address + i, sizeof w);
        h = (h ^ lowered(w)) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    if (i < length) {
        std::uint64_t w = 0;
        std::memcpy(&w, address + i, std::size_t(length - i));
        h = (h ^ lowered(w)) * 0xC4CEB9FE1A85EC53ULL;
    }
    h ^= h >> 29;
    return h;
}

// Sorts by all 64 bits, sixteen at a time.
void radixSort(std::vector<std::uint64_t>& keys)
{
    std::vector<std::uint64_t> other(keys.size());
    std::vector<std::uint32_t> counts(1 << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (std::uint64_t k : keys)
            ++counts[(k >> shift) & 0xFFFF];
        std::uint32_t sum = 0;
        for (std::uint32_t& c : counts) {
            const std::uint32_t n = c;
            c = sum;
            sum += n;
        }
        for (std::uint64_t k : keys)
            other[counts[(k >> shift) & 0xFFFF]++] = k;
        keys.swap(other);
    }
}

} // namespace

int DuplicateOutcome::groupOf(std::size_t i) const
{
    const auto at = std::upper_bound(groupStarts.begin(), groupStarts.end(), int(i));
    return int(at - groupStarts.begin());
}

DuplicateOutcome findDuplicates(const QString& path, quint64 device, quint64 inode,
                                const std::atomic<bool>* cancel,
                                const std::function<void(int, int)>& progress)
{
    DuplicateOutcome outcome;
    SlotBlocks blocks;
    if (!blocks.open(path, device, inode, &outcome.message)) {
        outcome.status = DuplicateOutcome::Status::Failed;
        return outcome;
    }
    const int count = blocks.slotCount();
    outcome.slotCount = count;
    // Each live address as its hash's high bits and its slot number in the low bits.
    const int slotBits = std::max(1, int(std::bit_width(unsigned(count))));
    const std::uint64_t slotMask = (std::uint64_t(1) << slotBits) - 1;
    std::vector<std::uint64_t> hashed;
    hashed.reserve(std::size_t(count));
    const auto fail = [&outcome](SlotBlocks::Walk walk) {
        outcome.status = walk == SlotBlocks::Walk::Cancelled ? DuplicateOutcome::Status::Cancelled
                                                             : DuplicateOutcome::Status::Failed;
        return outcome;
    };
    SlotBlocks::Walk walk = blocks.forEachBlock(
        [&](const char* data, int first, int n) {
            for (int i = 0; i < n; ++i) {
                const char* bytes = data + qsizetype(i) * slot::Size;
                if (slot::bytesDeleted(bytes, slot::Size))
                    continue;
                const auto* address =
                    reinterpret_cast<const unsigned char*>(bytes + slot::AddressOffset);
                const int length = keyLength(address);
                if (length == 0)
                    continue;
                hashed.push_back((addressHash(address, length) & ~slotMask) |
                                 std::uint64_t(first + i));
            }
            if (progress)
                progress(first + n - 1, count);
            return true;
        },
        cancel, &outcome.message);
    if (walk != SlotBlocks::Walk::Done)
        return fail(walk);
    radixSort(hashed);

    // Runs of equal hashes: the members that may share an address, with their run.
    struct Candidate {
        int slot;
        int run;
    };
    std::vector<Candidate> candidates;
    int runs = 0;
    for (std::size_t i = 0; i < hashed.size();) {
        std::size_t j = i + 1;
        while (j < hashed.size() && (hashed[j] & ~slotMask) == (hashed[i] & ~slotMask))
            ++j;
        if (j - i > 1) {
            for (std::size_t k = i; k < j; ++k)
                candidates.push_back({int(hashed[k] & slotMask), runs});
            ++runs;
        }
        i = j;
    }
    std::vector<std::uint64_t>().swap(hashed);
    if (candidates.empty())
        return outcome;
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.slot < b.slot; });

    // Read again in slot order; within a run, members group by their exact keys.
    struct Group {
        int run;
        QByteArray key;
        std::vector<int> members;
    };
    std::vector<Group> groups;
    std::vector<std::vector<int>> groupsOfRun(static_cast<std::size_t>(runs));
    std::size_t next = 0;
    walk = blocks.forEachBlock(
        [&](const char* data, int first, int n) {
            for (; next < candidates.size() && candidates[next].slot < first + n; ++next) {
                const Candidate& c = candidates[next];
                const QByteArray key = addressKey(QByteArrayView(
                    data + qsizetype(c.slot - first) * slot::Size + slot::AddressOffset,
                    SiteRecord::TextWidth));
                std::vector<int>& known = groupsOfRun[std::size_t(c.run)];
                auto found = std::find_if(known.begin(), known.end(),
                                          [&](int g) { return groups[std::size_t(g)].key == key; });
                if (found == known.end()) {
                    known.push_back(int(groups.size()));
                    groups.push_back({c.run, key, {}});
                    found = known.end() - 1;
                }
                groups[std::size_t(*found)].members.push_back(c.slot);
            }
            return next < candidates.size();
        },
        cancel, &outcome.message);
    if (walk != SlotBlocks::Walk::Done && walk != SlotBlocks::Walk::Stopped)
        return fail(walk);

    std::vector<const Group*> shown;
    for (const Group& g : groups) {
        if (g.members.size() > 1)
            shown.push_back(&g);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Group* a, const Group* b) {
        return a->members.size() != b->members.size() ? a->members.size() > b->members.size()
                                                      : a->members.front() < b->members.front();
    });
    for (const Group* g : shown) {
        outcome.groupStarts.push_back(int(outcome.members.size()));
        outcome.members.insert(outcome.members.end(), g->members.begin(), g->members.end());
    }
    return outcome;
}
