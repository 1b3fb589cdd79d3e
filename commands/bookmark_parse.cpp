/*
 * Turns the bytes of a bookmark file into UTF-8 text and that text into links, each handed to a
 * sink with its title, tags and folder path. decode() settles the character set from a byte order
 * mark, a META tag or the bytes themselves. parse() then has CutFinder split the text in front of
 * DT tags, gives each piece to gumbo and has Walker go through the resulting tree. A piece knows
 * nothing of the one before it, so the lists still open at a cut are carried over and written
 * again as markup in front of the next piece. The pieces must therefore be handled in order, and
 * links reach the sink before later pieces have been looked at.
 */
#include "commands/bookmark_parse.h"

#include "store/cp932.h"

#include <QStringDecoder>
#include <cstring>
#include <gumbo.h>
#include <optional>
#include <vector>

namespace bookmark_in {

namespace {

// Does nothing when `error` is null, so callers can pass on a pointer their own caller left out.
// The path is left empty, as only bytes are known here.
void setError(CommandError* error, CommandError::Kind kind, int count = 0,
              const QString& detail = {})
{
    if (!error)
        return;
    *error = CommandError::about(kind, QString());
    error->count = count;
    error->detail = detail;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// `word` must be in lower case, since only the text is folded. Text that ends before the word does
// is no match, so `p` may already be at `end`.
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
    // Only the first 4096 bytes are searched; a declaration further down counts as none.
    const char* const end = begin + qMin<qsizetype>(bytes.size(), 4096);
    for (const char* p = begin; p < end; ++p) {
        if (*p != '<' || !startsWithNoCase(p + 1, end, "meta"))
            continue;
        const char* close = static_cast<const char*>(std::memchr(p, '>', size_t(end - p)));
        // A tag with no '>' in the searched part is read up to the end of that part.
        const char* tagEnd = close ? close : end;
        // Looking for "charset" anywhere in the tag finds both forms: an attribute of its own, and
        // the one inside a CONTENT value such as "text/html; charset=Shift_JIS", which yields
        // "shift_jis". Where no '=' and name follow the word, the search goes on in the same tag.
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

// Expects the name in lower case, as metaCharset() returns it; the comparison is exact.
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

// The caller must have seen the two-byte mark: it is dropped here without a check, and
// `littleEndian` has to agree with it.
QByteArray fromUtf16(const QByteArray& bytes, bool littleEndian)
{
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(decoder(QByteArrayView(bytes).sliced(2))).toUtf8();
}

} // namespace

// Strict check of the whole array: overlong forms, surrogates, values above U+10FFFF and a
// sequence cut off at the end all give false. An empty array gives true. A part of a longer text
// can fail merely because it ends inside a character.
bool isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes are skipped at a time: none has its top bit set. memcpy is used
        // because `p` need not be aligned for a quint64.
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
        int extra;
        unsigned int min;
        unsigned int cp;
        // C0 and C1 could only begin overlong forms of ASCII, so two-byte sequences start at C2.
        // `min` is the smallest value that needs this length.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Fewer than `extra` bytes are left after the lead byte; this must come before the loop
        // that reads them.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each further byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // The lead byte alone doesn't rule these out: E0 80 80 gives 0, below 0x800; ED A0 80
        // gives the surrogate D800; F4 90 80 80 gives 0x110000.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// Tries the evidence in order of strength: byte order mark, then the META declaration, then the
// bytes. On failure `out` is left as it was and `error`, if given, says why.
bool decode(const QByteArray& bytes, DecodedText* out, CommandError* error)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out->utf8 = bytes.sliced(3);
        out->encoding = QStringLiteral("UTF-8");
        return true;
    }
    // The marks have to be tested before the search for zero bytes, because ASCII characters in
    // UTF-16 each contain one and such a file would be refused as binary.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        out->utf8 = fromUtf16(bytes, little);
        out->encoding = little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        return true;
    }
    if (std::memchr(bytes.constData(), '\0', size_t(bytes.size()))) {
        setError(error, CommandError::Kind::ImportBinary);
        return false;
    }
    const QByteArray declared = metaCharset(bytes);
    // A declaration wins over the bytes: text declared Shift_JIS is decoded as such even if it
    // would also pass as UTF-8. Empty input has no declaration and counts as UTF-8.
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
    // Any other declared name is left to Qt; one it has no decoder for is an error that carries
    // the name as its detail, rather than a guess at the text.
    QStringDecoder decoder(declared.constData());
    if (!decoder.isValid()) {
        setError(error, CommandError::Kind::ImportCharset, 0, QString::fromLatin1(declared));
        return false;
    }
    out->utf8 = QString(decoder(bytes)).toUtf8();
    out->encoding = QString::fromLatin1(declared);
    return true;
}

