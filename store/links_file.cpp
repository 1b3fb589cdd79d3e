/*
 * Keeps link check results by slot number and carries them to and from a checksummed text file.
 * Each result is tied to a hash of the slot's bytes, so find() and retainMatching() treat a result
 * as gone once the slot's content differs. lines() builds the text that both save() and
 * serialize() use, and load() takes the same layout apart, so a change to one needs the matching
 * change in the other. load() is all or nothing: entries are added as they are parsed, and a
 * failure at any point empties the set again.
 */
#include "store/links_file.h"

#include "store/cp932.h"
#include "store/text_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray header = "FELDO ZORVAL LINKS 1";
const QByteArray endTag = "END";
// Whole seconds only: the milliseconds of a checkedAt do not survive saving and loading.
const QString timeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");

struct Token {
    LinkOutcome outcome;
    bool permanent;
    const char* text;
};
constexpr Token tokens[] = {
    {LinkOutcome::NotChecked, false, "NOT-CHECKED"},
    {LinkOutcome::Ok, false, "OK"},
    {LinkOutcome::Moved, true, "MOVED-PERMANENT"},
    {LinkOutcome::Moved, false, "MOVED-TEMPORARY"},
    {LinkOutcome::Gone, false, "GONE"},
    {LinkOutcome::Error, false, "ERROR"},
    {LinkOutcome::Unreachable, false, "UNREACHABLE"},
};

// permanent counts only for Moved. An Ok result with permanent set is written as "OK" and reads
// back with permanent false, as the table has it.
QString tokenOf(const LinkResult& result)
{
    for (const Token& t : tokens) {
        if (t.outcome == result.outcome &&
            (t.outcome != LinkOutcome::Moved || t.permanent == result.permanent))
            return QLatin1String(t.text);
    }
    return QStringLiteral("NOT-CHECKED");
}

bool parseToken(QStringView text, LinkResult* result)
{
    for (const Token& t : tokens) {
        if (text == QLatin1String(t.text)) {
            result->outcome = t.outcome;
            result->permanent = t.permanent;
            return true;
        }
    }
    return false;
}

// A field may hold no tab (the separator) and no line break; any other control character is
// shown as a space too, so the file stays one readable line per entry.
QString field(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return out;
}

