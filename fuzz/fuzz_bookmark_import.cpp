// Any bytes read as a bookmark file, whole and in pieces of a size the input picks: nothing
// crashes, the file decoded a part at a time is the file decoded whole, the pieces parsed on four
// lanes give the plan one lane gives, every entry the plan holds gives exactly one slot when
// written, and no slot holds a control character.
#include "commands/bookmark_import.h"
#include "commands/messages.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = 1 + data[0] * 7;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Read a part at a time, the file gives the character set and the text the whole file gives.
    bookmark_in::DecodedText whole;
    StoreError wholeError;
    const bool decoded = bookmark_in::decode(bytes, &whole, &wholeError);
    bookmark_in::Sniffer sniffer;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        sniffer.feed(bytes.constData() + at, qMin(piece, bytes.size() - at));
    bookmark_in::DecodedText charset;
    StoreError partsError;
    FUZZ_CHECK(sniffer.finish(&charset, &partsError) == decoded);
    if (decoded) {
        FUZZ_CHECK(charset.encoding == whole.encoding);
        bookmark_in::TextDecoder decoder(charset.encoding);
        QByteArray utf8;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            decoder.feed(bytes.constData() + at, qMin(piece, bytes.size() - at), &utf8);
        decoder.finish(&utf8);
        FUZZ_CHECK(utf8 == whole.utf8);
    } else {
        FUZZ_CHECK(partsError.kind == wholeError.kind);
    }

    const DataFile none;
    {
        const bookmark_in::PlanRead oneRead =
            bookmark_in::planFromBytes(bytes, none, bookmark_in::ReadLimits{piece, 1 << 12, 1});
        const bookmark_in::PlanRead fourRead =
            bookmark_in::planFromBytes(bytes, none, bookmark_in::ReadLimits{piece, 1 << 12, 4});
        const bookmark_in::Plan& one = oneRead.plan;
        const bookmark_in::Plan& four = fourRead.plan;
        FUZZ_CHECK(bool(fourRead.error) == bool(oneRead.error));
        if (!oneRead.error) {
            FUZZ_CHECK(four.folders == one.folders && four.folderPaths == one.folderPaths &&
                       four.tags == one.tags && four.entries.size() == one.entries.size());
            for (std::size_t i = 0; i < one.entries.size(); ++i) {
                const bookmark_in::EntryRead readA = four.entries.at(i);
                const bookmark_in::EntryRead readB = one.entries.at(i);
                FUZZ_CHECK(!readA.error && !readB.error);
                const bookmark_in::Entry& a = readA.entry;
                const bookmark_in::Entry& b = readB.entry;
                FUZZ_CHECK(a.address == b.address && a.name == b.name &&
                           a.rawAddress == b.rawAddress && a.rawName == b.rawName &&
                           a.folderPath == b.folderPath && a.sameAs == b.sameAs &&
                           a.tags == b.tags && a.state == b.state && a.nameCut == b.nameCut &&
                           a.unmappable == b.unmappable &&
                           a.folderUnmappable == b.folderUnmappable);
            }
        } else {
            FUZZ_CHECK(fourRead.error->kind == oneRead.error->kind);
        }
    }
    for (qsizetype pieceBytes : {bookmark_in::DefaultPieceBytes, piece}) {
        const bookmark_in::PlanRead read = bookmark_in::planFromBytes(bytes, none, pieceBytes);
        if (read.error) {
            FUZZ_CHECK(!messages::text(*read.error).isEmpty());
            continue;
        }
        const bookmark_in::Plan& plan = read.plan;
        bookmark_in::Choices choices = bookmark_in::defaultChoices(plan, {});
        choices.acceptUnmappable = true;
        choices.cutLongAddresses = true;
        choices.includeInList = true;
        choices.folderInComment = true;
        const QByteArray stored = bookmark_in::buildSlots(plan, choices);
        FUZZ_CHECK(stored.size() == qsizetype(bookmark_in::writtenCount(plan, choices)) * 384);
        for (qsizetype at = 0; at < stored.size(); at += 384) {
            for (int k = 0; k < 24; ++k)
                FUZZ_CHECK(stored[at + k] == '.' || stored[at + k] == '@');
            for (int k = 24; k < 384; ++k) {
                const auto c = static_cast<unsigned char>(stored[at + k]);
                FUZZ_CHECK(c >= 0x20 && c != 0x7F);
            }
        }
    }
    return 0;
}
