#pragma once

#include <QUrl>
#include <optional>

namespace korvane {

// The stored URL of a site as a web or mail address (http, https, ftp, mailto) that the
// desktop may open; text without a scheme that names a host ("www.example.com/login") is
// taken as http. Anything else — a local path, a program, a file: URL, another scheme —
// gives nothing: a stored field must never make the desktop run a program.
std::optional<QUrl> webAddress(const QString& text);

} // namespace korvane
