#pragma once

#include <QString>
#include <QUrl>

// The product's web site and support address. The project has neither yet: unless the
// application's information names them, both stand under the reserved ".invalid" name, so
// nothing is ever sent to someone else's host by mistake.
namespace ProductSite {

// The site of the application's "TavrinSiteURL" entry when it is an http or https address,
// else the placeholder one.
QUrl base();
// A page of the site, e.g. "/review".
QUrl page(const QString& path, const QString& fragment = {});
QUrl review();
QUrl support();
QUrl privacy();
// The privacy page's section on bug reports.
QUrl bugReportPrivacy();
QUrl terms();
// The mailbox of the application's "TavrinSupportEmail" entry, else the placeholder one.
QString supportEmail();

// Whether an address stands under a name reserved never to resolve (".invalid", as the
// placeholders do): nothing sent there reaches anyone.
bool isPlaceholder(const QUrl& url);
bool isPlaceholderMailbox(const QString& mailbox);

} // namespace ProductSite
