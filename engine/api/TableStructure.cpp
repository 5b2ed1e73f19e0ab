#include "engine/api/TableStructure.h"

#include "engine/api/RecordValues.h"
#include "engine/btree/BTree.h"
#include "engine/storage/TableFiles.h"
#include "platform/os/CodePage.h"
#include "platform/os/Collation.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

namespace korvane::engine {

void createTable(TABSDatabase& database, const std::string& name,
                 TABSTableDefinitions definitions) {
    database.CheckNotInTransaction("CreateTable");
    auto lock = database.LockForChange();
    // A table whose record cannot be stored is refused before anything is written.
    checkRecordFitsPage(database.File().pageManager().pageDataSize(),
                        TABSRecordLayout(recordFields(definitions)).recordSize());
    // Ids and root pages from another table would refer to that table's objects. They are cleared
    // here, and the callback below reads the new ids from defs.
    for (auto& field : definitions.fields)
        field.objectId = -1;
    for (auto& index : definitions.indexes) {
        index.objectId = -1;
        index.rootPageNo = -1;
    }
    for (auto& constraint : definitions.constraints)
        constraint.objectId = -1;
    CreateTable(database.File(), database.Session(), name, std::move(definitions),
                [&](PageStore& store, int32_t tableId, TABSTableDefinitions& defs) {
                    defs.recordPageIndexRootPageNo =
                        TABSRecordManager::createRecordPageIndex(store, tableId);
                    defs.blobPageIndexRootPageNo = -1;
                    // Built from defs, as definitions has been moved away and lacks the new field
                    // ids.
                    TABSRecordLayout layout(recordFields(defs));
                    // A reader that finds no record, as the table has no rows; the trees are
                    // created just to get their root pages.
                    TABSRecordReader none = [](TABSPageItemID, uint8_t*) { return false; };
                    for (auto& index : defs.indexes)
                        index.rootPageNo =
                            TABSBTreeIndex::create(store, layout, index, none)->def().rootPageNo;
                    auto fieldId = [&](const std::string& fieldName) {
                        int fieldNo = layout.fieldNo(fieldName);
                        return fieldNo < 0 ? -1 : layout.field(fieldNo).objectId;
                    };
                    for (auto& constraint : defs.constraints) {
                        constraint.tableId = tableId;
                        constraint.tableName = name;
                        for (auto& column : constraint.columns)
                            column.fieldId = fieldId(column.fieldName);
                        // For these two types ownerName is a field; for the key constraints
                        // handled below it is an index.
                        if (constraint.type == TABSConstraintType::ctNotNull ||
                            constraint.type == TABSConstraintType::ctCheck) {
                            constraint.ownerId = fieldId(constraint.ownerName);
                            continue;
                        }
                        for (const auto& index : defs.indexes)
                            if (compareTextIgnoringAsciiCase(index.name, constraint.ownerName) == 0)
                                constraint.ownerId = index.objectId;
                    }
                });
}

void dropTable(TABSDatabase& database, const std::string& name) {
    database.CheckNotInTransaction("DeleteTable");
    auto lock = database.LockForChange();
    // The database calls take the name in UTF-8, the storage calls in ANSI. Use is checked first,
    // so a refusal leaves the database's table object in place.
    database.RequireTableNotInUse(ansiToUtf8(name));
    database.ForgetTableData(ansiToUtf8(name));
    DeleteTable(database.File(), database.Session(), name,
                [](PageStore& store, const TABSTableListItem& table,
                   const TABSTableDefinitions& definitions) {
                    // The root pages are known from the definitions alone, so the pages are freed
                    // here, while the definitions are at hand.
                    for (const auto& index : definitions.indexes)
                        BTree::freePages(store, index.rootPageNo);
                    TABSRecordManager::freeAll(store, table.tableId,
                                               definitions.recordPageIndexRootPageNo);
                });
}

void renameTable(TABSDatabase& database, const std::string& name, const std::string& newName) {
    database.CheckNotInTransaction("RenameTable");
    auto lock = database.LockForChange();
    database.RequireTableNotInUse(ansiToUtf8(name));
    // A table object that was kept would go on giving the old name from its item_.
    database.ForgetTableData(ansiToUtf8(name));
    RenameTable(database.File(), database.Session(), name, newName);
}

void copyRows(TABSTableData& from, TABSDatabase& target, TABSTableData& to) {
    const TABSRecordLayout& source = from.Layout();
    const TABSRecordLayout& layout = to.Layout();
    std::vector<int> sourceField(static_cast<size_t>(layout.fieldCount()));
    for (int i = 0; i < layout.fieldCount(); ++i)
        sourceField[static_cast<size_t>(i)] = source.fieldNo(layout.field(i).name);

    // The records pass through deciphered.
    std::vector<uint8_t> in(source.recordSize());
    std::vector<uint8_t> raw(source.recordSize());
    const WipeAtExit wipeRead([&] {
        wipeBytes(in);
        wipeBytes(raw);
    });
    target.StartTransaction();
    auto undo = onFailure([&] { target.Rollback(); });
    for (auto id = from.Records().firstRecord(); id; id = from.Records().nextRecord(*id)) {
        from.ReadRecord(*id, in.data());
        std::vector<uint8_t> out = to.NewRecord();
        const WipeAtExit wipeOut([&out] { wipeBytes(out); });
        for (int i = 0; i < layout.fieldCount(); ++i) {
            int at = sourceField[static_cast<size_t>(i)];
            if (at < 0 || source.isNull(in.data(), at))
                continue;
            if (source.field(at).baseType == layout.field(i).baseType &&
                source.field(at).size == layout.field(i).size) {
                source.getField(in.data(), at, raw.data());
                layout.setField(out.data(), i, raw.data());
            } else {
                db::FieldValue value = loadFieldValue(source, at, in.data());
                storeFieldValue(layout, i, value, out.data());
                if (value)
                    wipeSecret(*value);
            }
        }
        target.ApplyChange([&] { to.InsertRecord(out.data()); });
    }
    target.Commit();
}

} // namespace korvane::engine
