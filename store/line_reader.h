#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads the values of env.dat and item entry files back, one line an item: spaces at the start of
// a line are skipped, the rest of the line up to its end is the item, an empty line is an empty
// item. A comma or a double quote is an ordinary character of the line's item. A line ends at
// CR LF, at a lone LF or a lone CR, or at the end of the file. Past the end every item is empty.
class LineItemReader {
public:
    explicit LineItemReader(QIODevice* device);
    QString next();
    bool atEnd() const;
    // The number of items read that came from a line of the file.
    int linesRead() const { return m_lines; }
    // False when the device failed while reading.
    bool ok() const { return m_ok; }

private:
    // The device is read a chunk at a time, so a long line costs its own length and no more.
    static constexpr qint64 ChunkSize = 64 * 1024;
    bool fill();

    QIODevice* m_device;
    int m_lines = 0;
    bool m_ok = true;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
};
