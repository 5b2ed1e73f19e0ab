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

// Opening converters costs more than converting a field's text: each thread keeps its own.
struct Converters {
    Converter ansi = openConverter();
    Converter unicode = openConverter("UTF-8");
};

Converters& converters() {
    thread_local Converters perThread;
    return perThread;
}

// Converts source from one code page to another into out, which is large enough, and cuts
// out to what was written; throws with what for a failure.
void convert(UConverter* to, UConverter* from, std::string& out, std::string_view source,
             const char* what) {
    UErrorCode status = U_ZERO_ERROR;
    char* target = out.data();
    const char* input = source.data();
    ucnv_convertEx(to, from, &target, out.data() + out.size(), &input,
                   source.data() + source.size(), nullptr, nullptr, nullptr, nullptr, true, true,
                   &status);
    if (U_FAILURE(status))
        throw Exception(std::string(what) + ": " + u_errorName(status));
    out.resize(static_cast<size_t>(target - out.data()));
}

} // namespace

char16_t ansiCharToUtf16(unsigned char c) {
    return ansiTable()[c];
}

std::string utf8ToAnsi(std::string_view utf8) {
    if (utf8.empty())
        return {};
    // Windows-1252 is single-byte: never more bytes than UTF-8 has.
    std::string out(utf8.size(), '\0');
    convert(converters().ansi.get(), converters().unicode.get(), out, utf8,
            "Cannot convert text to the ANSI code page");
    return out;
}

std::string ansiToUtf8(std::string_view ansi) {
    if (ansi.empty())
        return {};
    // Every code-page character takes at most three UTF-8 bytes.
    std::string out(ansi.size() * 3, '\0');
    convert(converters().unicode.get(), converters().ansi.get(), out, ansi,
            "Cannot convert text from the ANSI code page");
    return out;
}

} // namespace korvane
