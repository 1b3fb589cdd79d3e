#include "store/bookmark_parse.h"

#include "store/cp932.h"

#include <QStringDecoder>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <gumbo.h>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace bookmark_in {

namespace {

void setError(StoreError* error, StoreError::Kind kind, int count = 0, const QString& detail = {})
{
    if (!error)
        return;
    *error = StoreError::about(kind, QString());
    error->count = count;
    error->detail = detail;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool startsWithNoCase(const char* p, const char* end, const char* word)
{
    for (; *word; ++word, ++p) {
        if (p >= end || lowerAscii(*p) != *word)
            return false;
    }
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The charset named by a META tag in the first bytes of the file, lower-cased; empty when none.
QByteArray metaCharset(const QByteArray& bytes)
{
    const char* const begin = bytes.constData();
    const char* const end = begin + qMin<qsizetype>(bytes.size(), 4096);
    for (const char* p = begin; p < end; ++p) {
        if (*p != '<' || !startsWithNoCase(p + 1, end, "meta"))
            continue;
        const char* close = static_cast<const char*>(std::memchr(p, '>', size_t(end - p)));
        const char* tagEnd = close ? close : end;
        for (const char* q = p + 5; q < tagEnd; ++q) {
            if (!startsWithNoCase(q, tagEnd, "charset"))
                continue;
            const char* r = q + 7;
            while (r < tagEnd && isSpace(*r))
                ++r;
            if (r >= tagEnd || *r != '=')
                continue;
            ++r;
            while (r < tagEnd && (isSpace(*r) || *r == '"' || *r == '\''))
                ++r;
            QByteArray name;
            while (r < tagEnd && !isSpace(*r) && *r != '"' && *r != '\'' && *r != ';' && *r != '/')
                name += lowerAscii(*r++);
            if (!name.isEmpty())
                return name;
        }
        p = tagEnd;
    }
    return {};
}

bool isShiftJisName(const QByteArray& name)
{
    static const char* const names[] = {"shift_jis", "shift-jis",  "sjis",        "x-sjis",
                                        "ms_kanji",  "csshiftjis", "windows-31j", "cp932",
                                        "ms932",     "x-ms-cp932", "ibm-943",     "windows-932"};
    for (const char* n : names) {
        if (name == n)
            return true;
    }
    return false;
}

bool isUtf8Name(const QByteArray& name)
{
    return name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8";
}

QByteArray fromUtf16(const QByteArray& bytes, bool littleEndian)
{
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(decoder(QByteArrayView(bytes).sliced(2))).toUtf8();
}

// The well-formed UTF-8 character of more than one byte at p (before `end`): its length, with its
// code point in `cp`, or 0 when the bytes are no such character (a stray byte, one cut short, an
// overlong form, a surrogate, past U+10FFFF).
int utf8Sequence(const unsigned char* p, const unsigned char* end, unsigned int* cp)
{
    const unsigned char c = *p;
    int extra;
    unsigned int code;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (end - p <= extra)
        return 0;
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    const unsigned int min = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    *cp = code;
    return extra + 1;
}

} // namespace

bool isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        if (end - p >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        unsigned int cp;
        const int length = utf8Sequence(p, end, &cp);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

bool decode(const QByteArray& bytes, DecodedText* out, StoreError* error)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out->utf8 = bytes.sliced(3);
        out->encoding = QStringLiteral("UTF-8");
        return true;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        out->utf8 = fromUtf16(bytes, little);
        out->encoding = little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        return true;
    }
    if (std::memchr(bytes.constData(), '\0', size_t(bytes.size()))) {
        setError(error, StoreError::Kind::BookmarkBinary);
        return false;
    }
    const QByteArray declared = metaCharset(bytes);
    if (declared.isEmpty() || isUtf8Name(declared) || isShiftJisName(declared)) {
        // Without a declaration, valid UTF-8 is UTF-8 (browsers' exports); anything else is the
        // program's own code page.
        const bool utf8 = isUtf8Name(declared) || (declared.isEmpty() && isUtf8(bytes));
        if (utf8) {
            // Broken sequences in a file declared UTF-8 are read as U+FFFD by the parser.
            out->utf8 = bytes;
            out->encoding = QStringLiteral("UTF-8");
        } else {
            out->utf8 = cp932::decode(bytes).toUtf8();
            out->encoding = QStringLiteral("Shift_JIS");
        }
        return true;
    }
    QStringDecoder decoder(declared.constData());
    if (!decoder.isValid()) {
        setError(error, StoreError::Kind::BookmarkCharset, 0, QString::fromLatin1(declared));
        return false;
    }
    out->utf8 = QString(decoder(bytes)).toUtf8();
    out->encoding = QString::fromLatin1(declared);
    return true;
}

namespace {

// Where a part of UTF-8 text may end so that the next part starts a sequence of its own: in front
// of the last byte that is not a continuation byte among its last four (a sequence is at most four
// bytes long); `size` when none is.
qsizetype utf8Split(const char* bytes, qsizetype size)
{
    for (qsizetype i = size - 1; i >= 0 && i >= size - 4; --i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            return i;
    }
    return size;
}

} // namespace

void Sniffer::feed(const char* bytes, qsizetype size)
{
    if (m_head.size() < 4096)
        m_head.append(bytes, qMin(size, 4096 - m_head.size()));
    if (!m_nul && std::memchr(bytes, '\0', size_t(size)))
        m_nul = true;
    if (!m_utf8 || size == 0)
        return;
    // A sequence cut by the end of the last part ends with the continuation bytes at this one's
    // start.
    qsizetype at = 0;
    if (!m_carry.isEmpty()) {
        while (at < size && at < 4 && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80)
            ++at;
        m_carry.append(bytes, at);
        if (at == size && m_carry.size() <= 4)
            return; // still cut
        m_utf8 = isUtf8(m_carry);
        m_carry.clear();
        if (!m_utf8)
            return;
    }
    const qsizetype split = at + utf8Split(bytes + at, size - at);
    m_utf8 = isUtf8(QByteArray::fromRawData(bytes + at, split - at));
    if (m_utf8)
        m_carry = QByteArray(bytes + split, size - split);
}

bool Sniffer::finish(DecodedText* charset, StoreError* error)
{
    const QByteArray& bytes = m_head;
    charset->utf8.clear();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        charset->encoding = QStringLiteral("UTF-8");
        return true;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        charset->encoding =
            bytes.startsWith("\xFF\xFE") ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        return true;
    }
    if (m_nul) {
        setError(error, StoreError::Kind::BookmarkBinary);
        return false;
    }
    const QByteArray declared = metaCharset(bytes);
    if (declared.isEmpty() || isUtf8Name(declared) || isShiftJisName(declared)) {
        const bool valid = m_utf8 && (m_carry.isEmpty() || isUtf8(m_carry));
        const bool utf8 = isUtf8Name(declared) || (declared.isEmpty() && valid);
        charset->encoding = utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift_JIS");
        return true;
    }
    if (!QStringDecoder(declared.constData()).isValid()) {
        setError(error, StoreError::Kind::BookmarkCharset, 0, QString::fromLatin1(declared));
        return false;
    }
    charset->encoding = QString::fromLatin1(declared);
    return true;
}

