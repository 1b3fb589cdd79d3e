#include "commands/duplicates.h"

#include "commands/address_key.h"
#include "commands/messages.h"
#include "store/site_record.h"
#include "store/slot_blocks.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unordered_map>
#include <unordered_set>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint64_t Spaces = 0x2020202020202020ULL;
constexpr int Width = SiteRecord::TextWidth;
static_assert(Width > 64 && Width <= 128);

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

// The hash of an address: its bytes without the filling spaces and one trailing "/" (as
// addressKey cuts it), every ASCII capital in lower case, eight at a time. addressKey lowers some
// of those capitals (its scheme's and host's), so addresses with the same key have the same hash;
// addresses apart only in the case of their paths have it too, and are told apart by their keys.
// `words` holds the lowered bytes, zero from `length` on to the end of its word.
inline std::uint64_t mix(const std::uint64_t* words, int length)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ std::uint64_t(length);
    for (int i = 0; i < (length + 7) / 8; ++i) {
        h = (h ^ words[i]) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 32);
}

// The length of the address as addressKey cuts it, and its lowered words, byte by byte.
int preparePlain(const unsigned char* address, std::uint64_t* words)
{
    int end = Width;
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
    for (int i = 0; i < end; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, address + i, sizeof w); // the rest of the slot follows the address
        const int keep = end - i;
        if (keep < 8)
            w &= (std::uint64_t(1) << (8 * keep)) - 1;
        words[i / 8] = lowered(w);
    }
    return end;
}

#if defined(__x86_64__) || defined(__i386__)
constexpr std::uint64_t lowBits(int n)
{
    return n >= 64 ? ~std::uint64_t(0) : n <= 0 ? 0 : (std::uint64_t(1) << n) - 1;
}

// The same with AVX-512: the address in two vectors, its last byte that is not a space found from
// a mask, its capitals lowered and its tail cleared at once.
__attribute__((target("avx512f,avx512bw"))) int prepare512(const unsigned char* address,
                                                           std::uint64_t* words)
{
    constexpr __mmask64 tail = lowBits(Width - 64);
    const __m512i spaces = _mm512_set1_epi8(' ');
    const __m512i a0 = _mm512_loadu_si512(address);
    const __m512i a1 = _mm512_maskz_loadu_epi8(tail, address + 64);
    const std::uint64_t n0 = _mm512_cmpneq_epi8_mask(a0, spaces);
    const std::uint64_t n1 = _mm512_mask_cmpneq_epi8_mask(tail, a1, spaces);
    int end = n1 ? 128 - __builtin_clzll(n1) : n0 ? 64 - __builtin_clzll(n0) : 0;
    if (end > 0 && address[end - 1] == '/')
        --end;
    if (end == 0)
        return 0;
    const __m512i a = _mm512_set1_epi8('A');
    const __m512i letters = _mm512_set1_epi8(26);
    const __m512i bit = _mm512_set1_epi8(0x20);
    const __mmask64 c0 = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(a0, a), letters);
    const __mmask64 c1 = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(a1, a), letters);
    const __m512i l0 = _mm512_or_si512(a0, _mm512_maskz_mov_epi8(c0, bit));
    const __m512i l1 = _mm512_or_si512(a1, _mm512_maskz_mov_epi8(c1, bit));
    _mm512_storeu_si512(words, _mm512_maskz_mov_epi8(lowBits(end), l0));
    _mm512_storeu_si512(words + 8, _mm512_maskz_mov_epi8(lowBits(end - 64), l1));
    return end;
}

