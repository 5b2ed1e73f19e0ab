/*
 * Checks and rebuilds the indexes that contain text, whose order depends on the collation. The
 * three public functions share one walk over all tables, which opens each table and hands its text
 * indexes to a callback. Checking only reads; rebuilding wraps the walk in a transaction that is
 * rolled back on failure.
 */
#include "engine/api/IndexCollation.h"

#include "engine/api/ABSDatabase.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/ScopeGuard.h"

#include <functional>

namespace korvane::engine {
namespace {

// Calls visit with every text index of every table. Gives the tables it opened: a change is
// saved only for the table objects still held when it commits.
std::vector<std::shared_ptr<TABSTableData>>
forEachTextIndex(TABSDatabase& database,
                 const std::function<void(TABSTableData&, TABSBTreeIndex&)>& visit) {
    std::vector<std::string> names;
    database.GetTablesList(names);
    std::vector<std::shared_ptr<TABSTableData>> opened;
    for (const std::string& name : names) {
        auto table = opened.emplace_back(database.OpenTableData(name));
        // Pointers are collected before any visit, since a visitor may rebuild an index and so
        // change the container being walked.
        std::vector<TABSBTreeIndex*> indexes;
        for (const auto& index : table->Indexes().all())
            if (index->hasTextColumn())
                indexes.push_back(index.get());
        for (TABSBTreeIndex* index : indexes)
            visit(*table, *index);
    }
    return opened;
}

} // namespace

bool TextIndexesInOrder(TABSDatabase& database) {
    bool ordered = true;
    forEachTextIndex(database, [&](TABSTableData&, TABSBTreeIndex& index) {
        // After the first index out of order the remaining ones are no longer examined, though
        // their tables are still opened.
        ordered = ordered && index.isOrdered();
    });
    return ordered;
}

void RequireTextIndexesWhole(TABSDatabase& database) {
    forEachTextIndex(database, [](TABSTableData& table, TABSBTreeIndex& index) {
        if (index.isOrdered())
            return;
        std::vector<std::string> problems;
        index.checkIntegrity(table.Indexes().records(), problems, false);
        if (!problems.empty())
            raise(nativeError::DataCorruption,
                  "Possible data corruption in table '%s': %s (kvsql --reindex rebuilds the "
                  "index)",
                  table.Name().c_str(), problems.front().c_str());
    });
}

void RebuildTextIndexes(TABSDatabase& database) {
    // Comes before the rollback guard, so a transaction that was already open is refused and left
    // untouched.
    database.CheckNotInTransaction("Reindex");
    database.StartTransaction();
    auto undo = onFailure([&] { database.Rollback(); });
    // Holds the opened tables until after Commit; discarding the result would lose their changes.
    auto rebuilt = forEachTextIndex(database, [](TABSTableData& table, TABSBTreeIndex& index) {
        table.RebuildIndex(std::string(index.def().name));
    });
    database.Commit();
}

} // namespace korvane::engine
