#include "commands/find_search.h"

#include "commands/text_fold.h"
#include "store/cp932.h"
#include "store/site_record.h"
#include "store/slot_blocks.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZORVAL_FIND_AVX2 1
#endif

namespace {

constexpr int FieldStart[3] = {slot::AddressOffset, slot::NameOffset, slot::CommentOffset};
constexpr int FlagPartSlots = 384; // slots of a block whose bytes are flagged at once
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

// A test of a byte after a flagged one: (byte | mask) == value. {0x00, 0xFF} passes no byte.
struct NextTest {
    unsigned char value = 0x00;
    unsigned char mask = 0xFF;
};

// The raw tests of a query, grouped for the vector kernels.
struct RawTests {
    std::vector<RawTest> singles; // one byte, ASCII letters in both cases at once
    std::vector<RawTest> pairs;   // a lead byte and one of two second bytes (the same twice)
    // A byte flagged by a single must be followed by a byte that may begin the character giving
    // the query's second unit: one of the ASCII bytes `next` tests, or any byte from 0x80 on (a
    // lead byte, a half-width character). When that byte passed as an ASCII byte, the one after
    // it must in the same way be able to begin the third unit (`third`). So a common first
    // character (every "e" of a list of English names) flags only where the query's next two
    // characters may follow it. Counts of 0: every byte passes.
    static constexpr int MaxNext = 3;
    int nextCount = 0;
    int thirdCount = 0;
    NextTest next[MaxNext];
    NextTest third[MaxNext];
};

// 64 bytes of a block with at least one flagged byte: the word's index, a bit for each byte.
struct FlagWord {
    std::size_t index;
    std::uint64_t bits;
};
// Hears of one word with flags and says at which word to go on (one after it, or further on).
using Visit = std::size_t (*)(void* context, std::size_t word, std::uint64_t bits);
// Writes the words with flags in order and returns the end of what it wrote; with a visit, calls
// it for each word with flags instead, going on where it says, and writes nothing.
using KernelFn = FlagWord* (*)(const unsigned char*, std::size_t, const RawTests&, FlagWord*,
                               Visit visit, void* context);

// The vector kernels, one per number of singles (S) and of tests of the two bytes after one (N, T),
// so that those tests' constants stay in registers; the pairs are tested only in bytes with one
// from 0x80 on. Each marks the flagged bytes of 64 bytes in one word and keeps only the words with
// a flag. The block is followed by readable padding, so the loads of the next bytes may run two
// bytes past it.
constexpr int MaxTests = 3;
constexpr int MaxPairs = 6;

#if ZORVAL_FIND_AVX2
template <int S, int N, int T>
__attribute__((target("avx512f,avx512bw"))) FlagWord*
flag512(const unsigned char* data, std::size_t words, const RawTests& tests, FlagWord* out,
        Visit visit, void* context)
{
    __m512i first[S + 1], mask[S + 1];
    __m512i nextValue[N + 1], nextMask[N + 1], thirdValue[T + 1], thirdMask[T + 1];
    for (int k = 0; k < S; ++k) {
        first[k] = _mm512_set1_epi8(char(tests.singles[std::size_t(k)].first));
        mask[k] = _mm512_set1_epi8(char(tests.singles[std::size_t(k)].mask));
    }
    for (int k = 0; k < N; ++k) {
        nextValue[k] = _mm512_set1_epi8(char(tests.next[k].value));
        nextMask[k] = _mm512_set1_epi8(char(tests.next[k].mask));
    }
    for (int k = 0; k < T; ++k) {
        thirdValue[k] = _mm512_set1_epi8(char(tests.third[k].value));
        thirdMask[k] = _mm512_set1_epi8(char(tests.third[k].mask));
    }
    const int pairCount = int(tests.pairs.size());
    __m512i lead[MaxPairs], trailA[MaxPairs], trailB[MaxPairs];
    for (int k = 0; k < pairCount; ++k) {
        lead[k] = _mm512_set1_epi8(char(tests.pairs[std::size_t(k)].first));
        trailA[k] = _mm512_set1_epi8(char(tests.pairs[std::size_t(k)].trail1));
        trailB[k] = _mm512_set1_epi8(char(tests.pairs[std::size_t(k)].trail2));
    }
    // The flags of one word: the singles' first bytes, narrowed by the bytes after them, and the
    // pairs, looked for only in a word with a byte from 0x80 on.
    const auto flags = [&](const unsigned char* p, __m512i v0)
                           __attribute__((target("avx512f,avx512bw")))
                               ->__mmask64
    {
        __mmask64 hits = 0;
        for (int k = 0; k < S; ++k)
            hits |= _mm512_cmpeq_epi8_mask(_mm512_or_si512(v0, mask[k]), first[k]);
        const __mmask64 high = _mm512_movepi8_mask(v0);
        if ((hits | (pairCount > 0 ? high : 0)) == 0)
            return 0;
        const __m512i v1 = _mm512_loadu_si512(p + 1);
        if constexpr (N > 0) {
            if (hits != 0) {
                __mmask64 next = 0;
                for (int k = 0; k < N; ++k)
                    next |= _mm512_cmpeq_epi8_mask(_mm512_or_si512(v1, nextMask[k]), nextValue[k]);
                // The third byte only where the second passed as an ASCII byte.
                if constexpr (T > 0) {
                    if ((hits & next) != 0) {
                        const __m512i v2 = _mm512_loadu_si512(p + 2);
                        __mmask64 third = _mm512_movepi8_mask(v2);
                        for (int k = 0; k < T; ++k)
                            third |= _mm512_cmpeq_epi8_mask(_mm512_or_si512(v2, thirdMask[k]),
                                                            thirdValue[k]);
                        next &= third;
                    }
                }
                hits &= next | _mm512_movepi8_mask(v1);
            }
        }
        if (high != 0) {
            for (int k = 0; k < pairCount; ++k) {
                const __mmask64 leads = _mm512_mask_cmpeq_epi8_mask(high, v0, lead[k]);
                if (leads != 0)
                    hits |= _mm512_mask_cmpeq_epi8_mask(leads, v1, trailA[k]) |
                            _mm512_mask_cmpeq_epi8_mask(leads, v1, trailB[k]);
            }
        }
        return hits;
    };
    if (visit) {
        // Most words hold a flag: one at a time, on from where the visit says.
        for (std::size_t w = 0; w < words;) {
            const unsigned char* p = data + w * 64;
            const __mmask64 h = flags(p, _mm512_loadu_si512(p));
            w = h != 0 ? visit(context, w, h) : w + 1;
        }
        return out;
    }
    // Two words at a time, passed over together when neither holds a first byte (nor, with
    // pairs, a byte from 0x80 on).
    std::size_t w = 0;
    for (; w + 2 <= words; w += 2) {
        const unsigned char* p = data + w * 64;
        const __m512i a = _mm512_loadu_si512(p);
        const __m512i b = _mm512_loadu_si512(p + 64);
        __mmask64 any = 0;
        for (int k = 0; k < S; ++k)
            any |= _mm512_cmpeq_epi8_mask(_mm512_or_si512(a, mask[k]), first[k]) |
                   _mm512_cmpeq_epi8_mask(_mm512_or_si512(b, mask[k]), first[k]);
        if (pairCount > 0)
            any |= _mm512_movepi8_mask(_mm512_or_si512(a, b));
        if (any == 0)
            continue;
        const __mmask64 ha = flags(p, a);
        if (ha != 0)
            *out++ = {w, ha};
        const __mmask64 hb = flags(p + 64, b);
        if (hb != 0)
            *out++ = {w + 1, hb};
    }
    for (; w < words; ++w) {
        const unsigned char* p = data + w * 64;
        const __mmask64 h = flags(p, _mm512_loadu_si512(p));
        if (h != 0)
            *out++ = {w, h};
    }
    return out;
}

template <int S, int N, int T>
__attribute__((target("avx2"))) FlagWord* flag256(const unsigned char* data, std::size_t words,
                                                  const RawTests& tests, FlagWord* out, Visit visit,
                                                  void* context)
{
    __m256i first[S + 1], mask[S + 1];
    __m256i nextValue[N + 1], nextMask[N + 1], thirdValue[T + 1], thirdMask[T + 1];
    for (int k = 0; k < S; ++k) {
        first[k] = _mm256_set1_epi8(char(tests.singles[std::size_t(k)].first));
        mask[k] = _mm256_set1_epi8(char(tests.singles[std::size_t(k)].mask));
    }
    for (int k = 0; k < N; ++k) {
        nextValue[k] = _mm256_set1_epi8(char(tests.next[k].value));
        nextMask[k] = _mm256_set1_epi8(char(tests.next[k].mask));
    }
    for (int k = 0; k < T; ++k) {
        thirdValue[k] = _mm256_set1_epi8(char(tests.third[k].value));
        thirdMask[k] = _mm256_set1_epi8(char(tests.third[k].mask));
    }
    const int pairCount = int(tests.pairs.size());
    __m256i lead[MaxPairs], trailA[MaxPairs], trailB[MaxPairs];
    for (int k = 0; k < pairCount; ++k) {
        lead[k] = _mm256_set1_epi8(char(tests.pairs[std::size_t(k)].first));
        trailA[k] = _mm256_set1_epi8(char(tests.pairs[std::size_t(k)].trail1));
        trailB[k] = _mm256_set1_epi8(char(tests.pairs[std::size_t(k)].trail2));
    }
    const __m256i zero = _mm256_setzero_si256();
    // The flags of 32 bytes, as flag512 makes them for 64.
    const auto flags = [&](const unsigned char* p) __attribute__((target("avx2")))->std::uint32_t
    {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i hits = zero;
        for (int k = 0; k < S; ++k)
            hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(_mm256_or_si256(v0, mask[k]), first[k]));
        const std::uint32_t high = std::uint32_t(_mm256_movemask_epi8(v0));
        if (_mm256_testz_si256(hits, hits) && (pairCount == 0 || high == 0))
            return 0;
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        if constexpr (N > 0) {
            if (!_mm256_testz_si256(hits, hits)) {
                __m256i next = zero;
                for (int k = 0; k < N; ++k)
                    next = _mm256_or_si256(
                        next, _mm256_cmpeq_epi8(_mm256_or_si256(v1, nextMask[k]), nextValue[k]));
                // The third byte only where the second passed as an ASCII byte.
                if constexpr (T > 0) {
                    if (!_mm256_testz_si256(hits, next)) {
                        const __m256i v2 =
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
                        __m256i third = _mm256_cmpgt_epi8(zero, v2); // from 0x80 on
                        for (int k = 0; k < T; ++k)
                            third = _mm256_or_si256(
                                third, _mm256_cmpeq_epi8(_mm256_or_si256(v2, thirdMask[k]),
                                                         thirdValue[k]));
                        next = _mm256_and_si256(next, third);
                    }
                }
                hits = _mm256_and_si256(hits, _mm256_or_si256(next, _mm256_cmpgt_epi8(zero, v1)));
            }
        }
        if (high != 0) {
            for (int k = 0; k < pairCount; ++k)
                hits = _mm256_or_si256(
                    hits, _mm256_and_si256(_mm256_cmpeq_epi8(v0, lead[k]),
                                           _mm256_or_si256(_mm256_cmpeq_epi8(v1, trailA[k]),
                                                           _mm256_cmpeq_epi8(v1, trailB[k]))));
        }
        return std::uint32_t(_mm256_movemask_epi8(hits));
    };
    for (std::size_t w = 0; w < words;) {
        const unsigned char* p = data + w * 64;
        const std::uint64_t hits = std::uint64_t(flags(p)) | std::uint64_t(flags(p + 32)) << 32;
        if (hits == 0) {
            ++w;
        } else if (visit) {
            w = visit(context, w, hits);
        } else {
            *out++ = {w, hits};
            ++w;
        }
    }
    return out;
}

