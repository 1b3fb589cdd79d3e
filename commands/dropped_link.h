#pragma once

#include <QString>

class QMimeData;

// A link dragged from a browser: what the drop onto the main window puts into ADDRESS and
// HP NAME. Nothing is written by a drop.
struct DroppedLink {
    QString address;
    QString title; // empty when the drag carried none
};

// Reads the link out of a drag's data, in the order browsers offer it: "text/x-moz-url" (Firefox:
// UTF-16 address, newline, title), "_NETSCAPE_URL" (address, newline, title), "text/uri-list"
// (the first address; '#' lines are comments), then plain text that is one web address (a scheme
// such as "https://", or "www." first, and no white space inside). Returns false when the data
// holds no link.
bool linkFromMime(const QMimeData& data, DroppedLink* link);

// Plain text that a drop takes as an address: trimmed, one line, no white space inside, and a
// scheme followed by "//" (or "mailto:"), or beginning with "www.".
bool looksLikeAddress(const QString& text);