struct TextDecoder::Converter {
    enum class Mode { Utf8, Cp932, Decoder };
    Mode mode = Mode::Utf8;
    qsizetype skip = 0; // byte order mark bytes still to drop
    QByteArray start;   // UTF-8: the first bytes, until a byte order mark can be told
    bool started = false;
    QByteArray carry;      // code page 932: bytes after the last place a character surely ends
    QString highSurrogate; // the first half of a pair cut by the end of a part
    std::optional<QStringDecoder> decoder;

    void put(QString&& text, QByteArray* out)
    {
        if (!highSurrogate.isEmpty()) {
            text.prepend(highSurrogate);
            highSurrogate.clear();
        }
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            highSurrogate = text.back();
            text.chop(1);
        }
        out->append(text.toUtf8());
    }
};

TextDecoder::TextDecoder(const QString& charset) : m_converter(std::make_unique<Converter>())
{
    Converter& c = *m_converter;
    if (charset == QLatin1String("UTF-8")) {
        c.mode = Converter::Mode::Utf8;
    } else if (charset == QLatin1String("Shift_JIS")) {
        c.mode = Converter::Mode::Cp932;
    } else if (charset == QLatin1String("UTF-16LE") || charset == QLatin1String("UTF-16BE")) {
        c.mode = Converter::Mode::Decoder;
        c.skip = 2;
        c.decoder.emplace(charset == QLatin1String("UTF-16LE") ? QStringConverter::Utf16LE
                                                               : QStringConverter::Utf16BE);
    } else {
        c.mode = Converter::Mode::Decoder;
        c.decoder.emplace(charset.toLatin1().constData());
    }
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::feed(const char* bytes, qsizetype size, QByteArray* out)
{
    Converter& c = *m_converter;
    if (c.skip > 0) {
        const qsizetype n = qMin(c.skip, size);
        c.skip -= n;
        bytes += n;
        size -= n;
    }
    switch (c.mode) {
    case Converter::Mode::Utf8:
        if (!c.started) {
            // A file read as UTF-8 begins with a byte order mark or with none of its bytes.
            c.start.append(bytes, size);
            if (c.start.size() < 3 && c.start == QByteArray("\xEF\xBB\xBF").left(c.start.size()))
                return;
            c.started = true;
            out->append(c.start.startsWith("\xEF\xBB\xBF") ? c.start.sliced(3) : c.start);
            c.start.clear();
            return;
        }
        out->append(bytes, size);
        return;
    case Converter::Mode::Cp932: {
        // A byte below 0x40 is never part of a two-byte character: the text can be cut after it.
        const qsizetype known = c.carry.size(); // the carry holds no such byte
        c.carry.append(bytes, size);
        const char* data = c.carry.constData();
        qsizetype end = c.carry.size();
        while (end > known && static_cast<unsigned char>(data[end - 1]) >= 0x40)
            --end;
        if (end == known)
            end = 0;
        if (end == 0 && c.carry.size() > (qsizetype(1) << 16)) {
            // None at all: walk the characters from the start, which is a character's start.
            const qsizetype n = c.carry.size();
            qsizetype at = 0;
            while (at < n) {
                if (!cp932::isLeadByte(static_cast<unsigned char>(data[at]))) {
                    ++at;
                    continue;
                }
                if (at + 1 >= n)
                    break; // its second byte is still to come
                at += cp932::isTrailByte(static_cast<unsigned char>(data[at + 1])) ? 2 : 1;
            }
            end = at;
        }
        if (end > 0) {
            out->append(cp932::decode(QByteArrayView(data, end)).toUtf8());
            c.carry.remove(0, end);
        }
        return;
    }
    case Converter::Mode::Decoder:
        c.put((*c.decoder)(QByteArrayView(bytes, size)), out);
        return;
    }
}

void TextDecoder::finish(QByteArray* out)
{
    Converter& c = *m_converter;
    switch (c.mode) {
    case Converter::Mode::Utf8:
        if (!c.started)
            out->append(c.start.startsWith("\xEF\xBB\xBF") ? c.start.sliced(3) : c.start);
        c.started = true;
        c.start.clear();
        return;
    case Converter::Mode::Cp932:
        out->append(cp932::decode(c.carry).toUtf8());
        c.carry.clear();
        return;
    case Converter::Mode::Decoder:
        if (!c.highSurrogate.isEmpty()) {
            out->append(c.highSurrogate.toUtf8());
            c.highSurrogate.clear();
        }
        return;
    }
}

namespace {

// Each <DL> still open where a piece ends: the folder it is, or none.
struct OpenList {
    std::optional<QString> folder;
    bool operator==(const OpenList&) const = default;
};
using OpenLists = std::vector<OpenList>;

// A name as the program keeps it: control characters made spaces, white space off both ends.
QString cleaned(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

QString textOf(const GumboNode* node)
{
    QByteArray text;
    std::vector<const GumboNode*> stack{node};
    // Depth-first, children in order: the stack holds them reversed.
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE ||
            n->type == GUMBO_NODE_CDATA) {
            text += n->v.text.text;
        } else if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector& children = n->v.element.children;
            for (unsigned i = children.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
        }
    }
    return cleaned(QString::fromUtf8(text));
}

// Whether the parser keeps every character of `raw` as it stands in text: well-formed UTF-8 of
// printable characters, tabs and line feeds, with no character reference, no markup, no carriage
// return and none of the code points a parser replaces (C1 controls, noncharacters).
bool plainText(const QByteArray& raw)
{
    const auto* p = reinterpret_cast<const unsigned char*>(raw.constData());
    const auto* const end = p + raw.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || c == '&' || c == '<')
                return false;
            ++p;
            continue;
        }
        unsigned int cp;
        const int length = utf8Sequence(p, end, &cp);
        if (length == 0 || cp < 0xA0 || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE)
            return false;
        p += length;
    }
    return true;
}

