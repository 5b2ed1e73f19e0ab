/*
 * Carries a test from a legacy file to the converted one: makeLegacyTable() writes tables into
 * Data.edb, the test runs Convert() on the module, and readNew() opens the resulting Data.abs and
 * checks it. The helpers meet in the files, whose paths the fixture holds: each opens a database
 * of its own and closes it before returning, so the module finds the files finished. Legacy tables
 * therefore have to be made before Convert() is called. What the module tells the user is
 * collected in ui, where the tests look for the messages they expect.
 */
#pragma once

// What the conversion module's tests share: legacy files made through the legacy layer, the
// new Data.abs read back through the engine, and the module under test in a folder of the
// test's own.
#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "engine/api/DatabaseCheck.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "migrava/Data.h"
#include "migrava/EngineDatabase.h"
#include "platform/os/Collation.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::migrava {

using enum legacy::TLegacyFieldType;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;
using test::ScriptedUiServices;

inline const std::vector<legacy::TLegacyFieldDef> kOlderSiteFields = {
    {"Site", ftString, 255}, {"UserName", ftString, 40}, {"Note", ftString, 255},
    {"URL", ftString, 255},  {"Password", ftString, 40},
};
// The older fields in the same order plus Category, which holds a Code of the Categories table.
// Values are matched to fields by position, so a row for this layout carries its category code
// sixth.
inline const std::vector<legacy::TLegacyFieldDef> kLastSiteFields = {
    {"Site", ftString, 255}, {"UserName", ftString, 40}, {"Note", ftString, 255},
    {"URL", ftString, 255},  {"Password", ftString, 40}, {"Category", ftString, 2},
};
inline const std::vector<legacy::TLegacyFieldDef> kCategoryFields = {{"Label", ftString, 25},
                                                                     {"Code", ftString, 2}};

// A missing file gives an empty string and no error, so the result alone does not show that a file
// exists.
inline std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's bytes and modification time, to show that nothing wrote to it.
struct FileState {
    std::string bytes;
    // Catches a write that puts back the same bytes, which the content alone would not show.
    std::filesystem::file_time_type modified;
    bool operator==(const FileState&) const = default;
};
inline FileState stateOf(const std::string& path) {
    return {contents(path), std::filesystem::last_write_time(path)};
}

// Points the temporary folder at a folder of the test's own while it lives.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) {
            // Copied into a string, because setenv() may invalidate the pointer that getenv()
            // returned.
            old_ = old;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    // Empty when TMPDIR was not set before; the destructor then removes the variable instead of
    // leaving it set to empty text.
    std::optional<std::string> old_;
};

class DataModTest : public ::testing::Test {
protected:
    DataModTest() {
        // Key order depends on the collation, so it is fixed here rather than left to the machine
        // that runs the tests.
        setCollationLocale("en_US");
        mod->SetDatabaseName(legacyPath);
        mod->SetPassword("Master pw");
    }

    // A legacy table in Data.edb under password, its rows inserted in the order given.
    void makeLegacyTable(const std::string& name,
                         const std::vector<legacy::TLegacyFieldDef>& fields, const Rows& rows,
                         std::uint8_t indexOptions = legacy::ixPrimary,
                         const std::string& password = "Master pw") {
        legacy::TLegacyDatabase db(std::make_shared<legacy::SingleFileContainerStore>());
        db.SetDatabaseName("Made");
        db.SetDatabaseFileName(legacyPath);
        db.SetPassword(password);
        legacy::TLegacyTable table;
        table.SetDatabaseName("Made");
        table.SetTableName(name);
        table.FieldDefs() = fields;
        table.CreateTable();
        // Any table not called Categories is expected to have a Site field.
        const std::string key = name == "Categories" ? "Code" : "Site";
        table.AddIndex(key + "_ndx", key, indexOptions);
        table.Open();
        for (const Row& row : rows) {
            table.Insert();
            for (std::size_t i = 0; i < row.size(); ++i) {
                // An empty entry is skipped, which leaves the field NULL; readLegacy() gives it
                // back as empty text.
                if (!row[i].empty()) {
                    table.Fields(static_cast<int>(i)).SetAsString(row[i]);
                }
            }
            table.Post();
        }
        db.Close();
    }