namespace {

// Finds where a piece may end: in front of a "<DT" start tag met in text. Tracks just enough of
// the HTML tokeniser's states (text, tag with quoted values, comment, the raw text of TITLE,
// SCRIPT and the like) to never cut inside one of them; the parsing itself is gumbo's.
class CutFinder {
public:
    // The text is not copied, so it must outlive the finder.
    CutFinder(const char* data, qsizetype size) : m_data(data), m_size(size) {}

    // The first cut at or after `target`, scanning on from where the last call stopped;
    // m_size when there is none.
    qsizetype next(qsizetype target)
    {
        const char* const end = m_data + m_size;
        while (m_at < m_size) {
            const char* p = m_data + m_at;
            switch (m_state) {
            case State::Text: {
                const char* lt =
                    static_cast<const char*>(std::memchr(p, '<', size_t(m_size - m_at)));
                if (!lt) {
                    m_at = m_size;
                    break;
                }
                m_at = lt - m_data;
                // Comments are tested before other "<!" constructs, because a '>' inside a comment
                // does not end it.
                if (startsWithNoCase(lt + 1, end, "!--")) {
                    m_state = State::Comment;
                    m_at += 4;
                } else if (lt + 1 < end && (lt[1] == '!' || lt[1] == '?')) {
                    m_state = State::Declaration;
                    m_at += 2;
                } else if (lt + 1 < end && (isLetter(lt[1]) || lt[1] == '/')) {
                    // The character after "dt" must end the name, so a longer name that merely
                    // begins with it is no cut. Cutting here keeps a folder's heading in one piece
                    // with the list that follows it. With no DT after the target, the rest of the
                    // text becomes one piece.
                    if (m_at >= target && startsWithNoCase(lt + 1, end, "dt") &&
                        (lt + 3 >= end || isSpace(lt[3]) || lt[3] == '>' || lt[3] == '/'))
                        return m_at;
                    startTag(lt + 1, end);
                } else {
                    // A '<' that no letter, '/', '!' or '?' follows is plain text, as in "a < b".
                    ++m_at;
                }
                break;
            }
            case State::Tag: {
                const char c = *p;
                // While a quote is open, only the same quote closes it, so a '>' or a "<DT" inside
                // an attribute value neither ends the tag nor allows a cut.
                if (m_quote) {
                    if (c == m_quote)
                        m_quote = 0;
                } else if (c == '"' || c == '\'') {
                    m_quote = c;
                } else if (c == '>') {
                    m_state = m_rawEnd.isEmpty() ? State::Text : State::Raw;
                }
                ++m_at;
                break;
            }
            case State::Comment: {
                const char* close =
                    static_cast<const char*>(memmem(p, size_t(m_size - m_at), "-->", 3));
                m_at = close ? close - m_data + 3 : m_size;
                m_state = State::Text;
                break;
            }
            case State::Declaration: {
                const char* close =
                    static_cast<const char*>(std::memchr(p, '>', size_t(m_size - m_at)));
                m_at = close ? close - m_data + 1 : m_size;
                m_state = State::Text;
                break;
            }
            // m_at is left on the '<' of the end tag, which the Text state then reads like any
            // other tag. With no end tag, the raw text runs to the end and no further cut is
            // found.
            case State::Raw: {
                // Up to the matching end tag; nothing in between is markup.
                qsizetype found = m_size;
                for (const char* q = p; q + 1 < end; ++q) {
                    q = static_cast<const char*>(std::memchr(q, '<', size_t(end - q)));
                    if (!q)
                        break;
                    if (q[1] == '/' && startsWithNoCase(q + 2, end, m_rawEnd.constData())) {
                        found = q - m_data;
                        break;
                    }
                }
                m_at = found;
                m_rawEnd.clear();
                m_state = State::Text;
                break;
            }
            }
        }
        return m_size;
    }

private:
    enum class State { Text, Tag, Comment, Declaration, Raw };

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // At the name of a tag: an end tag or a start tag whose content is raw text.
    void startTag(const char* name, const char* end)
    {
        m_rawEnd.clear();
        if (*name != '/') {
            static const char* const raw[] = {"title",    "textarea", "script",  "style",
                                              "xmp",      "iframe",   "noembed", "noframes",
                                              "noscript", "plaintext"};
            for (const char* r : raw) {
                const size_t n = std::strlen(r);
                if (startsWithNoCase(name, end, r) &&
                    (name + n >= end || isSpace(name[n]) || name[n] == '>' || name[n] == '/')) {
                    m_rawEnd = r;
                    break;
                }
            }
        }
        // Counted for start and end tags alike, and before the cut is returned, so maxDepth()
        // covers the whole piece by the time parse() hands it to gumbo.
        countDepth(name, end);
        m_state = State::Tag;
        m_quote = 0;
        m_at = name - m_data;
    }

