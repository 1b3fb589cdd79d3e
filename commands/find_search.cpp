#include "commands/find_search.h"

#include "commands/slot_blocks.h"
#include "commands/text_fold.h"
#include "store/cp932.h"
#include "store/site_record.h"

#include <bitset>
#include <cstring>
#include <map>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZORVAL_FIND_AVX2 1
#endif

namespace {

constexpr int FieldStart[3] = {slot::AddressOffset, slot::NameOffset, slot::CommentOffset};
constexpr int FieldWidth = SiteRecord::TextWidth;

// One test of the raw scan: a byte (ASCII letters with bit 0x20 masked, so both cases at once),
// and for a lead byte up to two second bytes. It may flag bytes that are no start of a match
// (a second byte that looks like a first, a lead byte with a third second byte); every flag is
// checked exactly.
struct RawTest {
    unsigned char first = 0;
    unsigned char mask = 0; // ORed into the byte before it is compared
    bool withTrail = false; // compare the next byte with trail1 or trail2
    unsigned char trail1 = 0;
    unsigned char trail2 = 0;
};

constexpr int MaxVectorTests = 8;

class Matcher {
public:
    explicit Matcher(const FindQuery& query);

    // Appends the numbers of the matching slots among the `count` slots at `block`, the first of
    // them being slot `first`.
    void scanBlock(const char* block, int count, int first, std::vector<int>& out) const;
    bool slotMatches(const char* bytes) const;

private:
    bool eligible(const char* bytes) const;
    bool fieldMatches(const unsigned char* field, int end) const;
    // Whether a raw character that may begin a match starts at field[pos] (a character start).
    bool startsCandidate(const unsigned char* field, int end, int pos) const;
    bool matchAt(const unsigned char* field, int end, int pos) const;
    bool matchFrom(const unsigned char* field, int end, int next, fold::Units units,
                   int offset) const;
    char16_t unit(char16_t u) const { return m_kana ? fold::kana(u) : u; }

    template <typename OnFlag>
    void scanScalar(const unsigned char* data, std::size_t size, OnFlag&& onFlag) const;
#if ZORVAL_FIND_AVX2
    template <typename OnFlag>
    __attribute__((target("avx2"))) void scanAvx2(const unsigned char* data, std::size_t size,
                                                  OnFlag&& onFlag) const;
#endif

    QString m_folded;
    bool m_kana = true;
    bool m_hasText = false;
    bool m_fields[3] = {true, true, true};
    bool m_includeDeleted = false;
    std::array<Tick, 24> m_ticks{};
    bool m_anyTick = false;

    // The raw characters whose folded units hold the query's first unit: single bytes, and pairs
    // as lead << 8 | trail.
    std::bitset<256> m_firstSingle;
    std::bitset<256> m_firstByte; // bytes that start one of them
    std::vector<bool> m_firstPair;
    std::vector<RawTest> m_tests;
    bool m_vector = false;
};

bool allQuestionMarks(const char* flags)
{
    for (int i = 0; i < SiteRecord::FlagsWidth; ++i) {
        if (flags[i] != '?')
            return false;
    }
    return true;
}

Matcher::Matcher(const FindQuery& query)
    : m_kana(query.kanaAsOne), m_includeDeleted(query.includeDeleted), m_ticks(query.categories)
{
    m_fields[0] = query.inAddress;
    m_fields[1] = query.inName;
    m_fields[2] = query.inComment;
    for (Tick t : m_ticks)
        m_anyTick = m_anyTick || t != Tick::Any;
    m_folded = fold::query(query.text, m_kana);
    m_hasText = !m_folded.isEmpty();
    if (!m_hasText)
        return;

    const char16_t q0 = m_folded[0].unicode();
    const auto holds = [&](fold::Units u) {
        for (int i = 0; i < u.size; ++i) {
            if (unit(u.data[i]) == q0)
                return true;
        }
        return false;
    };
    m_firstPair.assign(1 << 16, false);
    std::map<unsigned char, std::vector<unsigned char>> trails;
    std::bitset<256> anyNext; // lead bytes that may begin a match whatever follows them
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (cp932::isLeadByte(byte)) {
            // A lead byte alone (at its field's end, or before a byte that cannot follow it) is
            // one broken character.
            if (holds(fold::singleByte(byte))) {
                m_firstSingle.set(byte);
                m_firstByte.set(byte);
                anyNext.set(byte);
            }
            for (int t = 0x40; t <= 0xFC; ++t) {
                const auto trail = static_cast<unsigned char>(t);
                if (!cp932::isTrailByte(trail) || !holds(fold::pair(byte, trail)))
                    continue;
                m_firstPair[std::size_t(byte) << 8 | trail] = true;
                m_firstByte.set(byte);
                trails[byte].push_back(trail);
            }
        } else if (holds(fold::singleByte(byte))) {
            m_firstSingle.set(byte);
            m_firstByte.set(byte);
        }
    }

    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (!m_firstByte.test(byte))
            continue;
        RawTest test;
        test.first = byte;
        if (cp932::isLeadByte(byte)) {
            const std::vector<unsigned char>& t = trails[byte];
            if (!anyNext.test(byte) && t.size() <= 2) {
                test.withTrail = true;
                test.trail1 = t[0];
                test.trail2 = t.size() == 2 ? t[1] : t[0];
            }
        } else if (byte >= 'A' && byte <= 'Z' && m_firstByte.test(byte + 0x20u)) {
            continue; // tested together with its lower case
        } else if (byte >= 'a' && byte <= 'z' && m_firstByte.test(byte - 0x20u)) {
            test.mask = 0x20;
        }
        m_tests.push_back(test);
    }