bool isHash(QStringView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

QByteArray checksum(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray linkSlotHash(QByteArrayView slotBytes)
{
    return QCryptographicHash::hash(slotBytes, QCryptographicHash::Sha256).toHex();
}

QString LinkResults::sidePath(const QString& dataPath)
{
    return dataPath + QStringLiteral(".links");
}

// Replaces an earlier result of the same slot. The values are stored unchecked, but load() refuses
// a whole file over one slot below 1, one code outside 0 to 999 or one hash that is not 64
// lower-case hex digits, the form linkSlotHash() gives.
void LinkResults::set(int slot, const QByteArray& hash, const LinkResult& result)
{
    m_entries.insert(slot, Entry{hash, result});
}

// The pointer leads into m_entries, so it must not be kept across a call that changes the results.
const LinkResult* LinkResults::find(int slot, const QByteArray& hash) const
{
    const auto it = m_entries.constFind(slot);
    if (it == m_entries.constEnd() || it->hash != hash)
        return nullptr;
    return &it->result;
}

void LinkResults::retainMatching(const QHash<int, QByteArray>& current)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const auto now = current.constFind(it.key());
        if (now == current.constEnd() || *now != it->hash)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

QStringList LinkResults::lines() const
{
    // A QHash has no fixed order; sorting makes equal results give equal files.
    QList<int> numbers = m_entries.keys();
    std::sort(numbers.begin(), numbers.end());
    QStringList out{QString::fromLatin1(header)};
    // Gathers the encoded lines with their CR LF, header included, because the checksum is taken
    // over the file's bytes and not over the text.
    QByteArray bytes = header + "\r\n";
    for (int slot : numbers) {
        const Entry& e = m_entries[slot];
        const LinkResult& r = e.result;
        const QString time =
            r.checkedAt.isValid() ? r.checkedAt.toUTC().toString(timeFormat) : QStringLiteral("-");
        const QStringList fields{
            QString::number(slot),       QString::fromLatin1(e.hash), time,           tokenOf(r),
            QString::number(r.httpCode), field(r.finalAddress),       field(r.reason)};
        out.append(fields.join(QLatin1Char('\t')));
        bytes += cp932::encode(out.last()) + "\r\n";
    }
    // Encoding the text again gives the same bytes, so the checksum holds for the file written.
    out.append(QStringLiteral("END\t%1\t%2")
                   .arg(numbers.size())
                   .arg(QString::fromLatin1(checksum(bytes))));
    return out;
}

QByteArray LinkResults::serialize() const
{
    QByteArray bytes;
    for (const QString& line : lines())
        bytes += cp932::encode(line) + "\r\n";
    return bytes;
}

bool LinkResults::save(const QString& path, StoreError* error) const
{
    // Never through a link: a link of that name is refused, not followed.
    return writeTextFile(path, lines(), StoreError::File::LinkResults, error, Links::Own);
}

bool LinkResults::load(const QString& path, StoreError* error)
{
    m_entries.clear();
    using Kind = StoreError::Kind;
    // Clears again because entries may already have been added when a later line fails.
    const auto fail = [&](Kind kind, int systemError = 0) {
        m_entries.clear();
        if (error) {
            *error = StoreError::about(kind, path, systemError);
            if (kind == Kind::LinksTooLarge)
                error->count = int(MaxFileSize >> 20);
        }
        return false;
    };
    // Opened never through a link, and checked to be a regular file once open.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        return true;
    // With O_NOFOLLOW, ELOOP is how open() reports that the name itself is a symbolic link.
    if (fd < 0 && errno == ELOOP)
        return fail(Kind::LinksLink);
    if (fd < 0)
        return fail(Kind::LinksUnreadable, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Kind::LinksNotRegular);
    }
    // Checked before the buffer is made, since its size comes from st_size.
    if (qint64(st.st_size) > MaxFileSize) {
        ::close(fd);
        return fail(Kind::LinksTooLarge);
    }
    // One byte more than the size seen, to notice a file that grew past the limit meanwhile.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept before close(), which may change errno.
            const int readError = errno;
            ::close(fd);
            return fail(Kind::LinksUnreadable, readError);
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    // A file of exactly 256 MiB when measured gets a buffer one byte larger; if it has grown
    // since, that byte is filled and the size is over the limit here.
    if (bytes.size() > MaxFileSize)
        return fail(Kind::LinksTooLarge);

    if (!bytes.startsWith(header + "\r\n") || !bytes.endsWith("\r\n"))
        return fail(Kind::LinksDamaged);
    // The END line is the last one; the checksum covers everything before it.
    const qsizetype endAt = bytes.lastIndexOf("\r\n" + endTag + '\t', bytes.size() - 3);
    if (endAt < 0)
        return fail(Kind::LinksDamaged);
    const QByteArrayView body(bytes.constData(), endAt + 2);
    // Leaves out the CR LF before END and the one closing the file. With no entries the header
    // takes 20 bytes, so endAt is 20, body is 22 bytes long and the END line starts at 22.
    const QList<QByteArray> end = bytes.mid(endAt + 2, bytes.size() - endAt - 4).split('\t');
    if (end.size() != 3 || end[2] != checksum(body))
        return fail(Kind::LinksDamaged);
    bool countOk = false;
    const int count = end[1].toInt(&countOk);

    // Each entry line ends in CR LF: split at the LFs, the last one dropped first.
    const QList<QByteArray> lines =
        QByteArray(body.constData() + header.size() + 2, body.size() - header.size() - 3)
            .split('\n');
    int read = 0;
    // Without entries body is just the header line, and the length passed above is 22 - 20 - 3 =
    // -1, which makes QByteArray read up to the terminating zero. lines then holds the END line,
    // which must not be parsed as an entry.
    if (body.size() > header.size() + 2) {
        for (QByteArray line : lines) {
            if (!line.endsWith('\r'))
                return fail(Kind::LinksDamaged);
            line.chop(1);
            const QStringList parts = cp932::decode(line).split(QLatin1Char('\t'));
            if (parts.size() != 7)
                return fail(Kind::LinksDamaged);
            bool slotOk = false, codeOk = false;
            const int slot = parts[0].toInt(&slotOk);
            LinkResult r;
            r.httpCode = parts[4].toInt(&codeOk);
            // parseToken() also fills in the outcome and permanent of r, so it has to run before r
            // is stored. A slot that appears twice is damage here, whereas set() would replace the
            // first.
            if (!slotOk || slot < 1 || !codeOk || r.httpCode < 0 || r.httpCode > 999 ||
                !isHash(parts[1]) || !parseToken(parts[3], &r) || m_entries.contains(slot))
                return fail(Kind::LinksDamaged);
            if (parts[2] != QLatin1String("-")) {
                const QDateTime parsed = QDateTime::fromString(parts[2], timeFormat);
                if (!parsed.isValid())
                    return fail(Kind::LinksDamaged);
                // The quoted Z in timeFormat is matched as plain text and sets no time zone, so
                // the same date and time are marked as UTC here without being shifted.
                r.checkedAt = QDateTime(parsed.date(), parsed.time(), Qt::UTC);
            }
            r.finalAddress = parts[5];
            r.reason = parts[6];
            m_entries.insert(slot, Entry{parts[1].toLatin1(), r});
            ++read;
        }
    }
    if (!countOk || count != read)
        return fail(Kind::LinksDamaged);
    return true;
}
