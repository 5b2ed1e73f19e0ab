#include "CodePage.h"

#include "Exception.h"

#include <array>
#include <bitset>
#include <cstdio>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

namespace korvane {
namespace {

constexpr const char* kAnsiCodePage = "windows-1252";

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* codePage = kAnsiCodePage) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(codePage, &status));
    if (U_FAILURE(status))
        throw Exception(std::string("Cannot open code page converter: ") + u_errorName(status));
    return converter;
}

const std::array<char16_t, 256>& ansiTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        Converter converter = openConverter();
        for (int i = 0; i < 256; ++i) {
            const char in = static_cast<char>(i);
            UErrorCode status = U_ZERO_ERROR;
            int32_t n =
                ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(&t[i]), 1, &in, 1, &status);
            if (U_FAILURE(status) || n != 1)
                t[i] = 0xFFFD;
        }
        return t;
    }();
    return table;
}

// The characters the code page holds (all in the Basic Multilingual Plane).
const std::bitset<0x10000>& codableCharacters() {
    static const std::bitset<0x10000> codable = [] {
        std::bitset<0x10000> set;
        for (char16_t c : ansiTable())
            if (c != 0xFFFD)
                set.set(c);
        return set;
    }();
    return codable;
}

// Stops at the first character that cannot be converted instead of substituting one.
void stopOnUncodable(UConverter* ansi, UConverter* unicode) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(ansi, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(unicode, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        throw Exception(std::string("Cannot set up code page converter: ") + u_errorName(status));
}

// Opening converters costs more than converting a field's text: each thread keeps its own.
struct Converters {
    Converter ansi = openConverter();
    Converter unicode = openConverter("UTF-8");
    Converters() { stopOnUncodable(ansi.get(), unicode.get()); }
};

Converters& converters() {
    thread_local Converters perThread;
    return perThread;
}

// Converts source from one code page to another into out, which is large enough, and cuts
// out to what was written; the ICU status of a failure.
UErrorCode convert(UConverter* to, UConverter* from, std::string& out, std::string_view source) {
    UErrorCode status = U_ZERO_ERROR;
    char* target = out.data();
    const char* input = source.data();
    ucnv_convertEx(to, from, &target, out.data() + out.size(), &input,
                   source.data() + source.size(), nullptr, nullptr, nullptr, nullptr, true, true,
                   &status);
    out.resize(static_cast<size_t>(target - out.data()));
    return status;
}

[[noreturn]] void raiseConversionError(const char* what, UErrorCode status) {
    throw Exception(std::string(what) + ": " + u_errorName(status));
}

} // namespace

EUncodableText::EUncodableText(std::string character)
    : Exception("The character " + character +
                " cannot be stored: only Western European (Windows-1252) text can be stored"),
      character_(std::move(character)) {}

std::optional<std::string> uncodableCharacter(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", bytes[start]);
            return std::string("byte ") + byte + " (not valid UTF-8)";
        }
        if (c > 0xFFFF || !codableCharacters().test(static_cast<size_t>(c))) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return "'" +
                   std::string(
                       utf8.substr(static_cast<size_t>(start), static_cast<size_t>(i - start))) +
                   "' (" + code + ")";
        }
    }
    return std::nullopt;
}

char16_t ansiCharToUtf16(unsigned char c) {
    return ansiTable()[c];
}

std::string utf8ToAnsi(std::string_view utf8) {
    if (utf8.empty())
        return {};
    // Windows-1252 is single-byte: never more bytes than UTF-8 has.
    std::string out(utf8.size(), '\0');
    const UErrorCode status =
        convert(converters().ansi.get(), converters().unicode.get(), out, utf8);
    if (U_SUCCESS(status))
        return out;
    if (auto character = uncodableCharacter(utf8))
        throw EUncodableText(*character);
    raiseConversionError("Cannot convert text to the ANSI code page", status);
}

std::string ansiToUtf8(std::string_view ansi) {
    if (ansi.empty())
        return {};
    // Every code-page character takes at most three UTF-8 bytes.
    std::string out(ansi.size() * 3, '\0');
    const UErrorCode status =
        convert(converters().unicode.get(), converters().ansi.get(), out, ansi);
    if (U_FAILURE(status))
        raiseConversionError("Cannot convert text from the ANSI code page", status);
    return out;
}

} // namespace korvane
