#include "export/bookmark_writer.h"

#include "store/cp932.h"
#include "store/data_file.h"
#include "store/site_record.h"

#include <QIODevice>
#include <QSaveFile>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// 1.125 MiB of slots per read (whole pages), and output handed to the device a MiB at a time.
constexpr int BlockSlots = DataFile::ScanBlockSlots;
constexpr qsizetype FlushBytes = 1024 * 1024;
// More than the longest entry line: both fields all '"', each written as &quot; (1,534 bytes).
constexpr qsizetype MaxEntryLine = 2048;

template <size_t N> char* put(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

void setMessage(QString* message, const QString& text)
{
    if (message)
        *message = text;
}

// Code page 932 bytes of the text; the fixed lines are written in the program's own code page.
QByteArray bytes(const QString& text)
{
    return cp932::encode(text);
}

// What happens to each byte below 0x80 in the output: copied, dropped (a space in a field) or
// written as an entity. No trail byte of code page 932 is below 0x40, so each of these bytes is
// always the character itself and the stored form can be worked on directly.
enum ByteAction : unsigned char { Copy, Drop, Entity };

struct ByteTables {
    ByteAction action[256];
    bool single[256];    // a byte >= 0x80 that is one character and comes back as itself
    bool pair[256][256]; // a lead and trail byte that are one character and come back as such
};

const ByteTables& byteTables()
{
    static const ByteTables tables = [] {
        ByteTables t{};
        for (int c = 0; c < 256; ++c)
            t.action[c] = Copy;
        t.action[' '] = Drop;
        for (unsigned char c : {'&', '<', '>', '"'})
            t.action[c] = Entity;
        // Built from the codec itself, so the fast path writes exactly what a decode and an
        // encode would: a broken sequence or a character with two stored forms is not in them.
        for (int c = 0x80; c < 256; ++c) {
            const char one[1] = {char(c)};
            const QString text = cp932::decode(QByteArrayView(one, 1));
            t.single[c] = text.size() == 1 && text[0] != QChar(0xFFFD) &&
                          cp932::encode(text) == QByteArrayView(one, 1);
            if (t.single[c])
                continue;
            for (int d = 0x40; d < 256; ++d) {
                const char two[2] = {char(c), char(d)};
                const QString pairText = cp932::decode(QByteArrayView(two, 2));
                t.pair[c][d] = pairText.size() == 1 && pairText[0] != QChar(0xFFFD) &&
                               cp932::encode(pairText) == QByteArrayView(two, 2);
            }
        }
        return t;
    }();
    return tables;
}

// True when none of the eight bytes is above 0x7F or one that is dropped or escaped: they are
// copied as they are, eight at a time.
inline bool plainWord(quint64 w)
{
    constexpr quint64 Ones = 0x0101010101010101ULL;
    constexpr quint64 Highs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](quint64 v) { return (v - Ones) & ~v & Highs; };
    if (w & Highs)
        return false;
    return (hasZeroByte(w ^ (Ones * ' ')) | hasZeroByte(w ^ (Ones * '&')) |
            hasZeroByte(w ^ (Ones * '<')) | hasZeroByte(w ^ (Ones * '>')) |
            hasZeroByte(w ^ (Ones * '"'))) == 0;
}

char* putEntity(char* out, char c)
{
    const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
    const size_t length = std::strlen(entity);
    std::memcpy(out, entity, length);
    return out + length;
}

// Writes the bytes escaped at `out` (room for six bytes per byte) and returns the new end.
char* putEscaped(char* out, const char* p, qsizetype size, bool dropSpaces)
{
    const ByteAction* action = byteTables().action;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = p[i];
        switch (action[static_cast<unsigned char>(c)]) {
        case Copy:
            *out++ = c;
            break;
        case Drop:
            if (!dropSpaces)
                *out++ = c;
            break;
        case Entity:
            out = putEntity(out, c);
            break;
        }
    }
    return out;
}

void appendEscaped(QByteArray& out, const char* p, qsizetype size, bool dropSpaces)
{
    const qsizetype old = out.size();
    out.resize(old + 6 * size);
    char* end = putEscaped(out.data() + old, p, size, dropSpaces);
    out.resize(end - out.constData());
}

// A stored field as it is written, spaces dropped, at `out` (room for 6 * size bytes): its bytes
// as they are when each is an ASCII byte, a one-byte character or a two-byte character that
// comes back as itself; any other field goes through Unicode and back, so broken sequences
// become '?' and a character stored in either of its two forms is written in the one form the
// program writes.
char* putField(char* out, const char* field, qsizetype size)
{
    // The trailing fill is dropped anyway; eight spaces at a time.
    qsizetype used = size;
    constexpr quint64 Spaces = 0x2020202020202020ULL;
    while (used >= 8) {
        quint64 word;
        std::memcpy(&word, field + used - 8, 8);
        if (word != Spaces)
            break;
        used -= 8;
    }
    while (used > 0 && field[used - 1] == ' ')
        --used;

    const ByteTables& t = byteTables();
    char* const start = out;
    for (qsizetype i = 0; i < used;) {
        if (i + 8 <= used) {
            quint64 word;
            std::memcpy(&word, field + i, 8);
            if (plainWord(word)) {
                std::memcpy(out, &word, 8);
                out += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c < 0x80) {
            switch (t.action[c]) {
            case Copy:
                *out++ = char(c);
                break;
            case Drop:
                break;
            case Entity:
                out = putEntity(out, char(c));
                break;
            }
            ++i;
        } else if (t.single[c]) {
            *out++ = char(c);
            ++i;
        } else if (i + 1 < used && t.pair[c][static_cast<unsigned char>(field[i + 1])]) {
            *out++ = char(c);
            *out++ = field[i + 1];
            i += 2;
        } else {
            const QByteArray normal = cp932::encode(cp932::decode(QByteArrayView(field, size)));
            return putEscaped(start, normal.constData(), normal.size(), true);
        }
    }
    return out;
}

class Output {
public:
    explicit Output(QIODevice* device) : m_device(device)
    {
        m_buffer.reserve(FlushBytes + MaxEntryLine);
    }

    QByteArray& buffer() { return m_buffer; }

    bool flushIfFull(QString* message) { return m_buffer.size() < FlushBytes || flush(message); }

    bool flush(QString* message)
    {
        qsizetype done = 0;
        while (done < m_buffer.size()) {
            const qint64 put = m_device->write(m_buffer.constData() + done, m_buffer.size() - done);
            if (put <= 0) {
                const QString reason = m_device->errorString();
                setMessage(message, reason.isEmpty() || put == 0
                                        ? QStringLiteral("The file could not be written")
                                        : reason);
                return false;
            }
            done += put;
        }
        m_buffer.clear();
        return true;
    }

private:
    QIODevice* m_device;
    QByteArray m_buffer;
};

} // namespace