    // The legacy table's field names and its rows in key order, NULL as empty text.
    std::pair<Row, Rows> readLegacy(const std::string& name, const std::string& key) {
        legacy::TLegacyDatabase db(std::make_shared<legacy::SingleFileContainerStore>());
        db.SetDatabaseName("Made");
        db.SetDatabaseFileName(legacyPath);
        db.SetPassword("Master pw");
        legacy::TLegacyTable table;
        table.SetDatabaseName("Made");
        table.SetTableName(name);
        // Relies on the index that makeLegacyTable() put on the key field.
        table.SetIndexFieldNames(key);
        table.Open();
        Row names;
        for (int i = 0; i < table.FieldCount(); ++i) {
            names.push_back(table.Fields(i).FieldName());
        }
        Rows rows;
        for (table.First(); !table.Eof(); table.Next()) {
            Row row;
            for (int i = 0; i < table.FieldCount(); ++i) {
                row.push_back(table.Fields(i).AsString());
            }
            rows.push_back(row);
        }
        db.Close();
        return {names, rows};
    }

    // Both tables of the new file through the engine, columns by name and rows in key
    // order; fails the test when the file does not pass the engine's check.
    struct NewFile {
        Row siteColumns, categoryColumns;
        Rows sites, categories;
    };
    NewFile readNew(const std::string& path, const std::string& password = "Master pw",
                    FileSystem& fs = osFileSystem()) {
        engine::TABSDatabase db(fs);
        db.SetDatabaseName("Check");
        db.SetDatabaseFileName(path);
        db.SetPassword(password);
        db.SetSilentMode(true);
        db.Open();
        // An empty list means that the check found nothing; comparing the lists prints the
        // findings when there are some.
        EXPECT_EQ(engine::CheckDatabase(db), std::vector<std::string>());
        NewFile file;
        // Appends to the caller's vectors, so they are passed in empty. The table is closed before
        // the database it belongs to.
        auto read = [&](const std::string& name, const std::string& key, Row& columns, Rows& rows) {
            engine::TABSTable table;
            table.SetDatabaseName("Check");
            table.SetTableName(name);
            table.SetIndexFieldNames(key);
            table.Open();
            for (int i = 0; i < table.Fields().Count(); ++i) {
                columns.push_back(table.Fields()[i].FieldName());
            }
            for (table.First(); !table.Eof(); table.Next()) {
                Row row;
                for (int i = 0; i < table.Fields().Count(); ++i) {
                    row.push_back(table.Fields()[i].AsString());
                }
                rows.push_back(row);
            }
            table.Close();
        };
        read("Passwords", "Site", file.siteColumns, file.sites);
        read("Categories", "Code", file.categoryColumns, file.categories);
        db.Close();
        return file;
    }

    // A new file as an earlier conversion left it, with one site.
    void convertOnce(const Rows& sites) {
        makeLegacyTable("Passwords", kLastSiteFields, sites);
        makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
        mod->Convert();
        // A failure here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(mod->State(), dmsNormal);
    }

    void expectEmptyNewFile() {
        NewFile file = readNew(absPath);
        EXPECT_EQ(file.siteColumns,
                  (Row{"Site", "UserName", "Note", "URL", "Password", "Category"}));
        EXPECT_EQ(file.categoryColumns, (Row{"Label", "Code"}));
        EXPECT_TRUE(file.sites.empty());
        EXPECT_TRUE(file.categories.empty());
    }

    // Members are built in this order and destroyed in reverse. scoped refers to ui, the paths
    // come from dir, and mod comes last, so it is destroyed while the message services and the
    // folder still exist.
    ScriptedUiServices ui;
    ui::ScopedUiServices scoped{ui};
    korvane::test::TempDir dir;
    std::string legacyPath = dir.file("Data.edb");
    std::string absPath = dir.file("Data.abs");
    std::string asidePath = dir.file("Data_.abs");
    // Looked for after failed conversions, which must leave no unfinished file behind.
    std::string partialPath = dir.file("Data.abs.converting");
    std::unique_ptr<TDataMod> mod = std::make_unique<TDataMod>(std::make_unique<TEngineDatabase>());
};

} // namespace korvane::migrava
