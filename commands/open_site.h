#pragma once

#include "commands/command_error.h"

#include <QString>
#include <QStringView>
#include <QUrl>
#include <functional>

// OPEN SITE: an entry's address opened in the desktop's browser. Only http, https, ftp and file
// addresses are opened; one without a scheme is taken as http. The command never writes.
struct OpenSiteOutcome {
    enum class Status {
        Opened,  // handed to the desktop
        Refused, // not an address OPEN SITE opens (`error` says why, naming it)
        Failed,  // the desktop could not open it (`error`)
    };
    Status status = Status::Refused;
    QUrl url;
    CommandError error;
};

// An address as a browser reads it before anything else: ASCII tab, line feed and carriage return
// taken out wherever they stand, then C0 controls and spaces taken off at either end. So
// "java<TAB>script:" is "javascript:" here as it is in the browser.
QString browserAddress(QStringView address);

// The scheme an address names, in lower case ("http", "javascript"); empty when it names none: a
// host with a port ("example.com:8080/", "localhost:8080") has none.
QString addressScheme(QStringView address);

// Schemes whose addresses run or embed content rather than name a place (javascript, vbscript,
// data, blob): OPEN SITE never opens them and IMPORT BOOKMARK never stores them.
bool isActiveScheme(QStringView scheme);

// The address as it will be opened, or why it is refused: the stored text read as a browser reads
// it (its filling spaces and any spaces typed before it taken off), "http://" put in front of an
// address with no scheme.
OpenSiteOutcome siteUrl(QStringView address);

// The one call that hands an address to the desktop: QDesktopServices::openUrl in the program,
// replaced in tests so that no browser ever starts. True when the desktop took it.
using SiteOpener = std::function<bool(const QUrl&)>;

// siteUrl, then `opener` for an address it accepts.
OpenSiteOutcome openSite(QStringView address, const SiteOpener& opener);
