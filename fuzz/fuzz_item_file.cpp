// Any item entry file reads without touching the file, and its first line is the group title
// whichever reader takes it.
#include "fuzz_check.h"
#include "fuzz_file.h"
#include "store/item_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzFile("items.zvl", bytes);
    ItemEntry entry;
    QString title;
    StoreError message;
    FUZZ_CHECK(readItemFile(path, &entry, &message));
    FUZZ_CHECK(readGroupTitle(path, &title, &message));
    FUZZ_CHECK(title == entry.title);
    FUZZ_CHECK(!entry.title.contains(QLatin1Char('\r')) &&
               !entry.title.contains(QLatin1Char('\n')));
    for (const QString& name : entry.names)
        FUZZ_CHECK(!name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')));
    FUZZ_CHECK(fuzzFileBytes(path) == bytes);
    return 0;
}
