#pragma once

#include "commands/dropped_link.h"

#include <QString>

// The program's own link, "zorval:add?url=...&title=...", which a bookmarklet opens in the
// browser and the desktop hands to the program. It comes from outside: it only ever fills
// ADDRESS and HP NAME of a new entry, as a dropped link does, and nothing is written until the
// user presses APPEND.
namespace zorval_link {

inline constexpr char Scheme[] = "zorval";

enum class Refusal {
    None,
    NotOurs,    // not a "zorval:add?" link
    TooLong,    // longer than MaxLinkChars
    NoAddress,  // no url, or an empty one
    NotWebPage, // the url is not an http or https address with a host (javascript:, file:...)
};

// A link longer than this is refused whole (a browser's address and title fit well inside).
constexpr qsizetype MaxLinkChars = 64 * 1024;
// The title is cut to what HP NAME can hold at most (120 characters of one byte each).
constexpr qsizetype MaxTitleChars = 120;

// Whether a command-line argument is meant as one of our links (its scheme is ours).
bool isLink(const QString& argument);

// Reads `link` into `out`: the address as a browser reads it, with any control character written
// as "%XX"; the title with control and format characters (bidirectional overrides among them) as
// spaces, white space runs made one space, cut at MaxTitleChars. None when it was taken.
Refusal read(const QString& link, DroppedLink* out);

// What the user is told of a refused link.
QString refusalText(Refusal refusal);

} // namespace zorval_link