constexpr int Kinds = MaxTests + 1;

template <int... I>
constexpr std::array<KernelFn, sizeof...(I)> table512(std::integer_sequence<int, I...>)
{
    return {&flag512<I / (Kinds * Kinds), I / Kinds % Kinds, I % Kinds>...};
}
template <int... I>
constexpr std::array<KernelFn, sizeof...(I)> table256(std::integer_sequence<int, I...>)
{
    return {&flag256<I / (Kinds * Kinds), I / Kinds % Kinds, I % Kinds>...};
}
#endif

// The vector kernel for these tests of the kind asked for (Fastest: the fastest this processor
// runs); none for Plain or for more tests than a kernel takes.
KernelFn pickKernel(const RawTests& tests, ScanKernel kind)
{
    kind = resolvedScanKernel(kind);
#if ZORVAL_FIND_AVX2
    const std::size_t s = tests.singles.size();
    if (s > MaxTests || tests.pairs.size() > MaxPairs)
        return nullptr;
    const std::size_t at =
        (s * Kinds + std::size_t(tests.nextCount)) * Kinds + std::size_t(tests.thirdCount);
    constexpr auto indexes = std::make_integer_sequence<int, Kinds * Kinds * Kinds>();
    if (kind == ScanKernel::Avx512) {
        static constexpr auto table = table512(indexes);
        return table[at];
    }
    if (kind == ScanKernel::Avx2) {
        static constexpr auto table = table256(indexes);
        return table[at];
    }
#endif
    (void)tests;
    (void)kind;
    return nullptr;
}

