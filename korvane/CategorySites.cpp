#include "korvane/CategorySites.h"

#include "platform/db/Fields.h"

#include <utility>

namespace korvane {

TSiteRows ReadSiteRows(db::TDataSet& dataSet) {
    TSiteRows sites;
    std::vector<int> fieldOf;
    for (int i = 0; i < dataSet.FieldDefs().Count(); ++i) {
        const db::TFieldDef& def = dataSet.FieldDefs()[i];
        sites.Defs.push_back(def);
        const db::TField* field = dataSet.Fields().FindField(def.Name);
        fieldOf.push_back(field ? field->Index() : -1);
    }
    sites.Rows.reserve(static_cast<size_t>(dataSet.RecordCount()));
    for (int recNo = 1;; ++recNo) {
        std::optional<db::RowValues> values = dataSet.readRecordAt(recNo);
        if (!values)
            break;
        db::RecordBuffer row;
        row.reserve(fieldOf.size());
        for (int field : fieldOf)
            row.push_back(field < 0 ? db::FieldValue() : std::move((*values)[field]));
        sites.Rows.push_back(std::move(row));
    }
    return sites;
}

TCategorySites::~TCategorySites() {
    closeForDestruction();
}

void TCategorySites::cursorOpen() {
    TSiteRows sites = Fetch();
    FieldDefs().Clear();
    for (const db::TFieldDef& def : sites.Defs)
        FieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
    replaceStoredRecords(std::move(sites.Rows));
    TMemDataSet::cursorOpen();
}

void TCategorySites::cursorRefresh() {
    replaceStoredRecords(Fetch().Rows);
    TMemDataSet::cursorRefresh();
}

TSitesByCategory::Scope::Scope(TSitesByCategory& sites, db::TDataSet& allSites) : sites_(sites) {
    sites_.clear();
    const int category = allSites.FieldDefs().IndexOf("Category");
    if (category < 0)
        return;
    TSiteRows all = ReadSiteRows(allSites);
    for (db::RecordBuffer& row : all.Rows) {
        // A site without a category is in no tab, as "Category = :Code" never holds for it.
        if (const db::FieldValue code = row[static_cast<size_t>(category)])
            sites_.rows_[*code].push_back(std::move(row));
    }
    sites_.defs_ = std::move(all.Defs);
    sites_.ready_ = true;
}

TSiteRows TSitesByCategory::RowsOf(const std::string& Code) const {
    TSiteRows sites{defs_, {}};
    if (auto it = rows_.find(Code); it != rows_.end())
        sites.Rows = it->second;
    return sites;
}

void TSitesByCategory::clear() {
    ready_ = false;
    defs_.clear();
    rows_.clear();
}

} // namespace korvane
