// Code page 932 on any bytes: decode never yields more characters than bytes, decode then encode
// then decode is stable, and a field is always exactly its width.
#include "fuzz_check.h"
#include "store/cp932.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = cp932::decode(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());

    const QByteArray encoded = cp932::encode(text);
    FUZZ_CHECK(encoded.size() <= 2 * text.size());
    const QString again = cp932::decode(encoded);
    FUZZ_CHECK(again.size() == text.size());
    // Only characters code page 932 cannot hold (U+FFFD among them) change, each into '?'.
    for (qsizetype i = 0; i < text.size(); ++i)
        FUZZ_CHECK(again.at(i) == text.at(i) || again.at(i) == QLatin1Char('?'));
    FUZZ_CHECK(cp932::decode(cp932::encode(again)) == again);

    // The same bytes read as text: any UTF-16, lone surrogates included, encodes.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const QString fromUnits = cp932::decode(cp932::encode(QStringView(units)));
    FUZZ_CHECK(cp932::decode(cp932::encode(fromUnits)) == fromUnits);

    const int width = size > 0 ? data[0] % 130 : 0;
    const QByteArray field = cp932::encodeField(text, width);
    FUZZ_CHECK(field.size() == width);
    return 0;
}
