#pragma once

// The bookmark file's bytes as the format gives them, built without the program's converter: the
// Japanese fixed lines are written as their code page 932 bytes.

#include <QByteArray>

namespace expected {

// The fixed lines: the katakana and the full stop are the one-byte half-width forms.
inline QByteArray head(const QByteArray& title)
{
    const QByteArray ho = " \x82\xcc\xcc\xde\xaf\xb8\xcf\xb0\xb8"; // " のﾌﾞｯｸﾏｰｸ"
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\r\n"
           // "<!-- これは FELDO ZORVAL Ver1.2 によって生成されたﾌｧｲﾙです｡"
           "<!-- \x82\xb1\x82\xea\x82\xcd FELDO ZORVAL Ver1.2 "
           "\x82\xc9\x82\xe6\x82\xc1\x82\xc4\x90\xb6\x90\xac\x82\xb3\x82\xea\x82\xbd"
           "\xcc\xa7\xb2\xd9\x82\xc5\x82\xb7\xa1\r\n"
           // "ﾌﾟﾛｸﾞﾗﾑが読み書きを実行します｡"
           "\xcc\xdf\xdb\xb8\xde\xd7\xd1"
           "\x82\xaa\x93\xc7\x82\xdd\x8f\x91\x82\xab\x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc\x82"
           "\xb7\xa1\r\n"
           // "編集禁止! -->"
           "\x95\xd2\x8f\x57\x8b\xd6\x8e\x7e! -->\r\n" +
           QByteArray("<TITLE>") + title + ho + "</TITLE>\r\n" + "<H1>" + title + ho + "</H1>\r\n" +
           "<DL><p>\r\n";
}

inline QByteArray entry(const QByteArray& address, const QByteArray& name)
{
    return "    <DT><A HREF=\"" + address +
           "\"ADD_DATE=\"000000000\" LAST_VISIT=\"000000000\" LAST_MODIFIED=\"000000000\">" + name +
           "</A>\r\n";
}

inline const QByteArray tail = "</DL><p>\r\n";

} // namespace expected