// The same with AVX2, in four vectors of 32 bytes.
__attribute__((target("avx2"))) int prepare256(const unsigned char* address, std::uint64_t* words)
{
    const __m256i spaces = _mm256_set1_epi8(' ');
    __m256i v[4];
    for (int k = 0; k < 3; ++k)
        v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(address + 32 * k));
    // The last vector holds the address's last bytes and the next field's first, made spaces.
    alignas(32) unsigned char last[32];
    std::memset(last, ' ', sizeof last);
    std::memcpy(last, address + 96, std::size_t(Width - 96));
    v[3] = _mm256_load_si256(reinterpret_cast<const __m256i*>(last));
    int end = 0;
    for (int k = 3; k >= 0 && end == 0; --k) {
        const auto other = ~std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v[k], spaces)));
        if (other != 0)
            end = 32 * k + 32 - __builtin_clz(other);
    }
    if (end > 0 && address[end - 1] == '/')
        --end;
    if (end == 0)
        return 0;
    // Capitals: 'A' - 1 < b < 'Z' + 1 as signed bytes (bytes of 0x80 and more are negative).
    const __m256i belowA = _mm256_set1_epi8('A' - 1);
    const __m256i aboveZ = _mm256_set1_epi8('Z' + 1);
    const __m256i bit = _mm256_set1_epi8(0x20);
    for (int k = 0; k < 4; ++k) {
        const __m256i capital =
            _mm256_and_si256(_mm256_cmpgt_epi8(v[k], belowA), _mm256_cmpgt_epi8(aboveZ, v[k]));
        __m256i l = _mm256_or_si256(v[k], _mm256_and_si256(capital, bit));
        const int from = end - 32 * k; // bytes of this vector that belong to the address
        if (from < 32) {
            alignas(32) unsigned char mask[32];
            for (int i = 0; i < 32; ++i)
                mask[i] = i < from ? 0xFF : 0;
            l = _mm256_and_si256(l, _mm256_load_si256(reinterpret_cast<const __m256i*>(mask)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 4 * k), l);
        if (from <= 32)
            break;
    }
    return end;
}
#endif

using PrepareFn = int (*)(const unsigned char*, std::uint64_t*);

PrepareFn preparer(ScanKernel kernel)
{
    switch (resolvedScanKernel(kernel)) {
#if defined(__x86_64__) || defined(__i386__)
    case ScanKernel::Avx512:
        return &prepare512;
    case ScanKernel::Avx2:
        return &prepare256;
#endif
    default:
        return &preparePlain;
    }
}

// The 24 flag bytes as three words.
bool deletedSlot(const char* flags)
{
    constexpr std::uint64_t marks = 0x3F3F3F3F3F3F3F3FULL;
    std::uint64_t w[3];
    std::memcpy(w, flags, sizeof w);
    return ((w[0] ^ marks) | (w[1] ^ marks) | (w[2] ^ marks)) == 0;
}

// An open-addressing table of the hashes seen, sized up front: each entry is some of a hash's bits
// (its tag) with the number of the first slot that had it in the low bits, 0 for none. A file of
// up to 4 Mi slots has entries of 32 bits (a tag of 10 bits or more), so that the table takes half
// the memory and the processor's caches hold more of it; a larger file has entries of 64 bits.
// Equal hashes always meet at the same entry; an entry met by a different hash with the same tag
// only makes one more candidate, told apart by its key.
class HashTable {
public:
    explicit HashTable(int count)
    {
        m_slotBits = std::max(1, int(std::bit_width(unsigned(count))));
        m_bits = std::max(10, int(std::bit_width(unsigned(count) + unsigned(count) / 2)));
        m_narrow = m_slotBits <= 22;
        m_tagBits = (m_narrow ? 32 : 64) - m_slotBits;
        m_bytes = (std::size_t(1) << m_bits) * (m_narrow ? 4 : 8);
        // Mapped on a boundary of the processor's large pages, so that the table takes a few
        // entries of its address cache instead of thousands.
        constexpr std::size_t large = std::size_t(2) << 20;
        m_mapped = m_bytes + large;
        void* memory =
            ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        m_memory = memory;
        const auto at = (reinterpret_cast<std::uintptr_t>(memory) + large - 1) & ~(large - 1);
        m_entries = reinterpret_cast<char*>(at);
        ::madvise(m_entries, m_bytes, MADV_HUGEPAGE);
    }
    ~HashTable()
    {
        if (m_memory)
            ::munmap(m_memory, m_mapped);
    }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    bool isValid() const { return m_entries != nullptr; }
    std::size_t home(std::uint64_t h) const { return std::size_t(h >> (64 - m_bits)); }
    void prefetch(std::uint64_t h) const
    {
        __builtin_prefetch(m_entries + home(h) * (m_narrow ? 4 : 8), 1);
    }
    // Puts slot `n` in under `h`; when an entry of its tag was met on the way, returns where (and
    // the slot in it in `earlier`), else -1.
    std::ptrdiff_t insert(std::uint64_t h, int n, int* earlier)
    {
        // The tag: the hash's bits below those of its home (the top bits when wide).
        const std::uint64_t tag =
            m_narrow ? (h >> (64 - m_bits - m_tagBits)) & ((std::uint64_t(1) << m_tagBits) - 1)
                     : h >> m_slotBits;
        return m_narrow ? insertAs<std::uint32_t>(home(h), tag, n, earlier)
                        : insertAs<std::uint64_t>(home(h), tag, n, earlier);
    }

private:
    // Several lanes insert at once: an empty entry is taken by one atomic exchange, and a lane
    // that loses it to another looks at the same entry again.
    template <typename Entry>
    std::ptrdiff_t insertAs(std::size_t from, std::uint64_t tag, int n, int* earlier)
    {
        auto* entries = reinterpret_cast<Entry*>(m_entries);
        const Entry slotMask = Entry((Entry(1) << m_slotBits) - 1);
        const Entry tagged = Entry(tag << m_slotBits);
        const std::size_t mask = (std::size_t(1) << m_bits) - 1;
        for (std::size_t i = from;; i = (i + 1) & mask) {
            std::atomic_ref<Entry> entry(entries[i]);
            Entry e = entry.load(std::memory_order_relaxed);
            if (e == 0 && entry.compare_exchange_strong(e, Entry(tagged | Entry(n)),
                                                        std::memory_order_relaxed))
                return -1;
            if (Entry(e & ~slotMask) == tagged) {
                *earlier = int(e & slotMask);
                return std::ptrdiff_t(i);
            }
        }
    }