// The name of a folder whose <H3> holds `raw` between its start and end tag, as the parser reads
// it: the text as it stands when plain, else the text of the element a parser makes of it alone.
QString headingName(const QByteArray& raw)
{
    if (plainText(raw))
        return cleaned(QString::fromUtf8(raw));
    const QByteArray text = "<h3>" + raw + "</h3>";
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, text.constData(), size_t(text.size()));
    if (!output)
        return {};
    QString name;
    std::vector<const GumboNode*> stack{output->document};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_H3) {
            name = textOf(n);
            break;
        }
        const GumboVector* children = n->type == GUMBO_NODE_DOCUMENT  ? &n->v.document.children
                                      : n->type == GUMBO_NODE_ELEMENT ? &n->v.element.children
                                                                      : nullptr;
        for (unsigned i = children ? children->length : 0; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
    gumbo_destroy_output(&options, output);
    return name;
}

// Finds where a piece may end: in front of a "<DT" start tag met in text. Tracks just enough of
// the HTML tokeniser's states (text, tag with quoted values, comment, the raw text of TITLE,
// SCRIPT and the like) to never cut inside one of them; the parsing itself is gumbo's. The text
// may come a part at a time: the finder stops where it would need bytes not yet there and goes on
// from the same state when more have come, so the cuts are those of the whole text.
//
// On the way it keeps the folders the tags say are open (openGuess()): each <DL> start tag one
// list deeper, the folder named by the last <H3> since the last <DT> or <DD> (none when there is
// none), each </DL> one list back. That is what a bookmark file's tree holds; the parser's tree
// tells for sure, and a piece parsed with a wrong guess is parsed again.
class CutFinder {
public:
    // Bytes after a '<' that any decision of the text state looks at.
    static constexpr qsizetype Lookahead = 18;

