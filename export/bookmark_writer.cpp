#include "export/bookmark_writer.h"

#include "store/cp932.h"
#include "store/data_file.h"
#include "store/site_record.h"

#include <QIODevice>
#include <QSaveFile>
#include <cstring>
#include <memory>

namespace {

// 384 KiB of slots per read, and output handed to the device half a MiB at a time.
constexpr int BlockSlots = 1024;
constexpr qsizetype FlushBytes = 512 * 1024;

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

// No trail byte of code page 932 is below 0x40, so each of these bytes is always the character
// itself and the stored form can be worked on directly.
void appendEscaped(QByteArray& out, const char* p, qsizetype size, bool dropSpaces)
{
    const char* const end = p + size;
    while (p < end) {
        const char* run = p;
        while (p < end && *p != ' ' && *p != '&' && *p != '<' && *p != '>' && *p != '"')
            ++p;
        out.append(run, p - run);
        if (p == end)
            break;
        switch (*p) {
        case ' ':
            if (!dropSpaces)
                out.append(' ');
            break;
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        default:
            out.append("&quot;");
            break;
        }
        ++p;
    }
}

// A stored field as it is written: ASCII bytes as they are; a field with any other byte goes
// through Unicode and back, so broken sequences become '?' and a character stored in either of
// its two forms is written in the one form the program writes.
void appendField(QByteArray& out, const char* field, qsizetype size)
{
    unsigned char high = 0;
    for (qsizetype i = 0; i < size; ++i)
        high |= static_cast<unsigned char>(field[i]);
    if ((high & 0x80) == 0) {
        appendEscaped(out, field, size, true);
        return;
    }
    const QByteArray normal = cp932::encode(cp932::decode(QByteArrayView(field, size)));
    appendEscaped(out, normal.constData(), normal.size(), true);
}

class Output {
public:
    explicit Output(QIODevice* device) : m_device(device) { m_buffer.reserve(FlushBytes + 4096); }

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

    std::unique_ptr<char[]> block;
    if (recCount > 0)
        block.reset(new char[size_t(BlockSlots) * slot::Size]);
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
            buf.append("    <DT><A HREF=\"");
            appendField(buf, stored + slot::AddressOffset, SiteRecord::TextWidth);
            buf.append("\"ADD_DATE=\"000000000\" LAST_VISIT=\"000000000\" "
                       "LAST_MODIFIED=\"000000000\">");
            appendField(buf, stored + slot::NameOffset, SiteRecord::TextWidth);
            buf.append("</A>\r\n");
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
