// Any bytes read as items: every item comes out without a line end and without leading spaces,
// and the reader always comes to an end.
#include "fuzz_check.h"
#include "store/line_reader.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LineItemReader reader(&buffer);
    // Every item but one at the very end takes at least one byte, so size + 2 reads must end it.
    std::size_t items = 0;
    while (!reader.atEnd()) {
        FUZZ_CHECK(items <= size + 1);
        const QString item = reader.next();
        ++items;
        FUZZ_CHECK(!item.contains(QLatin1Char('\r')) && !item.contains(QLatin1Char('\n')));
        FUZZ_CHECK(!item.startsWith(QLatin1Char(' ')));
    }
    FUZZ_CHECK(reader.ok());
    FUZZ_CHECK(std::size_t(reader.linesRead()) == items);
    // Past the end every item is empty.
    FUZZ_CHECK(reader.next().isEmpty());
    return 0;
}
