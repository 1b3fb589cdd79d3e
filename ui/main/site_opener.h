#pragma once

#include "commands/open_site.h"

class Feedback;

// The desktop call of OPEN SITE, through this one function: QDesktopServices::openUrl unless a
// test has put an opener of its own in its place.
SiteOpener& siteOpener();

// OPEN SITE on `address`: opened through siteOpener(), or a warning that says why not.
void open_site(Feedback& feedback, const QString& address);
