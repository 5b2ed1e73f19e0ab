#pragma once

#include "engine/api/ABSTable.h"
#include "platform/db/Field.h"

#include <string>

namespace korvane {

// A table component on "ABSData", opened shared.
inline void setUpTable(engine::TABSTable& table, const std::string& tableName) {
    table.SetDatabaseName("ABSData");
    table.SetTableName(tableName);
}

// A persistent text field of a module's component, named as the component's member.
inline db::TStringField& addTextField(db::TDataSet& dataSet, const std::string& fieldName,
                                      int size) {
    return dataSet.Fields().Add(std::make_unique<db::TStringField>(fieldName, size));
}

// Creates the table from the component's persistent fields alone: definitions the component
// kept from opening a table of an earlier file must not reach the new table.
inline void createFromPersistentFields(engine::TABSTable& table) {
    table.FieldDefs().Clear();
    table.IndexDefs().Clear();
    table.CreateTable();
}

} // namespace korvane
