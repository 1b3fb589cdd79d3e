#include "commands/bookmark_import.h"

#include "commands/address_key.h"
#include "commands/messages.h"
#include "commands/open_site.h"
#include "store/cp932.h"
#include "store/posix_io.h"
#include "store/site_record.h"
#include "store/slot_blocks.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace bookmark_in {

namespace {

// Code page 932 lead bytes: the byte after one of these belongs to the same character.
bool isLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// `bytes` fitted to `width`: cut after the width-th byte, never between the two bytes of one
// character (the field then ends in a space), filled with spaces.
void putField(char* out, const QByteArray& bytes, int width)
{
    int used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int size = int(bytes.size());
    while (used < width && used < size) {
        const int step = isLead(p[used]) && used + 1 < size ? 2 : 1;
        if (used + step > width)
            break;
        used += step;
    }
    std::memcpy(out, bytes.constData(), size_t(used));
    std::memset(out + used, ' ', size_t(width - used));
}

// Code page 932 bytes of `text`, and whether any character could not be held ('?' is never
// the second byte of a character, so the question marks can be counted).
QByteArray encodeChecked(const QString& text, bool* lost)
{
    QByteArray bytes = cp932::encode(text);
    if (bytes.count('?') != text.count(QLatin1Char('?')))
        *lost = true;
    return bytes;
}

// What the preview says of an address's scheme: why it is refused, or that it is kept though
// OPEN SITE does not open it. Empty for the schemes OPEN SITE opens and for none.
QString schemeNote(const Entry& entry)
{
    const QString scheme = addressScheme(cp932::decode(entry.address));
    if (isActiveScheme(scheme))
        return messages::importRefusedScheme(scheme);
    if (scheme == QLatin1String("place") || scheme == QLatin1String("about"))
        return messages::importKeptScheme(scheme);
    return {};
}

// 32 bits of a key's hash, seeded afresh in every run: keys of the same hash are told apart by
// the keys themselves, read back.
quint32 keyHash(QByteArrayView key)
{
    return quint32(quint64(qHashBits(key.data(), size_t(key.size()), QHashSeed::globalSeed())) >>
                   32);
}

// A read is done a part of this size at a time.
constexpr qint64 PartBytes = qint64(1) << 20;
// How often a read gives the memory its lanes freed back to the system, in parts.
constexpr qint64 TrimEveryParts = 4;

// The address keys of the list's live entries, as their hashes and slots: 8 bytes a slot,
// whatever the addresses hold. A hash met is told from a different key of the same hash by
// reading that slot again.
class ListKeys {
public:
    ~ListKeys()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Reads the list's slots through a handle of its own; nothing when done, else why not.
    std::optional<CommandError> load(const ListSnapshot& list, ReadProgress* progress)
    {
        if (!list.open)
            return std::nullopt;
        const auto unreadable = [&] {
            CommandError failed = CommandError::about(CommandError::Kind::ImportListUnreadable, {});
            failed.detail = list.path;
            return failed;
        };
        if (list.count < 0)
            return unreadable();
        m_fd = ::open(QFile::encodeName(list.path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || quint64(st.st_dev) != list.device ||
            quint64(st.st_ino) != list.inode)
            return unreadable(); // not the file the window has open
        constexpr int Block = DataFile::ScanBlockSlots;
        QByteArray buffer(qsizetype(Block) * slot::Size, Qt::Uninitialized);
        m_keys.reserve(size_t(list.count));
        for (int first = 1; first <= list.count; first += Block) {
            if (progress && progress->cancel.load(std::memory_order_relaxed))
                return CommandError::about(CommandError::Kind::ImportCancelled, {});
            const int n = qMin(Block, list.count - first + 1);
            const qint64 got = posix_io::readFully(m_fd, buffer.data(), qint64(n) * slot::Size,
                                                   qint64(first - 1) * slot::Size);
            if (got < 0)
                return unreadable();
            for (qint64 at = 0; at + slot::Size <= got; at += slot::Size) {
                const char* s = buffer.constData() + at;
                if (slot::bytesDeleted(s, slot::Size))
                    continue;
                m_keys.push_back({keyHash(addressKey(QByteArrayView(s + slot::AddressOffset,
                                                                    SiteRecord::TextWidth))),
                                  first + int(at / slot::Size)});
            }
            if (progress)
                progress->done.fetch_add(got / 8, std::memory_order_relaxed);
            if (got < qint64(n) * slot::Size)
                break; // the file is shorter now than it was counted
        }
        std::sort(m_keys.begin(), m_keys.end(),
                  [](const Key& x, const Key& y) { return x.hash < y.hash; });
        return std::nullopt;
    }

    bool contains(const QByteArray& key, quint32 hash) const
    {
        auto at = std::lower_bound(m_keys.begin(), m_keys.end(), hash,
                                   [](const Key& k, quint32 h) { return k.hash < h; });
        for (; at != m_keys.end() && at->hash == hash; ++at) {
            char address[SiteRecord::TextWidth];
            const qint64 got =
                posix_io::readFully(m_fd, address, SiteRecord::TextWidth,
                                    qint64(at->slot - 1) * slot::Size + slot::AddressOffset);
            if (got != SiteRecord::TextWidth)
                return true; // cannot be told apart: taken as the same, so nothing is doubled
            if (addressKey(QByteArrayView(address, SiteRecord::TextWidth)) == key)
                return true;
        }
        return false;
    }

private:
    struct Key {
        quint32 hash;
        qint32 slot;
    };
    std::vector<Key> m_keys;
    int m_fd = -1;
};

// The first entry of the file with each address key: a table of entry indexes, the hash of each
// entry's key beside the entries, the key itself read back from the entry when hashes meet.
class SeenKeys {
public:
    explicit SeenKeys(const EntryList& entries) : m_entries(entries), m_table(1024, -1) {}

