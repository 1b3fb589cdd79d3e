#include "commands/duplicates.h"

#include "commands/address_key.h"
#include "commands/messages.h"
#include "store/site_record.h"
#include "store/slot_blocks.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <thread>
#include <vector>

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
// `words` holds the lowered bytes, zero from `length` on to the end of its word. The words go
// into two sums by turns, so that the processor works on both at once.
inline std::uint64_t mix(const std::uint64_t* words, int length)
{
    const int n = (length + 7) / 8;
    std::uint64_t a = 0x9E3779B97F4A7C15ULL ^ std::uint64_t(length);
    std::uint64_t b = 0xD6E8FEB86659FD93ULL;
    int i = 0;
    for (; i + 1 < n; i += 2) {
        a = (a ^ words[i]) * 0xFF51AFD7ED558CCDULL;
        b = (b ^ words[i + 1]) * 0x9FB21C651E98DF25ULL;
        a ^= a >> 32;
        b ^= b >> 32;
    }
    if (i < n) {
        a = (a ^ words[i]) * 0xFF51AFD7ED558CCDULL;
        a ^= a >> 32;
    }
    std::uint64_t h = a ^ (b * 0xC4CEB9FE1A85EC53ULL);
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

// GCC 12's AVX-512 headers fill the lanes a mask leaves out with a value they call uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The hash of an address with AVX-512, made where it lies with no loop and no branch on its
// length: its 128 bytes in two vectors, its last byte that is not a space found from a mask, its
// capitals lowered and its tail cleared at once; each eight-byte word mixed with a constant of its
// own place (the word's low half times its high half, plus the word beside it), the eight sums
// scrambled and added, then the length mixed in and the bits spread. A function of the same words
// other than mix(): one search hashes every slot with one kernel. 0 and a length of 0 for an
// address of no bytes.
__attribute__((target("avx512f,avx512bw"))) std::uint64_t hash512(const unsigned char* address,
                                                                  int* length)
{
    constexpr __mmask64 tail = lowBits(Width - 64);
    const __m512i spaces = _mm512_set1_epi8(' ');
    const __m512i a0 = _mm512_loadu_si512(address);
    const __m512i a1 = _mm512_maskz_loadu_epi8(tail, address + 64);
    const std::uint64_t n0 = _mm512_cmpneq_epi8_mask(a0, spaces);
    const std::uint64_t n1 = _mm512_mask_cmpneq_epi8_mask(tail, a1, spaces);
    int end = n1 ? 128 - __builtin_clzll(n1) : n0 ? 64 - __builtin_clzll(n0) : 0;
    end -= int(end > 0) & int(address[end > 0 ? end - 1 : 0] == '/');
    *length = end;
    if (end == 0)
        return 0;
    const __m512i a = _mm512_set1_epi8('A');
    const __m512i letters = _mm512_set1_epi8(26);
    const __m512i bit = _mm512_set1_epi8(0x20);
    const __mmask64 c0 = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(a0, a), letters);
    const __mmask64 c1 = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(a1, a), letters);
    const __m512i m0 =
        _mm512_maskz_mov_epi8(lowBits(end), _mm512_or_si512(a0, _mm512_maskz_mov_epi8(c0, bit)));
    const __m512i m1 = _mm512_maskz_mov_epi8(lowBits(end - 64),
                                             _mm512_or_si512(a1, _mm512_maskz_mov_epi8(c1, bit)));
    const __m512i s0 = _mm512_set_epi64(
        0x1F67B3B7A4A44072LL, 0x78E5C0CC4EE679CBLL, 0x2172FFCC7DD05A82LL, 0x7C01812CF721AD1CLL,
        0x1FAB2F5A1FA22F2ALL, 0x3F0E9E2F61B5D9C9LL, 0x5D6BD0F5E7DA8B6FLL, 0x4C0DB0D2C2D7F1B5LL);
    const __m512i s1 = _mm512_set_epi64(
        0x6A5D1BB0E3F2C5E3LL, 0x2EB8B0C1B0E3A5D7LL, 0x5B8E9A3E4D1C7F21LL, 0x1C2D3E4F5A6B7C8DLL,
        0x3A7B9C1D2E4F6A8BLL, 0x0F1E2D3C4B5A6978LL, 0x7E6D5C4B3A291807LL, 0x13579BDF2468ACE1LL);
    const __m512i k0 = _mm512_xor_si512(m0, s0);
    const __m512i k1 = _mm512_xor_si512(m1, s1);
    __m512i acc = _mm512_add_epi64(_mm512_mul_epu32(k0, _mm512_srli_epi64(k0, 32)),
                                   _mm512_mul_epu32(k1, _mm512_srli_epi64(k1, 32)));
    // The words beside, so that a product of 0 loses nothing.
    acc = _mm512_add_epi64(acc, _mm512_shuffle_epi32(m0, _MM_PERM_BADC));
    acc = _mm512_add_epi64(acc, _mm512_shuffle_epi32(m1, _MM_PERM_BADC));
    // Scrambled, each sum's high bits into its low ones and multiplied by an odd 32-bit constant.
    acc = _mm512_xor_si512(acc, _mm512_srli_epi64(acc, 47));
    const __m512i prime = _mm512_set1_epi64(0x9E3779B1LL);
    acc = _mm512_add_epi64(
        _mm512_mul_epu32(acc, prime),
        _mm512_slli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(acc, 32), prime), 32));
    // The eight sums added in vectors (they wrap around, as the hash means them to).
    const __m256i four =
        _mm256_add_epi64(_mm512_castsi512_si256(acc), _mm512_extracti64x4_epi64(acc, 1));
    __m128i two = _mm_add_epi64(_mm256_castsi256_si128(four), _mm256_extracti128_si256(four, 1));
    two = _mm_add_epi64(two, _mm_unpackhi_epi64(two, two));
    std::uint64_t h =
        std::uint64_t(_mm_cvtsi128_si64(two)) ^ (std::uint64_t(end) * 0x9FB21C651E98DF25ULL);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}