    int m_slotBits = 1;
    int m_tagBits = 1;
    int m_bits = 10;
    bool m_narrow = true;
    std::size_t m_bytes = 0;
    std::size_t m_mapped = 0;
    void* m_memory = nullptr;
    char* m_entries = nullptr;
};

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
    return findDuplicatesWith(ScanKernel::Fastest, path, device, inode, cancel, progress);
}

DuplicateOutcome findDuplicatesWith(ScanWay way, const QString& path, quint64 device, quint64 inode,
                                    const std::atomic<bool>* cancel,
                                    const std::function<void(int, int)>& progress)
{
    DuplicateOutcome outcome;
    SlotBlocks blocks;
    StoreError readError;
    if (!blocks.open(path, device, inode, &readError)) {
        outcome.status = DuplicateOutcome::Status::Failed;
        outcome.error = CommandError::of(readError);
        return outcome;
    }
    const int count = blocks.slotCount();
    outcome.slotCount = count;
    const auto fail = [&outcome, &readError](SlotBlocks::Walk walk) {
        outcome.status = walk == SlotBlocks::Walk::Cancelled ? DuplicateOutcome::Status::Cancelled
                                                             : DuplicateOutcome::Status::Failed;
        if (walk == SlotBlocks::Walk::Failed && !outcome.error)
            outcome.error = CommandError::of(readError);
        return outcome;
    };
    HashTable table(count);
    if (!table.isValid()) {
        CommandError error = CommandError::about(CommandError::Kind::DuplicatesNoMemory, path);
        error.count = count;
        outcome.error = error;
        return fail(SlotBlocks::Walk::Failed);
    }
    const PrepareFn prepare = preparer(way.kernel);

    // The slots whose hashes met another's: each with the table entry of its hash and its key,
    // made while its block is at hand. The slot an entry holds is added by each lane that meets
    // it, with its key when it lies in the block at hand; a key not made so is made afterwards.
    struct Candidate {
        int slot;
        std::ptrdiff_t entry;
        bool known;
        QByteArray key;
    };
    struct Hashed {
        std::uint64_t hash;
        int slot;
    };
    // What each lane keeps while it walks its blocks.
    struct Lane {
        std::vector<Candidate> candidates;
        std::unordered_set<std::ptrdiff_t> entriesMet;
        std::vector<Hashed> hashed = std::vector<Hashed>(std::size_t(SlotBlocks::BlockSlots));
        alignas(64) std::uint64_t words[16];
    };
    std::vector<Lane> lanes(std::size_t(SlotBlocks::lanesFor(count, way.lanes)));
    SlotBlocks::Walk walk = blocks.forEachBlockInLanes(
        int(lanes.size()),
        [&](int laneIndex, const char* data, int first, int n) {
            Lane& lane = lanes[std::size_t(laneIndex)];
            // Each entry is fetched when its hash is made and filled a few slots later, so that
            // many fetches run at once and each is done by the time it is used. A lane puts its
            // slots into the table in slot order.
            constexpr std::size_t Ahead = 24;
            const auto add = [&](int s, std::ptrdiff_t entry) {
                Candidate c{s, entry, s >= first && s < first + n, {}};
                if (c.known)
                    c.key = addressKey(QByteArrayView(
                        data + qsizetype(s - first) * slot::Size + slot::AddressOffset, Width));
                lane.candidates.push_back(std::move(c));
            };
            std::size_t live = 0;
            std::size_t inserted = 0;
            const auto insertNext = [&] {
                const Hashed& e = lane.hashed[inserted++];
                int earlier = 0;
                const std::ptrdiff_t at = table.insert(e.hash, e.slot, &earlier);
                if (at < 0)
                    return;
                if (lane.entriesMet.insert(at).second)
                    add(earlier, at);
                add(e.slot, at);
            };
            for (int i = 0; i < n; ++i) {
                const char* bytes = data + qsizetype(i) * slot::Size;
                if (deletedSlot(bytes))
                    continue;
                const int length =
                    prepare(reinterpret_cast<const unsigned char*>(bytes + slot::AddressOffset),
                            lane.words);
                if (length == 0)
                    continue;
                const std::uint64_t h = mix(lane.words, length);
                table.prefetch(h);
                lane.hashed[live++] = {h, first + i};
                if (live - inserted > Ahead)
                    insertNext();
            }
            while (inserted < live)
                insertNext();
            return true;
        },
        cancel, &readError,
        [&](int done) {
            if (progress)
                progress(done, count);
        });
    if (walk != SlotBlocks::Walk::Done)
        return fail(walk);

    // Every lane's candidates in slot order, each slot once (with its key where a lane made it).
    std::vector<Candidate> candidates;
    for (Lane& lane : lanes) {
        if (candidates.empty())
            candidates = std::move(lane.candidates);
        else
            std::move(lane.candidates.begin(), lane.candidates.end(),
                      std::back_inserter(candidates));
        lane.candidates = {};
    }
    if (candidates.empty())
        return outcome;
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.slot != b.slot ? a.slot < b.slot : a.known > b.known;
    });
    candidates.erase(
        std::unique(candidates.begin(), candidates.end(),
                    [](const Candidate& a, const Candidate& b) { return a.slot == b.slot; }),
        candidates.end());
    // The runs, the slots of one table entry, numbered in the order their first slots come.
    std::unordered_map<std::ptrdiff_t, int> runAt;
    for (const Candidate& c : candidates)
        runAt.try_emplace(c.entry, int(runAt.size()));

    // The keys of first slots read in earlier blocks: a few read one by one; many, with the file
    // again in blocks.
    std::vector<Candidate*> unknown;
    for (Candidate& c : candidates) {
        if (!c.known)
            unknown.push_back(&c);
    }
    if (unknown.size() <= std::size_t(count / 32)) {
        char bytes[slot::Size];
        for (Candidate* c : unknown) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return fail(SlotBlocks::Walk::Cancelled);
            if (!blocks.readSlot(c->slot, bytes, &readError))
                return fail(SlotBlocks::Walk::Failed);
            c->key = addressKey(QByteArrayView(bytes + slot::AddressOffset, Width));
        }
    } else {
        std::size_t next = 0;
        walk = blocks.forEachBlock(
            [&](const char* data, int first, int n) {
                for (; next < unknown.size() && unknown[next]->slot < first + n; ++next)
                    unknown[next]->key = addressKey(
                        QByteArrayView(data + qsizetype(unknown[next]->slot - first) * slot::Size +
                                           slot::AddressOffset,
                                       Width));
                return next < unknown.size();
            },
            cancel, &readError);
        if (walk != SlotBlocks::Walk::Done && walk != SlotBlocks::Walk::Stopped)
            return fail(walk);
        if (next < unknown.size()) {
            readError = StoreError::about(StoreError::Kind::ShorterWhileRead, path);
            return fail(SlotBlocks::Walk::Failed);
        }
    }

    // In slot order; within a run, members group by their exact keys.
    struct Group {
        QByteArray key;
        std::vector<int> members;
    };
    std::vector<Group> groups;
    std::vector<std::vector<int>> groupsOfRun(runAt.size());
    for (const Candidate& c : candidates) {
        std::vector<int>& known = groupsOfRun[std::size_t(runAt[c.entry])];
        auto found = std::find_if(known.begin(), known.end(),
                                  [&](int g) { return groups[std::size_t(g)].key == c.key; });
        if (found == known.end()) {
            known.push_back(int(groups.size()));
            groups.push_back({c.key, {}});
            found = known.end() - 1;
        }
        groups[std::size_t(*found)].members.push_back(c.slot);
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
