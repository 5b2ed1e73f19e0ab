/*
 * Checks that parameters are found by name without case, convert their value when it is read, and
 * pass values to a rebuilt list by name.
 */
#include "platform/db/Params.h"

#include "platform/db/DatabaseError.h"

#include <gtest/gtest.h>

namespace korvane::db {
namespace {

TEST(Params, FoundByNameWithoutCase) {
    TParams params;
    params.CreateParam(TFieldType::ftString, "Code").SetAsString("07");
    params.CreateParam(TFieldType::ftUnknown, "Site");
    EXPECT_EQ(params.ParamByName("CODE").AsString(), "07");
    // Comparing addresses shows that the list hands out its own element, not a copy.
    EXPECT_EQ(params.FindParam("site"), &params[1]);
    EXPECT_EQ(params.FindParam("Label"), nullptr);
    try {
        params.ParamByName("Label");
        FAIL() << "found";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'Label' not found");
    }
}

TEST(Params, ValuesAreTypedAndMayBeNull) {
    TParam param("P");
    EXPECT_TRUE(param.IsNull());
    EXPECT_EQ(param.DataType(), TFieldType::ftUnknown);
    param.SetAsInteger(42);
    EXPECT_EQ(param.DataType(), TFieldType::ftInteger);
    EXPECT_EQ(param.AsString(), "42");
    param.SetAsString("17");
    EXPECT_EQ(param.DataType(), TFieldType::ftString);
    EXPECT_EQ(param.AsInteger(), 17);
    // The setter accepts text that is no number; the conversion, and its failure, come only when
    // AsInteger reads it.
    param.SetAsString("x17");
    EXPECT_THROW(param.AsInteger(), EDatabaseError);
    param.SetAsBoolean(true);
    EXPECT_EQ(param.AsInteger(), 1);
    // Clear drops the value but keeps the type of the last setter, here Boolean.
    param.Clear();
    EXPECT_TRUE(param.IsNull());
    EXPECT_EQ(param.DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(param.AsString(), "");
}

TEST(Params, AssignValuesKeepsValuesOfNamesakes) {
    TParams old;
    old.CreateParam(TFieldType::ftString, "Code").SetAsString("03");
    old.CreateParam(TFieldType::ftString, "Gone").SetAsString("x");
    TParams rebuilt;
    rebuilt.CreateParam(TFieldType::ftUnknown, "Site");
    rebuilt.CreateParam(TFieldType::ftUnknown, "code");
    // "code" takes value and type from "Code" but keeps its own spelling; "Site" has no namesake
    // and stays null, and "Gone" is not added.
    rebuilt.AssignValues(old);
    EXPECT_TRUE(rebuilt[0].IsNull());
    EXPECT_EQ(rebuilt[1].AsString(), "03");
    EXPECT_EQ(rebuilt[1].DataType(), TFieldType::ftString);
    EXPECT_EQ(rebuilt[1].Name(), "code");
    EXPECT_EQ(rebuilt.Count(), 2);
}

} // namespace
} // namespace korvane::db