    // The first entry with the same key as entry `index` (the next one), or -1 for none.
    struct Found {
        int first = -1;
        std::optional<CommandError> error; // an earlier entry's key could not be read back
    };

    // The entry `index` (the next one, its key `key`) is given its hash; returns the first entry
    // with the same key, or -1 after taking `index` as the first when `insert`.
    Found find(const QByteArray& key, quint32 hash, int index, bool insert)
    {
        if (m_hashes.size() <= size_t(index))
            m_hashes.resize(size_t(index) + 1);
        m_hashes[size_t(index)] = hash;
        const size_t mask = m_table.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const qint32 other = m_table[i];
            if (other < 0) {
                if (insert) {
                    m_table[i] = index;
                    if (++m_used * 2 > m_table.size())
                        grow();
                }
                return {};
            }
            if (m_hashes[size_t(other)] != hash)
                continue;
            AddressRead read = m_entries.address(size_t(other));
            if (read.error)
                return {-1, std::move(read.error)};
            if (addressKey(read.address) == key)
                return {other, std::nullopt};
        }
    }

private:
    void grow()
    {
        std::vector<qint32> old(m_table.size() * 2, -1);
        old.swap(m_table);
        const size_t mask = m_table.size() - 1;
        for (qint32 index : old) {
            if (index < 0)
                continue;
            size_t i = size_t(m_hashes[size_t(index)]) & mask;
            while (m_table[i] >= 0)
                i = (i + 1) & mask;
            m_table[i] = index;
        }
    }

    const EntryList& m_entries;
    std::deque<quint32> m_hashes; // by entry index
    std::vector<qint32> m_table;
    size_t m_used = 0;
};

} // namespace

EntryList::EntryList(qsizetype textMemory) : m_textMemory(qMax<qsizetype>(textMemory, 1)) {}

EntryList::~EntryList()
{
#ifdef __GLIBC__
    // A large list gives its memory back to the system at once: it was made on another thread,
    // whose heap the next read may not reuse.
    if (m_brief.size() > 65536) {
        m_brief = {};
        m_extra = {};
        malloc_trim(0);
    }
#endif
}
EntryList::EntryList(EntryList&&) noexcept = default;

EntryList& EntryList::operator=(EntryList&& other) noexcept
{
    // The list held until now goes with `taken`, whose destructor gives a large one's memory
    // back (a list moved over would otherwise be freed without it).
    EntryList taken(std::move(other));
    std::swap(m_textMemory, taken.m_textMemory);
    std::swap(m_brief, taken.m_brief);
    std::swap(m_extra, taken.m_extra);
    std::swap(m_text, taken.m_text);
    std::swap(m_textStart, taken.m_textStart);
    std::swap(m_file, taken.m_file);
    std::swap(m_window, taken.m_window);
    std::swap(m_windowStart, taken.m_windowStart);
    return *this;
}

namespace {

// The texts of an entry as kept: four lengths, then the address, the name (code page 932) and the
// raw address and raw name (UTF-16).
constexpr qint64 TextHeader = 4 * sizeof(quint32);

enum Bits : quint8 { NameCut = 1, Unmappable = 2, LongAddress = 4, FolderUnmappable = 8 };
// Where the state and the bits stand in Brief::atAndBits, above the 48 bits of the texts' place.
constexpr int StateShift = 48;
constexpr int BitsShift = 56;
constexpr quint64 AtMask = (quint64(1) << StateShift) - 1;

} // namespace

