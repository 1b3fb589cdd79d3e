#include "store/bookmark_writer.h"

#include "store/cp932.h"
#include "store/data_file.h"
#include "store/replace_file.h"
#include "store/site_record.h"

#include <QIODevice>
#include <QtEndian>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// 1.125 MiB of slots per read (whole pages), and output handed to the device a MiB at a time.
constexpr int BlockSlots = DataFile::ScanBlockSlots;
constexpr qsizetype FlushBytes = 1024 * 1024;
// More than the longest entry line, both fields all '"' each written as &quot; (1,534 bytes),
// plus the eight bytes the field copy may store past its end.
constexpr qsizetype MaxEntryLine = 2048;

template <size_t N> char* put(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

bool setWhy(StoreError* error, StoreError::Why why, const QString& detail = {}, int slot = 0)
{
    if (error) {
        *error = StoreError::about(StoreError::Kind::BookmarkCannotWrite, {}, 0, slot);
        error->why = why;
        error->detail = detail;
    }
    return false;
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
    bool single[256]; // a byte >= 0x80 that is one character and comes back as itself
    // Bit d % 64 of pair[c][d / 64]: the lead byte c and trail byte d are one character that comes
    // back as such (8 KiB, so the table stays in the first-level cache).
    quint64 pair[256][4];

    bool isPair(unsigned char lead, unsigned char trail) const
    {
        return (pair[lead][trail >> 6] >> (trail & 63)) & 1;
    }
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
                if (pairText.size() == 1 && pairText[0] != QChar(0xFFFD) &&
                    cp932::encode(pairText) == QByteArrayView(two, 2))
                    t.pair[c][d >> 6] |= quint64(1) << (d & 63);
            }
        }
        return t;
    }();
    return tables;
}

constexpr quint64 Ones = 0x0101010101010101ULL;
constexpr quint64 Highs = 0x8080808080808080ULL;
constexpr quint64 Spaces = Ones * ' ';

// Bit 7 set in each byte of the word (read little-endian) that is not copied as it is: 0x80 or
// above, a space, & < > or ". The zero-byte test can also mark a byte above a marked one (a borrow
// runs upwards), never one below it, so the lowest mark is always exact.
inline quint64 specialMarks(quint64 w)
{
    const auto zeroMarks = [](quint64 v) { return (v - Ones) & ~v & Highs; };
    return (w & Highs) | zeroMarks(w ^ Spaces) | zeroMarks(w ^ (Ones * '&')) |
           zeroMarks(w ^ (Ones * '<')) | zeroMarks(w ^ (Ones * '>')) | zeroMarks(w ^ (Ones * '"'));
}

// Eight bytes are stored for each entity whatever its length: every line leaves room past its end.
char* putEntity(char* out, char c)
{
    static constexpr char entities[4][8] = {"&amp;", "&lt;", "&gt;", "&quot;"};
    static constexpr unsigned char lengths[4] = {5, 4, 4, 6};
    const int k = c == '&' ? 0 : c == '<' ? 1 : c == '>' ? 2 : 3;
    std::memcpy(out, entities[k], 8);
    return out + lengths[k];
}

// Writes the bytes escaped at `out` (room for six bytes per byte and eight more) and returns the
// new end.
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

QByteArray escaped(const QByteArray& text)
{
    QByteArray out(6 * text.size() + 8, Qt::Uninitialized);
    out.truncate(putEscaped(out.data(), text.constData(), text.size(), false) - out.constData());
    return out;
}

// The field's length without its trailing spaces; fields are mostly fill, so eight at a time.
qsizetype usedLength(const char* field, qsizetype size)
{
    qsizetype used = size;
    while (used >= 8 && qFromUnaligned<quint64>(field + used - 8) == Spaces)
        used -= 8;
    while (used > 0 && field[used - 1] == ' ')
        --used;
    return used;
}

