/*
 * Folds typed queries and stored characters by one function, so that the two can be compared unit
 * by unit. The constructor runs single bytes and valid pairs through add(), which lays the results
 * end to end in one pool. Entries hold offsets, so the pool may move as it grows.
 */
#include "commands/text_fold.h"

#include "store/cp932.h"

#include <vector>

namespace fold {

namespace {

QString foldText(QStringView text)
{
    // Decomposition comes first: full-width U+FF21 becomes plain A, which the ASCII loop can then
    // lower to a.
    QString out = text.toString().normalized(QString::NormalizationForm_KD);
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 0x20);
    }
    return out;
}

} // namespace

Table::Table()
{
    m_single.resize(256);
    m_pairs.resize(std::size_t(LeadCount) * TrailCount);
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        // A lead byte alone is a broken character.
        m_single[std::size_t(b)] = cp932::isLeadByte(static_cast<unsigned char>(b))
                                       ? add(QStringView(u"\uFFFD"))
                                       : add(cp932::decode(QByteArrayView(&byte, 1)));
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!cp932::isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (int trail = TrailFirst; trail <= 0xFC; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            const Entry e = cp932::isTrailByte(static_cast<unsigned char>(trail))
                                ? add(cp932::decode(QByteArrayView(bytes, 2)))
                                : Entry{};
            // Rows are 189 trails wide: lead 0xE0 with trail 0x40 lands at 31 * 189 + 0 = 5859.
            m_pairs[std::size_t(leadIndex(static_cast<unsigned char>(lead))) * TrailCount +
                    std::size_t(trail - TrailFirst)] = e;
        }
    }
}

Table::Entry Table::add(QStringView decoded)
{
    const QString folded = foldText(decoded);
    Entry e{std::uint32_t(m_pool.size()), std::uint32_t(qMin<qsizetype>(folded.size(), 15))};
    for (qsizetype i = 0; i < qsizetype(e.size); ++i)
        m_pool.push_back(folded[i].unicode());
    return e;
}

const Table& table()
{
    static const Table t;
    return t;
}

QString query(QStringView text, bool kanaAsOne)
{
    QString out = foldText(text);
    if (kanaAsOne) {
        // Folding has already made half-width katakana full-width, so the single range in kana()
        // covers both.
        for (QChar& c : out)
            c = QChar(kana(c.unicode()));
    }
    return out;
}

} // namespace fold
