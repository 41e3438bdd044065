/*
 * Builds the addresses of the product's pages from one base, so that changing the site constant
 * moves them all, and hands URLs to the desktop to open.
 */
#include "ProductSite.h"

#include <QDesktopServices>

namespace ProductSite {

namespace {
const QString site = QStringLiteral("https://tavrin.invalid");
const QString mailbox = QStringLiteral("support@tavrin.invalid");
} // namespace

QUrl base() {
    return QUrl(site);
}

QUrl page(const QString& path, const QString& fragment) {
    QUrl url = base();
    url.setPath(path);
    // QUrl tells an empty fragment from an absent one and would keep a bare "#", so an empty one
    // is not set.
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
    return mailbox;
}

bool open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace ProductSite
