#include "commands/slot_table_model.h"

#include "commands/messages.h"
#include "commands/slot_blocks.h"
#include "store/data_file.h"

#include <QLocale>
#include <algorithm>
#include <cstring>

namespace {

QString trimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

constexpr int RowsKept = 512;

// The hash a link result is kept under: of the slot's 384 bytes, a short last slot filled up
// with spaces as it reads. Empty when the slot cannot be read.
QByteArray slotHash(const DataFile& file, int n)
{
    char bytes[slot::Size];
    QString ignored;
    const qint64 got = file.readSlots(n, 1, bytes, &ignored);
    if (got <= 0)
        return {};
    std::memset(bytes + got, ' ', size_t(slot::Size - got));
    return linkSlotHash(QByteArrayView(bytes, slot::Size));
}

} // namespace

SlotTableModel::SlotTableModel(QObject* parent) : QAbstractTableModel(parent), m_rows(RowsKept) {}

void SlotTableModel::setDataFile(const DataFile* file)
{
    beginResetModel();
    m_file = file;
    m_rows.clear();
    endResetModel();
}

void SlotTableModel::setCategoryNames(const std::array<QString, 24>& names)
{
    m_names = names;
    if (!m_slots.empty())
        emit dataChanged(index(0, CategoriesColumn), index(rowCount() - 1, CategoriesColumn));
    emit headerDataChanged(Qt::Horizontal, CategoriesColumn, CategoriesColumn);
}

void SlotTableModel::setSlots(std::vector<int> list, int slotCount)
{
    setGroups(std::move(list), {}, slotCount);
}

void SlotTableModel::setGroups(std::vector<int> list, std::vector<int> groupStarts, int slotCount)
{
    beginResetModel();
    m_slots = std::move(list);
    m_groupStarts = std::move(groupStarts);
    m_slotCount = slotCount;
    m_rows.clear();
    endResetModel();
}

void SlotTableModel::refreshRows()
{
    m_rows.clear();
    if (!m_slots.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void SlotTableModel::setLinkResults(const LinkResults* results)
{
    m_links = results;
    refreshRows(); // the rows read so far carry no hash
}

void SlotTableModel::linkResultsChanged()
{
    if (!m_slots.empty())
        emit dataChanged(index(0, LinkColumn), index(rowCount() - 1, LinkColumn));
}

const LinkResult* SlotTableModel::linkResult(const Row& row) const
{
    if (!m_links || !row.readable || row.deleted || row.hash.isEmpty())
        return nullptr;
    return m_links->find(row.slot, row.hash);
}

int SlotTableModel::slotAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_slots[std::size_t(row)] : 0;
}

const SlotTableModel::Row& SlotTableModel::rowAt(int row) const
{
    const int n = slotAt(row);
    if (const Row* kept = m_rows.object(n))
        return *kept;
    auto* read = new Row;
    read->slot = n;
    if (!m_file) {
        read->readable = false;
        read->message = messages::text(CommandError::about(CommandError::Kind::NoDataFileOpen, {}));
    } else if (!m_file->read(n, &read->record, &read->message)) {
        read->readable = false;
    } else {
        read->deleted = is_deleted(read->record);
        if (m_links)
            read->hash = slotHash(*m_file, n);
    }
    if (m_rows.insert(n, read))
        return *m_rows.object(n);
    return m_scratch; // not reached: one row always fits
}

QString SlotTableModel::columnText(const Row& row, int column) const
{
    switch (column) {
    case SlotColumn:
        return QString::number(row.slot);
    case NameColumn:
        return row.readable ? trimmedRight(row.record.hp_name) : QString();
    case AddressColumn:
        return row.readable ? trimmedRight(row.record.address) : row.message;
    case CommentColumn:
        return row.readable ? trimmedRight(row.record.comment) : QString();
    case CategoriesColumn: {
        QStringList ticked;
        for (int k = 0; row.readable && k < 24 && k < row.record.flags.size(); ++k) {
            if (row.record.flags[k] == u'@')
                ticked << m_names[std::size_t(k)];
        }
        return ticked.join(Messages::tr(", "));
    }
    case LinkColumn: {
        if (!row.readable || row.deleted)
            return QString();
        const LinkResult* result = linkResult(row);
        return linkOutcomeText(result ? result->outcome : LinkOutcome::NotChecked);
    }
    default:
        return QString();
    }
}

QString SlotTableModel::columnTitle(int column)
{
    switch (column) {
    case SlotColumn:
        return Messages::tr("SLOT");
    case NameColumn:
        return Messages::tr("HP NAME");
    case AddressColumn:
        return Messages::tr("ADDRESS");
    case CommentColumn:
        return Messages::tr("COMMENT");
    case CategoriesColumn:
        return Messages::tr("CATEGORIES");
    case LinkColumn:
        return Messages::tr("LINK");
    default:
        return QString();
    }
}

int SlotTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_slots.size());
}

int SlotTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SlotTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::ToolTipRole:
        if (index.column() == LinkColumn) {
            const LinkResult* result = linkResult(rowAt(index.row()));
            return result ? linkResultText(*result) : columnText(rowAt(index.row()), LinkColumn);
        }
        return columnText(rowAt(index.row()), index.column());
    case Qt::DisplayRole:
        return columnText(rowAt(index.row()), index.column());
    case Qt::AccessibleTextRole: {
        // Colour alone marks a deleted entry on screen; a screen reader says it.
        const Row& row = rowAt(index.row());
        const QString text = columnText(row, index.column());
        return row.deleted ? messages::deletedEntryCell(text) : text;
    }
    case Qt::TextAlignmentRole:
        return index.column() == SlotColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case SlotRole:
        return slotAt(index.row());
    case DeletedRole:
        return rowAt(index.row()).deleted;
    case LinkRole: {
        const LinkResult* result = linkResult(rowAt(index.row()));
        return int(result ? result->outcome : LinkOutcome::NotChecked);
    }
    default:
        return {};
    }
}

int SlotTableModel::groupAt(int row) const
{
    if (m_groupStarts.empty() || row < 0 || row >= rowCount())
        return 0;
    return int(std::upper_bound(m_groupStarts.begin(), m_groupStarts.end(), row) -
               m_groupStarts.begin());
}

QVariant SlotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && !m_groupStarts.empty())
        return groupAt(section);
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return columnTitle(section);
}

