#include "commands/open_site.h"

#include <QRegularExpression>

namespace {

CommandError addressError(CommandError::Kind kind, const QString& address,
                          const QString& detail = {})
{
    CommandError error;
    error.kind = kind;
    error.path = address;
    error.detail = detail;
    return error;
}

const QStringList activeSchemes{QStringLiteral("javascript"), QStringLiteral("vbscript"),
                                QStringLiteral("data"), QStringLiteral("blob")};

} // namespace

QString browserAddress(QStringView address)
{
    QString out;
    out.reserve(address.size());
    for (const QChar c : address) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            out.append(c);
    }
    const auto strip = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && strip(out[begin]))
        ++begin;
    while (end > begin && strip(out[end - 1]))
        --end;
    return out.mid(begin, end - begin);
}

// Letters, digits, "+", "-" and "." after a first letter, then ":".
QString addressScheme(QStringView address)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = scheme.match(address.toString());
    if (!m.hasMatch())
        return QString();
    const QString name = m.captured(1).toLower();
    const QString rest = m.captured(2);
    // Schemes that run or embed content are never read as a host and port.
    if (isActiveScheme(name))
        return name;
    static const QRegularExpression port(QStringLiteral("^[0-9]+(/|$|\\?|#)"));
    if (!rest.startsWith(QLatin1Char('/')) && port.match(rest).hasMatch())
        return QString();
    if (name.contains(QLatin1Char('.')) && !rest.startsWith(QLatin1String("//")))
        return QString();
    return name;
}

bool isActiveScheme(QStringView scheme)
{
    for (const QString& active : activeSchemes) {
        if (scheme.compare(active, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

OpenSiteOutcome siteUrl(QStringView address)
{
    OpenSiteOutcome outcome;
    const QString text = browserAddress(address).trimmed();
    if (text.isEmpty()) {
        outcome.error = addressError(CommandError::Kind::NoAddress, text);
        return outcome;
    }
    const QString scheme = addressScheme(text);
    QString full = text;
    if (scheme.isEmpty()) {
        full = QStringLiteral("http://") + text;
    } else if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
               scheme != QLatin1String("ftp") && scheme != QLatin1String("file")) {
        outcome.error = addressError(CommandError::Kind::SchemeRefused, text, scheme);
        return outcome;
    }
    const QUrl url(full, QUrl::TolerantMode);
    const bool needsHost = url.scheme() != QLatin1String("file");
    if (!url.isValid() || (needsHost && url.host().isEmpty()) ||
        (!needsHost && url.path().isEmpty())) {
        outcome.error = addressError(CommandError::Kind::AddressInvalid, text);
        return outcome;
    }
    outcome.status = OpenSiteOutcome::Status::Opened;
    outcome.url = url;
    return outcome;
}

OpenSiteOutcome openSite(QStringView address, const SiteOpener& opener)
{
    OpenSiteOutcome outcome = siteUrl(address);
    if (outcome.status != OpenSiteOutcome::Status::Opened)
        return outcome;
    if (!opener || !opener(outcome.url)) {
        outcome.status = OpenSiteOutcome::Status::Failed;
        outcome.error = addressError(CommandError::Kind::OpenFailed, outcome.url.toDisplayString());
    }
    return outcome;
}
