#pragma once

#include "Exception.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The system's 8-bit ("ANSI") code page is Windows-1252. Everything stored in the
// database files is in it; everything above the engine is UTF-8. These functions are the
// only place where text crosses between the two.

// Text holds a character the code page cannot hold, or is not valid UTF-8. Character() names
// it for a message, e.g. "'Ж' (U+0416)".
class EUncodableText : public Exception {
public:
    explicit EUncodableText(std::string character);
    const std::string& Character() const { return character_; }

private:
    std::string character_;
};

// Converts to the code page; a character it cannot hold raises EUncodableText. Nothing is
// ever replaced: a replacement byte would store (or match, for a password) other text.
std::string utf8ToAnsi(std::string_view utf8);
// The first character of utf8 the code page cannot hold, described as in EUncodableText;
// nothing when the whole text can be converted.
std::optional<std::string> uncodableCharacter(std::string_view utf8);
std::string ansiToUtf8(std::string_view ansi);

// Plain ASCII: the same bytes in the code page and in UTF-8, so it needs no conversion.
inline bool isAsciiText(std::string_view text) {
    unsigned char any = 0;
    for (unsigned char c : text)
        any |= c;
    return any < 0x80;
}

// The UTF-16 form of a code-page text, written to out (ansi.size() characters).
void ansiToUtf16(std::string_view ansi, char16_t* out);

} // namespace korvane
