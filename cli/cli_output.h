#pragma once

#include "commands/link_check.h"
#include "commands/link_results.h"
#include "store/item_file.h"
#include "store/site_record.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What zorval-cli prints, in UTF-8: one line per entry, as tab-separated values (a tab, a line
// end or a backslash inside a value written "\t", "\n", "\r", "\\") or as one JSON object per
// line.
namespace cli {

enum class Format { Tsv, Json };

// Standard output could not take what was written: the system's error.
struct OutputFailure {
    int systemError = 0;
};
// The sentence zorval-cli prints for it.
QString text(const OutputFailure& failure);

// Written to standard output and standard error whole, however the system splits the writes.
std::optional<OutputFailure> writeOutput(const QString& text);
void writeError(const QString& text);

// A value as a TSV cell.
QString tsvCell(const QString& value);

// Entries as the list commands print them: slot, name, address, comment and the names of the
// ticked categories (", " between them in TSV), with the texts' trailing fill left out; for
// DUPLICATES the group first.
class EntryWriter {
public:
    EntryWriter(Format format, const ItemEntry& names) : m_format(format), m_names(names) {}
    void entry(int slot, const SiteRecord& record, int group = 0);
    // Nothing when standard output took everything, else why not (its first failure).
    std::optional<OutputFailure> finish();

private:
    void flushIfFull();
    Format m_format;
    const ItemEntry& m_names;
    QByteArray m_buffer;
    std::optional<OutputFailure> m_failed;
};

// CHECK LINKS results: slot, outcome ("OK", "GONE"...), the result as the LINK column words it,
// the address checked.
class LinkWriter {
public:
    explicit LinkWriter(Format format) : m_format(format) {}
    void result(const LinkTarget& target, const LinkResult& result);
    std::optional<OutputFailure> finish();

private:
    Format m_format;
    QByteArray m_buffer;
};

// Why SlotReader could not give a slot.
struct SlotReadError {
    enum class Kind {
        CannotRead,    // `path` could not be opened or read: `systemError`
        NoSlot,        // `path` has no slot `slot`
        BecameShorter, // `path` has no slot `slot` any more: it became shorter while it was read
    };
    Kind kind = Kind::CannotRead;
    QString path;
    int slot = 0;
    int systemError = 0;
};
// The sentence zorval-cli prints for it.
QString text(const SlotReadError& error);

struct SlotCount {
    int count = 0;
    std::optional<SlotReadError> error;
};
struct SlotRead {
    SiteRecord record;
    std::optional<SlotReadError> error;
};

// The slots of a data file read by path, a block at a time, without taking the file's lock.
class SlotReader {
public:
    explicit SlotReader(const QString& path);
    ~SlotReader();
    SlotReader(const SlotReader&) = delete;
    SlotReader& operator=(const SlotReader&) = delete;
    SlotCount slotCount();
    SlotRead read(int n);

private:
    std::optional<SlotReadError> openFile();
    SlotReadError cannotRead(int systemError) const;
    QString m_path;
    int m_fd = -1;
    QByteArray m_block;
    qint64 m_blockFirst = 0; // first slot in m_block, 0 for none
};

} // namespace cli
