/*
 * Gives the Passwords table its six persistent text fields, which are both the accessors' targets
 * and the layout CreateTable stores.
 */
#include "korvane/data/Password.h"

#include "korvane/data/TableModule.h"

namespace korvane {

TPasswordMod::TPasswordMod() {
    setUpTable(ABSPasswordTbl, "Passwords");
    ABSPasswordTblSite = &addTextField(ABSPasswordTbl, "Site", 255);
    ABSPasswordTblUserName = &addTextField(ABSPasswordTbl, "UserName", 40);
    ABSPasswordTblNote = &addTextField(ABSPasswordTbl, "Note", 255);
    ABSPasswordTblURL = &addTextField(ABSPasswordTbl, "URL", 255);
    ABSPasswordTblPassword = &addTextField(ABSPasswordTbl, "Password", 40);
    ABSPasswordTblCategory = &addTextField(ABSPasswordTbl, "Category", 2);
    // The callback is looked up when an event fires, so it may be assigned after construction or
    // left empty.
    auto forward = [this](db::TDataSet& dataSet) {
        if (PasswordTblAfterPost)
            PasswordTblAfterPost(dataSet);
    };
    ABSPasswordTbl.AfterPost = forward;
    ABSPasswordTbl.AfterCancel = forward;
    ABSPasswordTbl.AfterDelete = forward;
}

// Creates no index; TDataModules::SetUpSchema adds that afterwards.
void TPasswordMod::CreateTable() {
    createFromPersistentFields(ABSPasswordTbl);
}

} // namespace korvane
