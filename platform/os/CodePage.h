#pragma once

#include "Exception.h"

#include <cstdint>
#include <cstring>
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
    // Eight bytes at a time: every text the engine compares or hands out passes here.
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + sizeof any <= text.size(); i += sizeof any) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        any |= word;
    }
    for (; i < text.size(); ++i)
        any |= static_cast<unsigned char>(text[i]);
    return (any & 0x8080808080808080ull) == 0;
}

// The UTF-16 form of a code-page text, written to out (ansi.size() characters).
void ansiToUtf16(std::string_view ansi, char16_t* out);

} // namespace korvane