// A stored field as it is written, spaces dropped, at `out` (room for 6 * size + 8 bytes): its
// bytes as they are when each is an ASCII byte, a one-byte character or a two-byte character that
// comes back as itself; any other field goes through Unicode and back, so broken sequences become
// '?' and a character stored in either of its two forms is written in the one form the program
// writes. Plain ASCII is tested and copied eight bytes at a time.
char* putField(const ByteTables& t, char* out, const char* field, qsizetype size)
{
    const char* p = field;
    const char* const end = field + usedLength(field, size);
    // Past `end` the field holds only spaces, which stop a run, so a word may be read up to the
    // field's own end: only a full field's last seven bytes go one at a time.
    const char* const limit = field + size;
    char* const start = out;
    while (p < end) {
        if (limit - p >= 8) {
            const quint64 word = qFromLittleEndian<quint64>(p);
            qToLittleEndian(word, out);
            const quint64 marks = specialMarks(word);
            if (marks == 0) {
                p += 8;
                out += 8;
                continue;
            }
            const int plain = std::countr_zero(marks) >> 3;
            p += plain;
            out += plain;
            if (p == end)
                break;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            if (t.action[c] == Entity)
                out = putEntity(out, char(c));
            else if (c != ' ')
                *out++ = char(c);
            ++p;
            continue;
        }
        // Japanese text comes in runs of two-byte characters.
        do {
            if (t.single[c]) {
                *out++ = char(c);
                ++p;
            } else if (end - p >= 2 && t.isPair(c, static_cast<unsigned char>(p[1]))) {
                out[0] = char(c);
                out[1] = p[1];
                out += 2;
                p += 2;
            } else {
                const QByteArray normal = cp932::encode(cp932::decode(QByteArrayView(field, size)));
                return putEscaped(start, normal.constData(), normal.size(), true);
            }
        } while (p < end && (c = static_cast<unsigned char>(*p)) >= 0x80);
    }
    return out;
}

// Entry lines go straight into a page-aligned buffer that is handed to the device a whole MiB at
// a time (whole pages at page-aligned file offsets cost the kernel least); the bytes past the MiB
// move to the front.
class Output {
public:
    explicit Output(QIODevice* device) : m_device(device) {}
    ~Output() { std::free(m_buffer); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool allocate(StoreError* error)
    {
        void* memory = nullptr;
        if (::posix_memalign(&memory, size_t(::sysconf(_SC_PAGESIZE)),
                             size_t(FlushBytes + MaxEntryLine)) != 0) {
            return setWhy(error, StoreError::Why::OutOfMemory);
        }
        m_buffer = static_cast<char*>(memory);
        m_end = m_buffer;
        return true;
    }

    // Where the next line goes; MaxEntryLine bytes of room.
    char* end() const { return m_end; }
    void setEnd(char* end) { m_end = end; }

    bool append(const char* bytes, qsizetype size, StoreError* error)
    {
        while (size > 0) {
            const qsizetype room = FlushBytes + MaxEntryLine - (m_end - m_buffer);
            const qsizetype take = qMin(room, size);
            std::memcpy(m_end, bytes, size_t(take));
            m_end += take;
            bytes += take;
            size -= take;
            if (!flushIfFull(error))
                return false;
        }
        return true;
    }
    bool append(const QByteArray& bytes, StoreError* error)
    {
        return append(bytes.constData(), bytes.size(), error);
    }

    bool flushIfFull(StoreError* error)
    {
        if (m_end - m_buffer < FlushBytes)
            return true;
        if (!put(m_buffer, FlushBytes, error))
            return false;
        const qsizetype rest = (m_end - m_buffer) - FlushBytes;
        std::memmove(m_buffer, m_buffer + FlushBytes, size_t(rest));
        m_end = m_buffer + rest;
        return true;
    }

    bool flush(StoreError* error)
    {
        if (!put(m_buffer, m_end - m_buffer, error))
            return false;
        m_end = m_buffer;
        return true;
    }

private:
    bool put(const char* bytes, qsizetype size, StoreError* error)
    {
        qsizetype done = 0;
        while (done < size) {
            const qint64 wrote = m_device->write(bytes + done, size - done);
            if (wrote <= 0) {
                const QString reason = m_device->errorString();
                return reason.isEmpty() || wrote == 0
                           ? setWhy(error, StoreError::Why::NotWritten)
                           : setWhy(error, StoreError::Why::Detail, reason);
            }
            done += wrote;
        }
        return true;
    }

    QIODevice* m_device;
    char* m_buffer = nullptr;
    char* m_end = nullptr;
};

} // namespace

