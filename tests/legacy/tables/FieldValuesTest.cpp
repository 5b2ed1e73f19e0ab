/*
 * Turns eight stored bytes of a date, time or date-time field into text, first for values at the
 * edges of the calendar and then for values beyond them, which must throw instead of giving text.
 */
#include "legacy/tables/FieldValues.h"

#include "legacy/tables/LegacyTableError.h"
#include "platform/os/LittleEndian.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::legacy {
namespace {

using enum TLegacyFieldType;

std::string dateText(TLegacyFieldType type, double stored) {
    const StoredField field{"When", type, 8, false, 0};
    unsigned char bytes[8];
    writeLE<double>(bytes, stored);
    return fieldText(field, bytes);
}

TEST(FieldValues, StoredDatesOutsideTheCalendarAreDamage) {
    // Day counts run from 1899-12-30; the fraction is the time of day.
    const struct {
        TLegacyFieldType type;
        double stored;
        const char* text;
    } valid[] = {
        {ftDate, 0, "1899-12-30"},
        {ftDate, -693593, "0001-01-01"},
        {ftDateTime, 2958465.5, "9999-12-31 12:00:00"},
        {ftDateTime, 2958465.9999999, "9999-12-31 23:59:59"},
        {ftTime, 0.75, "18:00:00"},
    };
    // The last date-time case lies about 0.009 seconds before midnight and must still read
    // 23:59:59. Seconds are therefore cut, since rounding up would land on a day past the end of
    // the calendar.
    for (const auto& c : valid)
        EXPECT_EQ(dateText(c.type, c.stored), c.text) << c.stored;

    // 2958466 and -693594 lie one day beyond either end of the valid range. The time type is tried
    // as well, so a value shown without its date still needs a day inside the calendar.
    const double damaged[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              7.6365e+218,
                              -1e300,
                              2958466,
                              -693594};
    for (double stored : damaged)
        for (TLegacyFieldType type : {ftDate, ftTime, ftDateTime}) {
            try {
                dateText(type, stored);
                ADD_FAILURE() << stored << " was read as a date";
            } catch (const ELegacyTableError& e) {
                EXPECT_STREQ(e.what(), "Value of field 'When' is not a valid date");
            }
        }
}

} // namespace
} // namespace korvane::legacy