std::optional<CommandError> EntryList::append(const Entry& entry)
{
    const quint32 lengths[4] = {quint32(entry.address.size()), quint32(entry.name.size()),
                                quint32(entry.rawAddress.size() * 2),
                                quint32(entry.rawName.size() * 2)};
    Brief b;
    b.atAndBits = quint64(m_textStart + m_text.size()) | (quint64(entry.state) << StateShift) |
                  (quint64((entry.nameCut ? NameCut : 0) | (entry.unmappable ? Unmappable : 0) |
                           (entry.longAddress ? LongAddress : 0) |
                           (entry.folderUnmappable ? FolderUnmappable : 0))
                   << BitsShift);
    b.folderPath = entry.folderPath;
    if (entry.sameAs >= 0 || !entry.tags.isEmpty()) {
        b.extra = qint32(m_extra.size());
        m_extra.push_back(entry.sameAs);
        m_extra.push_back(qint32(entry.tags.size()));
        m_extra.insert(m_extra.end(), entry.tags.begin(), entry.tags.end());
    }
    m_text.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
    m_text.append(entry.address);
    m_text.append(entry.name);
    m_text.append(reinterpret_cast<const char*>(entry.rawAddress.utf16()),
                  entry.rawAddress.size() * 2);
    m_text.append(reinterpret_cast<const char*>(entry.rawName.utf16()), entry.rawName.size() * 2);
    m_brief.push_back(b);
    if (m_text.size() >= (m_file ? PartBytes : m_textMemory))
        return spill();
    return std::nullopt;
}

EntryList::TextFile::~TextFile()
{
    if (fd >= 0)
        ::close(fd);
}

std::optional<CommandError> EntryList::spill()
{
    const auto cannotKeep = [](int systemError) {
        return CommandError::about(CommandError::Kind::ImportTemporary, {}, systemError);
    };
    if (!m_file) {
        // Named only until it is open: removed from its folder at once, it goes with the list,
        // or with the process however that ends. The folder is TMPDIR as given (a folder that is
        // not there is told as such, never replaced by another), else /tmp.
        QString folder = qEnvironmentVariable("TMPDIR");
        if (folder.isEmpty())
            folder = QStringLiteral("/tmp");
        QByteArray name = QFile::encodeName(folder + QStringLiteral("/zorval-import-XXXXXX"));
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return cannotKeep(errno);
        ::unlink(name.constData());
        m_file = std::make_unique<TextFile>();
        m_file->fd = fd;
    }
    if (!posix_io::writeFully(m_file->fd, m_text.constData(), m_text.size(), m_textStart))
        return cannotKeep(errno);
    m_textStart += m_text.size();
    m_text.clear();
    return std::nullopt;
}

const char* EntryList::textAt(qint64 at, qint64 n, int* systemError) const
{
    if (at >= m_textStart) {
        if (at - m_textStart + n <= m_text.size())
            return m_text.constData() + (at - m_textStart);
        *systemError = EIO; // past what was kept: the list's own fault, never the file's
        return nullptr;
    }
    if (m_windowStart < 0 || at < m_windowStart || at + n > m_windowStart + m_window.size()) {
        // Read on from here: the slots and the preview ask for entries mostly in order.
        const qint64 want = qMin(qMax(n, PartBytes), m_textStart - at);
        if (want < n || !m_file) {
            *systemError = EIO;
            return nullptr;
        }
        m_window.resize(qsizetype(want));
        const qint64 got = posix_io::readFully(m_file->fd, m_window.data(), want, at);
        if (got != want) {
            *systemError = got < 0 ? errno : EIO; // cut short: the file lost what was written
            m_windowStart = -1;
            return nullptr;
        }
        m_windowStart = at;
    }
    return m_window.constData() + (at - m_windowStart);
}

void EntryList::brief(std::size_t i, Entry* out) const
{
    const Brief& b = m_brief[i];
    out->address.clear();
    out->name.clear();
    out->rawAddress.clear();
    out->rawName.clear();
    out->folderPath = b.folderPath;
    out->state = State((b.atAndBits >> StateShift) & 0xFF);
    const auto bits = quint8(b.atAndBits >> BitsShift);
    out->nameCut = bits & NameCut;
    out->unmappable = bits & Unmappable;
    out->longAddress = bits & LongAddress;
    out->folderUnmappable = bits & FolderUnmappable;
    out->sameAs = -1;
    out->tags.clear();
    if (b.extra >= 0) {
        out->sameAs = m_extra[size_t(b.extra)];
        const qint32 n = m_extra[size_t(b.extra) + 1];
        for (qint32 k = 0; k < n; ++k)
            out->tags.append(m_extra[size_t(b.extra + 2 + k)]);
    }
}

namespace {

CommandError notReadBack(int systemError)
{
    return CommandError::about(CommandError::Kind::ImportNotReadBack, {}, systemError);
}

} // namespace

