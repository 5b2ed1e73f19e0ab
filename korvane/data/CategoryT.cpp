#include "korvane/data/CategoryT.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"
#include "korvane/data/TableModule.h"

#include <cstdint>

namespace korvane {

TCategoryTMod::TCategoryTMod() {
    setUpTable(ABSCategoryTbl, "Categories");
    ABSCategoryTblLabel = &addTextField(ABSCategoryTbl, "Label", 25);
    ABSCategoryTblLabel->SetDisplayLabel("Categories");
    ABSCategoryTblLabel->SetDisplayWidth(34);
    ABSCategoryTblCode = &addTextField(ABSCategoryTbl, "Code", 2);
    ABSCategoryTblCode->SetVisible(false);
    ABSCategoryTblCode->SetDisplayWidth(2);
    ABSCategoryTbl.AfterEdit = [this](db::TDataSet& dataSet) {
        if (CategoryTblAfterEdit)
            CategoryTblAfterEdit(dataSet);
    };
    ABSCategoryTbl.AfterCancel = [this](db::TDataSet& dataSet) {
        if (CategoryTblAfterCancel)
            CategoryTblAfterCancel(dataSet);
    };
}

void TCategoryTMod::AddIndex(const std::string& name, const std::string& fields,
                             db::TIndexOptions options) {
    try {
        ABSCategoryTbl.AddIndex(name, fields, options);
    } catch (const engine::EABSException& error) {
        // An index that is there already, or labels that already repeat, leave the table as
        // it is and the login goes on; anything else (a damaged or unwritable file) is
        // reported.
        const uint32_t code = error.NativeError();
        if (code != engine::nativeError::IndexExists && code != engine::nativeError::UniqueViolated)
            throw;
    }
}

bool TCategoryTMod::FindLabel(const std::string& labelText) {
    for (ABSCategoryTbl.First(); !ABSCategoryTbl.Eof(); ABSCategoryTbl.Next())
        if (LabelTxt() == labelText)
            return true;
    return false;
}

void TCategoryTMod::CreateTable() {
    createFromPersistentFields(ABSCategoryTbl);
}

} // namespace korvane