// What one thread keeps from block to block while it scans: room for the flags, and whether the
// last part's slots mostly hit.
struct LaneWork {
    std::vector<FlagWord> flags;
    bool dense = false;
};

class Matcher {
public:
    explicit Matcher(const FindQuery& query, ScanKernel kernel = ScanKernel::Fastest);

    // Sets bit i of `bits` (from bit 0 of bits[0]) for each matching slot among the `count` slots
    // at `block`, i being the slot's place in the block; `work` is the caller's room for the
    // scan's work, so that one matcher may scan blocks on several threads at once.
    void scanBlock(const char* block, int count, std::uint64_t* bits, LaneWork& work) const;
    bool slotMatches(const char* bytes) const;

private:
    bool eligible(const char* bytes) const;
    bool fieldMatches(const unsigned char* field, int end) const;
    // Whether a raw character that may begin a match starts at field[pos] (a character start).
    bool startsCandidate(const unsigned char* field, int end, int pos) const;
    bool matchAt(const unsigned char* field, int end, int pos) const;
    // The ways a query is most often stored, as typed and in its usual forms, each as the bytes
    // that fold to exactly the folded query: a candidate that holds one of them matches without
    // a fold. Any other candidate is folded.
    void addStoredForms(const QString& typed);
    bool storedFormAt(const unsigned char* field, int end, int pos) const;
    // The same answer as startsCandidate and matchAt together, found from the bytes alone where
    // that is quick: at a character start after a byte that is no lead byte, a stored form in
    // place followed by a byte that cannot join it. False where it cannot tell.
    bool quickMatchAt(const unsigned char* field, int pos) const;
    void buildQuickTest();
    // A first test of a flagged byte: when it is a one-byte character, the bytes after it must be
    // able to begin the characters that give the query's next units (a one-byte character gives
    // exactly one unit). Checked up to the first byte that may begin a two-byte character.
    bool nextBytesFit(const unsigned char* at) const;
    void buildNextBytes();
    // The kernels' test of the byte after a single, from the bytes that may follow it.
    void buildNextTests();
    // Whether the character at field[pos] joins the one before it.
    bool joinsPrevious(const unsigned char* field, int end, int pos) const;
    bool matchFrom(const unsigned char* field, int end, int next, fold::Units units,
                   int offset) const;
    char16_t unit(char16_t u) const { return m_kana ? fold::kana(u) : u; }