#if ZORVAL_FIND_AVX2
    m_vector = m_tests.size() <= MaxVectorTests && __builtin_cpu_supports("avx2");
#endif
}

bool Matcher::eligible(const char* bytes) const
{
    if (!m_includeDeleted && allQuestionMarks(bytes))
        return false;
    if (m_anyTick) {
        for (int k = 0; k < SiteRecord::FlagsWidth; ++k) {
            const bool ticked = bytes[k] == '@';
            if ((m_ticks[std::size_t(k)] == Tick::Ticked && !ticked) ||
                (m_ticks[std::size_t(k)] == Tick::NotTicked && ticked))
                return false;
        }
    }
    return true;
}

int trimmedEnd(const unsigned char* field)
{
    int end = FieldWidth;
    while (end > 0 && field[end - 1] == ' ')
        --end;
    return end;
}

// Whether field[pos] starts a character: the bytes before it that may be lead bytes, counted back
// to the first that cannot be one (or the field's start), pair up; an odd count makes field[pos]
// the second byte of a pair.
bool charStart(const unsigned char* field, int pos)
{
    int run = 0;
    for (int i = pos - 1; i >= 0 && cp932::isLeadByte(field[i]); --i)
        ++run;
    return run % 2 == 0;
}

bool Matcher::startsCandidate(const unsigned char* field, int end, int pos) const
{
    const unsigned char b = field[pos];
    if (cp932::isLeadByte(b) && pos + 1 < end && cp932::isTrailByte(field[pos + 1])) {
        if (!m_firstPair[std::size_t(b) << 8 | field[pos + 1]])
            return false;
    } else if (!m_firstSingle.test(b)) {
        return false;
    }
    return charStart(field, pos);
}

bool Matcher::matchAt(const unsigned char* field, int end, int pos) const
{
    int length = 0;
    const fold::Units first = fold::storedChar(field + pos, end - pos, &length);
    const char16_t q0 = m_folded[0].unicode();
    for (int o = 0; o < first.size; ++o) {
        if (unit(first.data[o]) == q0 && matchFrom(field, end, pos + length, first, o))
            return true;
    }
    return false;
}

bool Matcher::matchFrom(const unsigned char* field, int end, int next, fold::Units units,
                        int offset) const
{
    const char16_t* q = reinterpret_cast<const char16_t*>(m_folded.utf16());
    const qsizetype qn = m_folded.size();
    qsizetype qi = 0;
    while (qi < qn) {
        if (offset == units.size) {
            if (next >= end)
                return false;
            int length = 0;
            units = fold::storedChar(field + next, end - next, &length);
            next += length;
            offset = 0;
            continue;
        }
        if (unit(units.data[offset]) != q[qi])
            return false;
        ++offset;
        ++qi;
    }
    // The match may not end between a character and the mark that joins it.
    while (offset == units.size && next < end) {
        int length = 0;
        units = fold::storedChar(field + next, end - next, &length);
        next += length;
        offset = 0;
    }
    return offset == units.size || !fold::isCombining(units.data[offset]);
}

bool Matcher::fieldMatches(const unsigned char* field, int end) const
{
    for (int pos = 0; pos < end;) {
        int length = 0;
        fold::storedChar(field + pos, end - pos, &length);
        if (startsCandidate(field, end, pos) && matchAt(field, end, pos))
            return true;
        pos += length;
    }
    return false;
}

bool Matcher::slotMatches(const char* bytes) const
{
    if (!eligible(bytes))
        return false;
    if (!m_hasText)
        return true;
    for (int f = 0; f < 3; ++f) {
        if (!m_fields[f])
            continue;
        const auto* field = reinterpret_cast<const unsigned char*>(bytes + FieldStart[f]);
        if (fieldMatches(field, trimmedEnd(field)))
            return true;
    }
    return false;
}

template <typename OnFlag>
void Matcher::scanScalar(const unsigned char* data, std::size_t size, OnFlag&& onFlag) const
{
    for (std::size_t i = 0; i < size; ++i) {
        if (m_firstByte.test(data[i]))
            onFlag(i);
    }
}

