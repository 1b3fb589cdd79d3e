/*
 * Turns entries, link results and errors into UTF-8 text for standard output and standard error,
 * and reads single slots of a data file. Both writers gather lines in a byte buffer, and finish()
 * has to come last because it writes what is still there. EntryWriter also empties its buffer
 * along the way, while LinkWriter holds everything until finish(). SlotReader opens its file on
 * first use and keeps one block of slots, so neighbouring slots come from memory. Failures are
 * returned as values, which the text() overloads turn into sentences.
 */
#include "cli/cli_output.h"

#include "cli/cli.h"
#include "commands/messages.h"
#include "store/data_file.h"
#include "store/posix_io.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// 1,048,576 bytes. The size is checked after each entry, so the buffer passes this by less than
// one line.
constexpr qsizetype FlushBytes = qsizetype(1) << 20;
constexpr qint64 BlockSlots = DataFile::ScanBlockSlots;

// Nothing when every byte is written, else why not.
std::optional<OutputFailure> writeAll(int fd, const QByteArray& bytes)
{
    // Bytes taken so far. The system may take fewer than asked: if 4 of 10 are taken, the next
    // call starts at byte 4 with 6 left. Empty input succeeds without a call.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        // A signal came before any byte was taken, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return OutputFailure{errno};
        // Zero sets no errno, so EIO is given in its place; without this exit the loop could go on
        // forever.
        if (n == 0)
            return OutputFailure{EIO}; // a write that makes no progress
        done += n;
    }
    return std::nullopt;
}

QString rightTrimmed(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.left(end);
}

// Flag k - 1 belongs to category k, and '@' ticks it. Flags "@.@" with only the first category
// named "News" give "News" and "3", as a blank name falls back to its number. A deleted record has
// no ticked names.
QStringList tickedNames(const SiteRecord& record, const ItemEntry& names)
{
    QStringList ticked;
    if (is_deleted(record))
        return ticked;
    for (int k = 1; k <= 24 && k <= record.flags.size(); ++k) {
        if (record.flags[k - 1] != QLatin1Char('@'))
            continue;
        const QString name = names.names[std::size_t(k - 1)].trimmed();
        ticked << (name.isEmpty() ? QString::number(k) : name);
    }
    return ticked;
}

} // namespace

std::optional<OutputFailure> writeOutput(const QString& text)
{
    return writeAll(STDOUT_FILENO, text.toUtf8());
}

void writeError(const QString& text)
{
    // The result is dropped, so callers do not learn that a message was lost.
    writeAll(STDERR_FILENO, text.toUtf8());
}

QString text(const OutputFailure& failure)
{
    return CliText::tr("Standard output cannot be written: %1")
        .arg(messages::reason(failure.systemError));
}

// The backslash is escaped as well, so a real tab (written \t) stays distinct from a typed
// backslash and t (written \\t).
QString tsvCell(const QString& value)
{
    QString cell;
    cell.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\t':
            cell += QLatin1String("\\t");
            break;
        case '\n':
            cell += QLatin1String("\\n");
            break;
        case '\r':
            cell += QLatin1String("\\r");
            break;
        case '\\':
            cell += QLatin1String("\\\\");
            break;
        default:
            cell += c;
        }
    }
    return cell;
}

// A group of 0 means none and is left out: a TSV line then has five cells instead of six, and a
// JSON object has no "group".
void EntryWriter::entry(int slot, const SiteRecord& record, int group)
{
    const QString name = rightTrimmed(record.hp_name);
    const QString address = rightTrimmed(record.address);
    const QString comment = rightTrimmed(record.comment);
    const QStringList categories = tickedNames(record, m_names);
    if (m_format == Format::Json) {
        QJsonObject object;
        if (group > 0)
            object.insert(QStringLiteral("group"), group);
        object.insert(QStringLiteral("slot"), slot);
        object.insert(QStringLiteral("name"), name);
        object.insert(QStringLiteral("address"), address);
        object.insert(QStringLiteral("comment"), comment);
        object.insert(QStringLiteral("categories"), QJsonArray::fromStringList(categories));
        object.insert(QStringLiteral("deleted"), is_deleted(record));
        // Compact form puts no line end inside the object, which keeps it to one line.
        m_buffer += QJsonDocument(object).toJson(QJsonDocument::Compact);
    } else {
        QString line;
        if (group > 0)
            line += QString::number(group) + QLatin1Char('\t');
        line += QString::number(slot) + QLatin1Char('\t') + tsvCell(name) + QLatin1Char('\t') +
                tsvCell(address) + QLatin1Char('\t') + tsvCell(comment) + QLatin1Char('\t') +
                tsvCell(categories.join(QStringLiteral(", ")));
        m_buffer += line.toUtf8();
    }
    m_buffer += '\n';
    flushIfFull();
}

void EntryWriter::flushIfFull()
{
    if (m_buffer.size() < FlushBytes)
        return;
    // After a failure nothing more is written, but the buffer is still cleared, so memory stays
    // bounded and m_failed keeps the first error.
    if (!m_failed)
        m_failed = writeAll(STDOUT_FILENO, m_buffer);
    m_buffer.clear();
}

