/*
 * Translates between the raw bytes of a record slot and text, and orders two raw values for
 * sorting. Numbers are little-endian, dates and times are doubles, and text is padded with zeros
 * to the field's size. Whether a field is NULL is kept apart from its value, as one bit in a flag
 * area of the slot. The functions that read, write or compare values never look at that bit, so
 * callers must test it before reading and clear it after writing. Text that does not parse or fit
 * throws before the field's bytes are touched.
 */
#include "legacy/tables/FieldValues.h"

#include "legacy/tables/LegacyTableError.h"
#include "platform/os/CodePage.h"
#include "platform/os/Collation.h"
#include "platform/os/LittleEndian.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace korvane::legacy {

namespace {

using enum TLegacyFieldType;

// The search stops at the field's size, so a value without a closing zero ends there instead of
// running into the next field. The view points into the record and lives no longer than its bytes.
std::string_view storedString(const StoredField& field, const unsigned char* value) {
    const char* text = reinterpret_cast<const char*>(value);
    const void* zero = std::memchr(text, 0, field.size);
    const std::size_t length = zero ? static_cast<const char*>(zero) - text : field.size;
    return {text, length};
}

// UTF-16: a code point above the basic plane is a high then a low surrogate, each carrying
// ten of its bits.
constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr int kSurrogateBits = 10;
constexpr char32_t kSurrogatePayload = 0x3FF;
constexpr char32_t kFirstSupplementary = 0x10000;

// UTF-8: a lead byte whose tag says how many continuation bytes follow, each continuation
// byte tagged 0x80 and carrying six bits.
constexpr unsigned kTwoByteLead = 0xC0;
constexpr unsigned kThreeByteLead = 0xE0;
constexpr unsigned kFourByteLead = 0xF0;
constexpr unsigned kContinuationTag = 0x80;
constexpr int kContinuationBits = 6;
constexpr unsigned kContinuationPayload = 0x3F;

// Counts bytes from the end of the sequence, 0 being the last. For U+20AC, position 1 gives 0x82
// and position 0 gives 0xAC; with the lead byte 0xE2 that makes E2 82 AC.
char continuation(char32_t code, int byteFromEnd) {
    return static_cast<char>(kContinuationTag |
                             ((code >> (byteFromEnd * kContinuationBits)) & kContinuationPayload));
}

// Wide strings are UTF-16LE up to the first zero unit.
std::string wideToAnsi(const StoredField& field, const unsigned char* value) {
    std::string utf8;
    // Both bytes of a unit must lie inside the field, so an odd last byte is ignored.
    for (std::int32_t i = 0; i + 1 < field.size; i += 2) {
        char32_t unit = readLE<std::uint16_t>(value + i);
        if (unit == 0) {
            break;
        }
        // The test on i + 3 keeps the read of the second unit inside the field.
        if (unit >= kHighSurrogate && unit < kLowSurrogate && i + 3 < field.size) {
            const char32_t low = readLE<std::uint16_t>(value + i + 2);
            // Joins the two halves: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            unit = kFirstSupplementary + ((unit - kHighSurrogate) << kSurrogateBits) +
                   (low - kLowSurrogate);
            // Skips the second unit of the pair; the loop's own step skips the first.
            i += 2;
        }
        if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else if (unit < 0x800) {
            utf8 += static_cast<char>(kTwoByteLead | (unit >> kContinuationBits));
            utf8 += continuation(unit, 0);
        } else if (unit < kFirstSupplementary) {
            utf8 += static_cast<char>(kThreeByteLead | (unit >> (2 * kContinuationBits)));
            utf8 += continuation(unit, 1);
            utf8 += continuation(unit, 0);
        } else {
            utf8 += static_cast<char>(kFourByteLead | (unit >> (3 * kContinuationBits)));
            utf8 += continuation(unit, 2);
            utf8 += continuation(unit, 1);
            utf8 += continuation(unit, 0);
        }
    }
    return utf8ToAnsi(utf8);
}

// Goes from code page to UTF-8 to code points to UTF-16, the reverse of wideToAnsi. The units are
// collected first because the length can only be checked once surrogate pairs are counted as two.
void setWideText(const StoredField& field, unsigned char* value, const std::string& ansi) {
    const std::string utf8 = ansiToUtf8(ansi);
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = utf8[i];
        const int extra = lead < 0x80             ? 0
                          : lead < kThreeByteLead ? 1
                          : lead < kFourByteLead  ? 2
                                                  : 3;
        // The lead byte of a longer sequence carries fewer payload bits: the mask is 0x1F for one
        // extra byte, 0x0F for two and 0x07 for three.
        char32_t code = extra == 0 ? lead : lead & (kContinuationPayload >> extra);
        // The size test stops a sequence cut off at the end of the text from reading beyond it.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            code = (code << kContinuationBits) |
                   (static_cast<unsigned char>(utf8[i + k]) & kContinuationPayload);
        }
        i += extra + 1;
        if (code >= kFirstSupplementary) {
            const char32_t above = code - kFirstSupplementary;
            // The high unit takes the upper ten bits and the low unit the lower ten: 0x1F600
            // leaves 0xF600, which splits into D83D and DE00.
            units.push_back(static_cast<std::uint16_t>(kHighSurrogate + (above >> kSurrogateBits)));
            units.push_back(
                static_cast<std::uint16_t>(kLowSurrogate + (above & kSurrogatePayload)));
        } else {
            units.push_back(static_cast<std::uint16_t>(code));
        }
    }
    // Two bytes stay reserved for the closing zero unit, so a field of 22 bytes takes ten units,
    // or five characters that need surrogate pairs.
    if (static_cast<std::int32_t>(units.size() * 2) > field.size - 2) {
        throw ELegacyTableError("Value of field '" + field.name + "' is too long (" +
                                std::to_string((field.size - 2) / 2) + " characters at most)");
    }
    // Clearing the whole field supplies the closing zero unit and removes what a longer earlier
    // value left behind.
    std::memset(value, 0, field.size);
    for (std::size_t i = 0; i < units.size(); ++i) {
        writeLE<std::uint16_t>(value + 2 * i, units[i]);
    }
}

