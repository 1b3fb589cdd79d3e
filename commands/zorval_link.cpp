/*
 * Recognises a zorval: argument and turns it into the address and title of a DroppedLink, or into
 * a reason for refusing it. isLink tests the scheme alone, so "zorval:open" passes it and is
 * refused later by read as NotOurs. read runs its checks in order and returns the first Refusal
 * met, which refusalText turns into a message.
 */
#include "commands/zorval_link.h"

#include "commands/bookmark_import.h"
#include "commands/messages.h"

#include <QUrl>
#include <QUrlQuery>

namespace zorval_link {

bool isLink(const QString& argument)
{
    return argument.startsWith(QLatin1String(Scheme) + QLatin1Char(':'), Qt::CaseInsensitive);
}

namespace {

QString cleanTitle(const QString& raw)
{
    QString title;
    title.reserve(qMin(raw.size(), MaxTitleChars * 2));
    // Stops once more than 480 units are gathered, so a huge title is not walked to its end.
    for (qsizetype i = 0; i < raw.size() && title.size() <= MaxTitleChars * 4; ++i) {
        const QChar c = raw[i];
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            // A space rather than nothing, so the words on either side stay apart; simplified()
            // then merges the runs.
            title += QLatin1Char(' ');
        } else if (c.isSurrogate()) {
            // A pair is kept whole; a lone half is no character.
            if (c.isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
                title += c;
                title += raw[++i];
            }
        } else {
            title += c;
        }
    }
    title = title.simplified();
    if (title.size() > MaxTitleChars) {
        qsizetype cut = MaxTitleChars;
        // If unit 119 is the first half of a pair, cutting at 120 would split it, so the cut moves
        // to 119.
        if (title[cut - 1].isHighSurrogate())
            --cut;
        title.truncate(cut);
        title = title.trimmed();
    }
    return title;
}

} // namespace

Refusal read(const QString& link, DroppedLink* out)
{
    if (link.size() > MaxLinkChars)
        return Refusal::TooLong;
    const QString prefix = QLatin1String(Scheme) + QLatin1String(":add?");
    if (!link.startsWith(prefix, Qt::CaseInsensitive))
        return Refusal::NotOurs;
    // The match ignores case but not length, so "ZORVAL:ADD?" is skipped by the same 11
    // characters.
    const QUrlQuery query(link.mid(prefix.size()));
    const QString rawUrl = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    const QString rawTitle = query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded);
    const QString address = bookmark_in::storedAddress(rawUrl.trimmed());
    if (address.isEmpty())
        return Refusal::NoAddress;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return Refusal::NotWebPage;
    // Written only after the last check, so a refused link leaves `out` as it was.
    out->address = address;
    out->title = cleanTitle(rawTitle);
    return Refusal::None;
}

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::NotOurs:
        return Messages::tr("The link is not a zorval:add link; nothing was filled in");
    case Refusal::TooLong:
        return Messages::tr("The link is longer than %1 characters; nothing was filled in")
            .arg(MaxLinkChars);
    case Refusal::NoAddress:
        return Messages::tr("The link names no address; nothing was filled in");
    case Refusal::NotWebPage:
        return Messages::tr("The link's address is not a web page (http or https); nothing was "
                            "filled in");
    }
    // Reached for None, which has no message.
    return {};
}

} // namespace zorval_link
