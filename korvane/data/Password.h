/*
 * Wraps the Passwords table so that callers work with named site values instead of raw fields. A
 * change starts with Insert or Edit, goes on with the setters and ends with Post or Cancel; the
 * getters read the current row. The calls are thin forwards to ABSPasswordTbl, so its errors reach
 * the caller. The index chosen by SetIndexFieldNames governs what FindKey looks up.
 */
#pragma once

#include "engine/api/ABSTable.h"
#include "korvane/data/SecretField.h"

#include <functional>
#include <string>

namespace korvane {

// The Passwords table: one site record per row.
class TPasswordMod {
public:
    TPasswordMod();

    engine::TABSTable ABSPasswordTbl;
    // The accessors below use these without a null check, so they must be set before the first
    // call.
    db::TStringField *ABSPasswordTblSite, *ABSPasswordTblUserName, *ABSPasswordTblNote,
        *ABSPasswordTblURL, *ABSPasswordTblPassword, *ABSPasswordTblCategory;

    // After a post, a cancel or a delete: the main window refreshes its lists.
    db::TDataSet::DataSetEvent PasswordTblAfterPost;

    bool Active() const { return ABSPasswordTbl.Active(); }
    bool Exists() { return ABSPasswordTbl.Exists(); }
    const std::string& IndexFieldNames() const { return ABSPasswordTbl.IndexFieldNames(); }
    void SetIndexFieldNames(const std::string& names) { ABSPasswordTbl.SetIndexFieldNames(names); }

    std::string Site() const { return ABSPasswordTblSite->AsString(); }
    void SetSite(const std::string& value) { ABSPasswordTblSite->SetAsString(value); }
    std::string UserName() const { return ABSPasswordTblUserName->AsString(); }
    void SetUserName(const std::string& value) { ABSPasswordTblUserName->SetAsString(value); }
    std::string Note() const { return ABSPasswordTblNote->AsString(); }
    void SetNote(const std::string& value) { ABSPasswordTblNote->SetAsString(value); }
    std::string URL() const { return ABSPasswordTblURL->AsString(); }
    void SetURL(const std::string& value) { ABSPasswordTblURL->SetAsString(value); }
    // The password travels as a SecretString, and its setter wipes the plain string that the field
    // needs; the other columns use ordinary strings.
    SecretString Password() const { return secretValue(*ABSPasswordTblPassword); }
    void SetPassword(const SecretString& value) { setSecretValue(*ABSPasswordTblPassword, value); }
    std::string Category() const { return ABSPasswordTblCategory->AsString(); }
    void SetCategory(const std::string& value) { ABSPasswordTblCategory->SetAsString(value); }

    void Open() { ABSPasswordTbl.Open(); }
    void Close() { ABSPasswordTbl.Close(); }
    void Insert() { ABSPasswordTbl.Insert(); }
    void Edit() { ABSPasswordTbl.Edit(); }
    void Post() { ABSPasswordTbl.Post(); }
    void Cancel() { ABSPasswordTbl.Cancel(); }
    void Delete() { ABSPasswordTbl.Delete(); }
    void CreateTable();
    // Errors pass on.
    void AddIndex(const std::string& name, const std::string& fields, db::TIndexOptions options) {
        ABSPasswordTbl.AddIndex(name, fields, options);
    }
    // Takes one value for the index in use, so that index has to be on Site; after a true result,
    // Edit changes the row found.
    bool FindKey(const std::string& site) { return ABSPasswordTbl.FindKey({site}); }
};

} // namespace korvane