namespace bookmark {

bool write(QIODevice* out, const QString& groupTitle, const DataFile& data, int recCount,
           StoreError* error)
{
    return write(out, groupTitle, data, recCount, Options(), error);
}

bool write(QIODevice* out, const QString& groupTitle, const DataFile& data, int recCount,
           const Options& options, StoreError* error, qsizetype* entries)
{
    if (entries)
        *entries = 0;
    if (!out || !out->isWritable()) {
        return setWhy(error, StoreError::Why::NotOpen);
    }
    if (recCount > 0 && !data.isOpen()) {
        return setWhy(error, StoreError::Why::NoDataFile);
    }

    const QString headText =
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                       "charset=%1\">\r\n"
                       "<!-- これは FELDO ZORVAL Ver1.2 によって生成されたﾌｧｲﾙです｡\r\n"
                       "ﾌﾟﾛｸﾞﾗﾑが読み書きを実行します｡\r\n"
                       "編集禁止! -->\r\n");
    const bool utf8 = options.utf8;
    const auto text = [utf8](const QString& t) { return utf8 ? t.toUtf8() : bytes(t); };
    static const QByteArray sjisHead = bytes(headText.arg(QStringLiteral("Shift_JIS")));
    const QByteArray head = utf8 ? headText.arg(QStringLiteral("UTF-8")).toUtf8() : sjisHead;
    const QByteArray titleEnd = text(QStringLiteral(" のﾌﾞｯｸﾏｰｸ</TITLE>\r\n"));
    const QByteArray h1End = text(QStringLiteral(" のﾌﾞｯｸﾏｰｸ</H1>\r\n"));
    const QByteArray title = escaped(text(groupTitle));

    Output output(out);
    if (!output.allocate(error) || !output.append(head, error) ||
        !output.append("<TITLE>", 7, error) || !output.append(title, error) ||
        !output.append(titleEnd, error) || !output.append("<H1>", 4, error) ||
        !output.append(title, error) || !output.append(h1End, error) ||
        !output.append("<DL><p>\r\n", 9, error))
        return false;

    // Page-aligned: the kernel copies into it at the speed of a plain read.
    std::unique_ptr<char, decltype(&std::free)> block(nullptr, &std::free);
    if (recCount > 0) {
        void* memory = nullptr;
        if (::posix_memalign(&memory, size_t(::sysconf(_SC_PAGESIZE)),
                             size_t(BlockSlots) * slot::Size) != 0) {
            return setWhy(error, StoreError::Why::OutOfMemory);
        }
        block.reset(static_cast<char*>(memory));
    }
    const ByteTables& tables = byteTables();