    // The first cut at or after `target` in `data` (the text from the current piece's start),
    // scanning on from where the last call stopped. -1 when there is none in the bytes there so
    // far and more are to come; `size` when there is none and `last` says the text ends there.
    qsizetype next(const char* data, qsizetype size, qsizetype target, bool last)
    {
        const char* const end = data + size;
        while (m_at < size) {
            const char* p = data + m_at;
            switch (m_state) {
            case State::Text: {
                const char* lt = static_cast<const char*>(std::memchr(p, '<', size_t(size - m_at)));
                if (!lt) {
                    m_at = size;
                    break;
                }
                m_at = lt - data;
                if (!last && end - lt < Lookahead)
                    return -1; // what follows the '<' decides; it is still to come
                if (startsWithNoCase(lt + 1, end, "!--")) {
                    m_state = State::Comment;
                    m_at += 4;
                } else if (lt + 1 < end && (lt[1] == '!' || lt[1] == '?')) {
                    m_state = State::Declaration;
                    m_at += 2;
                } else if (lt + 1 < end && (isLetter(lt[1]) || lt[1] == '/')) {
                    if (m_at >= target && startsWithNoCase(lt + 1, end, "dt") &&
                        (lt + 3 >= end || isSpace(lt[3]) || lt[3] == '>' || lt[3] == '/'))
                        return m_at;
                    startTag(lt + 1, end, data);
                } else {
                    ++m_at;
                }
                break;
            }
            case State::Tag: {
                if (m_quote) {
                    // A quoted value ends only at its own quote.
                    const char* close =
                        static_cast<const char*>(std::memchr(p, m_quote, size_t(size - m_at)));
                    if (!close) {
                        m_at = size;
                        break;
                    }
                    m_quote = 0;
                    m_at = close - data + 1;
                    break;
                }
                const char* q = p;
                while (q < end && *q != '"' && *q != '\'' && *q != '>')
                    ++q;
                m_at = q - data;
                if (q == end)
                    break;
                if (*q == '>') {
                    m_state = m_rawEnd.isEmpty() ? State::Text : State::Raw;
                    if (m_tagIsHeading)
                        m_headingFrom = m_at + 1;
                    m_tagIsHeading = false;
                } else {
                    m_quote = *q;
                }
                ++m_at;
                break;
            }
            case State::Comment: {
                const char* close =
                    static_cast<const char*>(memmem(p, size_t(size - m_at), "-->", 3));
                if (!close && !last) {
                    m_at = qMax(m_at, size - 2); // "--" may end these bytes
                    return -1;
                }
                m_at = close ? close - data + 3 : size;
                m_state = State::Text;
                break;
            }
            case State::Declaration: {
                const char* close =
                    static_cast<const char*>(std::memchr(p, '>', size_t(size - m_at)));
                if (!close && !last) {
                    m_at = size;
                    return -1;
                }
                m_at = close ? close - data + 1 : size;
                m_state = State::Text;
                break;
            }
            case State::Raw: {
                // Up to the matching end tag; nothing in between is markup.
                qsizetype found = -1;
                for (const char* q = p; q + 1 < end; ++q) {
                    q = static_cast<const char*>(std::memchr(q, '<', size_t(end - q)));
                    if (!q)
                        break;
                    if (q[1] == '/' && startsWithNoCase(q + 2, end, m_rawEnd.constData())) {
                        found = q - data;
                        break;
                    }
                }
                if (found < 0 && !last) {
                    // The end tag may begin in the last bytes here.
                    m_at = qMax(m_at, size - qsizetype(m_rawEnd.size()) - 2);
                    return -1;
                }
                m_at = found < 0 ? size : found;
                m_rawEnd.clear();
                m_state = State::Text;
                break;
            }
            }
        }
        return last ? size : -1;
    }

    // The text's first `bytes` were parsed as a piece and dropped: positions move back.
    void dropped(qsizetype bytes)
    {
        m_at -= bytes;
        // A heading's text is never cut: the cut's own <DT> ends it.
        m_headingFrom = m_headingFrom >= bytes ? m_headingFrom - bytes : -1;
    }

    int maxDepth() const { return m_maxDepth; }

    // The folders open here as the tags tell them, outermost first.
    OpenLists openGuess()
    {
        OpenLists open;
        open.reserve(m_lists.size());
        for (GuessedList& list : m_lists) {
            if (list.heading && !list.name)
                list.name = headingName(*list.heading);
            open.push_back({list.name});
        }
        return open;
    }

private:
    enum class State { Text, Tag, Comment, Declaration, Raw };

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // A tag's name, lower-cased, at most 16 letters and digits.
    struct TagName {
        char text[16];
        int size = 0;
        bool is(const char* name, int n) const
        {
            return size == n && std::memcmp(text, name, size_t(n)) == 0;
        }
    };

