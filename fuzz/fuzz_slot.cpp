// Any slot bytes, a short last slot included, decode; the record encodes to exactly 384 bytes, and
// once through the codec a slot stays the same.
#include "fuzz_check.h"
#include "store/site_record.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const qsizetype used = qsizetype(size < std::size_t(slot::Size) ? size : slot::Size);
    const SiteRecord first = slot::decode(bytes, used);
    // A field of N bytes never decodes to more than N characters.
    FUZZ_CHECK(first.flags.size() <= SiteRecord::FlagsWidth);
    FUZZ_CHECK(first.address.size() <= SiteRecord::TextWidth);
    FUZZ_CHECK(first.hp_name.size() <= SiteRecord::TextWidth);
    FUZZ_CHECK(first.comment.size() <= SiteRecord::TextWidth);

    const bool deleted = slot::bytesDeleted(bytes, used);
    FUZZ_CHECK(deleted == (used >= SiteRecord::FlagsWidth && first.flags == deleted_marker));

    const QByteArray once = slot::encode(first);
    FUZZ_CHECK(once.size() == slot::Size);
    const SiteRecord second = slot::decode(once.constData(), once.size());
    const QByteArray twice = slot::encode(second);
    FUZZ_CHECK(twice.size() == slot::Size);
    const SiteRecord third = slot::decode(twice.constData(), twice.size());
    FUZZ_CHECK(second.flags == third.flags && second.address == third.address &&
               second.hp_name == third.hp_name && second.comment == third.comment);
    return 0;
}