EntryRead EntryList::at(std::size_t i) const
{
    EntryRead read;
    Entry& e = read.entry;
    brief(i, &e);
    const auto at = qint64(m_brief[i].atAndBits & AtMask);
    int systemError = 0;
    const char* head = textAt(at, TextHeader, &systemError);
    if (!head) {
        read.error = notReadBack(systemError);
        return read;
    }
    quint32 lengths[4];
    std::memcpy(lengths, head, sizeof lengths);
    const qint64 total = qint64(lengths[0]) + lengths[1] + lengths[2] + lengths[3];
    const char* p = textAt(at + TextHeader, total, &systemError);
    if (!p) {
        read.error = notReadBack(systemError);
        return read;
    }
    e.address = QByteArray(p, lengths[0]);
    p += lengths[0];
    e.name = QByteArray(p, lengths[1]);
    p += lengths[1];
    e.rawAddress = QString(reinterpret_cast<const QChar*>(p), lengths[2] / 2);
    p += lengths[2];
    e.rawName = QString(reinterpret_cast<const QChar*>(p), lengths[3] / 2);
    return read;
}

AddressRead EntryList::address(std::size_t i) const
{
    AddressRead read;
    const auto at = qint64(m_brief[i].atAndBits & AtMask);
    const bool inWindow = m_windowStart >= 0 && at >= m_windowStart &&
                          at + TextHeader <= m_windowStart + m_window.size();
    int systemError = 0;
    if (at >= m_textStart || inWindow) {
        const char* head = textAt(at, TextHeader, &systemError);
        quint32 length = 0;
        if (head) {
            std::memcpy(&length, head, sizeof length);
            if (const char* p = textAt(at + TextHeader, length, &systemError)) {
                read.address = QByteArray(p, length);
                return read;
            }
        }
        read.error = notReadBack(systemError);
        return read;
    }
    // Asked for one entry here and there (a repeat told from its first): read just its address,
    // leaving the window where the reading in order has it.
    quint32 length = 0;
    const int fd = m_file ? m_file->fd : -1;
    qint64 got = posix_io::readFully(fd, reinterpret_cast<char*>(&length), sizeof length, at);
    if (got == qint64(sizeof length)) {
        read.address.resize(qsizetype(length));
        got = posix_io::readFully(fd, read.address.data(), length, at + TextHeader);
        if (got == qint64(length))
            return read;
    }
    read.address.clear();
    read.error = notReadBack(got < 0 ? errno : EIO);
    return read;
}

int Plan::count(State state) const
{
    int n = 0;
    Entry e;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries.brief(i, &e);
        n += e.state == state;
    }
    return n;
}

int Plan::namesCut() const
{
    int n = 0;
    Entry e;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries.brief(i, &e);
        n += e.nameCut;
    }
    return n;
}