    // At the name of a tag: an end tag or a start tag whose content is raw text.
    void startTag(const char* name, const char* end, const char* data)
    {
        const bool closing = *name == '/';
        const char* p = closing ? name + 1 : name;
        TagName tag;
        while (p < end && tag.size < 16 && (isLetter(*p) || (*p >= '0' && *p <= '9')))
            tag.text[tag.size++] = lowerAscii(*p++);
        m_rawEnd.clear();
        m_tagIsHeading = false;
        if (!closing) {
            static const char* const raw[] = {"title",    "textarea", "script",  "style",
                                              "xmp",      "iframe",   "noembed", "noframes",
                                              "noscript", "plaintext"};
            const bool ends = p >= end || isSpace(*p) || *p == '>' || *p == '/';
            for (const char* r : raw) {
                if (ends && tag.is(r, int(std::strlen(r)))) {
                    m_rawEnd = r;
                    break;
                }
            }
        }
        followFolders(tag, closing, name - 1 - data);
        countDepth(tag, closing);
        m_state = State::Tag;
        m_quote = 0;
        m_at = name - data;
    }

    // The folders the tags open and close; `at` is where the tag's '<' stands.
    void followFolders(const TagName& tag, bool closing, qsizetype at)
    {
        if (closing) {
            if (tag.is("h3", 2) && m_headingFrom >= 0)
                m_heading = QByteArray(m_data + m_headingFrom, at - m_headingFrom);
            else if (tag.is("dl", 2) && !m_lists.empty())
                m_lists.pop_back();
            if (tag.is("h3", 2))
                m_headingFrom = -1;
            return;
        }
        if (tag.is("dt", 2) || tag.is("dd", 2)) {
            m_heading.reset();
            m_headingFrom = -1;
        } else if (tag.is("h3", 2)) {
            m_tagIsHeading = true;
            m_headingFrom = -1;
        } else if (tag.is("dl", 2)) {
            m_lists.push_back({std::move(m_heading), std::nullopt});
            m_heading.reset();
            m_headingFrom = -1;
        }
    }

    // How deep the elements nest, roughly: every start tag one level deeper and its end tag one
    // back, except the elements that an HTML parser closes by itself when the next one starts
    // (DT, P, LI and the like) or that hold nothing (HR, META...). A file nested thousands deep
    // is no bookmark file, and the parser's work grows with the square of the depth.
    void countDepth(const TagName& tag, bool closing)
    {
        static const char* const flat[] = {
            "dt",    "dd",   "p",     "li",    "hr",     "br",     "meta", "link", "img",
            "input", "html", "head",  "body",  "option", "tr",     "td",   "th",   "col",
            "area",  "base", "embed", "param", "source", "track",  "wbr",  "h1",   "h2",
            "h3",    "h4",   "h5",    "h6",    "frame",  "keygen", "image"};
        if (tag.size == 0)
            return;
        for (const char* f : flat) {
            if (f[0] == tag.text[0] && tag.is(f, int(std::strlen(f))))
                return;
        }
        if (closing) {
            if (m_depth > 0)
                --m_depth;
        } else {
            m_maxDepth = qMax(m_maxDepth, ++m_depth);
        }
    }

public:
    // Where the text that positions count from starts, for a heading's bytes; set before each
    // call of next().
    void setData(const char* data) { m_data = data; }

private:
    int m_depth = 0;
    int m_maxDepth = 0;

    qsizetype m_at = 0;
    State m_state = State::Text;
    char m_quote = 0;
    QByteArray m_rawEnd;

    // A <DL> open here by the tags: the bytes of the <H3> that named it, the name once asked for.
    struct GuessedList {
        std::optional<QByteArray> heading;
        std::optional<QString> name;
    };
    std::vector<GuessedList> m_lists;
    std::optional<QByteArray> m_heading; // the last <H3>'s bytes since the last <DT> or <DD>
    qsizetype m_headingFrom = -1;        // where the text of the <H3> being read starts
    bool m_tagIsHeading = false;         // the tag being read is an <H3> start tag
    const char* m_data = nullptr;
};

QString attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&element.attributes, name);
    return a ? QString::fromUtf8(a->value) : QString();
}

QByteArray escapedName(const QString& name)
{
    return name.toHtmlEscaped().toUtf8();
}

// The folders open at a cut, written out again in front of the piece after it.
QByteArray prefixOf(const OpenLists& open)
{
    QByteArray prefix;
    for (const OpenList& list : open) {
        prefix += "<DT>";
        if (list.folder)
            prefix += "<H3>" + escapedName(*list.folder) + "</H3>";
        prefix += "<DL><p>";
    }
    return prefix;
}

