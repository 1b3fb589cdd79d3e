/*
 * Opens a site address through a replaceable opener held in one function-local static, and turns
 * every outcome other than Opened into a warning.
 */
#include "ui/main/site_opener.h"

#include "commands/messages.h"
#include "ui/common/feedback.h"

#include <QDesktopServices>

SiteOpener& siteOpener()
{
    static SiteOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

void open_site(Feedback& feedback, const QString& address)
{
    const OpenSiteOutcome outcome = openSite(address, siteOpener());
    if (outcome.status != OpenSiteOutcome::Status::Opened)
        feedback.warn(messages::text(outcome.error));
}