#pragma GCC diagnostic pop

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

// The hash of the address at `address` and its length as addressKey cuts it (0: no address);
// `words` is room for the lowered words.
using HashFn = std::uint64_t (*)(const unsigned char* address, std::uint64_t* words, int* length);

template <int (*prepare)(const unsigned char*, std::uint64_t*)>
std::uint64_t hashPrepared(const unsigned char* address, std::uint64_t* words, int* length)
{
    *length = prepare(address, words);
    return *length == 0 ? 0 : mix(words, *length);
}

HashFn hasher(ScanKernel kernel)
{
    switch (resolvedScanKernel(kernel)) {
#if defined(__x86_64__) || defined(__i386__)
    case ScanKernel::Avx512:
        return [](const unsigned char* address, std::uint64_t*, int* length) {
            return hash512(address, length);
        };
    case ScanKernel::Avx2:
        return &hashPrepared<&prepare256>;
#endif
    default:
        return &hashPrepared<&preparePlain>;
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

// What a lane notes of each distinct hash of each of its blocks: some of the hash's bits (its tag;
// its top bits are its partition's) and the block's first slot that has it, its top bit set when
// more slots of the block have it (they are candidates already, with their keys). Through these
// records the lanes meet each other's hashes once the walk is over; the slots of one block with
// the same hash have met already, in the lane's own table. Two records of one partition and tag
// make candidates whose hashes are made again with their keys; a tag met by a different hash
// only costs a key read.
struct Record {
    std::uint32_t tag;
    std::uint32_t slot;
};
constexpr std::uint32_t InBlock = 0x80000000U;
static_assert(sizeof(Record) == 8);

inline std::uint32_t tagOf(std::uint64_t h)
{
    return std::uint32_t(h >> 25);
}

// The records in chunks from one region the lanes share, each chunk taken by one atomic step and
// filled by one lane with the records of one partition (the hashes of the same top bits), so that
// the partitions can then be met one at a time, each in a table that stays in the processor's
// cache. Mapped for the one search and given back whole at the end.
class RecordChunks {
public:
    static constexpr int ChunkRecords = 256;

    explicit RecordChunks(std::size_t chunks) : m_chunks(chunks)
    {
        m_mapped = chunks * ChunkRecords * sizeof(Record);
        void* memory = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED)
            return;
        m_memory = memory;
        m_records = static_cast<Record*>(memory);
    }
    ~RecordChunks()
    {
        if (m_memory)
            ::munmap(m_memory, m_mapped);
    }
    RecordChunks(const RecordChunks&) = delete;
    RecordChunks& operator=(const RecordChunks&) = delete;

    bool isValid() const { return m_records != nullptr; }
    // A chunk of its own for the lane that asks, nullptr when none is left.
    Record* take()
    {
        const std::size_t index = m_next.fetch_add(1, std::memory_order_relaxed);
        return index < m_chunks ? m_records + index * ChunkRecords : nullptr;
    }

private:
    std::size_t m_chunks = 0;
    std::atomic<std::size_t> m_next{0};
    std::size_t m_mapped = 0;
    void* m_memory = nullptr;
    Record* m_records = nullptr;
};

// A slot whose hash met another's, with its key (made in place, in the key bytes of the lane that
// made it) or none yet.
struct Candidate {
    std::uint64_t hash;
    int slot;
    int keyLength; // -1: not made yet
    int arena;     // the lane whose key bytes hold it
    std::size_t keyAt;
};

// The lane's own table of the hashes of the block at hand: entries of the block's generation in
// the top 16 bits and the slot's place in the block (from 1) below; an entry of an earlier block
// counts as empty, so that the table is cleared only once in 65,535 blocks. The walk reads half
// blocks.
constexpr int LaneBlockSlots = SlotBlocks::HalfBlockSlots;
constexpr int LocalBits = 12;
constexpr std::size_t LocalMask = (std::size_t(1) << LocalBits) - 1;
static_assert(LaneBlockSlots < 0xFFFF && 2 * LaneBlockSlots <= (1 << LocalBits));

// What each lane keeps while it walks its blocks.
struct Lane {
    explicit Lane(int partitions)
        : current(std::size_t(partitions), nullptr),
          filled(std::size_t(partitions), RecordChunks::ChunkRecords),
          chunks(std::size_t(partitions))
    {
    }
    std::vector<Record*> current;             // a partition's chunk being filled
    std::vector<int> filled;                  // records in it
    std::vector<std::vector<Record*>> chunks; // a partition's chunks, the last one being filled
    std::vector<Candidate> candidates;
    std::vector<char> keys;
    std::vector<std::uint64_t> hashes = std::vector<std::uint64_t>(LaneBlockSlots);
    std::vector<Record*> recordOf = std::vector<Record*>(LaneBlockSlots);
    std::vector<std::uint16_t> live = std::vector<std::uint16_t>(LaneBlockSlots);
    std::vector<std::uint32_t> table = std::vector<std::uint32_t>(LocalMask + 1, 0);
    std::uint32_t generation = 0;
    alignas(64) std::uint64_t words[16];

    // The key of the address at `address` (slot `slot`, hash `hash`) made into the lane's key
    // bytes, as a candidate.
    void addCandidate(int laneIndex, std::uint64_t hash, int slot, const char* address)
    {
        const std::size_t at = keys.size();
        keys.resize(at + Width);
        const int length = int(addressKeyInto(QByteArrayView(address, Width), keys.data() + at));
        keys.resize(at + std::size_t(length));
        candidates.push_back({hash, slot, length, laneIndex, at});
    }
    void makeKnown(int laneIndex, Candidate& c, const char* address, HashFn hash);
};

// The hash and key of a candidate met through the records, from its address read again, its key
// into `keys` (the key bytes of arena `arena`), `words` room for the lowered words.
void makeKnownInto(std::vector<char>& keys, int arena, std::uint64_t* words, Candidate& c,
                   const char* address, HashFn hash)
{
    int length = 0;
    c.hash = hash(reinterpret_cast<const unsigned char*>(address), words, &length);
    c.keyAt = keys.size();
    keys.resize(c.keyAt + Width);
    c.keyLength = int(addressKeyInto(QByteArrayView(address, Width), keys.data() + c.keyAt));
    keys.resize(c.keyAt + std::size_t(c.keyLength));
    c.arena = arena;
}

void Lane::makeKnown(int laneIndex, Candidate& c, const char* address, HashFn hash)
{
    makeKnownInto(keys, laneIndex, words, c, address, hash);
}

// Runs `work(t)` on up to `threads` threads at once (t = 0 on the calling thread); `work` takes
// its parts from a shared count, so a thread that cannot be started leaves its parts to the
// others. False when a thread ran out of memory.
bool onThreads(int threads, const std::function<void(int)>& work)
{
    std::atomic<bool> failed{false};
    const auto guarded = [&](int t) {
        try {
            work(t);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    std::vector<std::thread> started;
    try {
        started.reserve(std::size_t(threads));
        for (int t = 1; t < threads; ++t)
            started.emplace_back(guarded, t);
    } catch (const std::exception&) {
        // Fewer threads: the ones running take every part.
    }
    guarded(0);
    for (std::thread& thread : started)
        thread.join();
    return !failed;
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
    return findDuplicatesWith(ScanKernel::Fastest, path, device, inode, cancel, progress);
}

DuplicateOutcome findDuplicatesWith(ScanWay way, const QString& path, quint64 device, quint64 inode,
                                    const std::atomic<bool>* cancel,
                                    const std::function<void(int, int)>& progress)
{
    DuplicateOutcome outcome;
    // The search's own memory, handed on with the groups so that the caller can give it back
    // once it has passed them on (see workingMemory).
    struct Working {
        SlotBlocks blocks;
        std::unique_ptr<RecordChunks> chunks;
        std::vector<Lane> lanes;
        std::vector<Candidate> all;
    };
    const auto working = std::make_shared<Working>();
    SlotBlocks& blocks = working->blocks;
    StoreError readError;
    if (!blocks.open(path, device, inode, &readError)) {
        outcome.status = DuplicateOutcome::Status::Failed;
        outcome.error = CommandError::of(readError);
        return outcome;
    }
    // Half blocks: each lane's own tables of a block stay small enough for the processor's cache,
    // and a block the walk copies out of the page cache is still in it when its slots are hashed.
    if (!blocks.setBlockSlots(SlotBlocks::HalfBlockSlots, &readError)) {
        outcome.status = DuplicateOutcome::Status::Failed;
        outcome.error = CommandError::of(readError);
        return outcome;
    }
    Q_ASSERT(blocks.blockSlots() == LaneBlockSlots);
    const int count = blocks.slotCount();
    outcome.slotCount = count;
    const auto fail = [&outcome, &readError](SlotBlocks::Walk walk) {
        outcome.status = walk == SlotBlocks::Walk::Cancelled ? DuplicateOutcome::Status::Cancelled
                                                             : DuplicateOutcome::Status::Failed;
        if (walk == SlotBlocks::Walk::Failed && !outcome.error)
            outcome.error = CommandError::of(readError);
        return outcome;
    };
    const auto noMemory = [&] {
        CommandError error = CommandError::about(CommandError::Kind::DuplicatesNoMemory, path);
        error.count = count;
        outcome.error = error;
        return fail(SlotBlocks::Walk::Failed);
    };
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };

    // Partitions of about 8,192 records, so that one partition's table stays in the cache.
    const int partitionBits = std::min(10, int(std::bit_width(unsigned(count) / 8192U)));
    const int partitions = 1 << partitionBits;
    const auto partitionOf = [partitionBits](std::uint64_t h) {
        return partitionBits == 0 ? 0 : int(h >> (64 - partitionBits));
    };
    // Hashing, not the copy, is most of the work: every processor up to eight helps.
    const int laneCount = SlotBlocks::lanesFor(count, way.lanes, SlotBlocks::MostLanes);
    // Every record a slot, and at most one chunk a partition and lane not full.
    working->chunks =
        std::make_unique<RecordChunks>(std::size_t(count) / RecordChunks::ChunkRecords + 1 +
                                       std::size_t(laneCount) * std::size_t(partitions));
    RecordChunks& chunks = *working->chunks;
    if (!chunks.isValid())
        return noMemory();
    const HashFn hash = hasher(way.kernel);

    // The walk: each lane hashes the live addresses of its blocks where they lie, meets the
    // slots of one block with the same hash in its own table (making their keys while the block
    // is at hand) and writes one record for each distinct hash of the block.
    std::vector<Lane>& lanes = working->lanes;
    lanes.reserve(std::size_t(laneCount));
    for (int i = 0; i < laneCount; ++i)
        lanes.emplace_back(partitions);
    std::atomic<bool> outOfRoom{false};
    SlotBlocks::Walk walk = blocks.forEachBlockInLanes(
        laneCount,
        [&](int laneIndex, const char* data, int first, int n) {
            Lane& lane = lanes[std::size_t(laneIndex)];
            if (++lane.generation == 0x10000) {
                std::fill(lane.table.begin(), lane.table.end(), 0);
                lane.generation = 1;
            }
            const std::uint32_t stamp = lane.generation << 16;
            // First every live address's hash, then the table: the hashes of many slots are
            // worked on at once, none waiting for the table.
            int live = 0;
            for (int i = 0; i < n; ++i) {
                const char* bytes = data + qsizetype(i) * slot::Size;
                if (deletedSlot(bytes))
                    continue;
                int length = 0;
                const std::uint64_t h =
                    hash(reinterpret_cast<const unsigned char*>(bytes + slot::AddressOffset),
                         lane.words, &length);
                if (length == 0)
                    continue;
                lane.hashes[std::size_t(i)] = h;
                lane.live[std::size_t(live++)] = std::uint16_t(i);
            }
            for (int k = 0; k < live; ++k) {
                const int i = lane.live[std::size_t(k)];
                const std::uint64_t h = lane.hashes[std::size_t(i)];
                for (std::size_t at = std::size_t(h) & LocalMask;; at = (at + 1) & LocalMask) {
                    const std::uint32_t e = lane.table[at];
                    if ((e & 0xFFFF0000U) != stamp) {
                        lane.table[at] = stamp | std::uint32_t(i + 1);
                        const auto p = std::size_t(partitionOf(h));
                        if (lane.filled[p] == RecordChunks::ChunkRecords) {
                            Record* chunk = chunks.take();
                            if (!chunk) {
                                outOfRoom = true;
                                return false;
                            }
                            lane.chunks[p].push_back(chunk);
                            lane.current[p] = chunk;
                            lane.filled[p] = 0;
                        }
                        Record* r = lane.current[p] + lane.filled[p]++;
                        *r = {tagOf(h), std::uint32_t(first + i)};
                        lane.recordOf[std::size_t(i)] = r;
                        break;
                    }
                    const int j = int(e & 0xFFFFU) - 1;
                    if (lane.hashes[std::size_t(j)] == h) {
                        Record* r = lane.recordOf[std::size_t(j)];
                        if (!(r->slot & InBlock)) {
                            r->slot |= InBlock;
                            lane.addCandidate(laneIndex, h, first + j,
                                              data + qsizetype(j) * slot::Size +
                                                  slot::AddressOffset);
                        }
                        lane.addCandidate(laneIndex, h, first + i,
                                          data + qsizetype(i) * slot::Size + slot::AddressOffset);
                        break;
                    }
                }
            }
            return true;
        },
        cancel, &readError,
        [&](int done) {
            if (progress)
                progress(done, count);
        });
    if (outOfRoom)
        return noMemory();
    if (walk != SlotBlocks::Walk::Done)
        return fail(walk);

    // After the walk, one team of threads: the lanes' records merged a partition at a time, so
    // that a hash recorded by two blocks makes candidates of both blocks' slots that are not yet
    // (their keys not made); once every partition is merged, each partition's candidates by hash,
    // then slot; within the slots of one hash, members group by their exact keys, each group in
    // slot order. A few candidates without keys have their slots read there, one by one; many,
    // and the team stops after the merge: the file is read again in blocks on the lanes for their
    // keys, and the partitions are grouped by a second team.
    // A merge table's entry: a tag and the slot (with its InBlock bit) of the first record that
    // had it, then Taken once that slot is a candidate; a slot of 0 for none.
    struct Entry {
        std::uint32_t tag;
        std::uint32_t slot;
    };
    constexpr std::uint32_t Taken = 0xFFFFFFFFU; // above every slot number, InBlock bit or not
    struct Group {
        int first; // its first slot
        int size;
        int thread;       // whose members hold it
        std::size_t from; // there
    };
    const auto threads = static_cast<std::size_t>(laneCount);
    std::vector<std::vector<Candidate>> unknownIn(static_cast<std::size_t>(partitions));
    std::vector<std::vector<char>> readKeys(threads); // keys of slots read by the team's threads
    std::vector<std::vector<int>> membersOf(threads);
    std::vector<std::vector<Group>> groupsOf(threads);
    // The candidates with keys, partition after partition.
    std::vector<std::size_t> partitionStart(std::size_t(partitions) + 1, 0);
    std::vector<Candidate>& all = working->all;
    const auto keyOf = [&](const Candidate& c) {
        const std::vector<char>& keys = std::size_t(c.arena) < threads
                                            ? lanes[std::size_t(c.arena)].keys
                                            : readKeys[std::size_t(c.arena) - threads];
        return QByteArrayView(keys.data() + c.keyAt, c.keyLength);
    };
    std::atomic<int> nextMerge{0};
    std::atomic<int> merged{0};
    std::atomic<int> nextGroup{0};
    std::atomic<bool> failed{false}; // out of memory
    std::mutex teamMutex;            // guards the three below
    std::condition_variable mergeDone;
    enum class Then { Wait, Group, Stop } then = Then::Wait;
    bool readFailed = false;

    const auto merge = [&](int p, std::vector<Entry>& table) {
        std::vector<Candidate>& unknown = unknownIn[std::size_t(p)];
        const auto add = [&unknown](std::uint32_t slot) {
            if (!(slot & InBlock))
                unknown.push_back({0, int(slot), -1, 0, 0});
        };
        std::size_t records = 0;
        for (const Lane& lane : lanes) {
            if (const std::size_t n = lane.chunks[std::size_t(p)].size(); n > 0)
                records +=
                    (n - 1) * RecordChunks::ChunkRecords + std::size_t(lane.filled[std::size_t(p)]);
        }
        if (records == 0)
            return;
        // At most two thirds full.
        const std::size_t size = std::bit_ceil(records + records / 2 + 1);
        const std::size_t mask = size - 1;
        table.assign(size, Entry{0, 0});
        for (const Lane& lane : lanes) {
            const std::vector<Record*>& list = lane.chunks[std::size_t(p)];
            for (std::size_t c = 0; c < list.size(); ++c) {
                const int filled =
                    c + 1 == list.size() ? lane.filled[std::size_t(p)] : RecordChunks::ChunkRecords;
                for (const Record* r = list[c]; r != list[c] + filled; ++r) {
                    // The tag's low bits pick its place: they are the hash's bits 25 on.
                    for (std::size_t at = std::size_t(r->tag) & mask;; at = (at + 1) & mask) {
                        Entry& e = table[at];
                        if (e.slot == 0) {
                            e = {r->tag, r->slot};
                            break;
                        }
                        if (e.tag != r->tag)
                            continue;
                        if (e.slot != Taken) {
                            add(e.slot);
                            e.slot = Taken;
                        }
                        add(r->slot);
                        break;
                    }
                }
            }
        }
    };
    // The lanes' candidates with keys into their partitions.
    const auto placeKnown = [&] {
        for (const Lane& lane : lanes) {
            for (const Candidate& c : lane.candidates)
                ++partitionStart[std::size_t(partitionOf(c.hash)) + 1];
        }
        for (std::size_t p = 1; p < partitionStart.size(); ++p)
            partitionStart[p] += partitionStart[p - 1];
        all.resize(partitionStart.back());
        std::vector<std::size_t> next(partitionStart.begin(), partitionStart.end() - 1);
        for (Lane& lane : lanes) {
            for (const Candidate& c : lane.candidates)
                all[next[std::size_t(partitionOf(c.hash))]++] = c;
            lane.candidates = {};
        }
    };
    // Partition p's groups into thread t's lists; its candidates without keys read first when
    // `read`. False when a slot cannot be read.
    const auto group = [&](int t, int p, bool read, std::vector<Candidate>& part,
                           std::vector<int>& groupOfRun, std::vector<std::size_t>& same) {
        std::vector<Candidate>& unknown = unknownIn[std::size_t(p)];
        if (read) {
            char bytes[slot::Size];
            alignas(64) std::uint64_t words[16];
            for (Candidate& c : unknown) {
                StoreError why;
                if (!blocks.readSlot(c.slot, bytes, &why)) {
                    const std::lock_guard<std::mutex> lock(teamMutex);
                    if (!readFailed)
                        readError = why;
                    readFailed = true;
                    return false;
                }
                makeKnownInto(readKeys[std::size_t(t)], laneCount + t, words, c,
                              bytes + slot::AddressOffset, hash);
            }
        }
        part.assign(all.begin() + qsizetype(partitionStart[std::size_t(p)]),
                    all.begin() + qsizetype(partitionStart[std::size_t(p) + 1]));
        part.insert(part.end(), unknown.begin(), unknown.end());
        std::sort(part.begin(), part.end(), [](const Candidate& x, const Candidate& y) {
            return x.hash != y.hash ? x.hash < y.hash : x.slot < y.slot;
        });
        std::vector<int>& members = membersOf[std::size_t(t)];
        std::vector<Group>& groups = groupsOf[std::size_t(t)];
        const auto addGroup = [&](int size) {
            groups.push_back({members[members.size() - std::size_t(size)], size, t,
                              members.size() - std::size_t(size)});
        };
        for (std::size_t a = 0; a < part.size();) {
            std::size_t b = a + 1;
            while (b < part.size() && part[b].hash == part[a].hash)
                ++b;
            if (b - a == 2) {
                if (keyOf(part[a]) == keyOf(part[a + 1])) {
                    members.push_back(part[a].slot);
                    members.push_back(part[a + 1].slot);
                    addGroup(2);
                }
            } else if (b - a > 2) {
                // Each candidate's group: the first earlier one with its key.
                groupOfRun.assign(b - a, -1);
                for (std::size_t i = a; i < b; ++i) {
                    if (groupOfRun[i - a] >= 0)
                        continue;
                    same.assign(1, i);
                    for (std::size_t k = i + 1; k < b; ++k) {
                        if (groupOfRun[k - a] < 0 && keyOf(part[k]) == keyOf(part[i])) {
                            groupOfRun[k - a] = int(i - a);
                            same.push_back(k);
                        }
                    }
                    groupOfRun[i - a] = int(i - a);
                    if (same.size() < 2)
                        continue;
                    for (std::size_t k : same)
                        members.push_back(part[k].slot);
                    addGroup(int(same.size()));
                }
            }
            a = b;
        }
        return true;
    };
    const auto groupAll = [&](int t, bool read) {
        std::vector<Candidate> part;
        std::vector<int> groupOfRun; // the group of each candidate of the run at hand
        std::vector<std::size_t> same;
        for (;;) {
            if (cancelled() || failed.load(std::memory_order_relaxed))
                return;
            const int p = nextGroup.fetch_add(1, std::memory_order_relaxed);
            if (p >= partitions)
                return;
            try {
                if (!group(t, p, read, part, groupOfRun, same))
                    return;
            } catch (const std::bad_alloc&) {
                failed = true;
                return;
            }
        }
    };
    onThreads(laneCount, [&](int t) {
        std::vector<Entry> table;
        for (;;) {
            const int p = nextMerge.fetch_add(1, std::memory_order_relaxed);
            if (p >= partitions)
                break;
            // Every partition taken is counted, merged or not, so that the last one counted
            // goes on to what follows the merge.
            try {
                if (!cancelled() && !failed.load(std::memory_order_relaxed))
                    merge(p, table);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            if (merged.fetch_add(1, std::memory_order_acq_rel) + 1 != partitions)
                continue;
            Then next = Then::Stop;
            try {
                std::size_t unknown = 0;
                for (const std::vector<Candidate>& part : unknownIn)
                    unknown += part.size();
                if (!cancelled() && !failed && unknown <= std::size_t(count / 100)) {
                    placeKnown();
                    next = Then::Group;
                }
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            {
                const std::lock_guard<std::mutex> lock(teamMutex);
                then = next;
            }
            mergeDone.notify_all();
        }
        Then next = Then::Stop;
        {
            std::unique_lock<std::mutex> lock(teamMutex);
            mergeDone.wait(lock, [&] { return then != Then::Wait; });
            next = then;
        }
        if (next == Then::Group)
            groupAll(t, true);
    });
    if (failed)
        return noMemory();
    if (cancelled())
        return fail(SlotBlocks::Walk::Cancelled);
    if (readFailed)
        return fail(SlotBlocks::Walk::Failed);
    if (then == Then::Stop) {
        // Many keys to make: the file again in blocks on the lanes, the candidates in slot order.
        std::vector<Candidate*> unknown;
        for (std::vector<Candidate>& part : unknownIn) {
            for (Candidate& c : part)
                unknown.push_back(&c);
        }
        std::sort(unknown.begin(), unknown.end(),
                  [](const Candidate* a, const Candidate* b) { return a->slot < b->slot; });
        const int last = unknown.empty() ? 0 : unknown.back()->slot;
        walk = blocks.forEachBlockInLanes(
            laneCount,
            [&](int laneIndex, const char* data, int first, int n) {
                if (first > last)
                    return false;
                Lane& lane = lanes[std::size_t(laneIndex)];
                const auto from =
                    std::lower_bound(unknown.begin(), unknown.end(), first,
                                     [](const Candidate* c, int slot) { return c->slot < slot; });
                for (auto c = from; c != unknown.end() && (*c)->slot < first + n; ++c)
                    lane.makeKnown(laneIndex, **c,
                                   data + qsizetype((*c)->slot - first) * slot::Size +
                                       slot::AddressOffset,
                                   hash);
                return true;
            },
            cancel, &readError);
        if (walk != SlotBlocks::Walk::Done && walk != SlotBlocks::Walk::Stopped)
            return fail(walk);
        for (const Candidate* c : unknown) {
            if (c->keyLength < 0) {
                readError = StoreError::about(StoreError::Kind::ShorterWhileRead, path);
                return fail(SlotBlocks::Walk::Failed);
            }
        }
        placeKnown();
        onThreads(laneCount, [&](int t) { groupAll(t, false); });
        if (failed)
            return noMemory();
        if (cancelled())
            return fail(SlotBlocks::Walk::Cancelled);
    }

    // Largest first; groups of one size in the order of their first slots: each group's key
    // (its size turned about above its first slot, which no other group has) sorted a byte at a
    // time, from the lowest, passing over the bytes every key has alike.
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> order; // index into `groups`, by key
    std::vector<Group> groups;
    std::size_t memberCount = 0;
    for (std::size_t t = 0; t < groupsOf.size(); ++t) {
        groups.insert(groups.end(), groupsOf[t].begin(), groupsOf[t].end());
        memberCount += membersOf[t].size();
        groupsOf[t] = {};
    }
    keys.reserve(groups.size());
    order.resize(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        keys.push_back((std::uint64_t(~std::uint32_t(groups[g].size)) << 32) |
                       std::uint32_t(groups[g].first));
        order[g] = std::uint32_t(g);
    }
    {
        std::vector<std::uint64_t> keysTo(keys.size());
        std::vector<std::uint32_t> orderTo(keys.size());
        for (int shift = 0; shift < 64; shift += 8) {
            std::array<std::size_t, 257> at{};
            for (const std::uint64_t k : keys)
                ++at[((k >> shift) & 0xFF) + 1];
            if (std::find(at.begin(), at.end(), keys.size()) != at.end())
                continue; // every key has this byte alike
            for (std::size_t d = 1; d < at.size(); ++d)
                at[d] += at[d - 1];
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const std::size_t to = at[(keys[i] >> shift) & 0xFF]++;
                keysTo[to] = keys[i];
                orderTo[to] = order[i];
            }
            keys.swap(keysTo);
            order.swap(orderTo);
        }
    }
    outcome.members.resize(memberCount);
    outcome.groupStarts.reserve(groups.size());
    int* member = outcome.members.data();
    for (const std::uint32_t g : order) {
        const Group& made = groups[g];
        outcome.groupStarts.push_back(int(member - outcome.members.data()));
        const std::vector<int>& members = membersOf[std::size_t(made.thread)];
        std::memcpy(member, members.data() + made.from, std::size_t(made.size) * sizeof(int));
        member += made.size;
    }
    outcome.workingMemory = working;
    return outcome;
}
