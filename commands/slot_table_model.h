#pragma once

#include "commands/link_results.h"
#include "store/site_record.h"
#include "store/store_error.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QString>
#include <array>
#include <vector>

class DataFile;

// The FIND table: a model over slot numbers. It keeps only the numbers of the rows it lists and
// reads a row's slot from the open data file when the row is first painted (a few hundred rows
// are kept), so a million hits cost four megabytes, not a copy of the file.
class SlotTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The table's columns, in order. A new column goes here and in columnText().
    enum Column {
        SlotColumn,
        NameColumn,
        AddressColumn,
        CommentColumn,
        CategoriesColumn,
        LinkColumn, // the link check's result (see commands/link_results.h)
        ColumnCount
    };
    // Beyond Qt's roles: the slot number of the row, and whether its slot is deleted.
    enum Role { SlotRole = Qt::UserRole + 1, DeletedRole, LinkRole };

    // One listed slot as read from the file; `readable` false when it could not be read (then
    // `message` says why).
    struct Row {
        int slot = 0;
        SiteRecord record;
        bool deleted = false;
        bool readable = true;
        StoreError why;  // when it is not readable
        QByteArray hash; // of the slot's 384 bytes, which a link result must match
    };

    explicit SlotTableModel(QObject* parent = nullptr);

    // The file the rows are read from (read on the thread the model lives on), or none.
    void setDataFile(const DataFile* file);
    // The 24 category names, for the categories column.
    void setCategoryNames(const std::array<QString, 24>& names);
    // Lists the slots `list` (any order); `slotCount` is the size of the file they were found in.
    // Both this and setGroups return the list they replace, so that the caller chooses when its
    // memory goes.
    std::vector<int> setSlots(std::vector<int> list, int slotCount);
    // Whether `list`, of a file of `slotCount` slots, begins with the rows listed now (the rest
    // of one search's hits after its first rows): the rows listed keep their places in it.
    bool continues(const std::vector<int>& list, int slotCount) const;
    // Lists groups of slots (DUPLICATES): `list` group after group, `groupStarts` where each
    // begins. The rows' header then names each row's group, from 1.
    std::vector<int> setGroups(std::vector<int> list, std::vector<int> groupStarts, int slotCount);
    // The group of a row, 0 when the rows are not groups.
    int groupAt(int row) const;
    // Forgets the rows read, so the next paint reads them again (after a slot was written).
    void refreshRows();
    // The link check results the LINK column shows (not owned; none: every row NOT CHECKED), and
    // the signal that they have changed.
    void setLinkResults(const LinkResults* results);
    void linkResultsChanged();
    // The row's link result while its slot holds the bytes it was checked with; nullptr if none.
    const LinkResult* linkResult(const Row& row) const;

    const std::vector<int>& slotList() const { return m_slots; }
    int slotCount() const { return m_slotCount; }
    int slotAt(int row) const;
    // The row's slot as read (the one place every column and role takes its data from).
    const Row& rowAt(int row) const;

    // The text of one cell, trailing spaces dropped.
    QString columnText(const Row& row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // A click on a column's header: the rows are not sorted here but asked for in that order
    // (sortRequested), since ordering them reads every listed slot. Groups keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static QString columnTitle(int column);

signals:
    void sortRequested(int column, Qt::SortOrder order);

private:
    const DataFile* m_file = nullptr;
    const LinkResults* m_links = nullptr;
    std::array<QString, 24> m_names;
    std::vector<int> m_slots;
    int m_slotCount = 0;
    std::vector<int> m_groupStarts;
    mutable QCache<int, Row> m_rows; // by slot number
    mutable Row m_scratch;           // when the cache cannot hold a row
};
