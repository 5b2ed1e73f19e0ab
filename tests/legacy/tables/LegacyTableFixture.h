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

// A string takes one byte more than its size in a record, so these fields fill 256 + 41 + 256 +
// 256 + 41 = 850 bytes. Tests that compute offsets into a record depend on these sizes and their
// order.
inline const std::vector<TLegacyFieldDef> kOlderPasswordFields = {
    {"Site", ftString, 255, false},    {"UserName", ftString, 40, false},
    {"Note", ftString, 255, false},    {"URL", ftString, 255, false},
    {"Password", ftString, 40, false},
};

// Appends the rows to the open table, a nullopt value leaving its field null.
inline void addRows(TLegacyTable& table, const std::vector<Row>& rows) {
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

// A legacy database "Data" over an in-memory container, with helpers that write and read
// tables through the components.
class LegacyTableTest : public ::testing::Test {
protected:
    // The file name and password must match those given to the store below, or the database would
    // not find its container. The collation locale is fixed before any test builds an index on
    // strings.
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
        // The index goes in after the table exists. Passing nullopt leaves it out, for tests that
        // index another field or rely on automatic indexes; otherwise the field list must not be
        // empty.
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
        addRows(table, rows);
    }

    // Every record in the order of indexFieldNames, NULL as nullopt.
    std::vector<Row> readRows(const std::string& name, const std::string& indexFieldNames = "") {
        // With no index names the rows come in record order, which after a delete can differ from
        // the order of insertion.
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

    // Returns the stored bytes themselves, not a copy, so writing to or resizing the result
    // changes the file.
    std::vector<unsigned char>& bytes(const std::string& name) { return files->bytes(name); }
    // There is no bounds check: the file must hold at least four bytes from the offset on.
    std::int32_t intAt(const std::string& name, std::size_t offset) {
        return readLE<std::int32_t>(bytes(name).data() + offset);
    }

    // The order of these three members matters, because the files and the database are both built
    // from the store.
    std::shared_ptr<MemoryContainerStore> store = std::make_shared<MemoryContainerStore>();
    std::shared_ptr<MemoryInnerFileSystem> files = store->add("Data.edb", "secret");
    TLegacyDatabase db{store};
};

// Passes everything to another set of inner files; tests override what they watch or break.
class ForwardingFiles : public InnerFileSystem {
public:
    explicit ForwardingFiles(std::shared_ptr<InnerFileSystem> inner) : inner_(std::move(inner)) {}
    bool readOnly() const override { return inner_->readOnly(); }
    bool exists(const std::string& name) override { return inner_->exists(name); }
    std::unique_ptr<InnerFile> open(const std::string& name, bool writable) override {
        return inner_->open(name, writable);
    }
    std::unique_ptr<InnerFile> create(const std::string& name) override {
        return inner_->create(name);
    }
    bool remove(const std::string& name) override { return inner_->remove(name); }
    bool rename(const std::string& from, const std::string& to) override {
        return inner_->rename(from, to);
    }
    std::vector<std::string> list(const std::string& extension) override {
        return inner_->list(extension);
    }

private:
    std::shared_ptr<InnerFileSystem> inner_;
};

// A container that always opens as the given inner files.
class FixedStore : public ContainerStore {
public:
    explicit FixedStore(std::shared_ptr<InnerFileSystem> files) : files_(std::move(files)) {}
    bool exists(const std::string&) override { return true; }
    OpenedContainer open(const std::string&, std::string_view, bool) override {
        return {files_, false};
    }

private:
    std::shared_ptr<InnerFileSystem> files_;
};

// The call's parentheses keep the commas of the list from splitting the arguments of a test macro.
inline Row row(std::initializer_list<std::optional<std::string>> values) {
    return Row(values);
}

} // namespace korvane::legacy::test
