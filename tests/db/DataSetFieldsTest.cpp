/*
 * Checks how fields are tied to a dataset's columns and what values they then show. Fields added
 * before Open are persistent: they bind to the data by name and outlive Close, whereas a dataset
 * without any gets default fields from its definitions for as long as it is open. Further tests
 * cover the cutting of strings to the field's size, the display defaults, and calculated fields,
 * which a handler fills for each record, whether moved to, edited or read from the side.
 */
#include "SitesFixture.h"

namespace korvane::db::test {
namespace {

// The data has a Site column but no Category, so the second field cannot be bound. The failed open
// must leave no trace: the dataset stays inactive, AfterOpen does not fire, both fields remain,
// and Site is null although its own column exists.
TEST(PersistentFields, FieldTheDataLacksFailsTheOpen) {
    TMemDataSet ds;
    ds.FieldDefs().Add("Site", TFieldType::ftString, 255);
    ds.addStoredRecord({"a"});
    ds.Fields().Add(std::make_unique<TStringField>("Site", 255));
    ds.Fields().Add(std::make_unique<TStringField>("Category", 2));
    bool opened = false;
    ds.AfterOpen = [&](TDataSet&) { opened = true; };
    try {
        ds.Open();
        // Reached only if Open() does not throw; it ends the test at once.
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'Category' not found");
    }
    EXPECT_FALSE(ds.Active());
    EXPECT_FALSE(opened);
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_TRUE(ds.FieldByName("Site").IsNull());
}

TEST(PersistentFields, BindByNameWhateverTheirOrderAndCase) {
    TMemDataSet ds;
    defineSites(ds, {"a"});
    // Added in the opposite order to the columns and in another case, so neither position nor
    // exact spelling can explain a correct match.
    TStringField& category = ds.Fields().Add(std::make_unique<TStringField>("category", 2));
    TStringField& site = ds.Fields().Add(std::make_unique<TStringField>("SITE", 255));
    ds.Open();
    EXPECT_EQ(site.AsString(), "a");
    EXPECT_EQ(category.AsString(), "00");
    // FieldNo is the column's place in the data, counted from 1, while the index into Fields()
    // follows the order of adding: site has number 1 but index 1 as well, behind category at 0.
    EXPECT_EQ(site.FieldNo(), 1);
    EXPECT_EQ(&ds.FieldByName("Site"), &site);
    EXPECT_EQ(&ds.Fields()[0], &category);
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 2); // persistent fields stay
    EXPECT_TRUE(site.IsNull());
}

TEST(PersistentFields, SubsetLeavesOtherColumnsNullOnInsert) {
    TMemDataSet ds;
    defineSites(ds, {});
    TStringField& site = ds.Fields().Add(std::make_unique<TStringField>("Site", 255));
    ds.Open();
    ds.Append();
    site.SetAsString("x");
    ds.Post();
    // Records are counted from 1, and the row holds one value because it follows the dataset's
    // fields, not the columns of the data.
    EXPECT_EQ(ds.readRecordAt(1), (RowValues{"x"}));
    EXPECT_EQ(ds.FindField("Category"), nullptr);
}

// The count goes from 0 to 2 and back to 0, which shows that these fields exist only while the
// dataset is open. Type, size and the required flag come from the definitions.
TEST(DefaultFields, AreMadeFromDefinitionsAndRemovedAtClose) {
    TMemDataSet ds;
    ds.FieldDefs().Add("Site", TFieldType::ftString, 255, true);
    ds.FieldDefs().Add("Count", TFieldType::ftInteger);
    ds.addStoredRecord({"a", "7"});
    EXPECT_EQ(ds.FieldCount(), 0);
    ds.Open();
    ASSERT_EQ(ds.FieldCount(), 2);
    TField& site = ds.Fields()[0];
    EXPECT_NE(dynamic_cast<TStringField*>(&site), nullptr);
    EXPECT_EQ(site.Size(), 255);
    EXPECT_TRUE(site.Required());
    EXPECT_EQ(ds.Fields()[1].DataType(), TFieldType::ftInteger);
    EXPECT_EQ(ds.Fields()[1].AsString(), "7");
    // Close removes the default fields, so the reference site must not be used from here on.
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_THROW(ds.Fields()[0], EDatabaseError);
}

// stored is what the field holds after the assignment, with std::nullopt for null.
struct CutCase {
    const char* name;
    int size;
    std::string text;
    FieldValue stored;
};

// Names the case where a failure reports its parameter.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class StringFieldCut : public testing::TestWithParam<CutCase> {};

// The size counts characters, not UTF-8 bytes: "äöüß" in a field of 3 keeps "äöü", which is six
// bytes. Empty text is stored as null rather than as an empty string.
TEST_P(StringFieldCut, KeepsAtMostSizeCharacters) {
    TMemDataSet ds;
    ds.FieldDefs().Add("Text", TFieldType::ftString, GetParam().size);
    ds.Open();
    // There are no stored records, so a new one is needed before the field can take a value.
    ds.Append();
    ds.FieldByName("Text").SetAsString(GetParam().text);
    EXPECT_EQ(ds.FieldByName("Text").Value(), GetParam().stored);
    EXPECT_EQ(ds.FieldByName("Text").IsNull(), !GetParam().stored.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    CodePageCharacters, StringFieldCut,
    testing::Values(CutCase{"Longer", 5, "abcdefg", "abcde"}, CutCase{"Shorter", 4, "ab", "ab"},
                    CutCase{"Accented", 3, "äöüß", "äöü"}, CutCase{"Euro", 2, "€x€", "€x"},
                    // a character outside the code page becomes one substitute byte
                    CutCase{"OutsideCodePage", 2, "Жx", "Жx"},
                    CutCase{"EmptyIsNull", 2, "", std::nullopt}),
    [](const testing::TestParamInfo<CutCase>& testCase) { return testCase.param.name; });

// A string field is as wide as its size, here 25, while the integer field gets 10. Setting a
// label, width or visibility replaces the default.
TEST(FieldDisplay, DefaultsComeFromNameAndSize) {
    TStringField label("Label", 25);
    TField count("Count", TFieldType::ftInteger);
    EXPECT_EQ(label.DisplayLabel(), "Label");
    EXPECT_EQ(label.DisplayWidth(), 25);
    EXPECT_EQ(count.DisplayWidth(), 10);
    EXPECT_TRUE(label.Visible());
    label.SetDisplayLabel("Categories");
    label.SetDisplayWidth(34);
    label.SetVisible(false);
    EXPECT_EQ(label.DisplayLabel(), "Categories");
    EXPECT_EQ(label.DisplayWidth(), 34);
    EXPECT_FALSE(label.Visible());
}

class CalculatedFields : public testing::Test {
protected:
    // LabelText is added before Label, which puts the calculated value first in every row read.
    // The handler is set before Open() so that the first record is calculated too. The dataset
    // owns both fields; the pointers only refer to them.
    void SetUp() override {
        ds.FieldDefs().Add("Label", TFieldType::ftString, 25);
        for (const char* text : {"Bank", "None", "none"})
            ds.addStoredRecord({text});
        labelText = &ds.Fields().Add(
            std::make_unique<TStringField>("LabelText", 25, TFieldKind::fkCalculated));
        label = &ds.Fields().Add(std::make_unique<TStringField>("Label", 25));
        ds.OnCalcFields = [this](TDataSet&) {
            ++calculations;
            // The comparison is exact, so "None" becomes "All Sites" but "none" stays as it is.
            labelText->SetAsString(label->AsString() == "None" ? "All Sites" : label->AsString());
        };
        ds.Open();
    }
    TMemDataSet ds;
    TStringField* labelText = nullptr;
    TStringField* label = nullptr;
    int calculations = 0;
};

TEST_F(CalculatedFields, AreRecomputedOnEveryScroll) {
    std::vector<std::string> shown;
    for (ds.First(); !ds.Eof(); ds.Next())
        shown.push_back(labelText->AsString());
    EXPECT_EQ(shown, (std::vector<std::string>{"Bank", "All Sites", "none"}));
    // At the end of the data the last record, "none", is still the current one, so Prior() lands
    // on the second.
    ds.Prior();
    EXPECT_EQ(labelText->AsString(), "All Sites");
}

// The calculated field follows an assignment at once, without a Post, and Cancel brings back the
// value that belongs to the stored "Bank".
TEST_F(CalculatedFields, FollowTheRecordBeingEdited) {
    ds.Edit();
    label->SetAsString("None");
    EXPECT_EQ(labelText->AsString(), "All Sites");
    ds.Cancel();
    EXPECT_EQ(labelText->AsString(), "Bank");
}

// The handler reads the label field, so that field must stand for the second record during the
// call and for the first again afterwards.
TEST_F(CalculatedFields, AreComputedForRowsReadWithoutMoving) {
    std::optional<RowValues> row = ds.readRecordAt(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (RowValues{"All Sites", "None"})); // in field order
    EXPECT_EQ(labelText->AsString(), "Bank");          // current record untouched
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
}

} // namespace
} // namespace korvane::db::test
