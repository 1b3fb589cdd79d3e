/*
 * Turns a drag's data into one address and title by trying its formats in turn; the first to yield
 * an address wins, and one without an address falls through to the next. Only plain text must pass
 * looksLikeAddress; the other formats are taken as they stand.
 */
#include "commands/dropped_link.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Firefox writes text/x-moz-url as UTF-16 in the machine's order; other programs as UTF-8.
QString mozText(const QByteArray& bytes)
{
    // An ASCII character in UTF-16 has a zero byte, which UTF-8 text has no use for, so an even
    // length with a NUL is read as UTF-16: "w\0w\0" is 4 bytes, 2 characters.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.contains('\0')) {
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                          bytes.size() / 2);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return QString::fromUtf8(bytes);
}

// "address\ntitle" with the title optional; CR LF as well as LF.
bool fromTwoLines(const QString& text, DroppedLink* link)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    // Splitting empty text still gives one empty line, so the second test catches it; a blank
    // first line fails even when a title follows.
    if (lines.isEmpty() || lines.first().isEmpty())
        return false;
    link->address = lines.first();
    link->title = lines.size() > 1 ? lines[1] : QString();
    return true;
}

} // namespace

bool looksLikeAddress(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z][A-Za-z0-9+.-]*://|mailto:|www\\.)\\S+$"));
    return pattern.match(text.trimmed()).hasMatch();
}

bool linkFromMime(const QMimeData& data, DroppedLink* link)
{
    const QString moz = QStringLiteral("text/x-moz-url");
    if (data.hasFormat(moz) && fromTwoLines(mozText(data.data(moz)), link))
        return true;
    const QString netscape = QStringLiteral("_NETSCAPE_URL");
    if (data.hasFormat(netscape) && fromTwoLines(QString::fromUtf8(data.data(netscape)), link))
        return true;
    const QString uriList = QStringLiteral("text/uri-list");
    if (data.hasFormat(uriList)) {
        // Read as the text it is: QUrl would re-encode what the user is to see.
        const QStringList lines = QString::fromUtf8(data.data(uriList)).split(QLatin1Char('\n'));
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            link->address = line;
            link->title.clear();
            return true;
        }
    }
    if (data.hasText()) {
        const QString text = data.text().trimmed();
        if (looksLikeAddress(text)) {
            link->address = text;
            link->title.clear();
            return true;
        }
    }
    return false;
}