    // Every 64 bytes with a byte the raw tests flag, in order; returns the end of what it wrote.
    FlagWord* flagBytes(const unsigned char* data, std::size_t words, FlagWord* out,
                        Visit visit = nullptr, void* context = nullptr) const;

    const fold::Table& m_table = fold::table();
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
    std::vector<QByteArray> m_forms;
    // Whether quickMatchAt may answer: no stored form ends in a space, so a form found in place
    // never runs into the spaces that fill a field up.
    bool m_quick = false;
    // The stored forms as quickMatchAt compares them: a form of up to eight bytes as one word.
    struct QuickForm {
        std::uint64_t value = 0;
        std::uint64_t mask = 0;
        int size = 0;
        const unsigned char* bytes = nullptr; // in m_forms
    };
    std::vector<QuickForm> m_quickForms;
    std::bitset<256> m_neverJoins; // bytes that are one character joining no character before
    std::vector<std::bitset<256>> m_nextBytes; // [k - 1]: bytes that may follow k bytes on
    RawTests m_tests;
    KernelFn m_kernel = nullptr; // none: the bytes are tested one by one
};

// The 24 flag bytes as three words: the deleted test runs for every slot a search passes.
bool allQuestionMarks(const char* flags)
{
    constexpr std::uint64_t marks = 0x3F3F3F3F3F3F3F3FULL;
    std::uint64_t w[3];
    std::memcpy(w, flags, sizeof w);
    return ((w[0] ^ marks) | (w[1] ^ marks) | (w[2] ^ marks)) == 0;
}

Matcher::Matcher(const FindQuery& query, ScanKernel kernel)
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
    addStoredForms(query.text);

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
            if (holds(m_table.single(byte))) {
                m_firstSingle.set(byte);
                m_firstByte.set(byte);
                anyNext.set(byte);
            }
            for (int t = 0x40; t <= 0xFC; ++t) {
                const auto trail = static_cast<unsigned char>(t);
                if (!cp932::isTrailByte(trail) || !holds(m_table.pair(byte, trail)))
                    continue;
                m_firstPair[std::size_t(byte) << 8 | trail] = true;
                m_firstByte.set(byte);
                trails[byte].push_back(trail);
            }
        } else if (holds(m_table.single(byte))) {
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
        if (!test.withTrail)
            m_tests.singles.push_back(test);
        else
            m_tests.pairs.push_back(test);
    }
    buildNextBytes();
    buildNextTests();
    buildQuickTest();
    m_kernel = pickKernel(m_tests, kernel);
}

void Matcher::buildQuickTest()
{
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const fold::Units u = m_table.single(byte);
        if (!cp932::isLeadByte(byte) && !(u.size > 0 && fold::isCombining(u.data[0])))
            m_neverJoins.set(byte);
    }
    m_quick = !m_forms.empty();
    for (const QByteArray& form : m_forms) {
        m_quick = m_quick && form.back() != ' ';
        QuickForm quick;
        quick.size = int(form.size());
        quick.bytes = reinterpret_cast<const unsigned char*>(form.constData());
        if (quick.size <= 8) {
            unsigned char mask[8] = {};
            std::memset(mask, 0xFF, std::size_t(quick.size));
            std::memcpy(&quick.mask, mask, sizeof quick.mask);
            std::memcpy(&quick.value, quick.bytes, std::size_t(quick.size));
        }
        m_quickForms.push_back(quick);
    }
}