QString storedAddress(const QString& address)
{
    const QString read = browserAddress(address);
    QString out;
    out.reserve(read.size());
    for (const QChar c : read) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

bool unmappable(const Entry& entry, const Choices& choices)
{
    return entry.unmappable || (choices.folderInComment && entry.folderUnmappable);
}

ListSnapshot ListSnapshot::of(const DataFile& list)
{
    ListSnapshot snapshot;
    snapshot.open = list.isOpen();
    if (snapshot.open) {
        snapshot.path = list.path();
        snapshot.device = list.device();
        snapshot.inode = list.inode();
        snapshot.count = list.slotCount();
    }
    return snapshot;
}

namespace {

// A part of the file read, or why it could not be.
struct Part {
    QByteArrayView bytes;
    std::optional<CommandError> error;
};
// The bytes of the file, a part at a time from `offset`: a view of at most PartBytes bytes, empty
// at the end.
using PartReader = std::function<Part(qint64 offset)>;

// ImportCancelled when the reading is to stop.
std::optional<CommandError> cancelled(ReadProgress* progress)
{
    if (!progress || !progress->cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    return CommandError::about(CommandError::Kind::ImportCancelled, {});
}

// The lanes that parse a file of `size` bytes: as asked, else one for a file of fewer than two
// pieces, else as many as the processors this process may run on, at most as many as FIND takes.
int lanesFor(qint64 size, const ReadLimits& limits)
{
    if (limits.lanes > 0)
        return qMin(limits.lanes, SlotBlocks::MaxLanes);
    if (size < 2 * qint64(limits.pieceBytes))
        return 1;
    return qMin(SlotBlocks::processorsAllowed(), SlotBlocks::MaxLanes);
}

// Plans the file `read` gives, `size` bytes, against `list`: a first pass decides the character
// set, a second decodes and parses it, a part at a time. The error has no path.
PlanRead planParts(const PartReader& read, qint64 size, const QString& file,
                   const ListSnapshot& list, ReadProgress* progress, const ReadLimits& limits)
{
    using Kind = CommandError::Kind;
    PlanRead result;
    const auto failed = [&result](CommandError error) {
        result.error = std::move(error);
        return std::move(result);
    };
    if (progress) {
        progress->done = 0;
        progress->total = size / 8 + size + (list.open ? qint64(list.count) * slot::Size / 8 : 0);
    }
    Sniffer sniffer;
    qint64 seen = 0;
    for (;;) {
        if (auto stop = cancelled(progress))
            return failed(*stop);
        const Part got = read(seen);
        if (got.error)
            return failed(*got.error);
        const QByteArrayView part = got.bytes;
        if (part.isEmpty())
            break;
        sniffer.feed(part.data(), part.size());
        seen += part.size();
        if (progress)
            progress->done.fetch_add(part.size() / 8, std::memory_order_relaxed);
    }
    DecodedText text;
    StoreError readError;
    if (!sniffer.finish(&text, &readError))
        return failed(CommandError::ofBookmarkRead(readError));
    ListKeys keys;
    if (auto unread = keys.load(list, progress))
        return failed(*unread);

    Plan& out = result.plan;
    out.entries = EntryList(limits.textMemory);
    out.file = file;
    out.encoding = text.encoding;
    QHash<QString, int> folderIndex;
    QHash<QString, int> tagIndex;
    QHash<QStringList, int> pathIndex;
    SeenKeys seenKeys(out.entries); // address key -> the first entry with it
    QStringList lastFolders;
    int lastPath = -1;
    std::optional<CommandError> keepFailure;
    std::vector<bool> folderLost; // by index into out.folders
    std::vector<bool> pathLost;   // by index into out.folderPaths

    // What a link's entry is on its own, made on the lane that parsed it: its texts, its widths
    // and whether its address is in the list. What depends on the entries before it (the folder
    // path's and the tags' numbers, a repeat within the file) is left to onLink, in file order.
    struct Prepared {
        Entry entry;
        QByteArray key; // the address key, empty for no address
        quint32 hash = 0;
    };
    const LinkPrepare prepare = [&keys](Link& link) {
        Prepared p;
        Entry& e = p.entry;
        bool lost = false;
        const QString address = storedAddress(link.address);
        e.address = encodeChecked(address, &lost);
        if (lost)
            e.rawAddress = address;
        bool nameLost = false;
        e.name = encodeChecked(link.title, &nameLost);
        if (nameLost)
            e.rawName = link.title;
        e.unmappable = lost || nameLost;
        e.nameCut = e.name.size() > SiteRecord::TextWidth;
        e.longAddress = e.address.size() > SiteRecord::TextWidth;
        if (address.isEmpty() || isActiveScheme(addressScheme(address))) {
            e.state = State::NotAnAddress;
        } else {
            p.key = addressKey(e.address);
            p.hash = keyHash(p.key);
            if (keys.contains(p.key, p.hash))
                e.state = State::InList;
        }
        // Only the entry is wanted from here on.
        link.address = QString();
        link.title = QString();
        link.prepared = std::move(p);
    };

    const auto onLink = [&](Link&& link) {
        if (keepFailure)
            return;
        auto& p = *std::any_cast<Prepared>(&link.prepared);
        Entry& e = p.entry;

        // Links come in runs of one folder: the last path is looked up once per run.
        if (link.folders != lastFolders || (lastPath < 0 && !link.folders.isEmpty())) {
            lastFolders = link.folders;
            if (link.folders.isEmpty()) {
                lastPath = -1;
            } else {
                auto found = pathIndex.constFind(link.folders);
                if (found != pathIndex.constEnd()) {
                    lastPath = *found;
                } else {
                    QList<int> path;
                    bool anyLost = false;
                    for (const QString& f : link.folders) {
                        auto at = folderIndex.constFind(f);
                        if (at == folderIndex.constEnd()) {
                            at = folderIndex.insert(f, int(out.folders.size()));
                            out.folders.append(f);
                            bool folderNameLost = false;
                            encodeChecked(f, &folderNameLost);
                            folderLost.push_back(folderNameLost);
                        }
                        path.append(*at);
                        anyLost = anyLost || folderLost[size_t(*at)];
                    }
                    lastPath = int(out.folderPaths.size());
                    out.folderPaths.append(path);
                    pathLost.push_back(anyLost);
                    pathIndex.insert(link.folders, lastPath);
                }
            }
        }
        e.folderPath = lastPath;
        e.folderUnmappable = lastPath >= 0 && pathLost[size_t(lastPath)];
        for (const QString& t : link.tags) {
            auto at = tagIndex.constFind(t);
            if (at == tagIndex.constEnd()) {
                at = tagIndex.insert(t, int(out.tags.size()));
                out.tags.append(t);
            }
            e.tags.append(*at);
        }

        if (e.state != State::NotAnAddress) {
            const int index = int(out.entries.size());
            SeenKeys::Found found = seenKeys.find(p.key, p.hash, index, true);
            if (found.error) {
                keepFailure = std::move(found.error);
                return;
            }
            if (e.state == State::InList) {
                // Already in the list: the first of its key all the same, never a repeat.
            } else if (found.first >= 0) {
                e.state = State::Repeated;
                e.sameAs = found.first;
            } else if (e.longAddress) {
                e.state = State::LongAddress;
            }
        }
        keepFailure = out.entries.append(e);
    };

    TextDecoder decoder(text.encoding);
    PieceParser parser(onLink, limits.pieceBytes, lanesFor(size, limits), prepare);
    QByteArray utf8;
    qint64 at = 0;
    const auto failedToKeep = [&] { return failed(*keepFailure); };
    for (;;) {
        if (auto stop = cancelled(progress))
            return failed(*stop);
        const Part got = read(at);
        if (got.error)
            return failed(*got.error);
        const QByteArrayView part = got.bytes;
        if (part.isEmpty())
            break;
        at += part.size();
        if (at > seen)
            return failed(CommandError::about(Kind::ImportChanged, {}));
        utf8.clear();
        decoder.feed(part.data(), part.size(), &utf8);
        if (!parser.feed(utf8.constData(), utf8.size(), &readError)) {
            // An entry that could not be kept came before the place the parser stopped.
            if (keepFailure)
                return failedToKeep();
            return failed(CommandError::ofBookmarkRead(readError));
        }
        if (keepFailure)
            return failedToKeep();
        if (progress)
            progress->done.fetch_add(part.size(), std::memory_order_relaxed);
#ifdef __GLIBC__
        // The links are made on the lanes, each in its own heap of the C library, and freed here:
        // those heaps keep what this thread frees for their next allocations, and hold it even
        // once it is no longer wanted. Given back every few parts, they stay at what the pieces
        // in flight need.
        if ((at / PartBytes) % TrimEveryParts == 0)
            malloc_trim(0);
#endif
    }
    if (at != seen)
        return failed(CommandError::about(Kind::ImportChanged, {}));
    utf8.clear();
    decoder.finish(&utf8);
    if (!parser.feed(utf8.constData(), utf8.size(), &readError) || !parser.finish(&readError)) {
        if (keepFailure)
            return failedToKeep();
        return failed(CommandError::ofBookmarkRead(readError));
    }
    if (keepFailure)
        return failedToKeep();
    return result;
}

} // namespace

PlanRead planFromBytes(const QByteArray& bytes, const DataFile& list, qsizetype pieceBytes)
{
    ReadLimits limits;
    limits.pieceBytes = pieceBytes;
    return planFromBytes(bytes, list, limits);
}

PlanRead planFromBytes(const QByteArray& bytes, const DataFile& list, const ReadLimits& limits)
{
    const PartReader read = [&bytes](qint64 offset) {
        return Part{QByteArrayView(bytes)
                        .sliced(qsizetype(offset))
                        .first(qsizetype(qMin<qint64>(PartBytes, bytes.size() - offset))),
                    std::nullopt};
    };
    return planParts(read, bytes.size(), QString(), ListSnapshot::of(list), nullptr, limits);
}

PlanRead readPlan(const QString& path, const DataFile& list, qsizetype pieceBytes)
{
    ReadLimits limits;
    limits.pieceBytes = pieceBytes;
    return readPlan(path, ListSnapshot::of(list), nullptr, limits);
}

PlanRead readPlan(const QString& path, const ListSnapshot& list, ReadProgress* progress,
                  const ReadLimits& limits)
{
    using Kind = CommandError::Kind;
    // The error names the file; too large says how large a file may be.
    const auto named = [&path](CommandError error) {
        error.path = path;
        if (error.kind == Kind::ImportTooLarge)
            error.count = int(MaxFileBytes >> 20);
        PlanRead refused;
        refused.error = std::move(error);
        return refused;
    };
    const auto fail = [&](Kind kind, int systemError = 0) {
        return named(CommandError::about(kind, path, systemError));
    };
    if (path.isEmpty())
        return fail(Kind::ImportNoFileName);
    const QFileInfo info(path);
    if (!info.exists())
        return fail(Kind::ImportMissing);
    if (!info.isFile())
        return fail(Kind::ImportNotRegular);
    if (info.size() > MaxFileBytes)
        return fail(Kind::ImportTooLarge);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(Kind::ImportUnreadable, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(Kind::ImportUnreadable, errno);
    if (!S_ISREG(st.st_mode))
        return fail(Kind::ImportNotRegular); // replaced since it was looked at
    if (st.st_size > MaxFileBytes)
        return fail(Kind::ImportTooLarge);
    QByteArray buffer(qsizetype(PartBytes), Qt::Uninitialized);
    const PartReader read = [&](qint64 offset) {
        Part part;
        const qint64 got = posix_io::readFully(fd, buffer.data(), PartBytes, offset);
        if (got < 0)
            part.error = CommandError::about(Kind::ImportUnreadable, {}, errno);
        else if (offset + got > MaxFileBytes)
            part.error = CommandError::about(Kind::ImportTooLarge, {});
        else
            part.bytes = QByteArrayView(buffer.constData(), qsizetype(got));
        return part;
    };
    PlanRead planned = planParts(read, st.st_size, path, list, progress, limits);
#ifdef __GLIBC__
    // What the read freed (the parser's trees, the key tables) goes back to the system now, not
    // only when this thread's heap happens to shrink: the next read runs on a thread of its own.
    malloc_trim(0);
#endif
    if (planned.error)
        return named(*planned.error);
    return planned;
}

Choices defaultChoices(const Plan& plan, const std::array<QString, 24>& categoryNames)
{
    const auto categoryOf = [&](const QString& name) {
        const QString wanted = name.trimmed();
        for (int k = 1; k <= 24; ++k) {
            const QString category = categoryNames[size_t(k - 1)].trimmed();
            if (!category.isEmpty() && category == wanted)
                return k;
        }
        return 0;
    };
    Choices choices;
    for (const QString& f : plan.folders)
        choices.folderCategory.append(categoryOf(f));
    for (const QString& t : plan.tags)
        choices.tagCategory.append(categoryOf(t));
    return choices;
}

bool writes(const Entry& entry, const Choices& choices)
{
    if (unmappable(entry, choices) && !choices.acceptUnmappable)
        return false;
    switch (entry.state) {
    case State::New:
        return true;
    case State::InList:
    case State::Repeated:
        return choices.includeInList && (!entry.longAddress || choices.cutLongAddresses);
    case State::LongAddress:
        return choices.cutLongAddresses;
    case State::NotAnAddress:
        return false;
    }
    return false;
}

QString stateText(const Entry& entry, const Choices& choices)
{
    QString text;
    switch (entry.state) {
    case State::New:
        text = Messages::tr("NEW");
        break;
    case State::InList:
        text = Messages::tr("ALREADY IN THE LIST");
        break;
    case State::Repeated:
        text = Messages::tr("ALREADY EARLIER IN THIS FILE");
        break;
    case State::LongAddress:
        text = Messages::tr("ADDRESS LONGER THAN 120 BYTES");
        break;
    case State::NotAnAddress:
        text = entry.address.isEmpty() ? Messages::tr("NO ADDRESS") : schemeNote(entry);
        break;
    }
    if (entry.state != State::NotAnAddress) {
        if (const QString note = schemeNote(entry); !note.isEmpty())
            text += QStringLiteral(", ") + note;
    }
    if (entry.state == State::LongAddress && choices.cutLongAddresses)
        text += Messages::tr(", CUT");
    if (entry.unmappable)
        text += Messages::tr(", CHARACTERS SHIFT-JIS CANNOT HOLD");
    else if (unmappable(entry, choices))
        text += Messages::tr(", %1").arg(messages::importFolderUnmappable());
    if (entry.nameCut)
        text += Messages::tr(", NAME CUT TO 120 BYTES");
    text += writes(entry, choices) ? Messages::tr(": WRITTEN") : Messages::tr(": SKIPPED");
    return text;
}

QString folderPathText(const Plan& plan, const Entry& entry)
{
    if (entry.folderPath < 0)
        return {};
    QStringList names;
    for (int f : plan.folderPaths[entry.folderPath])
        names.append(plan.folders[f]);
    return names.join(QLatin1Char('/'));
}

int writtenCount(const Plan& plan, const Choices& choices)
{
    int n = 0;
    Entry e;
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        plan.entries.brief(i, &e);
        n += writes(e, choices);
    }
    return n;
}

messages::ImportTally tally(const Plan& plan, const Choices& choices)
{
    // One pass over the entries: the preview counts again at every change of a choice.
    messages::ImportTally t;
    t.file = plan.file;
    t.encoding = plan.encoding;
    t.total = int(plan.entries.size());
    Entry e;
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        plan.entries.brief(i, &e);
        switch (e.state) {
        case State::New:
            ++t.fresh;
            break;
        case State::InList:
        case State::Repeated:
            ++t.inList;
            break;
        case State::LongAddress:
            ++t.longAddress;
            break;
        case State::NotAnAddress:
            ++t.notAnAddress;
            break;
        }
        t.unmappable += unmappable(e, choices);
        t.namesCut += e.nameCut;
        t.written += writes(e, choices);
    }
    return t;
}

namespace {

// Makes the stored slot of each entry written, with the marks and comments of each folder path
// worked out once.
class SlotMaker {
public:
    SlotMaker(const Plan& plan, const Choices& choices) : m_plan(plan), m_choices(choices)
    {
        for (const QList<int>& path : plan.folderPaths) {
            QByteArray flags(SiteRecord::FlagsWidth, '.');
            QStringList names;
            for (int f : path) {
                const int k = f < choices.folderCategory.size() ? choices.folderCategory[f] : 0;
                if (k >= 1 && k <= 24)
                    flags[k - 1] = '@';
                names.append(plan.folders[f]);
            }
            m_pathFlags.append(flags);
            m_pathComments.append(choices.folderInComment
                                      ? cp932::encode(names.join(QLatin1Char('/')))
                                      : QByteArray());
        }
        Entry e;
        Entry first;
        for (size_t i = 0; i < plan.entries.size(); ++i) {
            plan.entries.brief(i, &e);
            if (writes(e, choices)) {
                m_order.push_back(int(i));
            } else if (e.sameAs >= 0 &&
                       (plan.entries.brief(size_t(e.sameAs), &first), writes(first, choices))) {
                // A repeat that is not written: its categories go to the first one.
                const auto [at, added] = m_merged.try_emplace(e.sameAs);
                Flags& merged = at->second;
                if (added)
                    merged.fill('.');
                Flags own;
                flagsOf(e, own.data());
                for (size_t k = 0; k < own.size(); ++k) {
                    if (own[k] == '@')
                        merged[k] = '@';
                }
            }
        }
    }

    int count() const { return int(m_order.size()); }
    // The entries whose texts could not be read back, each made a deleted slot, and the system's
    // error of the first.
    int notReadBack() const { return m_notReadBack; }
    int readBackError() const { return m_readBackError; }

    // The slots of the entries written first .. first + n - 1 (counted among those written).
    void fill(int first, int n, char* out) const
    {
        for (int i = first; i < first + n; ++i, out += slot::Size)
            make(m_order[size_t(i)], out);
    }

private:
    using Flags = std::array<char, SiteRecord::FlagsWidth>;

    // The entry's own marks: its folders' and its tags'.
    void flagsOf(const Entry& e, char* flags) const
    {
        std::memset(flags, '.', SiteRecord::FlagsWidth);
        if (e.folderPath >= 0)
            std::memcpy(flags, m_pathFlags[e.folderPath].constData(), SiteRecord::FlagsWidth);
        for (int t : e.tags) {
            const int k = t < m_choices.tagCategory.size() ? m_choices.tagCategory[t] : 0;
            if (k >= 1 && k <= 24)
                flags[k - 1] = '@';
        }
    }

    void make(int index, char* w) const
    {
        const EntryRead read = m_plan.entries.at(size_t(index));
        if (read.error) {
            // Its texts could not be read back: a deleted slot rather than a wrong entry.
            if (m_notReadBack++ == 0)
                m_readBackError = read.error->systemError;
            std::memset(w, ' ', slot::Size);
            std::memset(w + slot::FlagsOffset, '?', SiteRecord::FlagsWidth);
            return;
        }
        const Entry& e = read.entry;
        char flags[SiteRecord::FlagsWidth];
        flagsOf(e, flags);
        if (const auto merged = m_merged.find(index); merged != m_merged.end()) {
            for (size_t k = 0; k < merged->second.size(); ++k) {
                if (merged->second[k] == '@')
                    flags[k] = '@';
            }
        }
        std::memcpy(w + slot::FlagsOffset, flags, sizeof flags);
        putField(w + slot::AddressOffset, e.address, SiteRecord::TextWidth);
        putField(w + slot::NameOffset, e.name, SiteRecord::TextWidth);
        putField(w + slot::CommentOffset,
                 e.folderPath >= 0 ? m_pathComments[e.folderPath] : QByteArray(),
                 SiteRecord::TextWidth);
    }

    const Plan& m_plan;
    const Choices& m_choices;
    QList<QByteArray> m_pathFlags;
    QList<QByteArray> m_pathComments;
    std::vector<int> m_order;
    std::unordered_map<int, Flags> m_merged; // the categories of later repeats, by entry index
    mutable int m_notReadBack = 0;
    mutable int m_readBackError = 0;
};

} // namespace

QByteArray buildSlots(const Plan& plan, const Choices& choices)
{
    const SlotMaker maker(plan, choices);
    QByteArray out(qsizetype(maker.count()) * slot::Size, Qt::Uninitialized);
    maker.fill(0, maker.count(), out.data());
    return out;
}

Written write(RunState& run, const Plan& plan, const Choices& choices)
{
    Written written;
    // Made a block at a time as the batch is written: the slots are never held whole.
    const SlotMaker maker(plan, choices);
    if (maker.count() == 0)
        return written;
    const auto fill = [&maker](int first, int n, char* out) { maker.fill(first, n, out); };
    written.error = writeSlots(run, maker.count(), fill, &written.placed, &written.warnings);
    if (written.error) {
        written.placed = SlotBatch();
        return written;
    }
    written.count = maker.count();
    written.notReadBack = maker.notReadBack();
    written.readBackError = maker.readBackError();
    if (written.notReadBack > 0)
        written.warnings.append(messages::importNotReadBack(written.readBackError));
    return written;
}

} // namespace bookmark_in
