#pragma once

#include <string>

namespace korvane::engine::sql {

// UPPER and LOWER on text in the Windows-1252 code page (ASCII and the accented letters).
std::string changeCase(std::string text, bool toUpper);

// LIKE: "%" matches any run of characters, "_" any one character; everything else matches
// itself, ignoring case when asked.
bool matchesLike(const std::string& text, const std::string& pattern, bool caseInsensitive);

} // namespace korvane::engine::sql
