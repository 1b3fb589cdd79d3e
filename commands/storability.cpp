/*
 * Encodes the text to count its stored bytes, then encodes each character alone to find those that
 * come back as a question mark.
 */
#include "commands/storability.h"

#include "store/cp932.h"

namespace storability {

Result check(QStringView text, int width)
{
    Result result;
    result.width = width;
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    const QStringView kept = text.left(end);
    result.bytes = cp932::encode(kept).size();
    for (qsizetype i = 0; i < kept.size();) {
        const qsizetype length =
            kept[i].isHighSurrogate() && i + 1 < kept.size() && kept[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QStringView character = kept.mid(i, length);
        i += length;
        // A typed question mark encodes to itself, so it must be passed over before that result
        // counts as a loss.
        if (character == u"?" || cp932::encode(character) != "?")
            continue;
        const QString shown = character.toString();
        if (!result.lost.contains(shown))
            result.lost.append(shown);
    }
    return result;
}

} // namespace storability
