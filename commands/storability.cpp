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
        if (character == u"?" || cp932::encode(character) != "?")
            continue;
        const QString shown = character.toString();
        if (!result.lost.contains(shown))
            result.lost.append(shown);
    }
    return result;
}

QString note(const Result& result)
{
    QStringList lines;
    if (result.tooLong())
        lines << QStringLiteral("%1 bytes in code page 932: only the first %2 are stored")
                     .arg(result.bytes)
                     .arg(result.width);
    if (!result.lost.isEmpty()) {
        const QStringList& lost = result.lost;
        QString names = lost.size() == 1 ? lost.first()
                                         : lost.mid(0, lost.size() - 1).join(QStringLiteral(", ")) +
                                               QStringLiteral(" and ") + lost.last();
        lines << names + (lost.size() == 1
                              ? QStringLiteral(" cannot be stored and is written as ?")
                              : QStringLiteral(" cannot be stored and are written as ?"));
    }
    return lines.join(u'\n');
}

} // namespace storability