    // How deep the elements nest, roughly: every start tag one level deeper and its end tag one
    // back, except the elements that an HTML parser closes by itself when the next one starts
    // (DT, P, LI and the like) or that hold nothing (HR, META...). A file nested thousands deep
    // is no bookmark file, and the parser's work grows with the square of the depth.
    void countDepth(const char* name, const char* end)
    {
        const bool closing = *name == '/';
        const char* p = closing ? name + 1 : name;
        QByteArray tag;
        // The name is cut at 16 characters, longer than any name in the list below, so a cut name
        // cannot match one by accident. Digits belong to it for H1 to H6.
        while (p < end && tag.size() < 16 && (isLetter(*p) || (*p >= '0' && *p <= '9')))
            tag += lowerAscii(*p++);
        static const char* const flat[] = {
            "dt",    "dd",   "p",     "li",    "hr",     "br",     "meta", "link", "img",
            "input", "html", "head",  "body",  "option", "tr",     "td",   "th",   "col",
            "area",  "base", "embed", "param", "source", "track",  "wbr",  "h1",   "h2",
            "h3",    "h4",   "h5",    "h6",    "frame",  "keygen", "image"};
        for (const char* f : flat) {
            if (tag == f)
                return;
        }
        if (tag.isEmpty())
            return;
        // A stray end tag at depth 0 is ignored; going negative would hide later nesting. For
        // example, two nested DLs with DT, P and H3 between them count as depth 2.
        if (closing) {
            if (m_depth > 0)
                --m_depth;
        } else {
            m_maxDepth = qMax(m_maxDepth, ++m_depth);
        }
    }

public:
    int maxDepth() const { return m_maxDepth; }

private:
    int m_depth = 0;
    int m_maxDepth = 0;

    const char* m_data;
    qsizetype m_size;
    qsizetype m_at = 0;
    State m_state = State::Text;
    char m_quote = 0;
    QByteArray m_rawEnd;
};

// The text of a node and all below it, joined with nothing in between and trimmed. Comments add
// nothing. Control characters, line breaks included, become spaces, so the result is a single
// line. An explicit stack replaces recursion, so deep nesting does not use up the call stack.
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
    QString out = QString::fromUtf8(text);
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return out.trimmed();
}

// A missing attribute gives a null string. The value is copied out of the tree, so it stays valid
// once the tree is destroyed.
QString attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&element.attributes, name);
    return a ? QString::fromUtf8(a->value) : QString();
}

// Folder names have already been decoded by gumbo; escaping them again lets a name with '&' or '<'
// in it survive being put back into markup for the next piece.
QByteArray escapedName(const QString& name)
{
    return name.toHtmlEscaped().toUtf8();
}

// One piece's tree walked in document order.
class Walker {
public:
    explicit Walker(const LinkSink& sink) : m_sink(sink) {}

    // Each open <DL>: the folder it is, or none.
    struct OpenList {
        std::optional<QString> folder;
    };

