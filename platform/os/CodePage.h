#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The system's 8-bit ("ANSI") code page is Windows-1252. Everything stored in the
// database files is in it; everything above the engine is UTF-8. These two functions are
// the only place where text crosses between the two.

// A character the code page cannot hold becomes the code page's replacement character.
std::string utf8ToAnsi(std::string_view utf8);
std::string ansiToUtf8(std::string_view ansi);

// The UTF-16 form of one code-page byte; used by collation without a converter per call.
char16_t ansiCharToUtf16(unsigned char c);

} // namespace korvane