std::optional<OutputFailure> EntryWriter::finish()
{
    if (!m_failed)
        m_failed = writeAll(STDOUT_FILENO, m_buffer);
    m_buffer.clear();
    return m_failed;
}

void LinkWriter::result(const LinkTarget& target, const LinkResult& result)
{
    const QString address = rightTrimmed(target.address);
    if (m_format == Format::Json) {
        QJsonObject object;
        object.insert(QStringLiteral("slot"), target.slot);
        object.insert(QStringLiteral("outcome"), linkOutcomeText(result.outcome));
        object.insert(QStringLiteral("result"), linkResultText(result));
        object.insert(QStringLiteral("address"), address);
        // Only JSON has a field for the code, and only when it is above 0.
        if (result.httpCode > 0)
            object.insert(QStringLiteral("code"), result.httpCode);
        m_buffer += QJsonDocument(object).toJson(QJsonDocument::Compact);
    } else {
        m_buffer += (QString::number(target.slot) + QLatin1Char('\t') +
                     tsvCell(linkOutcomeText(result.outcome)) + QLatin1Char('\t') +
                     tsvCell(linkResultText(result)) + QLatin1Char('\t') + tsvCell(address))
                        .toUtf8();
    }
    m_buffer += '\n';
}

// Call it once: the buffer is not cleared, so a second call would print the results again.
std::optional<OutputFailure> LinkWriter::finish()
{
    return writeAll(STDOUT_FILENO, m_buffer);
}

QString text(const SlotReadError& error)
{
    switch (error.kind) {
    case SlotReadError::Kind::CannotRead:
        return CliText::tr("Data file %1 cannot be read: %2")
            .arg(messages::quoted(error.path), messages::reason(error.systemError));
    case SlotReadError::Kind::NoSlot:
        return CliText::tr("Data file %1 has no slot %2")
            .arg(messages::quoted(error.path))
            .arg(error.slot);
    case SlotReadError::Kind::BecameShorter:
        return CliText::tr("Data file %1 has no slot %2 any more: it became shorter while it "
                           "was read")
            .arg(messages::quoted(error.path))
            .arg(error.slot);
    }
    return {};
}

SlotReader::SlotReader(const QString& path) : m_path(path) {}

SlotReader::~SlotReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SlotReadError SlotReader::cannotRead(int systemError) const
{
    SlotReadError error;
    error.kind = SlotReadError::Kind::CannotRead;
    error.path = m_path;
    error.systemError = systemError;
    return error;
}

// Does nothing once the file is open. A failed open leaves m_fd at -1, so the next call tries
// again.
std::optional<SlotReadError> SlotReader::openFile()
{
    if (m_fd >= 0)
        return std::nullopt;
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0)
        return std::nullopt;
    return cannotRead(errno);
}

// Worked out from the file's length at this moment; count means something only when error is
// empty.
SlotCount SlotReader::slotCount()
{
    SlotCount counted;
    counted.error = openFile();
    if (counted.error)
        return counted;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        counted.error = cannotRead(errno);
    else
        counted.count = DataFile::slotCountForLength(qint64(st.st_size));
    return counted;
}

// Slots count from 1, and n should lie within slotCount(): a number past the end comes back as
// BecameShorter, not NoSlot.
SlotRead SlotReader::read(int n)
{
    SlotRead got;
    const auto missing = [&](SlotReadError::Kind kind) {
        SlotReadError error;
        error.kind = kind;
        error.path = m_path;
        error.slot = n;
        got.error = error;
        return got;
    };
    if (n < 1)
        return missing(SlotReadError::Kind::NoSlot);
    got.error = openFile();
    if (got.error)
        return got;
    // Goes to the file only when n is outside the block held. With blocks of 100 slots, for
    // example, slot 250 gives (249 / 100) * 100 + 1 = 201, so slots 201 to 300 are read.
    if (m_blockFirst == 0 || n < m_blockFirst || qint64(n) >= m_blockFirst + BlockSlots) {
        // The block that holds slot n, aligned to blocks of the file.
        const qint64 first = (qint64(n - 1) / BlockSlots) * BlockSlots + 1;
        m_block.resize(qsizetype(BlockSlots * slot::Size));
        const qint64 read = posix_io::readFully(m_fd, m_block.data(), BlockSlots * slot::Size,
                                                (first - 1) * slot::Size);
        if (read < 0) {
            // The buffer may be partly overwritten, so the block is forgotten.
            m_block.clear();
            m_blockFirst = 0;
            got.error = cannotRead(errno);
            return got;
        }
        // Near the end of the file fewer bytes arrive; the size then tells which slots are really
        // there.
        m_block.resize(qsizetype(read));
        m_blockFirst = first;
    }
    const qint64 offset = (qint64(n) - m_blockFirst) * slot::Size;
    if (offset >= m_block.size()) {
        // Forgetting the block makes the next call read the file afresh instead of relying on this
        // short one.
        m_blockFirst = 0;
        return missing(SlotReadError::Kind::BecameShorter);
    }
    // The last slot may be incomplete, so decode is told how many bytes remain and does not read
    // past the block.
    got.record = slot::decode(m_block.constData() + offset,
                              qMin<qint64>(slot::Size, m_block.size() - offset));
    return got;
}

} // namespace cli