// Dates and times are day counts from 1899-12-30 with the time of day as the fraction.
constexpr int kDayZeroYear = 1899;
constexpr int kDayZeroMonth = 12;
constexpr int kDayZeroDay = 30;
// The calendar date of value 0; value 2 is therefore 1900-01-01.
constexpr std::chrono::sys_days kDayZero =
    std::chrono::sys_days{std::chrono::year{kDayZeroYear} / kDayZeroMonth / kDayZeroDay};
constexpr int kSecondsPerDay = 86400;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
// The fields sscanf fills from a date alone and from a date and a time.
constexpr int kDateFields = 3;
constexpr int kDateTimeFields = 6;
// Room for any date, time or number this file formats, and its terminator.
constexpr std::size_t kFormattedRoom = 40;

// The days from day zero to 0001-01-01 and to 9999-12-31: the dates the format can hold.
constexpr long kFirstDay = -693593;
constexpr long kLastDay = 2958465;

// Splits the value into a whole day and seconds rounded to the nearest one, then prints the part
// the field type asks for. The rounding can carry into the next day, which is why the day is
// settled before the calendar date is worked out.
std::string formatDateTime(const StoredField& field, double value) {
    // A stored value outside the calendar is damage, not a date.
    if (!(value >= kFirstDay && value < kLastDay + 1.0)) {
        throw ELegacyTableError("Value of field '" + field.name + "' is not a valid date");
    }
    const TLegacyFieldType type = field.type;
    // Rounding down keeps the time of day positive before day zero: -1.25 becomes day -2 and 0.75,
    // which is 18:00:00 on 1899-12-28. parseDateTime adds the two parts back in the same way.
    const double days = std::floor(value);
    long seconds = std::lround((value - days) * static_cast<double>(kSecondsPerDay));
    long dayCount = static_cast<long>(days);
    // A fraction such as 0.999999 is 86399.9 seconds and rounds to 86400, which would print as
    // 24:00:00; it becomes 00:00:00 of the following day.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        ++dayCount;
    }
    // The carry above can step past 9999-12-31, and the year would then need five digits. Such a
    // value is shown as the last second of the last day.
    if (dayCount > kLastDay) {
        dayCount = kLastDay;
        seconds = kSecondsPerDay - 1;
    }
    const std::chrono::year_month_day date{kDayZero + std::chrono::days{dayCount}};
    char text[kFormattedRoom];
    const int y = static_cast<int>(date.year());
    const unsigned mo = static_cast<unsigned>(date.month());
    const unsigned d = static_cast<unsigned>(date.day());
    const long h = seconds / kSecondsPerHour;
    const long mi = seconds / kSecondsPerMinute % kMinutesPerHour;
    const long s = seconds % kSecondsPerMinute;
    if (type == ftDate) {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, mo, d);
    } else if (type == ftTime) {
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", h, mi, s);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", y, mo, d, h, mi, s);
    }
    return text;
}

