#include "commands/duplicates.h"

#include "commands/address_key.h"
#include "commands/slot_blocks.h"
#include "store/site_record.h"

#include <QByteArray>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Eight bytes with the first `count` of them (0 to 8) lowered.
inline std::uint64_t loweredFirst(std::uint64_t w, int count)
{
    if (count >= 8)
        return lowered(w);
    if (count <= 0)
        return w;
    const std::uint64_t part = (std::uint64_t(1) << (8 * count)) - 1;
    return (lowered(w) & part) | (w & ~part);
}

// Where addressKey stops lowering at the latest: the end of the host, taken as the first "/"
// after the scheme's "://" (addressKey may stop sooner, at a "?", a "#" or a byte of 0x80 or
// more). Lowering up to here lowers everything addressKey lowers and maybe more, so addresses
// with the same key get the same hash.
int loweredEnd(const unsigned char* address, int length)
{
    const auto* slash =
        static_cast<const unsigned char*>(std::memchr(address, '/', std::size_t(length)));
    if (!slash)
        return length;
    int hostStart = 0;
    const int at = int(slash - address);
    if (at >= 2 && address[at - 1] == ':' && at + 1 < length && address[at + 1] == '/') {
        hostStart = at + 2; // the first "/" begins "://"
    } else {
        // Any "://" further on is where addressKey's host begins.
        for (int i = at; i + 2 < length; ++i) {
            if (address[i] == ':' && address[i + 1] == '/' && address[i + 2] == '/') {
                hostStart = i + 3;
                break;
            }
        }
        if (hostStart == 0)
            return at;
    }
    const auto* end = static_cast<const unsigned char*>(
        std::memchr(address + hostStart, '/', std::size_t(length - hostStart)));
    return end ? int(end - address) : length;
}

// The eight bytes at address[i], those from `length` on as zero. An address is followed by the
// rest of its slot (and a block by its padding), so all eight may be loaded.
inline std::uint64_t wordAt(const unsigned char* address, int i, int length)
{
    std::uint64_t w;
    std::memcpy(&w, address + i, sizeof w);
    const int keep = length - i;
    return keep >= 8 ? w : w & ((std::uint64_t(1) << (8 * keep)) - 1);
}

#if defined(__x86_64__) || defined(__i386__)
// Code page 932 addresses hashed with the processor's CRC instruction: two sums of different
// seeds side by side.
__attribute__((target("sse4.2"))) std::uint64_t crcHash(const unsigned char* address, int length,
                                                        int lowerTo)
{
    std::uint64_t a = 0x9E3779B9u ^ std::uint64_t(length);
    std::uint64_t b = 0x85EBCA6Bu;
    for (int i = 0; i < length; i += 8) {
        const std::uint64_t w = loweredFirst(wordAt(address, i, length), lowerTo - i);
        a = _mm_crc32_u64(a, w);
        b = _mm_crc32_u64(b, w ^ 0x5851F42D4C957F2DULL);
    }
    return a << 32 | b;
}
#endif

// A hash of the address as it lies in its slot, its scheme and host lowered in passing.
std::uint64_t addressHash(const unsigned char* address, int length)
{
    const int lowerTo = loweredEnd(address, length);
#if defined(__x86_64__) || defined(__i386__)
    static const bool crc = __builtin_cpu_supports("sse4.2");
    if (crc)
        return crcHash(address, length, lowerTo);
#endif
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ std::uint64_t(length);
    for (int i = 0; i < length; i += 8) {
        const std::uint64_t w = wordAt(address, i, length);
        h = (h ^ loweredFirst(w, lowerTo - i)) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 29;
    }
    return h;
}

// The 24 flag bytes as three words.
bool deletedSlot(const char* flags)
{
    constexpr std::uint64_t marks = 0x3F3F3F3F3F3F3F3FULL;
    std::uint64_t w[3];
    std::memcpy(w, flags, sizeof w);
    return ((w[0] ^ marks) | (w[1] ^ marks) | (w[2] ^ marks)) == 0;
}

