/*
 * Turns a device's bytes into decoded items, one a line. next() scans a buffer that fill()
 * replaces with the next chunk once m_pos has reached its end, so leading spaces, a line or a CR
 * LF pair may run across chunks. The line is decoded only after its bytes are gathered, so a
 * two-byte character split between chunks stays whole.
 */
#include "store/line_reader.h"

#include "store/cp932.h"

#include <QIODevice>
#include <cstring>

LineItemReader::LineItemReader(QIODevice* device) : m_device(device) {}

// True means at least one unread byte stands at m_pos. A read of nothing or a failure sets m_eof,
// and the device is not read again.
bool LineItemReader::fill()
{
    if (m_pos < m_buffer.size())
        return true;
    if (m_eof || !m_device)
        return false;
    m_buffer.resize(ChunkSize);
    m_pos = 0;
    const qint64 got = m_device->read(m_buffer.data(), ChunkSize);
    if (got <= 0) {
        if (got < 0)
            m_ok = false;
        m_buffer.clear();
        m_eof = true;
        return false;
    }
    m_buffer.resize(got);
    return true;
}

bool LineItemReader::atEnd() const
{
    return m_pos >= m_buffer.size() && (m_eof || !m_device || m_device->atEnd());
}

QString LineItemReader::next()
{
    bool consumed = false;
    // Only the space character counts as leading blank: a tab stays part of the item.
    while (fill()) {
        const qsizetype start = m_pos;
        while (m_pos < m_buffer.size() && m_buffer.at(m_pos) == ' ')
            ++m_pos;
        consumed = consumed || m_pos > start;
        if (m_pos < m_buffer.size())
            break;
    }

    QByteArray line;
    bool cut = false;
    while (fill()) {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        const char* const from = data + m_pos;
        const qsizetype rest = size - m_pos;
        // The nearer of the two line-end bytes, each found at memchr's speed.
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', size_t(rest)));
        // The search for LF stops at the CR, so an LF that is found is the nearer: in "ab\r\ncd"
        // only "ab" is searched and stop is the CR at 2.
        const auto* lf =
            static_cast<const char*>(std::memchr(from, '\n', size_t(cr ? cr - from : rest)));
        const char* stop = lf ? lf : cr;
        const qsizetype end = stop ? stop - data : size;
        const qsizetype room = MaxLineBytes - line.size();
        const qsizetype take = qMin(room, end - m_pos);
        if (take < end - m_pos)
            cut = true;
        line.append(from, take);
        consumed = true;
        if (end == size) {
            m_pos = size;
            continue;
        }
        m_pos = end + 1;
        // The CR may be the chunk's last byte, and fill() then loads the next chunk to look for
        // the LF. That call overwrites what data points to, so data[end] is read first.
        if (data[end] == '\r' && fill() && m_buffer.at(m_pos) == '\n')
            ++m_pos; // CR LF is one line end
        break;
    }
    if (consumed)
        ++m_lines;
    if (cut && m_longLines++ == 0)
        m_firstLongLine = m_lines;
    return cp932::decode(line);
}