    // One pass over the slots: with `category` 0 the entries that are not grouped (all of them
    // when grouping is off), else those that carry that category. `used` collects the categories
    // met, so that only folders with entries are written.
    bool used[24] = {};
    const auto pass = [&](int category) {
        char padded[slot::Size];
        const bool indent = category > 0;
        for (int first = 1; first <= recCount; first += BlockSlots) {
            const int count = qMin(BlockSlots, recCount - first + 1);
            StoreError unread;
            const qint64 got = data.readSlots(first, count, block.get(), &unread);
            if (got < 0) {
                setWhy(error, StoreError::Why::Inner);
                if (error)
                    error->inner = std::make_shared<const StoreError>(unread);
                return false;
            }
            for (int i = 0; i < count; ++i) {
                const qint64 at = qint64(i) * slot::Size;
                const qint64 avail = qMin<qint64>(got - at, slot::Size);
                if (avail <= 0) {
                    return setWhy(error, StoreError::Why::SlotMissing, data.path(), first + i);
                }
                const char* stored = block.get() + at;
                if (avail < slot::Size) {
                    // A short last slot reads as its bytes filled up with spaces.
                    std::memcpy(padded, stored, size_t(avail));
                    std::memset(padded + avail, ' ', size_t(slot::Size - avail));
                    stored = padded;
                }
                if (options.leaveOutDeleted && slot::bytesDeleted(stored, slot::Size))
                    continue;
                // Every entry the first pass keeps is written once or more: unfiled here, or
                // in the folder of each of its categories.
                if (category == 0 && entries)
                    ++*entries;
                if (options.groupByCategory) {
                    const char* flags = stored + slot::FlagsOffset;
                    if (category == 0) {
                        bool any = false;
                        for (int k = 0; k < 24; ++k) {
                            if (flags[k] == '@')
                                used[k] = any = true;
                        }
                        if (any)
                            continue;
                    } else if (flags[category - 1] != '@') {
                        continue;
                    }
                }
                char* const start = output.end();
                char* line = start;
                if (indent)
                    line = put(line, "    ");
                line = put(line, "    <DT><A HREF=\"");
                line = putField(tables, line, stored + slot::AddressOffset, SiteRecord::TextWidth);
                line = put(line, "\"ADD_DATE=\"000000000\" LAST_VISIT=\"000000000\" "
                                 "LAST_MODIFIED=\"000000000\">");
                line = putField(tables, line, stored + slot::NameOffset, SiteRecord::TextWidth);
                line = put(line, "</A>\r\n");
                if (utf8) {
                    // The line as written in code page 932 (broken sequences already made
                    // "?"), read back and written in UTF-8: at most 1.5 times as long.
                    const QByteArray converted =
                        cp932::decode(QByteArrayView(start, line - start)).toUtf8();
                    if (converted.size() > MaxEntryLine) {
                        return setWhy(error, StoreError::Why::EntryTooLong);
                    }
                    std::memcpy(start, converted.constData(), size_t(converted.size()));
                    line = start + converted.size();
                }
                output.setEnd(line);
                if (!output.flushIfFull(error))
                    return false;
            }
        }
        return true;
    };
    if (!pass(0))
        return false;
    if (options.groupByCategory) {
        for (int k = 1; k <= 24; ++k) {
            if (!used[k - 1])
                continue;
            QString name = options.categoryNames[size_t(k - 1)].trimmed();
            if (name.isEmpty())
                name = QStringLiteral("CATEGORY %1").arg(k);
            if (!output.append(QByteArrayLiteral("    <DT><H3 ADD_DATE=\"000000000\" "
                                                 "LAST_MODIFIED=\"000000000\">"),
                               error) ||
                !output.append(escaped(text(name)), error) ||
                !output.append(QByteArrayLiteral("</H3>\r\n    <DL><p>\r\n"), error) || !pass(k) ||
                !output.append(QByteArrayLiteral("    </DL><p>\r\n"), error))
                return false;
        }
    }
    return output.append("</DL><p>\r\n", 10, error) && output.flush(error);
}

bool writeFile(const QString& path, const QString& groupTitle, const DataFile& data, int recCount,
               StoreError* error)
{
    return writeFile(path, groupTitle, data, recCount, Options(), error);
}

bool writeFile(const QString& path, const QString& groupTitle, const DataFile& data, int recCount,
               const Options& options, StoreError* error, qsizetype* entries)
{
    const auto fail = [&](const StoreError& reason) {
        if (error) {
            *error = reason;
            error->kind = StoreError::Kind::BookmarkCannotWrite;
            error->path = path;
        }
        return false;
    };
    if (path.isEmpty()) {
        if (error)
            *error = StoreError::about(StoreError::Kind::BookmarkNoFileName, path);
        return false;
    }

    // A device, a FIFO or a link to one is refused, never replaced by a file.
    ReplaceFile file;
    StoreError reason;
    if (!file.open(path, &reason))
        return fail(reason);
    if (!write(file.device(), groupTitle, data, recCount, options, &reason, entries)) {
        file.cancel();
        return fail(reason);
    }
    if (!file.commit(&reason))
        return fail(reason);
    return true;
}

} // namespace bookmark
