// Any file as a journal opens and keeps only records that check (a gap for each damaged place
// before the last of them), and its first write leaves the file as exactly those records and the
// new one, then zeros.
#include "fuzz_check.h"
#include "fuzz_file.h"
#include "store/journal.h"
#include "store/site_record.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzFile("sites.dat.journal", bytes);
    Journal journal;
    StoreError message;
    journal::OpenReport report;
    FUZZ_CHECK(journal.open(path, 1'000'000, &message, &report));
    for (const journal::Record& record : journal.records()) {
        const bool slotBytes =
            journal::isOneSlot(record.kind) || record.kind == journal::Kind::UnitSlot;
        FUZZ_CHECK(slotBytes ? record.slot >= 1 && record.before.size() == slot::Size &&
                                   record.after.size() == slot::Size
                             : record.slot == 0 && record.before.isEmpty());
    }
    FUZZ_CHECK(report.damaged.size() <= journal.records().size());

    journal::Record next;
    next.slot = 7;
    next.before = QByteArray(slot::Size, 'b');
    next.after = QByteArray(slot::Size, 'a');
    FUZZ_CHECK(journal.append(next, &message));
    // What is on the disk after the first write is the records as they are held, then zeros.
    const QByteArray after = fuzzFileBytes(path);
    const qsizetype whole = qsizetype(journal.records().size()) * journal::RecordSize;
    FUZZ_CHECK(after.size() >= whole);
    for (qsizetype i = 0; i < qsizetype(journal.records().size()); ++i) {
        journal::Record back;
        FUZZ_CHECK(journal::decode(after.constData() + i * journal::RecordSize, &back));
        FUZZ_CHECK(back.kind == journal.records()[size_t(i)].kind);
    }
    for (qsizetype i = whole; i < after.size(); ++i)
        FUZZ_CHECK(after[i] == 0);
    const size_t count = journal.records().size();
    journal.close();
    FUZZ_CHECK(journal.open(path, 1'000'000, &message, &report));
    FUZZ_CHECK(journal.records().size() == count && report.damaged.empty() && report.cutShort == 0);
    FUZZ_CHECK(journal.records().back().after == next.after);
    return 0;
}