constexpr int BucketBits = 16;

// Puts the entries in order of their top 16 bits, counted while they were made, then sorts each
// bucket (a handful of entries): equal hashes end up side by side.
void bucketSort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& counts)
{
    std::uint32_t sum = 0;
    for (std::uint32_t& c : counts) {
        const std::uint32_t n = c;
        c = sum;
        sum += n;
    }
    std::vector<std::uint64_t> sorted(keys.size());
    for (std::uint64_t k : keys)
        sorted[counts[k >> (64 - BucketBits)]++] = k;
    // counts[b] is now where bucket b + 1 begins.
    std::uint32_t begin = 0;
    for (std::uint32_t end : counts) {
        // A bucket holds a handful of entries: an insertion sort.
        for (std::uint32_t i = begin + 1; i < end; ++i) {
            const std::uint64_t k = sorted[i];
            std::uint32_t j = i;
            for (; j > begin && sorted[j - 1] > k; --j)
                sorted[j] = sorted[j - 1];
            sorted[j] = k;
        }
        begin = end;
    }
    keys.swap(sorted);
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
    std::vector<std::uint32_t> buckets(std::size_t(1) << BucketBits);
    const auto fail = [&outcome](SlotBlocks::Walk walk) {
        outcome.status = walk == SlotBlocks::Walk::Cancelled ? DuplicateOutcome::Status::Cancelled
                                                             : DuplicateOutcome::Status::Failed;
        return outcome;
    };
    SlotBlocks::Walk walk = blocks.forEachBlock(
        [&](const char* data, int first, int n) {
            for (int i = 0; i < n; ++i) {
                const char* bytes = data + qsizetype(i) * slot::Size;
                if (deletedSlot(bytes))
                    continue;
                const auto* address =
                    reinterpret_cast<const unsigned char*>(bytes + slot::AddressOffset);
                const int length = keyLength(address);
                if (length == 0)
                    continue;
                const std::uint64_t h = addressHash(address, length);
                ++buckets[h >> (64 - BucketBits)];
                hashed.push_back((h & ~slotMask) | std::uint64_t(first + i));
            }
            if (progress)
                progress(first + n - 1, count);
            return true;
        },
        cancel, &outcome.message);
    if (walk != SlotBlocks::Walk::Done)
        return fail(walk);
    bucketSort(hashed, buckets);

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
    const auto place = [&](const Candidate& c, const char* bytes) {
        const QByteArray key =
            addressKey(QByteArrayView(bytes + slot::AddressOffset, SiteRecord::TextWidth));
        std::vector<int>& known = groupsOfRun[std::size_t(c.run)];
        auto found = std::find_if(known.begin(), known.end(),
                                  [&](int g) { return groups[std::size_t(g)].key == key; });
        if (found == known.end()) {
            known.push_back(int(groups.size()));
            groups.push_back({c.run, key, {}});
            found = known.end() - 1;
        }
        groups[std::size_t(*found)].members.push_back(c.slot);
    };
    // A few candidates are read one by one; many, with the file again in blocks.
    if (candidates.size() <= std::size_t(count / 32)) {
        char bytes[slot::Size];
        for (const Candidate& c : candidates) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return fail(SlotBlocks::Walk::Cancelled);
            if (!blocks.readSlot(c.slot, bytes, &outcome.message))
                return fail(SlotBlocks::Walk::Failed);
            place(c, bytes);
        }
    } else {
        std::size_t next = 0;
        walk = blocks.forEachBlock(
            [&](const char* data, int first, int n) {
                for (; next < candidates.size() && candidates[next].slot < first + n; ++next)
                    place(candidates[next],
                          data + qsizetype(candidates[next].slot - first) * slot::Size);
                return next < candidates.size();
            },
            cancel, &outcome.message);
        if (walk != SlotBlocks::Walk::Done && walk != SlotBlocks::Walk::Stopped)
            return fail(walk);
    }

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