bool Matcher::quickMatchAt(const unsigned char* field, int pos) const
{
    // A byte before that is no lead byte makes field[pos] a character start.
    if (!m_quick || (pos > 0 && cp932::isLeadByte(field[pos - 1])))
        return false;
    // As storedFormAt: the first form in place decides. A short form is one word compared, when
    // the field holds the word's eight bytes.
    for (const QuickForm& form : m_quickForms) {
        if (pos + form.size > FieldWidth)
            continue;
        if (form.size <= 8 && pos + 8 <= FieldWidth) {
            std::uint64_t word;
            std::memcpy(&word, field + pos, sizeof word);
            if ((word & form.mask) != form.value)
                continue;
        } else if (field[pos] != form.bytes[0] ||
                   std::memcmp(field + pos, form.bytes, std::size_t(form.size)) != 0) {
            continue;
        }
        const int after = pos + form.size;
        return after == FieldWidth || m_neverJoins.test(field[after]);
    }
    return false;
}

void Matcher::buildNextTests()
{
    // nextBytesFit asks the same of every flagged byte that is no lead byte; a lead byte may begin
    // a two-byte character that holds more of the query, so a single that is one keeps no test.
    if (m_nextBytes.empty() || m_tests.singles.empty())
        return;
    for (const RawTest& t : m_tests.singles) {
        if (cp932::isLeadByte(t.first))
            return;
    }
    // The ASCII bytes of a set of bytes that may follow, as tests; any byte from 0x80 on passes
    // anyway (nextBytesFit then looks closer). An empty list when they take too many tests.
    const auto asciiTests = [](const std::bitset<256>& follows) {
        std::vector<NextTest> tests;
        for (int b = 0; b < 0x80; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            if (!follows.test(byte))
                continue;
            const bool upper = byte >= 'A' && byte <= 'Z';
            const bool lower = byte >= 'a' && byte <= 'z';
            if (upper && follows.test(byte + 0x20u))
                continue; // tested together with its lower case
            if (lower && follows.test(byte - 0x20u))
                tests.push_back({byte, 0x20});
            else
                tests.push_back({byte, 0x00});
        }
        if (tests.empty())
            tests.push_back({}); // no ASCII byte may follow: one test that passes none
        if (tests.size() > std::size_t(RawTests::MaxNext))
            tests.clear();
        return tests;
    };
    const std::vector<NextTest> next = asciiTests(m_nextBytes[0]);
    if (next.empty())
        return;
    m_tests.nextCount = int(next.size());
    std::copy(next.begin(), next.end(), m_tests.next);
    if (m_nextBytes.size() < 2)
        return;
    const std::vector<NextTest> third = asciiTests(m_nextBytes[1]);
    m_tests.thirdCount = int(third.size());
    std::copy(third.begin(), third.end(), m_tests.third);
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

// The field without the spaces that fill it up, eight bytes at a time.
int trimmedEnd(const unsigned char* field)
{
    constexpr std::uint64_t spaces = 0x2020202020202020ULL;
    int end = FieldWidth;
    while (end >= 8) {
        std::uint64_t w;
        std::memcpy(&w, field + end - 8, sizeof w);
        if (w != spaces)
            break;
        end -= 8;
    }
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

void Matcher::addStoredForms(const QString& typed)
{
    QStringList texts;
    const auto addCases = [&texts](const QString& t) {
        texts << t << t.toLower() << t.toUpper();
        if (!t.isEmpty())
            texts << t.left(1).toUpper() + t.mid(1).toLower();
    };
    const QString composed = typed.normalized(QString::NormalizationForm_KC);
    addCases(typed);
    addCases(composed);
    if (m_kana) {
        // The composed text in katakana and in hiragana.
        QString katakana = composed;
        QString hiragana = composed;
        for (qsizetype i = 0; i < composed.size(); ++i) {
            const char16_t u = composed[i].unicode();
            if (u >= 0x3041 && u <= 0x3096)
                katakana[i] = QChar(char16_t(u + 0x60));
            hiragana[i] = QChar(fold::kana(u));
        }
        texts << katakana << hiragana;
    }
    for (const QString& t : texts) {
        const QByteArray raw = cp932::encode(t);
        if (raw.isEmpty() || std::find(m_forms.begin(), m_forms.end(), raw) != m_forms.end())
            continue;
        // Kept only when its bytes fold to the folded query and nothing more.
        QString folded;
        const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
        for (int pos = 0; pos < raw.size();) {
            int length = 0;
            const fold::Units u = m_table.storedChar(bytes + pos, int(raw.size()) - pos, &length);
            for (int i = 0; i < u.size; ++i)
                folded += QChar(unit(u.data[i]));
            pos += length;
        }
        if (folded == m_folded && m_forms.size() < 8)
            m_forms.push_back(raw);
    }
}

void Matcher::buildNextBytes()
{
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // The rule needs every one-byte character to give exactly one unit.
        if (!cp932::isLeadByte(byte) && m_table.single(byte).size != 1)
            return;
    }
    const qsizetype depth = qMin<qsizetype>(m_folded.size() - 1, 6);
    for (qsizetype k = 1; k <= depth; ++k) {
        const char16_t want = m_folded[k].unicode();
        std::bitset<256> starts;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const fold::Units one = m_table.single(byte);
            if (!cp932::isLeadByte(byte)) {
                if (unit(one.data[0]) == want)
                    starts.set(byte);
                continue;
            }
            // A lead byte: alone (broken) or with any second byte.
            bool fits = one.size > 0 && unit(one.data[0]) == want;
            for (int t = 0x40; !fits && t <= 0xFC; ++t) {
                const auto trail = static_cast<unsigned char>(t);
                if (!cp932::isTrailByte(trail))
                    continue;
                const fold::Units two = m_table.pair(byte, trail);
                fits = two.size > 0 && unit(two.data[0]) == want;
            }
            if (fits)
                starts.set(byte);
        }
        m_nextBytes.push_back(starts);
    }
}