#if ZORVAL_FIND_AVX2
template <typename OnFlag>
__attribute__((target("avx2"))) void Matcher::scanAvx2(const unsigned char* data, std::size_t size,
                                                       OnFlag&& onFlag) const
{
    const int count = int(m_tests.size());
    __m256i first[MaxVectorTests];
    __m256i mask[MaxVectorTests];
    __m256i trail1[MaxVectorTests];
    __m256i trail2[MaxVectorTests];
    bool withTrail[MaxVectorTests];
    for (int k = 0; k < count; ++k) {
        const RawTest& t = m_tests[std::size_t(k)];
        first[k] = _mm256_set1_epi8(char(t.first));
        mask[k] = _mm256_set1_epi8(char(t.mask));
        trail1[k] = _mm256_set1_epi8(char(t.trail1));
        trail2[k] = _mm256_set1_epi8(char(t.trail2));
        withTrail[k] = t.withTrail;
    }
    // The block is followed by readable padding, so the loads may run past `size`.
    for (std::size_t i = 0; i < size; i += 32) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
        __m256i hits = _mm256_setzero_si256();
        for (int k = 0; k < count; ++k) {
            __m256i h = _mm256_cmpeq_epi8(_mm256_or_si256(v0, mask[k]), first[k]);
            if (withTrail[k])
                h = _mm256_and_si256(h, _mm256_or_si256(_mm256_cmpeq_epi8(v1, trail1[k]),
                                                        _mm256_cmpeq_epi8(v1, trail2[k])));
            hits = _mm256_or_si256(hits, h);
        }
        auto bits = std::uint32_t(_mm256_movemask_epi8(hits));
        while (bits != 0) {
            const std::size_t at = i + std::size_t(__builtin_ctz(bits));
            bits &= bits - 1;
            if (at < size)
                onFlag(at);
        }
    }
}
#endif

void Matcher::scanBlock(const char* block, int count, int first, std::vector<int>& out) const
{
    if (!m_hasText) {
        for (int i = 0; i < count; ++i) {
            if (eligible(block + qsizetype(i) * slot::Size))
                out.push_back(first + i);
        }
        return;
    }
    if (m_tests.empty())
        return; // no stored character can begin a match

    // Flags come in order; each slot is judged once, at its first flag in a searched field.
    int current = -1;     // slot of the last flag
    bool settled = false; // that slot matched or cannot
    int ends[3] = {-1, -1, -1};
    const auto onFlag = [&](std::size_t at) {
        const int index = int(at / slot::Size);
        const int offset = int(at % slot::Size);
        if (offset < slot::AddressOffset)
            return;
        const char* bytes = block + qsizetype(index) * slot::Size;
        if (index != current) {
            current = index;
            settled = !eligible(bytes);
            ends[0] = ends[1] = ends[2] = -1;
        }
        if (settled)
            return;
        const int f = (offset - slot::AddressOffset) / FieldWidth;
        if (!m_fields[f])
            return;
        const auto* field = reinterpret_cast<const unsigned char*>(bytes + FieldStart[f]);
        if (ends[f] < 0)
            ends[f] = trimmedEnd(field);
        const int pos = offset - FieldStart[f];
        if (pos >= ends[f] || !startsCandidate(field, ends[f], pos) ||
            !matchAt(field, ends[f], pos))
            return;
        out.push_back(first + index);
        settled = true;
    };
    const auto* data = reinterpret_cast<const unsigned char*>(block);
    const std::size_t size = std::size_t(count) * slot::Size;
#if ZORVAL_FIND_AVX2
    if (m_vector) {
        scanAvx2(data, size, onFlag);
        return;
    }
#endif
    scanScalar(data, size, onFlag);
}

} // namespace

FindOutcome findSlots(const QString& path, quint64 device, quint64 inode, const FindQuery& query,
                      const std::atomic<bool>* cancel, const FindProgress& progress)
{
    FindOutcome outcome;
    SlotBlocks blocks;
    if (!blocks.open(path, device, inode, &outcome.message)) {
        outcome.status = FindOutcome::Status::Failed;
        return outcome;
    }
    outcome.slotCount = blocks.slotCount();
    const Matcher matcher(query);
    for (int first = 1; first <= outcome.slotCount; first += SlotBlocks::BlockSlots) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            outcome.status = FindOutcome::Status::Cancelled;
            outcome.hits.clear();
            return outcome;
        }
        const int count = blocks.read(first, &outcome.message);
        if (count < 0) {
            outcome.status = FindOutcome::Status::Failed;
            outcome.hits.clear();
            return outcome;
        }
        if (count == 0)
            break;
        matcher.scanBlock(blocks.data(), count, first, outcome.hits);
        if (progress)
            progress(qMin(first + count - 1, outcome.slotCount), outcome.slotCount);
    }
    return outcome;
}

bool slotMatches(const char* slotBytes, const FindQuery& query)
{
    return Matcher(query).slotMatches(slotBytes);
}
