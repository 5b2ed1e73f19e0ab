/*
 * Checks the native error table while compiling and the raising of EABSException while running.
 * The static assertions stop the build when the duplicate check, the marker count or a named code
 * goes wrong; the two tests then catch a raised error and read back its code and text.
 */
#include "engine/errors/NativeErrors.h"

#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

// The uniqueness check the table is built under, seen to refuse planted duplicates.
constexpr NativeError kSameCode[] = {{20237, "A", "a"}, {10028, "B", "b"}, {20237, "C", "c"}};
constexpr NativeError kSameName[] = {{20237, "A", "a"}, {10028, "A", "b"}};
// Both entries share the text "a": only codes and names have to be unique.
constexpr NativeError kDistinct[] = {{20237, "A", "a"}, {10028, "B", "a"}};
static_assert(!nativeErrorTable::codesAndNamesUnique(kSameCode));
static_assert(!nativeErrorTable::codesAndNamesUnique(kSameName));
static_assert(nativeErrorTable::codesAndNamesUnique(kDistinct));

static_assert(nativeErrorTable::markerCount("Page: %d cannot be addressed. TotalPageCount=%d") ==
              2);
// A doubled percent sign stands for a literal one, so only %s counts.
static_assert(nativeErrorTable::markerCount("100%% sure, %s") == 1);
static_assert(nativeErrorTable::markerCount("no markers") == 0);

// A name reads its code from the table.
static_assert(nativeError::InvalidDatabaseFormat == 20237);
static_assert(nativeError::IncorrectPassword == 30445);

TEST(NativeErrors, RaiseFillsTheTablesTextAndShowsTheCode) {
    try {
        // The argument's own percent sign must come through unformatted.
        raise<nativeError::TableNotFound>("100% Sites");
        FAIL() << "nothing raised";
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), 10028u);
        EXPECT_EQ(e.Text(), "Table not found, table name = 100% Sites");
        EXPECT_STREQ(e.what(), "Table not found, table name = 100% Sites - Native error: 10028");
    }
}

TEST(NativeErrors, ATextWithoutArgumentsIsTakenAsItStands) {
    try {
        raise(nativeError::DataCorruption, "50%d done");
        FAIL() << "nothing raised";
    } catch (const EABSException& e) {
        EXPECT_EQ(e.Text(), "50%d done");
    }
}

} // namespace
} // namespace korvane::engine