bool Matcher::nextBytesFit(const unsigned char* at) const
{
    if (cp932::isLeadByte(at[0]))
        return true;
    for (std::size_t k = 0; k < m_nextBytes.size(); ++k) {
        const unsigned char b = at[k + 1];
        if (!m_nextBytes[k].test(b))
            return false;
        if (cp932::isLeadByte(b))
            return true;
    }
    return true;
}

bool Matcher::joinsPrevious(const unsigned char* field, int end, int pos) const
{
    if (pos >= end)
        return false;
    int length = 0;
    const fold::Units u = m_table.storedChar(field + pos, end - pos, &length);
    return u.size > 0 && fold::isCombining(u.data[0]);
}

bool Matcher::storedFormAt(const unsigned char* field, int end, int pos) const
{
    for (const QByteArray& form : m_forms) {
        const int size = int(form.size());
        // The first two bytes (or the one) compared in place, the call to compare the whole form
        // only for a form that may be there.
        const auto* bytes = reinterpret_cast<const unsigned char*>(form.constData());
        if (pos + size > end || field[pos] != bytes[0] || (size > 1 && field[pos + 1] != bytes[1]))
            continue;
        if (std::memcmp(field + pos, bytes, std::size_t(size)) == 0)
            return !joinsPrevious(field, end, pos + size);
    }
    return false;
}

bool Matcher::matchAt(const unsigned char* field, int end, int pos) const
{
    if (storedFormAt(field, end, pos))
        return true;
    int length = 0;
    const fold::Units first = m_table.storedChar(field + pos, end - pos, &length);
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
            units = m_table.storedChar(field + next, end - next, &length);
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
        units = m_table.storedChar(field + next, end - next, &length);
        next += length;
        offset = 0;
    }
    return offset == units.size || !fold::isCombining(units.data[offset]);
}

