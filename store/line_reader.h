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

    // A line keeps at most this many bytes; the rest of it is read past to find its end, so a
    // line of any length costs the same memory. Names and paths are far shorter.
    static constexpr qsizetype MaxLineBytes = 64 * 1024;
    // The lines cut at MaxLineBytes so far, and the number (from 1) of the first of them.
    int longLines() const { return m_longLines; }
    int firstLongLine() const { return m_firstLongLine; }

private:
    // The device is read a chunk at a time; large chunks read a sparse file's holes fastest.
    static constexpr qint64 ChunkSize = 1024 * 1024;
    bool fill();

    QIODevice* m_device;
    int m_lines = 0;
    int m_longLines = 0;
    int m_firstLongLine = 0;
    bool m_ok = true;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
};
