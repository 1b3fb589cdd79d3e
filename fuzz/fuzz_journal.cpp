// Any file as a journal opens, keeps only whole records that check, leaves the file as those
// records (and zeros after them, the room made for the next), and takes the next record after them.
#include "fuzz_check.h"
#include "fuzz_file.h"
#include "store/journal.h"
#include "store/site_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzFile("sites.dat.journal", bytes);
    Journal journal;
    QString message;
    QString warning;
    FUZZ_CHECK(journal.open(path, 1'000'000, &message, &warning));
    const qsizetype whole = qsizetype(journal.records().size()) * journal::RecordSize;
    for (qsizetype at = 0; at < whole; at += journal::RecordSize)
        FUZZ_CHECK(journal::decode(bytes.constData() + at, nullptr));
    for (const journal::Record& record : journal.records())
        FUZZ_CHECK(record.slot >= 1 && record.before.size() == slot::Size &&
                   record.after.size() == slot::Size);
    const QByteArray after = fuzzFileBytes(path);
    const bool zeroTail =
        std::all_of(bytes.constBegin() + whole, bytes.constEnd(), [](char c) { return c == 0; });
    // A tail of zeros stays and is no damage; any other tail is dropped and told.
    FUZZ_CHECK(zeroTail ? after == bytes && warning.isEmpty()
                        : after == bytes.left(whole) && !warning.isEmpty());

    journal::Record next;
    next.slot = 7;
    next.before = QByteArray(slot::Size, 'b');
    next.after = QByteArray(slot::Size, 'a');
    FUZZ_CHECK(journal.append(next, &message));
    const size_t count = journal.records().size();
    journal.close();
    warning.clear();
    FUZZ_CHECK(journal.open(path, 1'000'000, &message, &warning));
    FUZZ_CHECK(journal.records().size() == count && warning.isEmpty());
    FUZZ_CHECK(journal.records().back().after == next.after);
    return 0;
}