bool Matcher::fieldMatches(const unsigned char* field, int end) const
{
    for (int pos = 0; pos < end;) {
        int length = 0;
        m_table.storedChar(field + pos, end - pos, &length);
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

FlagWord* Matcher::flagBytes(const unsigned char* data, std::size_t words, FlagWord* out,
                             Visit visit, void* context) const
{
    if (m_kernel)
        return m_kernel(data, words, m_tests, out, visit, context);
    for (std::size_t w = 0; w < words;) {
        std::uint64_t word = 0;
        for (int i = 0; i < 64; ++i)
            word |= std::uint64_t(m_firstByte.test(data[w * 64 + std::size_t(i)])) << i;
        if (word == 0) {
            ++w;
        } else if (visit) {
            w = visit(context, w, word);
        } else {
            *out++ = {w, word};
            ++w;
        }
    }
    return out;
}

void Matcher::scanBlock(const char* block, int count, std::uint64_t* bits, LaneWork& work) const
{
    const auto hit = [bits](int index) { bits[index / 64] |= std::uint64_t(1) << (index % 64); };
    if (!m_hasText) {
        for (int i = 0; i < count; ++i) {
            if (eligible(block + qsizetype(i) * slot::Size))
                hit(i);
        }
        return;
    }
    if (m_tests.singles.empty() && m_tests.pairs.empty())
        return; // no stored character can begin a match

    // Flags come in order; each slot is judged once, at its first flag in a searched field.
    int current = -1;     // slot whose eligibility and field ends are known
    int settledSlot = -1; // slot that matched or cannot
    int ends[3] = {-1, -1, -1};
    const auto onFlag = [&](std::size_t at) {
        const int index = int(at / slot::Size);
        const int offset = int(at % slot::Size);
        if (offset < slot::AddressOffset || index == settledSlot)
            return;
        const int f = (offset - slot::AddressOffset) / FieldWidth;
        if (!m_fields[f])
            return;
        const char* bytes = block + qsizetype(index) * slot::Size;
        const auto* field = reinterpret_cast<const unsigned char*>(bytes + FieldStart[f]);
        const int pos = offset - FieldStart[f];
        // Whether the slot may hold a hit at all; settled when it cannot.
        const auto known = [&] {
            if (index == current)
                return true;
            current = index;
            ends[0] = ends[1] = ends[2] = -1;
            if (eligible(bytes))
                return true;
            settledSlot = index;
            return false;
        };
        if (quickMatchAt(field, pos)) {
            if (known()) {
                hit(index);
                settledSlot = index;
            }
            return;
        }
        if (!nextBytesFit(field + pos) || !known())
            return;
        if (ends[f] < 0)
            ends[f] = trimmedEnd(field);
        if (pos >= ends[f] || !startsCandidate(field, ends[f], pos) ||
            !matchAt(field, ends[f], pos))
            return;
        hit(index);
        settledSlot = index;
    };
    const auto* data = reinterpret_cast<const unsigned char*>(block);
    // A slot is 6 words of 64 bytes, so a block of whole slots is whole words.
    static_assert(slot::Size % 64 == 0);
    const std::size_t words = std::size_t(count) * slot::Size / 64;
    // A word lies within one slot: once that slot is settled, the flags up to its end are passed.
    constexpr std::size_t slotWords = slot::Size / 64;
    // The block's words a part of whole slots at a time, so that the flags of a part take little
    // room and are still in the processor's cache when they are looked at.
    constexpr std::size_t partWords = std::size_t(FlagPartSlots) * slotWords;
    const auto settledThrough = [&settledSlot](std::size_t index) {
        return settledSlot >= 0 && index < std::size_t(settledSlot + 1) * slotWords;
    };
    const auto onWord = [&](std::size_t index, std::uint64_t word) {
        for (; word != 0; word &= word - 1) {
            onFlag(index * 64 + std::size_t(__builtin_ctzll(word)));
            if (settledThrough(index))
                return;
        }
    };
    std::vector<FlagWord>& flags = work.flags;
    flags.resize(std::min(words, partWords));
    for (std::size_t base = 0; base < words; base += partWords) {
        const std::size_t stop = std::min(words, base + partWords);
        if (work.dense) {
            // Most slots hit: each word with flags looked at as it is flagged, so that the words
            // after a slot's first hit are never flagged.
            struct Context {
                decltype(onWord)& on;
                decltype(settledThrough)& settled;
                const int& slot;
                std::size_t base;
            } context{onWord, settledThrough, settledSlot, base};
            const Visit visit = [](void* c, std::size_t w, std::uint64_t word) {
                auto& at = *static_cast<Context*>(c);
                const std::size_t index = at.base + w;
                at.on(index, word);
                return at.settled(index) ? std::size_t(at.slot + 1) * slotWords - at.base : w + 1;
            };
            flagBytes(data + base * 64, stop - base, nullptr, visit, &context);
        } else {
            const FlagWord* end = flagBytes(data + base * 64, stop - base, flags.data());
            for (const FlagWord* f = flags.data(); f != end; ++f) {
                const std::size_t index = base + f->index;
                if (!settledThrough(index))
                    onWord(index, f->bits);
            }
        }
        // The next part word by word when more than a quarter of this one's slots hit. Parts
        // start at a multiple of 64 slots, so their bits are whole words.
        const std::size_t from = base / slotWords / 64;
        const std::size_t to = (stop / slotWords + 63) / 64;
        int hits = 0;
        for (std::size_t i = from; i < to; ++i)
            hits += std::popcount(bits[i]);
        work.dense = std::size_t(hits) * 4 > (stop - base) / slotWords;
    }
}

} // namespace

FindOutcome findSlots(const QString& path, quint64 device, quint64 inode, const FindQuery& query,
                      const std::atomic<bool>* cancel, const FindProgress& progress,
                      const FindFirstHits& firstHits)
{
    return findSlotsWith(ScanKernel::Fastest, path, device, inode, query, cancel, progress,
                         firstHits);
}

namespace {

// The slot numbers of the bits set in words [from, to), in order.
void appendHits(const std::vector<std::uint64_t>& bits, std::size_t from, std::size_t to,
                std::vector<int>& out)
{
    for (std::size_t i = from; i < to; ++i) {
        const int first = int(i * 64) + 1;
        if (bits[i] == ~std::uint64_t(0)) {
            // Every slot of the word (a search that finds every entry): 64 numbers in a row.
            const std::size_t at = out.size();
            out.resize(at + 64);
            std::iota(out.begin() + std::ptrdiff_t(at), out.end(), first);
            continue;
        }
        for (std::uint64_t w = bits[i]; w != 0; w &= w - 1)
            out.push_back(first + std::countr_zero(w));
    }
}

// Which blocks the lanes have done, to hand the first hits on as soon as the blocks from slot 1
// on without a gap hold one.
class FirstHits {
public:
    FirstHits(const FindFirstHits& report, int count, int blockSlots,
              const std::vector<std::uint64_t>& bits)
        : m_report(report), m_count(count), m_blockSlots(blockSlots), m_bits(bits),
          m_done(report ? std::size_t((count + blockSlots - 1) / blockSlots) : 0, false)
    {
    }

    // Block `index` has been searched (its bits are written).
    void blockDone(int index)
    {
        if (!m_report || m_reported.load(std::memory_order_relaxed))
            return;
        std::vector<int> hits;
        int through = 0;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_reported.load(std::memory_order_relaxed))
                return;
            m_done[std::size_t(index)] = true;
            const std::size_t blockWords = std::size_t(m_blockSlots) / 64;
            bool any = false;
            while (m_prefix < m_done.size() && m_done[m_prefix]) {
                const std::size_t from = m_prefix * blockWords;
                const std::size_t to = std::min(m_bits.size(), from + blockWords);
                for (std::size_t i = from; i < to && !any; ++i)
                    any = m_bits[i] != 0;
                ++m_prefix;
                if (any)
                    break;
            }
            if (!any)
                return;
            m_reported.store(true, std::memory_order_relaxed);
            appendHits(m_bits, 0, std::min(m_bits.size(), m_prefix * blockWords), hits);
            through = std::min(m_count, int(m_prefix) * m_blockSlots);
        }
        m_report(std::move(hits), through, m_count);
    }

private:
    const FindFirstHits& m_report;
    const int m_count;
    const int m_blockSlots;
    const std::vector<std::uint64_t>& m_bits;
    std::mutex m_lock;
    std::vector<bool> m_done; // by block
    std::size_t m_prefix = 0; // blocks done from the first without a gap, none with a hit
    std::atomic<bool> m_reported{false};
};

} // namespace

