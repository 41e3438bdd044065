/*
 * Works out the product's addresses from the application's information, falls back to built-in
 * placeholders, and recognises a placeholder by its host. The page functions go through page(),
 * which extends base(), so they move together when the site entry changes.
 */
#include "Feedback/ProductSite.h"

#include "Platform/Application.h"

namespace ProductSite {

namespace {
const QString site = QStringLiteral("https://tavrin.invalid");
const QString mailbox = QStringLiteral("support@tavrin.invalid");

// Trailing dots go first, since "tavrin.invalid." is the same host as "tavrin.invalid". The suffix
// keeps its dot so that "notinvalid" does not match. An empty host counts as reserved.
bool reservedHost(QString host) {
    while (host.endsWith('.'))
        host.chop(1);
    return host.isEmpty() || host.compare("invalid", Qt::CaseInsensitive) == 0 ||
           host.endsWith(".invalid", Qt::CaseInsensitive);
}

} // namespace

QUrl base() {
    const QUrl named(Platform::application().infoValue("TavrinSiteURL").value_or(QString()),
                     QUrl::StrictMode);
    const bool web = named.scheme() == "https" || named.scheme() == "http";
    return named.isValid() && web && !named.host().isEmpty() ? named : QUrl(site);
}

QUrl page(const QString& path, const QString& fragment) {
    QUrl url = base();
    QString folder = url.path();
    // Leaves one slash at the joint: "/app/" and "/review" give "/app/review". `path` must bring
    // its own leading slash.
    while (folder.endsWith('/'))
        folder.chop(1);
    url.setPath(folder + path);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

QUrl review() {
    return page("/review");
}

QUrl support() {
    return page("/support");
}

QUrl privacy() {
    return page("/privacy");
}

QUrl bugReportPrivacy() {
    return page("/privacy", "bug-reports");
}

QUrl terms() {
    return page("/terms");
}

QString supportEmail() {
    return Platform::application().infoValue("TavrinSupportEmail").value_or(mailbox);
}

bool isPlaceholder(const QUrl& url) {
    return reservedHost(url.host());
}

bool isPlaceholderMailbox(const QString& mailbox) {
    const qsizetype at = mailbox.lastIndexOf('@');
    return at < 0 || reservedHost(mailbox.mid(at + 1).trimmed());
}

} // namespace ProductSite
