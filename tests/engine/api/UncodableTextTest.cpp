/*
 * Checks that text the code page cannot hold is refused with a native error, as a password and as
 * field text, and that a refusal leaves the stored data as it was. PasswordText takes a table of
 * passwords through create, change and open; a null `refused` picks the branch where the password
 * has to work. StoredText opens a table with one row, lets inserts and edits fail on it, then
 * reopens it to compare.
 */
#include "ApiFixture.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/Files.h"

namespace korvane::engine::test {
namespace {

struct PasswordCase {
    const char* name;
    const char* password;
    const char* refused; // the character named when the code page cannot hold it, else null
};

// Names the case where a failure reports its parameter.
void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

// Passwords become code-page bytes before they key the cipher. One the code page cannot
// hold must never be replaced: "пароль" and "жжжжжж" would both become six replacement
// bytes and open each other's vault.
class PasswordText : public ApiFixture, public testing::WithParamInterface<PasswordCase> {
protected:
    // The native code and message of what action raises; 0 when nothing.
    static std::pair<uint32_t, std::string> errorOf(const std::function<void()>& action) {
        // Only EABSException becomes a pair; any other exception passes through and fails the
        // test.
        try {
            action();
        } catch (const EABSException& e) {
            return {e.NativeError(), e.Message()};
        }
        return {0, ""};
    }
    // Call it only when the case's `refused` is set: find() must not be given a null pointer.
    void expectRefused(const std::pair<uint32_t, std::string>& error) const {
        EXPECT_EQ(error.first, nativeError::UncodablePassword);
        EXPECT_NE(error.second.find(GetParam().refused), std::string::npos) << error.second;
    }
};

TEST_P(PasswordText, CreateRefusesWhatTheCodePageCannotHoldBeforeAnyFileExists) {
    database.SetPassword(GetParam().password);
    auto error = errorOf([&] { database.CreateDatabase(); });
    if (GetParam().refused) {
        expectRefused(error);
        EXPECT_FALSE(fileExists(path()));
        return;
    }
    EXPECT_EQ(error.first, 0u) << error.second;
    EXPECT_TRUE(CheckDatabaseFile(path(), GetParam().password).empty());
}

TEST_P(PasswordText, ChangeRefusesWhatTheCodePageCannotHoldAndKeepsTheOldFile) {
    database.SetPassword("old");
    database.CreateDatabase();
    // The inner expectation is reached only if ChangePassword returns; when it throws, errorOf
    // hands the error to the checks below.
    auto error = errorOf([&] { EXPECT_EQ(database.ChangePassword(GetParam().password), ""); });
    if (GetParam().refused) {
        expectRefused(error);
        EXPECT_EQ(database.Password(), "old");
        EXPECT_TRUE(CheckDatabaseFile(path(), "old").empty());
    } else {
        EXPECT_EQ(error.first, 0u) << error.second;
        EXPECT_TRUE(CheckDatabaseFile(path(), GetParam().password).empty());
    }
    // Holds on both branches: neither a finished nor a refused change may leave the temporary copy
    // behind.
    EXPECT_FALSE(fileExists(path() + ".tmp"));
}

TEST_P(PasswordText, NoOtherPasswordOpensAVaultOfReplacementBytes) {
    // The old replacement byte: a vault whose password is six of them.
    database.SetPassword("\x1A\x1A\x1A\x1A\x1A\x1A");
    database.CreateDatabase();
    database.SetPassword(GetParam().password);
    // Opening answers IncorrectPassword in each case, the uncodable ones included, whereas create
    // and change report UncodablePassword.
    EXPECT_EQ(errorOf([&] { database.Open(); }).first, nativeError::IncorrectPassword);
    EXPECT_FALSE(database.Connected());
}

// `refused` names the first character that does not fit: "ab密码" passes over a and b and reports 密,
// not 码. Accented and Euro go beyond ASCII but still fit.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordText,
    testing::Values(PasswordCase{"Ascii", "secret", nullptr},
                    PasswordCase{"Accented", "Grüße à Noël", nullptr},
                    PasswordCase{"Euro", "€100", nullptr}, PasswordCase{"Empty", "", nullptr},
                    PasswordCase{"Cyrillic", "пароль", "'п' (U+043F)"},
                    PasswordCase{"ChineseAfterAscii", "ab密码", "'密' (U+5BC6)"},
                    PasswordCase{"CyrillicOfTheSameLength", "жжжжжж", "'ж' (U+0436)"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A Passwords-like table with one row, "Moscow".
class StoredText : public ApiFixture {
protected:
    // Note is left unset in the row, which is why the test expects it to read as "" at the end.
    void SetUp() override {
        database.CreateDatabase();
        sites = table("Sites", {{"Site", 255}, {"Note", 255}});
        sites->CreateTable();
        sites->AddIndex("Site_ndx", "Site", db::TIndexOptions{db::TIndexOption::ixPrimary});
        sites->Open();
        sites->Insert();
        sites->FieldByName("Site").SetAsString("Moscow");
        sites->Post();
    }
    std::unique_ptr<TABSTable> sites;
};

TEST_F(StoredText, APostTheCodePageCannotHoldFailsAndChangesNothing) {
    const struct {
        bool insert;
        const char* field;
    } cases[] = {{true, "Site"}, {true, "Note"}, {false, "Site"}, {false, "Note"}};
    // The four cases cross insert and update with the indexed Site and the unindexed Note.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.insert ? "insert " : "update ") + c.field);
        sites->First();
        if (c.insert) {
            sites->Insert();
            // Gives the new row a key that fits, so in the Note case only Note can be at fault; in
            // the Site case the Cyrillic text overwrites it.
            sites->FieldByName("Site").SetAsString("Moskva");
        } else {
            sites->Edit();
        }
        // Setting the field is outside the try: the refusal is expected from Post, not from here.
        sites->FieldByName(c.field).SetAsString("Москва");
        try {
            sites->Post();
            ADD_FAILURE() << "posted";
        } catch (const EABSException& e) {
            EXPECT_EQ(e.NativeError(), nativeError::UncodableText);
            EXPECT_NE(e.Message().find("'М' (U+041C)"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.field), std::string::npos) << e.Message();
        }
        // Drops the pending insert or edit so that the next case starts again from the stored row.
        sites->Cancel();
    }
    // Closing table and database first makes the checks read the table afresh, not the state the
    // failed posts left in memory.
    sites->Close();
    database.Close();
    sites->Open();
    EXPECT_EQ(sites->RecordCount(), 1);
    EXPECT_EQ(sites->FieldByName("Site").AsString(), "Moscow");
    EXPECT_EQ(sites->FieldByName("Note").AsString(), "");
}

} // namespace
} // namespace korvane::engine::test