// One piece's tree walked in document order.
class Walker {
public:
    explicit Walker(const LinkSink& sink) : m_sink(sink) {}

    // Walks the document; returns the lists still open at the end of the piece, outermost first.
    OpenLists walk(const GumboNode* document)
    {
        m_path.clear();
        m_lists.clear();
        struct Frame {
            const GumboNode* node;
            unsigned next = 0;
            std::optional<QString> heading =
                std::nullopt; // the last <H3> met among this node's children
            bool isList = false;
        };
        std::vector<Frame> stack;
        stack.push_back(Frame{document, 0, std::nullopt, false});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const GumboVector& children = frame.node->type == GUMBO_NODE_DOCUMENT
                                              ? frame.node->v.document.children
                                              : frame.node->v.element.children;
            if (frame.next >= children.length) {
                if (frame.isList)
                    leaveList();
                stack.pop_back();
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
            if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE)
                continue;
            const GumboElement& element = child->v.element;
            switch (element.tag) {
            case GUMBO_TAG_A:
                link(element, child);
                break;
            case GUMBO_TAG_H3:
                frame.heading = textOf(child);
                break;
            case GUMBO_TAG_DL: {
                std::optional<QString> folder = std::move(frame.heading);
                frame.heading.reset();
                enterList(folder);
                stack.push_back(Frame{child, 0, std::nullopt, true});
                break;
            }
            default:
                stack.push_back(Frame{child, 0, std::nullopt, false});
                break;
            }
        }
        return openAtEnd(document);
    }

private:
    void enterList(const std::optional<QString>& folder)
    {
        m_lists.push_back(folder.has_value());
        if (folder)
            m_path.append(*folder);
    }

    void leaveList()
    {
        if (m_lists.back())
            m_path.removeLast();
        m_lists.pop_back();
    }

    void link(const GumboElement& element, const GumboNode* node)
    {
        Link out;
        out.address = attribute(element, "href").trimmed();
        out.title = textOf(node);
        out.folders = m_path;
        const QString tags = attribute(element, "tags");
        if (!tags.isEmpty()) {
            for (const QString& tag : tags.split(QLatin1Char(','))) {
                const QString t = tag.trimmed();
                if (!t.isEmpty() && !out.tags.contains(t))
                    out.tags.append(t);
            }
        }
        m_sink(std::move(out));
    }

    // The lists the parser closed only because the piece ended: <DL> elements on the chain of
    // last children from the root, with no end tag of their own in the text.
    OpenLists openAtEnd(const GumboNode* document)
    {
        OpenLists open;
        const GumboNode* node = document;
        for (;;) {
            const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT
                                              ? node->v.document.children
                                              : node->v.element.children;
            const GumboNode* last = nullptr;
            std::optional<QString> pending;    // the last <H3> not yet taken by a list
            std::optional<QString> lastFolder; // the folder of the last element, a list
            for (unsigned i = 0; i < children.length; ++i) {
                const auto* c = static_cast<const GumboNode*>(children.data[i]);
                if (c->type != GUMBO_NODE_ELEMENT && c->type != GUMBO_NODE_TEMPLATE)
                    continue;
                if (c->v.element.tag == GUMBO_TAG_H3) {
                    pending = textOf(c);
                } else if (c->v.element.tag == GUMBO_TAG_DL) {
                    lastFolder = std::move(pending);
                    pending.reset();
                }
                last = c;
            }
            if (!last)
                break;
            if (last->v.element.tag == GUMBO_TAG_DL) {
                if (last->v.element.original_end_tag.length != 0)
                    break; // closed in the text: nothing inside it is still open
                open.push_back({lastFolder});
            }
            node = last;
        }
        return open;
    }

    const LinkSink& m_sink;
    QStringList m_path;
    std::vector<bool> m_lists;
};

// Memory for the trees of the pieces one thread parses: taken in blocks that are kept for the
// thread's next piece and given back a piece at a time, all at once; the parser's own frees do
// nothing (what it frees while it parses is a small part of the tree). A lane's trees then stay in
// its own few blocks instead of spreading over its heap between the links it hands on.
class TreeMemory {
public:
    TreeMemory() = default;
    TreeMemory(const TreeMemory&) = delete;
    TreeMemory& operator=(const TreeMemory&) = delete;
    ~TreeMemory()
    {
        clear();
        for (char* block : m_blocks)
            std::free(block);
    }

    static void* allocate(void* self, size_t size)
    {
        return static_cast<TreeMemory*>(self)->take(size);
    }
    static void release(void*, void*) {}

    // The last tree is done with: its memory is for the next one.
    void clear()
    {
        for (void* large : m_large)
            std::free(large);
        m_large.clear();
        m_block = 0;
        m_used = 0;
    }

private:
    static constexpr size_t BlockBytes = size_t(1) << 20;

