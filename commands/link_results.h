#pragma once

#include "store/links_file.h"

#include <QString>

// What a link check result means to the user.

// "OK", "MOVED", "GONE", "ERROR", "UNREACHABLE", "NOT CHECKED".
QString linkOutcomeText(LinkOutcome outcome);
// The outcome with what the user needs to act on it, for a table cell or a tooltip:
// "MOVED (permanent) to https://...", "MOVED (permanent) to file:///x (not followed: file:)",
// "GONE (404)", "ERROR (500 Internal Server Error)",
// "UNREACHABLE (connection refused)".
QString linkResultText(const LinkResult& result);

// The address "use the new address" offers for a result: where the redirects of a MOVED entry
// ended, when they were followed there and it is an http or https address; empty otherwise (a
// redirect the check did not follow is reported, never offered).
QString linkNewAddress(const LinkResult& result);
