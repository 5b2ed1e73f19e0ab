/*
 * Accepts an address by a short list of schemes, and whatever no branch accepts ends as nullopt.
 * The text is trimmed and parsed strictly; without a scheme it is parsed a second time with http
 * in front.
 */
#include "korvane/SiteAddress.h"

#include <QStringList>

namespace korvane {
namespace {

bool namesHost(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

std::optional<QUrl> webAddress(const QString& text) {
    const QString address = text.trimmed();
    if (address.isEmpty() || address.contains('\\'))
        return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty()) {
        // A path ("/usr/bin/x", "./run", "~/x") is never a host.
        if (QStringLiteral("/.~").contains(address.front()))
            return std::nullopt;
        const QUrl web("http://" + address, QUrl::StrictMode);
        // The dot is required: "example.com" passes, a bare word such as "notes" does not.
        if (namesHost(web) && web.host().contains('.'))
            return web;
        return std::nullopt;
    }
    // A mailto URL has no host; its recipient stands in the path.
    if (scheme == "mailto")
        return url.isValid() && !url.path().isEmpty() ? std::optional(url) : std::nullopt;
    if (QStringList{"http", "https", "ftp"}.contains(scheme) && namesHost(url))
        return url;
    return std::nullopt;
}

} // namespace korvane