// Sets ok and returns 0 when it is false, so the result means nothing until ok is checked. For
// example, 2000-01-01 12:00:00 gives 36526.5.
double parseDateTime(TLegacyFieldType type, const std::string& text, bool& ok) {
    // Starting from day zero makes a time on its own a bare fraction: 06:00:00 gives 0.25. A date
    // on its own keeps midnight and gives a whole number.
    int y = kDayZeroYear, mo = kDayZeroMonth, d = kDayZeroDay, h = 0, mi = 0, s = 0;
    int n = 0;
    if (type == ftTime) {
        // The position stored by %n is not counted in sscanf's result, so three numbers mean a
        // full match.
        ok = std::sscanf(text.c_str(), "%d:%d:%d%n", &h, &mi, &s, &n) == 3;
    } else {
        const int fields =
            std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%n", &y, &mo, &d, &h, &mi, &s, &n);
        // Three fields are a date alone and six a date with its time; anything between is a time
        // that breaks off.
        ok = fields == kDateFields || fields == kDateTimeFields;
        if (fields == kDateFields) {
            // After a date alone the first scan stopped before its %n and left n at 0, so a second
            // scan finds where the date ends.
            std::sscanf(text.c_str(), "%*d-%*d-%*d%n", &n);
        }
    }
    // The match must reach the end of the text, which refuses trailing characters: "2000-01-01x"
    // matches 10 of 11.
    ok = ok && static_cast<std::size_t>(n) == text.size();
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month(mo),
                                           std::chrono::day(d)};
    // The numbers can parse and still name no day, such as 30 February.
    ok = ok && date.ok();
    if (!ok) {
        return 0;
    }
    const double days = (std::chrono::sys_days{date} - kDayZero).count();
    return days + static_cast<double>(h * kSecondsPerHour + mi * kSecondsPerMinute + s) /
                      static_cast<double>(kSecondsPerDay);
}

std::string formatFloat(double value) {
    char text[kFormattedRoom];
    // Fifteen significant digits hide binary rounding noise, so 0.1 prints as "0.1". A double that
    // needs 16 or 17 digits does not come back exactly from this text.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

[[noreturn]] void notAValue(const StoredField& field, const std::string& text) {
    throw ELegacyTableError("'" + text + "' is not a valid value for field '" + field.name + "'");
}

// Accepts decimal text whose value lies from low to high, both included. The bounds let one parser
// serve each integer width, and callers can narrow the result without losing bits.
long long parseInteger(const StoredField& field, const std::string& text, long long low,
                       long long high) {
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test: strtoll leaves end on the closing zero there, just as after a
    // full match.
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
        notAValue(field, text);
    }
    return value;
}

// Compares instead of subtracting, since a difference could overflow for large values of opposite
// sign.
template <typename T> int compareNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// The flag bits must be set one by one because a zero bit means "not NULL"; a slot of plain zeros
// would hold real zeros and empty strings.
RecordBytes blankRecord(const RecordLayout& layout, std::size_t fieldCount) {
    RecordBytes record(layout.slotSize(), 0);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        setFieldNull(record, layout, i, true);
    }
    return record;
}

bool isFieldNull(const RecordBytes& record, const RecordLayout& layout, std::size_t field) {
    // Eight fields share a byte, lowest bit first: field 10 is bit 2 of the second flag byte.
    return (record[layout.nullFlagsOffset() + field / 8] >> (field % 8)) & 1;
}

// Changes the flag alone. The value bytes stay as they were, and storing a value with setFieldText
// does not clear the flag.
void setFieldNull(RecordBytes& record, const RecordLayout& layout, std::size_t field, bool null) {
    unsigned char& flags = record[layout.nullFlagsOffset() + field / 8];
    const auto bit = static_cast<unsigned char>(1u << (field % 8));
    flags = null ? (flags | bit) : (flags & ~bit);
}

std::int32_t recordRowId(const RecordBytes& record, const RecordLayout& layout) {
    return readLE<std::int32_t>(record.data() + layout.rowIdOffset());
}

void setRecordRowId(RecordBytes& record, const RecordLayout& layout, std::int32_t rowId) {
    writeLE<std::int32_t>(record.data() + layout.rowIdOffset(), rowId);
}

std::string fieldText(const StoredField& field, const unsigned char* v) {
    switch (field.type) {
    case ftString:
        // A text fills at most all but the last byte, which ends it: one that runs on is
        // damage, and cutting it would change a value without a word.
        if (!std::memchr(v, 0, field.size)) {
            throw ELegacyTableError("Value of field '" + field.name + "' is not terminated");
        }
        return std::string(storedString(field, v));
    case ftWideString:
        return wideToAnsi(field, v);
    case ftSmallint:
        return std::to_string(readLE<std::int16_t>(v));
    case ftWord:
        return std::to_string(readLE<std::uint16_t>(v));
    case ftBoolean:
        // Any nonzero value reads as true, though setFieldText stores only 1 or 0.
        return readLE<std::int16_t>(v) != 0 ? "True" : "False";
    case ftInteger:
    case ftAutoInc:
        return std::to_string(readLE<std::int32_t>(v));
    case ftLargeint:
        return std::to_string(readLE<std::int64_t>(v));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return formatFloat(readLE<double>(v));
    case ftDate:
    case ftTime:
    case ftDateTime:
        return formatDateTime(field, readLE<double>(v));
    case ftBytes:
        // Returns the full field size, including the zeros that pad a shorter value.
        return std::string(reinterpret_cast<const char*>(v), field.size);
    default:
        // Types without a text form here, blobs among them, give an empty string, whereas
        // setFieldText throws for them.
        return {};
    }
}