FindOutcome findSlotsWith(ScanWay way, const QString& path, quint64 device, quint64 inode,
                          const FindQuery& query, const std::atomic<bool>* cancel,
                          const FindProgress& progress, const FindFirstHits& firstHits)
{
    FindOutcome outcome;
    SlotBlocks blocks;
    StoreError error;
    const int lanes =
        blocks.open(path, device, inode, &error)
            ? SlotBlocks::lanesFor(blocks.slotCount(), way.lanes, SlotBlocks::MostLanes)
            : 0;
    // More than four lanes read half blocks each: no more memory than four lanes of whole ones.
    if (lanes == 0 || (lanes > SlotBlocks::MaxLanes &&
                       !blocks.setBlockSlots(SlotBlocks::HalfBlockSlots, &error))) {
        outcome.status = FindOutcome::Status::Failed;
        outcome.error = CommandError::of(error);
        return outcome;
    }
    const int count = blocks.slotCount();
    outcome.slotCount = count;
    const Matcher matcher(query, way.kernel);
    // A bit for each slot: a block is a whole number of 64-bit words of it, so lanes never share
    // one, and a million hits take 4 MB once, in the end.
    static_assert(SlotBlocks::BlockSlots % 64 == 0 && SlotBlocks::HalfBlockSlots % 64 == 0);
    std::vector<std::uint64_t> bits((std::size_t(count) + 63) / 64);
    LaneWork work[SlotBlocks::MostLanes];
    FirstHits first(firstHits, count, blocks.blockSlots(), bits);
    const SlotBlocks::Walk walk = blocks.forEachBlockInLanes(
        lanes,
        [&](int lane, const char* data, int from, int n) {
            matcher.scanBlock(data, n, bits.data() + (from - 1) / 64, work[std::size_t(lane)]);
            first.blockDone((from - 1) / blocks.blockSlots());
            return true;
        },
        cancel, &error,
        [&](int done) {
            if (progress)
                progress(done, count);
        });
    if (walk == SlotBlocks::Walk::Cancelled || walk == SlotBlocks::Walk::Failed) {
        outcome.status = walk == SlotBlocks::Walk::Cancelled ? FindOutcome::Status::Cancelled
                                                             : FindOutcome::Status::Failed;
        if (walk == SlotBlocks::Walk::Failed)
            outcome.error = CommandError::of(error);
        return outcome;
    }
    std::size_t hits = 0;
    for (const std::uint64_t w : bits)
        hits += std::size_t(std::popcount(w));
    outcome.hits.reserve(hits);
    appendHits(bits, 0, bits.size(), outcome.hits);
    return outcome;
}

bool slotMatches(const char* slotBytes, const FindQuery& query)
{
    return Matcher(query).slotMatches(slotBytes);
}
