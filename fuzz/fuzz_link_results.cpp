// Any results file beside a data file loads without touching it; what loads is written back and
// reads again as the same results.
#include "fuzz_check.h"
#include "fuzz_file.h"
#include "store/links_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzFile("sites.dat.links", bytes);
    LinkResults results;
    StoreError error;
    const bool loaded = results.load(path, &error);
    FUZZ_CHECK(fuzzFileBytes(path) == bytes);
    if (!loaded) {
        FUZZ_CHECK(results.size() == 0 && error.path == path);
        return 0;
    }
    // The bytes save() writes (without its flush to the disk, which would slow every run).
    const QString again = fuzzFile("again.links", results.serialize());
    LinkResults reread;
    FUZZ_CHECK(reread.load(again, &error));
    FUZZ_CHECK(reread.size() == results.size());
    for (auto it = results.entries().cbegin(); it != results.entries().cend(); ++it) {
        const LinkResult* r = reread.find(it.key(), it->hash);
        FUZZ_CHECK(r != nullptr);
        FUZZ_CHECK(r->outcome == it->result.outcome && r->permanent == it->result.permanent &&
                   r->httpCode == it->result.httpCode && r->checkedAt == it->result.checkedAt);
    }
    return 0;
}