    void* take(size_t size)
    {
        size = (size + 15) & ~size_t(15);
        if (size > BlockBytes / 8) {
            void* large = std::malloc(size);
            if (large)
                m_large.push_back(large);
            return large;
        }
        while (m_block < m_blocks.size() && m_used + size > BlockBytes) {
            ++m_block;
            m_used = 0;
        }
        if (m_block == m_blocks.size()) {
            char* block = static_cast<char*>(std::malloc(BlockBytes));
            if (!block)
                return nullptr;
            m_blocks.push_back(block);
            m_used = 0;
        }
        void* at = m_blocks[m_block] + m_used;
        m_used += size;
        return at;
    }

    std::vector<char*> m_blocks;
    size_t m_block = 0; // the block being filled
    size_t m_used = 0;  // bytes of it taken
    std::vector<void*> m_large;
};

// Parses one piece and hands its links to `sink` in document order; `open` the lists its tree
// leaves open at its end. False when the parser gives up.
bool parsePiece(const char* text, size_t length, const LinkSink& sink, OpenLists* open,
                TreeMemory* memory)
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // the errors are not shown; collecting them costs time and memory
    options.allocator = &TreeMemory::allocate;
    options.deallocator = &TreeMemory::release;
    options.userdata = memory;
    struct Clear {
        TreeMemory* memory;
        ~Clear() { memory->clear(); }
    } clear{memory};
    GumboOutput* output = gumbo_parse_with_options(&options, text, length);
    if (!output)
        return false;
    Walker walker(sink);
    *open = walker.walk(output->document);
    return true;
}

// A piece given to a lane, and what the lane made of it.
struct PieceJob {
    QByteArray text; // the piece, the folders open at its start written out in front
    qsizetype prefixBytes = 0;
    OpenLists guessed; // those folders, as the cut finder took them from the tags
    std::vector<Link> links;
    OpenLists open; // the lists the piece's tree leaves open at its end
    bool failed = false;
    std::exception_ptr exception;
    bool done = false; // guarded by the lanes' mutex
};

} // namespace

struct PieceParser::State {
    State(const LinkSink& s, const LinkPrepare& p) : sink(s), prepare(p)
    {
        if (prepare) {
            prepared = [this](Link&& link) {
                prepare(link);
                sink(std::move(link));
            };
        } else {
            prepared = sink;
        }
    }
    LinkSink sink; // copies: the parser may outlive what it was given
    LinkPrepare prepare;
    LinkSink prepared; // `prepare`, then `sink`: a piece parsed on the feeding thread
    CutFinder cuts;
    TreeMemory memory; // for the pieces parsed on the feeding thread
    QByteArray text;   // the start of a piece whose end is still to come
    OpenLists open;    // the lists open at the end of the last piece handed on
    OpenLists guess;   // the lists the tags leave open where the next piece starts
    bool first = true;
    bool failed = false;
    int parsedAgain = 0;
};

// The threads that parse the pieces, and the pieces not yet handed on.
struct PieceParser::Lanes {
    int wanted = 1;
    LinkPrepare prepare;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable work;                  // a piece to parse, or the end
    std::condition_variable finished;              // a piece parsed
    std::deque<std::shared_ptr<PieceJob>> waiting; // not taken by a lane yet
    std::deque<std::shared_ptr<PieceJob>> order;   // every piece not handed on, in file order
    bool stop = false;

    ~Lanes()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            waiting.clear();
        }
        work.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    // Starts the threads; false when none could be started.
    bool start()
    {
        for (int i = 0; i < wanted; ++i) {
            try {
                threads.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                break; // the lanes running take its pieces
            }
        }
        return !threads.empty();
    }

    void run()
    {
        TreeMemory memory;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return stop || !waiting.empty(); });
            if (stop)
                return;
            const std::shared_ptr<PieceJob> job = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            parse(*job, &memory);
            lock.lock();
            job->done = true;
            finished.notify_all();
        }
    }

    void parse(PieceJob& job, TreeMemory* memory) const
    {
        try {
            const LinkSink keep = [this, &job](Link&& link) {
                if (prepare)
                    prepare(link);
                job.links.push_back(std::move(link));
            };
            job.failed =
                !parsePiece(job.text.constData(), size_t(job.text.size()), keep, &job.open, memory);
        } catch (...) {
            job.exception = std::current_exception(); // thrown again where it is handed on
        }
    }
};

PieceParser::PieceParser(const LinkSink& sink, qsizetype pieceBytes, int lanes,
                         const LinkPrepare& prepare)
    : m_state(std::make_unique<State>(sink, prepare)),
      m_pieceBytes(pieceBytes < 1 ? DefaultPieceBytes : pieceBytes)
{
    if (lanes > 1) {
        m_lanes = std::make_unique<Lanes>();
        m_lanes->wanted = qMin(lanes, 64);
        m_lanes->prepare = prepare;
    }
}

PieceParser::~PieceParser() = default;

int PieceParser::piecesParsedAgain() const
{
    return m_state->parsedAgain;
}