void SlotTableModel::sort(int column, Qt::SortOrder order)
{
    // Groups keep their order, largest first.
    if (column < 0 || column >= ColumnCount || m_slots.empty() || !m_groupStarts.empty())
        return;
    QString message;
    std::vector<int> sorted = m_slots;
    const LinkResults none;
    const bool ok =
        m_file && (column == LinkColumn
                       ? sortByLink(sorted, *m_file, m_links ? *m_links : none, order, &message)
                       : sortSlots(sorted, m_file->path(), m_file->device(), m_file->inode(),
                                   column, order, &message));
    if (!ok)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldSlots;
    oldSlots.reserve(std::size_t(before.size()));
    for (const QModelIndex& i : before)
        oldSlots.push_back(slotAt(i.row()));
    m_slots = std::move(sorted);
    if (!before.isEmpty()) {
        // Persistent indexes (the selection, the current row) follow their list.
        QHash<int, int> rowOf;
        for (int r = 0; r < rowCount(); ++r)
            rowOf.insert(m_slots[std::size_t(r)], r);
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i)
            after << index(rowOf.value(oldSlots[std::size_t(i)]), before[i].column());
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

namespace {

// A sort key of one stored slot for a column: the field's bytes without its filling spaces, ASCII
// letters in lower case; for the categories, category 1 ticked first, then category 2, and so on.
void appendKey(const char* bytes, int column, std::vector<char>& arena)
{
    if (column == SlotTableModel::CategoriesColumn) {
        for (int k = 0; k < SiteRecord::FlagsWidth; ++k)
            arena.push_back(bytes[k] == '@' ? '0' : '1');
        return;
    }
    const int start = column == SlotTableModel::NameColumn      ? slot::NameOffset
                      : column == SlotTableModel::AddressColumn ? slot::AddressOffset
                                                                : slot::CommentOffset;
    int end = SiteRecord::TextWidth;
    while (end > 0 && bytes[start + end - 1] == ' ')
        --end;
    // Bytes of 0x80 and more begin two-byte characters; their second bytes are never lowered.
    bool second = false;
    for (int i = 0; i < end; ++i) {
        char c = bytes[start + i];
        const auto u = static_cast<unsigned char>(c);
        if (!second && c >= 'A' && c <= 'Z')
            c = char(c + 0x20);
        second = !second && ((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC));
        arena.push_back(c);
    }
}

} // namespace

bool sortSlots(std::vector<int>& list, const QString& path, quint64 device, quint64 inode,
               int column, Qt::SortOrder order, QString* message, const std::atomic<bool>* cancel)
{
    const bool ascending = order == Qt::AscendingOrder;
    if (column == SlotTableModel::SlotColumn) {
        if (ascending)
            std::sort(list.begin(), list.end());
        else
            std::sort(list.begin(), list.end(), std::greater<int>());
        return true;
    }
    SlotBlocks blocks;
    if (!blocks.open(path, device, inode, message))
        return false;

    struct Key {
        int slot;
        std::uint32_t offset;
        std::uint32_t size;
    };
    std::vector<int> bySlot = list;
    std::sort(bySlot.begin(), bySlot.end());
    std::vector<Key> keys;
    keys.reserve(bySlot.size());
    std::vector<char> arena;
    std::size_t next = 0;
    while (next < bySlot.size()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        const int n = bySlot[next];
        if (n < 1 || n > blocks.slotCount()) {
            keys.push_back({n, std::uint32_t(arena.size()), 0}); // no longer in the file
            ++next;
            continue;
        }
        const int first = (n - 1) / SlotBlocks::BlockSlots * SlotBlocks::BlockSlots + 1;
        const int got = blocks.read(first, message);
        if (got < 0)
            return false;
        for (; next < bySlot.size() && bySlot[next] < first + got; ++next) {
            const int s = bySlot[next];
            const std::size_t at = arena.size();
            appendKey(blocks.data() + qsizetype(s - first) * slot::Size, column, arena);
            keys.push_back({s, std::uint32_t(at), std::uint32_t(arena.size() - at)});
        }
        // Slots past the end of a file cut since the search keep an empty key.
        while (next < bySlot.size() && bySlot[next] < first + SlotBlocks::BlockSlots &&
               bySlot[next] >= first + got) {
            keys.push_back({bySlot[next], std::uint32_t(arena.size()), 0});
            ++next;
        }
    }
    const char* base = arena.data();
    const auto less = [base](const Key& a, const Key& b) {
        const int c = std::memcmp(base + a.offset, base + b.offset, std::min(a.size, b.size));
        return c != 0 ? c < 0 : a.size < b.size;
    };
    if (ascending)
        std::stable_sort(keys.begin(), keys.end(), less);
    else
        std::stable_sort(keys.begin(), keys.end(),
                         [&less](const Key& a, const Key& b) { return less(b, a); });
    for (std::size_t i = 0; i < keys.size(); ++i)
        list[i] = keys[i].slot;
    return true;
}

bool linkOutcomes(const DataFile& file, const std::vector<int>& list, const LinkResults& results,
                  std::vector<LinkOutcome>* outcomes, QString* message)
{
    outcomes->assign(list.size(), LinkOutcome::NotChecked);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto entry = results.entries().constFind(list[i]);
        if (entry == results.entries().constEnd())
            continue;
        char bytes[slot::Size];
        const qint64 got = file.readSlots(list[i], 1, bytes, message);
        if (got < 0)
            return false;
        if (got == 0 || slot::bytesDeleted(bytes, got))
            continue;
        std::memset(bytes + got, ' ', size_t(slot::Size - got));
        if (linkSlotHash(QByteArrayView(bytes, slot::Size)) == entry->hash)
            (*outcomes)[i] = entry->result.outcome;
    }
    return true;
}

bool sortByLink(std::vector<int>& list, const DataFile& file, const LinkResults& results,
                Qt::SortOrder order, QString* message)
{
    std::vector<LinkOutcome> outcomes;
    if (!linkOutcomes(file, list, results, &outcomes, message))
        return false;
    // OK, MOVED, GONE, ERROR, UNREACHABLE, NOT CHECKED.
    static constexpr int rank[] = {5, 0, 1, 2, 3, 4};
    std::vector<std::pair<int, int>> keyed;
    keyed.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        keyed.emplace_back(rank[int(outcomes[i])], list[i]);
    const bool ascending = order == Qt::AscendingOrder;
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = keyed[i].second;
    return true;
}

bool filterByLink(std::vector<int>& list, const DataFile& file, const LinkResults& results,
                  std::initializer_list<LinkOutcome> only, QString* message)
{
    std::vector<LinkOutcome> outcomes;
    if (!linkOutcomes(file, list, results, &outcomes, message))
        return false;
    std::vector<int> kept;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (std::find(only.begin(), only.end(), outcomes[i]) != only.end())
            kept.push_back(list[i]);
    }
    list = std::move(kept);
    return true;
}
