/*
 * Guesses the encoding of a file to import from its bytes, and turns single values into UTF-8
 * while reporting what the vault cannot store.
 */
#include "korvane/data/ImportText.h"

#include "platform/os/CodePage.h"

#include <unicode/utf8.h>

namespace korvane {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool validUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT moves i past the character itself, hence the empty loop step; an ill-formed
        // sequence gives a negative c.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace

const char* const notUtf8 = "bytes that are not UTF-8";

TTextEncoding guessEncoding(std::string_view bytes) {
    // Plain ASCII and empty input pass as UTF-8 too, and a leading mark settles the answer even
    // when later bytes are ill-formed.
    if (bytes.starts_with(byteOrderMark) || validUtf8(bytes))
        return TTextEncoding::Utf8;
    return TTextEncoding::Windows1252;
}

std::string_view withoutByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with(byteOrderMark))
        bytes.remove_prefix(byteOrderMark.size());
    return bytes;
}

std::string decodeValue(std::string_view bytes, TTextEncoding encoding,
                        std::optional<std::string>& problem) {
    std::string text = encoding == TTextEncoding::Utf8 || isAsciiText(bytes) ? std::string(bytes)
                                                                             : ansiToUtf8(bytes);
    // Each branch assigns problem, so nothing from an earlier call stays in it.
    if (isAsciiText(text))
        problem.reset();
    else if (encoding == TTextEncoding::Utf8 && !validUtf8(text))
        problem = notUtf8;
    else
        problem = uncodableCharacter(text);
    return text;
}

} // namespace korvane