bool PieceParser::feed(const char* utf8, qsizetype size, StoreError* error)
{
    State& s = *m_state;
    if (s.text.isEmpty()) {
        // Parsed where it stands; only the start of a piece still to be completed is kept.
        const qsizetype used = parsePieces(utf8, size, false, error);
        if (used < 0)
            return false;
        s.text = QByteArray(utf8 + used, size - used);
        return true;
    }
    s.text.append(utf8, size);
    const qsizetype used = parsePieces(s.text.constData(), s.text.size(), false, error);
    if (used < 0)
        return false;
    s.text.remove(0, used);
    return true;
}

bool PieceParser::finish(StoreError* error)
{
    State& s = *m_state;
    const qsizetype used = parsePieces(s.text.constData(), s.text.size(), true, error);
    s.text = QByteArray();
    if (used < 0)
        return false;
    return !m_lanes || deliver(true, error);
}

qsizetype PieceParser::parsePieces(const char* data, qsizetype size, bool last, StoreError* error)
{
    State& s = *m_state;
    if (s.failed)
        return -1;
    qsizetype start = 0;
    while (start < size || (last && s.first)) {
        s.cuts.setData(data + start);
        const qsizetype cut = s.cuts.next(data + start, size - start, m_pieceBytes, last);
        if (s.cuts.maxDepth() > MaxDepth) {
            s.failed = true;
            // The pieces before this one come first, as they would on one lane.
            if (m_lanes && !deliver(true, error))
                return -1;
            setError(error, StoreError::Kind::BookmarkTooDeep, MaxDepth);
            return -1;
        }
        if (cut < 0)
            break; // the rest of this piece is still to come
        const char* text = data + start;
        if (m_lanes && m_lanes->threads.empty() && !m_lanes->start())
            m_lanes.reset(); // no thread to be had: parsed here, one piece after another
        if (m_lanes) {
            // The folders the tags left open where this piece starts, and where the next one does.
            auto job = std::make_shared<PieceJob>();
            job->guessed = std::exchange(s.guess, s.cuts.openGuess());
            job->text = prefixOf(job->guessed);
            job->prefixBytes = job->text.size();
            job->text.append(text, cut);
            {
                const std::lock_guard<std::mutex> lock(m_lanes->mutex);
                m_lanes->order.push_back(job);
                m_lanes->waiting.push_back(std::move(job));
            }
            m_lanes->work.notify_one();
        } else {
            QByteArray piece;
            size_t length = size_t(cut);
            if (!s.open.empty()) {
                // The folders open at the cut, written out again in front of the piece.
                piece = prefixOf(s.open);
                piece.append(text, cut);
                text = piece.constData();
                length = size_t(piece.size());
            }
            if (!parsePiece(text, length, s.prepared, &s.open, &s.memory)) {
                s.failed = true;
                setError(error, StoreError::Kind::BookmarkParserFailed);
                return -1;
            }
        }
        s.first = false;
        s.cuts.dropped(cut);
        start += cut;
        if (m_lanes && !deliver(false, error))
            return -1;
        if (last && start >= size)
            break;
    }
    return start;
}

bool PieceParser::deliver(bool all, StoreError* error)
{
    State& s = *m_state;
    Lanes& lanes = *m_lanes;
    const size_t held = lanes.threads.size() + 2;
    for (;;) {
        std::shared_ptr<PieceJob> job;
        {
            std::unique_lock<std::mutex> lock(lanes.mutex);
            if (lanes.order.empty())
                return true;
            job = lanes.order.front();
            if (!job->done) {
                if (!all && lanes.order.size() < held)
                    return true;
                lanes.finished.wait(lock, [&job] { return job->done; });
            }
            lanes.order.pop_front();
        }
        if (job->guessed != s.open) {
            // Begun with other folders than the piece before really leaves open: parsed again.
            ++s.parsedAgain;
            QByteArray text = prefixOf(s.open);
            text.append(QByteArrayView(job->text).sliced(job->prefixBytes));
            job.reset();
            if (!parsePiece(text.constData(), size_t(text.size()), s.prepared, &s.open,
                            &s.memory)) {
                s.failed = true;
                setError(error, StoreError::Kind::BookmarkParserFailed);
                return false;
            }
            continue;
        }
        if (job->exception) {
            s.failed = true;
            std::rethrow_exception(job->exception);
        }
        if (job->failed) {
            s.failed = true;
            setError(error, StoreError::Kind::BookmarkParserFailed);
            return false;
        }
        for (Link& link : job->links)
            s.sink(std::move(link));
        s.open = std::move(job->open);
    }
}

bool parse(const QByteArray& utf8, const LinkSink& sink, StoreError* error, qsizetype pieceBytes)
{
    PieceParser parser(sink, pieceBytes);
    return parser.feed(utf8.constData(), utf8.size(), error) && parser.finish(error);
}

} // namespace bookmark_in
