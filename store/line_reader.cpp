#include "store/line_reader.h"

#include "store/cp932.h"

#include <QIODevice>

LineItemReader::LineItemReader(QIODevice* device) : m_device(device) {}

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
    while (fill() && m_buffer.at(m_pos) == ' ') {
        ++m_pos;
        consumed = true;
    }

    QByteArray line;
    while (fill()) {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        qsizetype end = m_pos;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        line.append(data + m_pos, end - m_pos);
        consumed = true;
        if (end == size) {
            m_pos = size;
            continue;
        }
        m_pos = end + 1;
        if (data[end] == '\r' && fill() && m_buffer.at(m_pos) == '\n')
            ++m_pos; // CR LF is one line end
        break;
    }
    if (consumed)
        ++m_lines;
    return cp932::decode(line);
}
