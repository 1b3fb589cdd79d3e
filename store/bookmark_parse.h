#pragma once

#include "store/store_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <memory>

// Reading a NETSCAPE bookmark file as browsers write it: the text decoded to UTF-8 first, then
// parsed by an HTML5 parser (gumbo), which tokenises as browsers do (entities, unclosed <DT> and
// <p>, tags in any case, attributes in any order and quoting).
namespace bookmark_in {

// The file's bytes as UTF-8, and the character set they were read in.
struct DecodedText {
    QByteArray utf8;
    QString encoding; // "UTF-8", "Shift_JIS", "UTF-16LE", ... as shown to the user
};

// Decides the file's character set and converts it to UTF-8: a byte order mark first (UTF-8,
// UTF-16); else the charset of a META tag near the start (Shift_JIS and its other names read
// with the program's own code page 932 converter); else UTF-8 when every byte sequence is valid
// UTF-8, code page 932 otherwise. Fails, with `error` (BookmarkCharset, BookmarkBinary; no path),
// for a character set this program cannot read and for binary data (NUL bytes outside UTF-16).
bool decode(const QByteArray& bytes, DecodedText* out, StoreError* error);

// The same decision and conversion for a file read a part at a time, in two passes over it: the
// first (`Sniffer`) decides the character set, the second (`TextDecoder`) converts, part by part,
// to exactly the UTF-8 decode() makes of the whole, while neither holds more than a part.
class Sniffer {
public:
    void feed(const char* bytes, qsizetype size);
    // The decision once every byte has been fed; false with `error` as for decode().
    bool finish(DecodedText* charset, StoreError* error);

private:
    QByteArray m_head;  // the first bytes: the byte order mark, the META tag
    QByteArray m_carry; // a UTF-8 sequence that a part cut in two
    bool m_nul = false;
    bool m_utf8 = true;
};

class TextDecoder {
public:
    // `charset` as Sniffer::finish() gave it.
    explicit TextDecoder(const QString& charset);
    ~TextDecoder();
    // The UTF-8 of the next bytes of the file, appended to `out`; a character cut in two by the
    // end of the part comes out with the next one.
    void feed(const char* bytes, qsizetype size, QByteArray* out);
    void finish(QByteArray* out);

private:
    struct Converter;
    std::unique_ptr<Converter> m_converter;
};

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool isUtf8(const QByteArray& bytes);

// One link of the file, in file order.
struct Link {
    QString address;     // HREF, leading and trailing white space removed
    QString title;       // the link's text, runs of white space made one space, trimmed
    QStringList folders; // names of the folders it stands in, outermost first
    QStringList tags;    // TAGS, split at commas, trimmed, empty ones left out
    std::any prepared;   // what the reader's own work made of it on its piece's lane (LinkPrepare)
};

using LinkSink = std::function<void(Link&&)>;
// The reader's own work on each link that does not depend on the links before it, done on the
// thread that parsed the link's piece before the link goes to the sink.
using LinkPrepare = std::function<void(Link&)>;

// A large file is parsed in pieces of about `pieceBytes` each, cut only in front of a <DT> tag
// in text (never inside a tag, a comment or the text of TITLE, SCRIPT and the like); each piece
// after the first begins with the folders still open at the cut, written out again, so every
// link lands in the folders it had in the whole file while the parser never holds more than one
// piece's tree. A file smaller than a piece is parsed whole.
constexpr qsizetype DefaultPieceBytes = 256 << 10;

// Elements nested deeper than this (folders, or tags never closed) are refused: the parser's work
// grows with the square of the depth.
constexpr int MaxDepth = 5000;

// Calls `sink` for every <A> element of the UTF-8 text in document order. Returns false, with
// `error` (BookmarkTooDeep, BookmarkParserFailed; no path), when the elements nest deeper than
// MaxDepth or the parser gives up.
bool parse(const QByteArray& utf8, const LinkSink& sink, StoreError* error,
           qsizetype pieceBytes = DefaultPieceBytes);

// The same for text that comes a part at a time: each piece is parsed as soon as its end has
// come, and only the start of a piece still to be completed is kept. The links, the pieces and
// the errors are those parse() gives for the whole text.
//
// With `lanes` above 1 the pieces are parsed on that many threads of their own while the text is
// still being fed, each piece by a parser of its own; `prepare` runs there too. The folders open
// at a piece's start are first taken from the tags the cutting has seen (<DL>, </DL>, the <H3>
// before a <DL>); when the piece before has been parsed, the folders its tree really leaves open
// are compared with them, and a piece begun with other folders is parsed again, on the feeding
// thread, with the right ones. The links go to `sink` on the feeding thread in file order, each
// part's by the time a later part is fed or finish() returns, and they are, with the errors,
// exactly those one lane gives. At most `lanes` + 2 pieces are held at a time.
class PieceParser {
public:
    explicit PieceParser(const LinkSink& sink, qsizetype pieceBytes = DefaultPieceBytes,
                         int lanes = 1, const LinkPrepare& prepare = {});
    ~PieceParser();
    PieceParser(const PieceParser&) = delete;
    PieceParser& operator=(const PieceParser&) = delete;
    bool feed(const char* utf8, qsizetype size, StoreError* error);
    // After the last part: parses what is left.
    bool finish(StoreError* error);

    // Pieces whose folders were taken wrongly from the tags and that were parsed again.
    int piecesParsedAgain() const;

private:
    struct State;
    struct Lanes;
    // Parses the pieces of `data` (the text from the current piece's start) whose end is there;
    // returns the bytes parsed, -1 on failure.
    qsizetype parsePieces(const char* data, qsizetype size, bool last, StoreError* error);
    // Hands on the links of the pieces the lanes have parsed, in order: all of them when `all`,
    // else those done and as many more as it takes to hold fewer than the lanes and two more.
    bool deliver(bool all, StoreError* error);
    std::unique_ptr<State> m_state;
    std::unique_ptr<Lanes> m_lanes;
    qsizetype m_pieceBytes;
};

} // namespace bookmark_in
