// Any env.dat loads without touching the file: the slot of line 1 is 0 or 1..8, at most 17 lines
// count, every name is one line's item.
#include "fuzz_check.h"
#include "fuzz_file.h"
#include "store/env_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzFile("env.dat", bytes);
    EnvFileContents contents;
    StoreError message;
    FUZZ_CHECK(readEnvFile(path, &contents, &message));
    FUZZ_CHECK(contents.stored_slot >= 0 && contents.stored_slot <= 8);
    FUZZ_CHECK(contents.lines >= 0 && contents.lines <= 17);
    FUZZ_CHECK((size == 0) == (contents.lines == 0));
    for (const QString& name : contents.names)
        FUZZ_CHECK(!name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')));
    FUZZ_CHECK(fuzzFileBytes(path) == bytes);
    return 0;
}
