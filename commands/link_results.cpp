/*
 * Turns a stored link check result into text for display, and picks out the address that could
 * replace an entry's own. Results keep their reasons in English; linkResultText translates the
 * reason through a template table, then joins it to the outcome name, HTTP code and final address
 * as the outcome requires. linkNewAddress works on the stored fields alone, so its answer does not
 * depend on the display language. No state is kept between calls.
 */
#include "commands/link_results.h"

#include "commands/messages.h"

#include <QUrl>

// NotChecked leaves the switch for the final return, which also covers a value outside the
// enumeration.
QString linkOutcomeText(LinkOutcome outcome)
{
    switch (outcome) {
    case LinkOutcome::Ok:
        return Messages::tr("OK");
    case LinkOutcome::Moved:
        return Messages::tr("MOVED");
    case LinkOutcome::Gone:
        return Messages::tr("GONE");
    case LinkOutcome::Error:
        return Messages::tr("ERROR");
    case LinkOutcome::Unreachable:
        return Messages::tr("UNREACHABLE");
    case LinkOutcome::NotChecked:
        break;
    }
    return Messages::tr("NOT CHECKED");
}

namespace {

// The reasons the link check gives, as the results file keeps them (in English, whatever the
// language of the windows); "%1" stands for the part that varies.
const char* const reasonTemplates[] = {
    QT_TRANSLATE_NOOP("Messages", "connection refused"),
    QT_TRANSLATE_NOOP("Messages", "name not found"),
    QT_TRANSLATE_NOOP("Messages", "connection closed before an answer"),
    QT_TRANSLATE_NOOP("Messages", "TLS failure: %1"),
    QT_TRANSLATE_NOOP("Messages", "timed out"),
    QT_TRANSLATE_NOOP("Messages", "no network: %1"),
    QT_TRANSLATE_NOOP("Messages", "no address"),
    QT_TRANSLATE_NOOP("Messages", "not an http or https address"),
    QT_TRANSLATE_NOOP("Messages", "not a valid address"),
    QT_TRANSLATE_NOOP("Messages", "%1: is not checked"),
    QT_TRANSLATE_NOOP("Messages", "no host name"),
    QT_TRANSLATE_NOOP("Messages", "timed out after %1 s"),
    QT_TRANSLATE_NOOP("Messages", "redirect without a valid Location"),
    QT_TRANSLATE_NOOP("Messages", "more than %1 redirects"),
    QT_TRANSLATE_NOOP("Messages", "not followed: %1 is a local address"),
    QT_TRANSLATE_NOOP("Messages", "not followed: no host name"),
    QT_TRANSLATE_NOOP("Messages", "not followed: %1:"),
};

// A kept reason in the language of the windows; one the program does not know stays as kept.
QString reasonText(const QString& reason)
{
    // The first matching template wins, and its English text is also the translation key, so a
    // reason worded differently from the table is shown untranslated.
    for (const char* templ : reasonTemplates) {
        const QString pattern = QString::fromLatin1(templ);
        const qsizetype at = pattern.indexOf(QLatin1String("%1"));
        if (at < 0) {
            if (reason == pattern)
                return Messages::tr(templ);
            continue;
        }
        const QStringView before = QStringView(pattern).left(at);
        const QStringView after = QStringView(pattern).mid(at + 2);
        // The strict size test demands at least one character for "%1" and keeps prefix and suffix
        // from overlapping. "timed out after 10 s" has 20 characters against 16 + 2, leaving "10".
        if (reason.size() > before.size() + after.size() && reason.startsWith(before) &&
            reason.endsWith(after))
            return Messages::tr(templ).arg(
                reason.mid(before.size(), reason.size() - before.size() - after.size()));
    }
    return reason;
}

} // namespace

QString linkResultText(const LinkResult& result)
{
    const QString name = linkOutcomeText(result.outcome);
    const QString reason = reasonText(result.reason);
    switch (result.outcome) {
    case LinkOutcome::Ok:
        return name;
    case LinkOutcome::Moved: {
        // Both values go into one arg() call, so a "%20" inside the address is not taken for a
        // place marker.
        QString text = (result.permanent ? Messages::tr("%1 (permanent) to %2")
                                         : Messages::tr("%1 (temporary) to %2"))
                           .arg(name, result.finalAddress);
        if (!reason.isEmpty())
            text = Messages::tr("%1 (%2)").arg(text, reason);
        return text;
    }
    case LinkOutcome::Gone:
    case LinkOutcome::Error: {
        // A code of 0 or less is left out: 500 with reason "x" gives "500 x", no code gives just
        // "x", and neither drops the parentheses.
        QString detail = result.httpCode > 0 ? QString::number(result.httpCode) : QString();
        if (!reason.isEmpty())
            detail += (detail.isEmpty() ? QString() : QStringLiteral(" ")) + reason;
        QString text = detail.isEmpty() ? name : Messages::tr("%1 (%2)").arg(name, detail);
        if (!result.finalAddress.isEmpty())
            text = Messages::tr("%1 at %2").arg(text, result.finalAddress);
        return text;
    }
    case LinkOutcome::Unreachable:
    case LinkOutcome::NotChecked:
        break;
    }
    // Any code or final address in the result is ignored for these two outcomes.
    return reason.isEmpty() ? name : Messages::tr("%1 (%2)").arg(name, reason);
}

QString linkNewAddress(const LinkResult& result)
{
    // A move that carries a reason was not followed to its end, so its address is no replacement.
    if (result.outcome != LinkOutcome::Moved || !result.reason.isEmpty())
        return {};
    // Strict parsing rejects a malformed address instead of repairing it; the stored text is
    // returned unchanged.
    const QUrl url(result.finalAddress, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return result.finalAddress;
}
