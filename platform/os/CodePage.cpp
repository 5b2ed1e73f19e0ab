#include "CodePage.h"

#include "Exception.h"

#include <array>
#include <memory>
#include <unicode/ucnv.h>

namespace korvane {
namespace {

constexpr const char* kAnsiCodePage = "windows-1252";

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter() {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(kAnsiCodePage, &status));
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

} // namespace

char16_t ansiCharToUtf16(unsigned char c) {
    return ansiTable()[c];
}

std::string utf8ToAnsi(std::string_view utf8) {
    if (utf8.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // Windows-1252 is single-byte: never more bytes than UTF-8 has.
    std::string out(utf8.size() + 1, '\0');
    int32_t n = ucnv_convert(kAnsiCodePage, "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                             utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status))
        throw Exception(std::string("Cannot convert text to the ANSI code page: ") +
                        u_errorName(status));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string ansiToUtf8(std::string_view ansi) {
    if (ansi.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // Every code-page character takes at most three UTF-8 bytes.
    std::string out(ansi.size() * 3 + 1, '\0');
    int32_t n = ucnv_convert("UTF-8", kAnsiCodePage, out.data(), static_cast<int32_t>(out.size()),
                             ansi.data(), static_cast<int32_t>(ansi.size()), &status);
    if (U_FAILURE(status))
        throw Exception(std::string("Cannot convert text from the ANSI code page: ") +
                        u_errorName(status));
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace korvane