    // Walks the document; returns the lists still open at the end of the piece, outermost first.
    std::vector<OpenList> walk(const GumboNode* document)
    {
        m_path.clear();
        m_lists.clear();
        struct Frame {
            const GumboNode* node;
            unsigned next = 0;
            // The heading belongs to the parent's frame, so it is taken by the next DL among its
            // siblings, even with other elements between them, and not by a list elsewhere in the
            // tree.
            std::optional<QString> heading =
                std::nullopt; // the last <H3> met among this node's children
            bool isList = false;
        };
        std::vector<Frame> stack;
        stack.push_back(Frame{document, 0, std::nullopt, false});
        while (!stack.empty()) {
            // This reference dies with any push_back on the stack, so whatever is needed from the
            // frame must be taken before the push.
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
            // Neither A nor H3 is descended into: their text is taken whole, and a link inside a
            // heading is not reported.
            case GUMBO_TAG_A:
                link(element, child);
                break;
            case GUMBO_TAG_H3:
                frame.heading = textOf(child);
                break;
            case GUMBO_TAG_DL: {
                // The heading is used up here, so a second DL after the same H3 is a list without
                // a folder.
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
    // Every DL adds to m_lists but only a named one adds to m_path; the flag tells leaveList()
    // whether there is a name to take off again. The two calls must stay paired.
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

    // An A without HREF is still sent, with an empty address; the sink decides what to do with it.
    void link(const GumboElement& element, const GumboNode* node)
    {
        Link out;
        out.address = attribute(element, "href").trimmed();
        out.title = textOf(node);
        out.folders = m_path;
        const QString tags = attribute(element, "tags");
        if (!tags.isEmpty()) {
            // Tags are trimmed, and empty or repeated ones dropped: "a, b,,a" gives a and b. Case
            // counts, so "News" and "news" are two tags.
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
    std::vector<OpenList> openAtEnd(const GumboNode* document)
    {
        std::vector<OpenList> open;
        const GumboNode* node = document;
        // Goes down one level per round, always into the last element child, as only that one can
        // still be open when the text stops. Headings are matched to lists as in walk(), so the
        // names agree with the paths given to the sink.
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
                // gumbo leaves the end tag's length at 0 for an element it closed by itself.
                if (last->v.element.original_end_tag.length != 0)
                    break; // closed in the text: nothing inside it is still open
                open.push_back({lastFolder});
            }
            node = last;
        }
        return open;
    }

    // Held by reference: the sink must outlive the walker.
    const LinkSink& m_sink;
    QStringList m_path;
    // One flag for each open DL, outermost first: whether it put a name on m_path.
    std::vector<bool> m_lists;
};

} // namespace

// Returns false when the text nests too deep or gumbo gives no tree. The sink may by then have
// received the links of earlier pieces, so a caller must be ready to drop them.
bool parse(const QByteArray& utf8, const LinkSink& sink, CommandError* error, qsizetype pieceBytes)
{
    // A piece size of at least 1 is what moves each target past the last cut; with 0 the loop
    // would get the same cut for ever.
    if (pieceBytes < 1)
        pieceBytes = DefaultPieceBytes;
    Walker walker(sink);
    CutFinder cuts(utf8.constData(), utf8.size());
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // the errors are not shown; collecting them costs time and memory
    QByteArray piece;
    std::vector<Walker::OpenList> open;
    qsizetype start = 0;
    // The second condition lets empty text through once; the break at the end of the loop stops it
    // after that pass.
    while (start < utf8.size() || start == 0) {
        const qsizetype cut = cuts.next(start + pieceBytes);
        // Must come before gumbo sees the piece, to spare it the deep nesting. The depth runs on
        // over all pieces, as the lists reopened in front of a piece nest just as deep again.
        if (cuts.maxDepth() > MaxDepth) {
            setError(error, CommandError::Kind::ImportTooDeep, MaxDepth);
            return false;
        }
        const char* text = utf8.constData() + start;
        size_t length = size_t(cut - start);
        // For a cut inside News/Local the prefix opens a DL headed News and within it one headed
        // Local, so the next links get the same path. The prefix has no end tags: those in the
        // piece's own text close these lists.
        if (!open.empty()) {
            // The folders open at the cut, written out again in front of the piece.
            piece.clear();
            for (const Walker::OpenList& list : open) {
                piece += "<DT>";
                if (list.folder)
                    piece += "<H3>" + escapedName(*list.folder) + "</H3>";
                piece += "<DL><p>";
            }
            // `piece` must stay unchanged until the output is destroyed, because gumbo's tree
            // points into the text it was given.
            piece.append(text, qsizetype(length));
            text = piece.constData();
            length = size_t(piece.size());
        }
        GumboOutput* output = gumbo_parse_with_options(&options, text, length);
        if (!output) {
            setError(error, CommandError::Kind::ImportParserFailed);
            return false;
        }
        // Replaces the old set rather than adding to it: carried lists that are still open turn up
        // again in this piece's tree. The names are copies, so the tree can be destroyed right
        // after.
        open = walker.walk(output->document);
        gumbo_destroy_output(&options, output);
        start = cut;
        if (cut >= utf8.size())
            break;
    }
    return true;
}

} // namespace bookmark_in
