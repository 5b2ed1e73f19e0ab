/*
 * Supplies the site lists of the category tabs. TCategorySites takes its columns and rows from its
 * Fetch callback at open, and its rows again at refresh. TSitesByCategory::Scope groups one
 * all-sites result by category code, so that RowsOf can answer such a fetch without another query.
 * What passes between them are row numbers into a shared result, turned into field values only
 * when a record is read.
 */
#include "korvane/CategorySites.h"

#include "engine/api/SqlRowValues.h"

#include <utility>

namespace korvane {

TSiteRows SiteRowsOf(engine::TABSQuery& query) {
    TSiteRows sites;
    for (int i = 0; i < query.FieldDefs().Count(); ++i)
        sites.Defs.push_back(query.FieldDefs()[i]);
    sites.Rows = query.sharedRows();
    return sites;
}

// Closed here because virtual calls made from the base destructor would no longer reach this
// class's overrides.
TCategorySites::~TCategorySites() {
    closeForDestruction();
}

void TCategorySites::storeRows(TSiteRows sites) {
    const size_t count = sites.Rows.shown.size();
    replaceStoredRecords(
        count, [rows = std::move(sites.Rows), scratch = engine::sql::SqlRow()](size_t i) mutable {
            return engine::valuesFromSqlRow(rows.rows->row(rows.shown[i], scratch));
        });
}

void TCategorySites::cursorOpen() {
    TSiteRows sites = Fetch();
    FieldDefs().Clear();
    for (const db::TFieldDef& def : sites.Defs)
        FieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
    storeRows(std::move(sites));
    TMemDataSet::cursorOpen();
}

// Takes new rows only: the columns stay those of the last open.
void TCategorySites::cursorRefresh() {
    storeRows(Fetch());
    TMemDataSet::cursorRefresh();
}

TSitesByCategory::Scope::Scope(TSitesByCategory& sites, engine::TABSQuery& allSites)
    : sites_(sites) {
    sites_.clear();
    // Without a Category column nothing is grouped and Ready() stays false.
    const int category = allSites.FieldDefs().IndexOf("Category");
    if (category < 0)
        return;
    sites_.all_ = SiteRowsOf(allSites);
    const engine::sql::ResultRows& rows = *sites_.all_.Rows.rows;
    engine::sql::Value scratch;
    const std::vector<size_t>& shown = sites_.all_.Rows.shown;
    constexpr size_t kAhead = 8;
    for (size_t at = 0; at < shown.size(); ++at) {
        const size_t row = shown[at];
        if (at + kAhead < shown.size())
            rows.prefetch(shown[at + kAhead]);
        // A site without a category is in no tab, as "Category = :Code" never holds for it.
        if (const db::FieldValue code =
                engine::fieldValueOf(rows.value(row, static_cast<size_t>(category), scratch)))
            sites_.groups_[*code].push_back(row);
    }
    sites_.ready_ = true;
}

TSiteRows TSitesByCategory::RowsOf(const std::string& Code) const {
    TSiteRows sites{all_.Defs, {all_.Rows.rows, {}}};
    // A code that has no sites yields the columns and no rows.
    if (auto it = groups_.find(Code); it != groups_.end())
        sites.Rows.shown = it->second;
    return sites;
}

void TSitesByCategory::clear() {
    ready_ = false;
    all_ = {};
    groups_.clear();
}

} // namespace korvane