void setFieldText(const StoredField& field, unsigned char* v, const std::string& text) {
    switch (field.type) {
    case ftString:
        // A text as long as the field would leave no room for its closing zero, and a zero inside
        // it would cut it short when read back. A field of 11 bytes takes up to 10.
        if (static_cast<std::int32_t>(text.size()) >= field.size ||
            text.find('\0') != std::string::npos) {
            throw ELegacyTableError("Value of field '" + field.name + "' is too long (" +
                                    std::to_string(field.size - 1) + " characters at most)");
        }
        // Removes the tail of a longer earlier value and leaves the closing zero in place.
        std::memset(v, 0, field.size);
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the zeros above end it
        std::memcpy(v, text.data(), text.size());
        return;
    case ftWideString:
        setWideText(field, v, text);
        return;
    case ftSmallint:
        writeLE<std::int16_t>(
            v, static_cast<std::int16_t>(parseInteger(field, text, INT16_MIN, INT16_MAX)));
        return;
    case ftWord:
        writeLE<std::uint16_t>(
            v, static_cast<std::uint16_t>(parseInteger(field, text, 0, UINT16_MAX)));
        return;
    case ftInteger:
    case ftAutoInc:
        writeLE<std::int32_t>(
            v, static_cast<std::int32_t>(parseInteger(field, text, INT32_MIN, INT32_MAX)));
        return;
    case ftLargeint:
        writeLE<std::int64_t>(v, parseInteger(field, text, INT64_MIN, INT64_MAX));
        return;
    case ftBoolean:
        // Only the exact spellings fieldText produces are accepted; "true" or "1" throws.
        if (text != "True" && text != "False") {
            notAValue(field, text);
        }
        writeLE<std::int16_t>(v, text == "True" ? 1 : 0);
        return;
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The same full-match test as in parseInteger: the text must not be empty and nothing may
        // follow the number.
        if (text.empty() || *end != '\0') {
            notAValue(field, text);
        }
        writeLE<double>(v, value);
        return;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        bool ok = false;
        const double value = parseDateTime(field.type, text, ok);
        if (!ok) {
            notAValue(field, text);
        }
        writeLE<double>(v, value);
        return;
    }
    case ftBytes:
        // Bytes need no closing zero, so a value may fill the whole field. A shorter one is
        // padded: two bytes stored in a field of four read back as four.
        if (static_cast<std::int32_t>(text.size()) > field.size) {
            notAValue(field, text);
        }
        std::memset(v, 0, field.size);
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the zeros above end it
        std::memcpy(v, text.data(), text.size());
        return;
    default:
        throw ELegacyTableError("Field '" + field.name + "' cannot be set as text");
    }
}

// Only the sign of the result has meaning, as memcmp may return more than 1 or less than -1. The
// caseInsensitive argument affects the two string types alone.
int compareFieldValues(const StoredField& field, const unsigned char* a, const unsigned char* b,
                       bool caseInsensitive) {
    switch (field.type) {
    case ftString:
        // Unlike fieldText, this does not refuse a text without a closing zero; it compares up to
        // the field's size.
        return compareAnsiText(storedString(field, a), storedString(field, b), caseInsensitive);
    case ftWideString:
        // Both values are converted to code-page text on each call, so sorting by a wide string
        // costs more than by a plain one.
        return compareAnsiText(wideToAnsi(field, a), wideToAnsi(field, b), caseInsensitive);
    case ftSmallint:
    case ftBoolean:
        return compareNumbers(readLE<std::int16_t>(a), readLE<std::int16_t>(b));
    case ftWord:
        return compareNumbers(readLE<std::uint16_t>(a), readLE<std::uint16_t>(b));
    case ftInteger:
    case ftAutoInc:
        return compareNumbers(readLE<std::int32_t>(a), readLE<std::int32_t>(b));
    case ftLargeint:
        return compareNumbers(readLE<std::int64_t>(a), readLE<std::int64_t>(b));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
        // Dates and times are day counts, so their numeric order is their order in time.
        return compareNumbers(readLE<double>(a), readLE<double>(b));
    default:
        return std::memcmp(a, b, field.size);
    }
}

} // namespace korvane::legacy