namespace bookmark {

bool write(QIODevice* out, const QString& groupTitle, const DataFile& data, int recCount,
           QString* message)
{
    if (!out || !out->isWritable()) {
        setMessage(message, QStringLiteral("The file is not open for writing"));
        return false;
    }
    if (recCount > 0 && !data.isOpen()) {
        setMessage(message, QStringLiteral("No data file is open"));
        return false;
    }

    static const QByteArray head =
        bytes(QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                             "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                             "charset=Shift_JIS\">\r\n"
                             "<!-- これは FELDO ZORVAL Ver1.2 によって生成されたﾌｧｲﾙです｡\r\n"
                             "ﾌﾟﾛｸﾞﾗﾑが読み書きを実行します｡\r\n"
                             "編集禁止! -->\r\n"));
    static const QByteArray titleEnd = bytes(QStringLiteral(" のﾌﾞｯｸﾏｰｸ</TITLE>\r\n"));
    static const QByteArray h1End = bytes(QStringLiteral(" のﾌﾞｯｸﾏｰｸ</H1>\r\n"));
    const QByteArray title = cp932::encode(groupTitle);

    Output output(out);
    QByteArray& buf = output.buffer();
    buf.append(head);
    buf.append("<TITLE>");
    appendEscaped(buf, title.constData(), title.size(), false);
    buf.append(titleEnd);
    buf.append("<H1>");
    appendEscaped(buf, title.constData(), title.size(), false);
    buf.append(h1End);
    buf.append("<DL><p>\r\n");

    // Page-aligned: the kernel copies into it at the speed of a plain read.
    std::unique_ptr<char, decltype(&std::free)> block(nullptr, &std::free);
    if (recCount > 0) {
        void* memory = nullptr;
        if (::posix_memalign(&memory, size_t(::sysconf(_SC_PAGESIZE)),
                             size_t(BlockSlots) * slot::Size) != 0) {
            setMessage(message, QStringLiteral("Out of memory"));
            return false;
        }
        block.reset(static_cast<char*>(memory));
    }
    char padded[slot::Size];
    for (int first = 1; first <= recCount; first += BlockSlots) {
        const int count = qMin(BlockSlots, recCount - first + 1);
        const qint64 got = data.readSlots(first, count, block.get(), message);
        if (got < 0)
            return false;
        for (int i = 0; i < count; ++i) {
            const qint64 at = qint64(i) * slot::Size;
            const qint64 avail = qMin<qint64>(got - at, slot::Size);
            if (avail <= 0) {
                setMessage(message,
                           QStringLiteral("Cannot read slot %1 of data file \"%2\": the file "
                                          "ends before it")
                               .arg(first + i)
                               .arg(data.path()));
                return false;
            }
            const char* stored = block.get() + at;
            if (avail < slot::Size) {
                // A short last slot reads as its bytes filled up with spaces.
                std::memcpy(padded, stored, size_t(avail));
                std::memset(padded + avail, ' ', size_t(slot::Size - avail));
                stored = padded;
            }
            const qsizetype old = buf.size();
            buf.resize(old + MaxEntryLine);
            char* line = buf.data() + old;
            line = put(line, "    <DT><A HREF=\"");
            line = putField(line, stored + slot::AddressOffset, SiteRecord::TextWidth);
            line = put(line, "\"ADD_DATE=\"000000000\" LAST_VISIT=\"000000000\" "
                             "LAST_MODIFIED=\"000000000\">");
            line = putField(line, stored + slot::NameOffset, SiteRecord::TextWidth);
            line = put(line, "</A>\r\n");
            buf.resize(line - buf.constData());
            if (!output.flushIfFull(message))
                return false;
        }
    }
    buf.append("</DL><p>\r\n");
    return output.flush(message);
}

bool writeFile(const QString& path, const QString& groupTitle, const DataFile& data, int recCount,
               QString* message)
{
    const auto fail = [&](const QString& reason) {
        setMessage(message,
                   QStringLiteral("Cannot write bookmark file \"%1\": %2").arg(path, reason));
        return false;
    };
    if (path.isEmpty()) {
        setMessage(message, QStringLiteral("Cannot write bookmark file: no file name is given in "
                                           "BOOKMARK FILENAME"));
        return false;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QString reason;
    if (!write(&file, groupTitle, data, recCount, &reason)) {
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace bookmark
