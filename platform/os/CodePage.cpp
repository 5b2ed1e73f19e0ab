/*
 * Converts text between UTF-8, Windows-1252 and UTF-16. ICU fills a 256-entry table from byte to
 * character once, and a reverse table is derived from it; ordinary conversions use just these
 * tables. Text that the reverse table cannot take whole is handed to ICU's converters, which
 * either convert it or lead to an exception. Errors in user text are raised as EUncodableText,
 * naming the first character at fault.
 */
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

Converter openConverter(const char* codePage) {
    // ICU calls return at once when handed a failing status, so it must start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(codePage, &status));
    if (U_FAILURE(status))
        throw Exception(std::string("Cannot open code page converter: ") + u_errorName(status));
    return converter;
}

const std::array<char16_t, 256>& ansiTable() {
    // A function-local static is built on first use, and the language makes other threads wait
    // until it is complete.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        Converter converter = openConverter(kAnsiCodePage);
        for (int i = 0; i < 256; ++i) {
            const char in = static_cast<char>(i);
            UErrorCode status = U_ZERO_ERROR;
            // Room for one unit is enough: ICU reports the missing terminator as a warning, which
            // U_FAILURE does not count as an error.
            int32_t n =
                ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(&t[i]), 1, &in, 1, &status);
            // U+FFFD marks a byte that has no single character of its own.
            if (U_FAILURE(status) || n != 1)
                t[i] = 0xFFFD;
        }
        return t;
    }();
    return table;
}

// The characters the code page holds (all in the Basic Multilingual Plane) and the byte of
// each: the table above turned round.
struct ReverseTable {
    // Needed beside the byte array, where 0 is both the byte of U+0000 and the filler for
    // characters that are absent.
    std::bitset<0x10000> codable;
    std::array<uint8_t, 0x10000> byte{};
};

const ReverseTable& reverseTable() {
    static const ReverseTable reverse = [] {
        ReverseTable r;
        const std::array<char16_t, 256>& table = ansiTable();
        for (int i = 0; i < 256; ++i) {
            // Skipping the marker keeps U+FFFD itself out of the set, so it can never be encoded
            // as one of the unmapped bytes.
            if (table[i] == 0xFFFD)
                continue;
            r.codable.set(table[i]);
            r.byte[table[i]] = static_cast<uint8_t>(i);
        }
        return r;
    }();
    return reverse;
}

const std::bitset<0x10000>& codableCharacters() {
    return reverseTable().codable;
}

// ICU's own conversion, for a text the table cannot take whole: the converter skips the
// characters Unicode marks as ignorable where the table would refuse them.
struct Converters {
    Converter ansi = openConverter(kAnsiCodePage);
    Converter unicode = openConverter("UTF-8");
    Converters() {
        UErrorCode status = U_ZERO_ERROR;
        // ICU's default is to substitute what it cannot convert; the stop callbacks make it report
        // an error instead. One check serves both calls, since the second does nothing if the
        // first failed.
        ucnv_setFromUCallBack(ansi.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &status);
        ucnv_setToUCallBack(unicode.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
        if (U_FAILURE(status))
            throw Exception(std::string("Cannot set up code page converter: ") +
                            u_errorName(status));
    }
};

std::string convertByIcu(std::string_view utf8) {
    // A converter keeps state between calls and must not be used by two threads at once, so each
    // thread opens its own pair.
    thread_local Converters converters;
    std::string out(utf8.size(), '\0');
    UErrorCode status = U_ZERO_ERROR;
    char* target = out.data();
    const char* input = utf8.data();
    // With null pivot arguments ICU uses a buffer of its own, which requires the whole input in
    // one call with flush on. The reset flag clears what an earlier, perhaps failed, conversion
    // left in the converters.
    ucnv_convertEx(converters.ansi.get(), converters.unicode.get(), &target,
                   out.data() + out.size(), &input, utf8.data() + utf8.size(), nullptr, nullptr,
                   nullptr, nullptr, true, true, &status);
    if (U_SUCCESS(status)) {
        out.resize(static_cast<size_t>(target - out.data()));
        return out;
    }
    // The text is scanned for the character to name just after a failure; if none is found, ICU's
    // own error is reported.
    if (auto character = uncodableCharacter(utf8))
        throw EUncodableText(*character);
    throw Exception(std::string("Cannot convert text to the ANSI code page: ") +
                    u_errorName(status));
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
        // Moves i past the whole sequence and makes c negative if it is malformed. A stray byte FF
        // is reported as "byte 0xFF (not valid UTF-8)".
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", bytes[start]);
            return std::string("byte ") + byte + " (not valid UTF-8)";
        }
        // The range check comes first because test() throws for an index outside the bitset.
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

void ansiToUtf16(std::string_view ansi, char16_t* out) {
    const std::array<char16_t, 256>& table = ansiTable();
    for (unsigned char c : ansi)
        *out++ = table[c];
}

// Both directions go through the code page's table, which ICU's converter filled once: a
// field's text is converted on every read and write of a record. A text with a character the
// table lacks goes to the converter itself.
std::string utf8ToAnsi(std::string_view utf8) {
    const ReverseTable& reverse = reverseTable();
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    // Windows-1252 is single-byte: never more bytes than UTF-8 has.
    std::string out(utf8.size(), '\0');
    size_t written = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // One such character sends the whole text to ICU from the start, and the bytes written so
        // far are dropped.
        if (c < 0 || c > 0xFFFF || !reverse.codable.test(static_cast<size_t>(c)))
            return convertByIcu(utf8);
        // The euro sign, three bytes in UTF-8 (E2 82 AC), becomes the single byte 80, so written
        // falls behind i.
        out[written++] = static_cast<char>(reverse.byte[static_cast<size_t>(c)]);
    }
    out.resize(written);
    return out;
}

std::string ansiToUtf8(std::string_view ansi) {
    const std::array<char16_t, 256>& table = ansiTable();
    // Every code-page character takes at most three UTF-8 bytes.
    std::string out(ansi.size() * 3, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    size_t written = 0;
    for (unsigned char c : ansi)
        U8_APPEND_UNSAFE(bytes, written, table[c]);
    out.resize(written);
    return out;
}

} // namespace korvane
