/*
 * Serves a table view from a list of slot numbers, reading a slot only when a cell needs it.
 * data() hands a row to rowAt(), which turns it into a slot number and looks in a cache keyed by
 * that number before it reads the file; columnText() then words the cell. A kept row is not read
 * again, so a change of file, list or link results clears the cache. Non-empty group starts put
 * the model in grouped mode, where sort() and continues() decline.
 */
#include "commands/slot_table_model.h"

#include "commands/messages.h"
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

// Each row is inserted at QCache's default cost of 1, so this limit counts rows; past it the least
// recently used go.
constexpr int RowsKept = 512;

// The hash a link result is kept under: of the slot's 384 bytes, a short last slot filled up
// with spaces as it reads. Empty when the slot cannot be read.
QByteArray slotHash(const DataFile& file, int n)
{
    char bytes[slot::Size];
    const qint64 got = file.readSlots(n, 1, bytes, nullptr);
    if (got <= 0)
        return {};
    // The hash covers all 384 bytes: if 100 were read, the other 284 become spaces, as otherwise
    // uninitialized stack bytes would change the hash from call to call.
    std::memset(bytes + got, ' ', size_t(slot::Size - got));
    return linkSlotHash(QByteArrayView(bytes, slot::Size));
}

} // namespace

SlotTableModel::SlotTableModel(QObject* parent) : QAbstractTableModel(parent), m_rows(RowsKept) {}

void SlotTableModel::setDataFile(const DataFile* file)
{
    beginResetModel();
    m_file = file;
    // Cleared before endResetModel(), because views ask for data again as soon as the reset ends.
    m_rows.clear();
    endResetModel();
}

void SlotTableModel::setCategoryNames(const std::array<QString, 24>& names)
{
    m_names = names;
    // With no rows, rowCount() - 1 would be -1 and the index invalid. The cache can stay: kept
    // rows hold flags, and names are looked up at each call.
    if (!m_slots.empty())
        emit dataChanged(index(0, CategoriesColumn), index(rowCount() - 1, CategoriesColumn));
    emit headerDataChanged(Qt::Horizontal, CategoriesColumn, CategoriesColumn);
}

std::vector<int> SlotTableModel::setSlots(std::vector<int> list, int slotCount)
{
    return setGroups(std::move(list), {}, slotCount);
}

bool SlotTableModel::continues(const std::vector<int>& list, int slotCount) const
{
    // The size test must come first, since std::equal reads m_slots.size() elements of `list`.
    // With 3, 7 listed, 3, 7, 12 continues them and 3, 12 does not.
    return m_groupStarts.empty() && slotCount == m_slotCount && list.size() >= m_slots.size() &&
           std::equal(m_slots.begin(), m_slots.end(), list.begin());
}

std::vector<int> SlotTableModel::setGroups(std::vector<int> list, std::vector<int> groupStarts,
                                           int slotCount)
{
    beginResetModel();
    // After the swap `list` holds the old numbers, which the return moves out without a copy.
    m_slots.swap(list);
    m_groupStarts = std::move(groupStarts);
    m_slotCount = slotCount;
    m_rows.clear();
    endResetModel();
    return list;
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
    // Kept rows stay valid here: they hold only the hash, and linkResult() looks the result up
    // afresh.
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
    // The cache owns the row, so the reference lasts only until a clear or until reading another
    // slot pushes it out. Failed reads are kept too, and not retried while they stay.
    if (const Row* kept = m_rows.object(n))
        return *kept;
    auto* read = new Row;
    read->slot = n;
    if (!m_file) {
        read->readable = false;
        read->why = StoreError::about(StoreError::Kind::NoDataFileOpen, {});
    } else if (!m_file->read(n, &read->record, &read->why)) {
        read->readable = false;
    } else {
        read->deleted = is_deleted(read->record);
        if (m_links)
            read->hash = slotHash(*m_file, n);
    }
    // insert() takes ownership and deletes the row at once if it refuses it, so `read` must not be
    // touched afterwards.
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
        // An unreadable slot has no address to show, so this cell carries the reason instead.
        return row.readable ? trimmedRight(row.record.address) : messages::text(row.why);
    case CommentColumn:
        return row.readable ? trimmedRight(row.record.comment) : QString();
    case CategoriesColumn: {
        QStringList ticked;
        // Flag k belongs to name k: marks at 0 and 5 give m_names[0] and m_names[5], joined. Flags
        // shorter than 24 end the loop early.
        for (int k = 0; row.readable && k < 24 && k < row.record.flags.size(); ++k) {
            if (row.record.flags[k] == u'@')
                ticked << m_names[std::size_t(k)];
        }
        return ticked.join(Messages::tr(", "));
    }
    case LinkColumn: {
        // Blank for a slot that has no link to check, as against NotChecked for one that merely
        // lacks a matching result.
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
    // Unlike the cell's text, this gives NotChecked for deleted and unreadable rows as well.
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
    // Counts the starts at or before the row, so they must ascend from 0: with starts 0, 2, 5, row
    // 1 is in group 1, row 4 in group 2 and row 5 in group 3.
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
    // Qt passes column -1 to ask for no sorting; that is ignored and the list keeps its order.
    if (column < 0 || column >= ColumnCount || !m_groupStarts.empty())
        return;
    emit sortRequested(column, order);
}
