/*
 * Turns each ";"-separated part of a pattern into one anchored regular expression, then accepts a
 * name as soon as one of them matches. The ordering function stands apart from this and serves to
 * sort names.
 */
#include "ui/files/file_pattern.h"

static QString wildcardToRegex(const QString& pattern)
{
    QString rx;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return rx;
}

FilePattern::FilePattern(const QString& pattern)
{
    for (const QString& raw : pattern.split(QLatin1Char(';'))) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        QString rx = wildcardToRegex(part);
        // "read.*" becomes "read\..*" or plain "read", so it takes "read.txt" and "read" but not
        // "readme".
        if (part.endsWith(QStringLiteral(".*")))
            rx = QStringLiteral("(?:%1|%2)").arg(rx, wildcardToRegex(part.chopped(2)));
        m_parts.emplace_back(QRegularExpression::anchoredPattern(rx),
                             QRegularExpression::CaseInsensitiveOption |
                                 QRegularExpression::DotMatchesEverythingOption);
    }
}

bool FilePattern::matches(const QString& name) const
{
    // A pattern of only blanks and semicolons also ends up here.
    if (m_parts.empty())
        return true;
    for (const QRegularExpression& rx : m_parts)
        if (rx.match(name).hasMatch())
            return true;
    return false;
}

bool nameLess(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Only identical names tie, so the order is the same at each sort.
    return c != 0 ? c < 0 : a < b;
}
