#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The encodings a file to import may be in. UTF-8 is read with or without a byte-order
// mark.
enum class TTextEncoding { Utf8, Windows1252 };

// The encoding a file's bytes show: UTF-8 when they begin with its byte-order mark or are
// valid UTF-8 throughout, Windows-1252 otherwise.
TTextEncoding guessEncoding(std::string_view bytes);
// The text after a UTF-8 byte-order mark, or all of it when it has none.
std::string_view withoutByteOrderMark(std::string_view bytes);

// A value of the file as UTF-8. What the vault cannot store goes to problem: the first
// character its code page cannot hold, described, or notUtf8 for bytes read as UTF-8 that
// are not.
extern const char* const notUtf8;
std::string decodeValue(std::string_view bytes, TTextEncoding encoding,
                        std::optional<std::string>& problem);

} // namespace korvane
