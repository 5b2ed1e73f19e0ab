#pragma once

#include "legacy/tables/MemoryInnerFiles.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyQuery.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/Collation.h"
#include "platform/os/LittleEndian.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::legacy::test {

using Row = std::vector<std::optional<std::string>>;
using enum TLegacyFieldType;

inline const std::vector<TLegacyFieldDef> kOlderPasswordFields = {
    {"Site", ftString, 255, false},    {"UserName", ftString, 40, false},
    {"Note", ftString, 255, false},    {"URL", ftString, 255, false},
    {"Password", ftString, 40, false},
};

// A legacy database "Data" over an in-memory container, with helpers that write and read
// tables through the components.
class LegacyTableTest : public ::testing::Test {
protected:
    LegacyTableTest() {
        setCollationLocale("en_US");
        db.SetDatabaseName("Data");
        db.SetDatabaseFileName("Data.edb");
        db.SetPassword("secret");
    }

    void bind(TLegacyTable& table, const std::string& name) {
        table.SetDatabaseName("Data");
        table.SetTableName(name);
    }

    // Creates a table with an optional index "<first field>_ndx" on its first field.
    void createTable(const std::string& name, const std::vector<TLegacyFieldDef>& fields,
                     std::optional<std::uint8_t> indexOptions = ixPrimary,
                     bool autoIndexes = false) {
        TLegacyTable table;
        bind(table, name);
        table.FieldDefs() = fields;
        table.SetAutoIndexes(autoIndexes);
        table.CreateTable();
        if (indexOptions) {
            table.AddIndex(fields[0].Name + "_ndx", fields[0].Name, *indexOptions);
        }
    }

    void insertRows(const std::string& name, const std::vector<Row>& rows) {
        TLegacyTable table;
        bind(table, name);
        table.Open();
        for (const Row& row : rows) {
            table.Insert();
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (row[i]) {
                    table.Fields(static_cast<int>(i)).SetAsString(*row[i]);
                }
            }
            table.Post();
        }
    }

    // Every record in the order of indexFieldNames, NULL as nullopt.
    std::vector<Row> readRows(const std::string& name, const std::string& indexFieldNames = "") {
        TLegacyTable table;
        bind(table, name);
        table.SetIndexFieldNames(indexFieldNames);
        table.Open();
        std::vector<Row> rows;
        for (table.First(); !table.Eof(); table.Next()) {
            Row row;
            for (int i = 0; i < table.FieldCount(); ++i) {
                TLegacyField& field = table.Fields(i);
                row.push_back(field.IsNull() ? std::nullopt
                                             : std::optional<std::string>(field.AsString()));
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::vector<unsigned char>& bytes(const std::string& name) { return files->bytes(name); }
    std::int32_t intAt(const std::string& name, std::size_t offset) {
        return readLE<std::int32_t>(bytes(name).data() + offset);
    }

    std::shared_ptr<MemoryContainerStore> store = std::make_shared<MemoryContainerStore>();
    std::shared_ptr<MemoryInnerFileSystem> files = store->add("Data.edb", "secret");
    TLegacyDatabase db{store};
};

inline Row row(std::initializer_list<std::optional<std::string>> values) {
    return Row(values);
}

} // namespace korvane::legacy::test
