/*
 * Wraps the Categories table, so that callers work with a label and a code instead of engine
 * fields. Most members hand the call straight to the table; changes go through Insert or Edit,
 * then the setters, then Post or Cancel. The two events are looked up when they fire, so they may
 * be assigned or left empty at any time.
 */
#pragma once

#include "engine/api/ABSTable.h"

#include <string>

namespace korvane {

// The Categories table.
class TCategoryTMod {
public:
    TCategoryTMod();

    engine::TABSTable ABSCategoryTbl;
    // Set by the constructor to fields added to ABSCategoryTbl; the module does not delete them.
    db::TStringField *ABSCategoryTblLabel, *ABSCategoryTblCode;

    // Passed on to the category editor.
    db::TDataSet::DataSetEvent CategoryTblAfterEdit, CategoryTblAfterCancel;

    bool Active() const { return ABSCategoryTbl.Active(); }
    std::string Code() const { return ABSCategoryTblCode->AsString(); }
    void SetCode(const std::string& value) { ABSCategoryTblCode->SetAsString(value); }
    std::string LabelTxt() const { return ABSCategoryTblLabel->AsString(); }
    void SetLabelTxt(const std::string& value) { ABSCategoryTblLabel->SetAsString(value); }
    db::TDataSet& DataSet() { return ABSCategoryTbl; }
    // Asks about the table in the database, not whether it is open.
    bool Exists() { return ABSCategoryTbl.Exists(); }
    const std::string& Filter() const { return ABSCategoryTbl.Filter(); }
    // The filter text and the switch that applies it are separate settings; see SetFiltered.
    void SetFilter(const std::string& filter) { ABSCategoryTbl.SetFilter(filter); }
    bool Filtered() const { return ABSCategoryTbl.Filtered(); }
    void SetFiltered(bool filtered) { ABSCategoryTbl.SetFiltered(filtered); }
    const std::string& IndexFieldNames() const { return ABSCategoryTbl.IndexFieldNames(); }
    void SetIndexFieldNames(const std::string& names) { ABSCategoryTbl.SetIndexFieldNames(names); }
    db::TDataSetState State() const { return ABSCategoryTbl.State(); }

    void Open() { ABSCategoryTbl.Open(); }
    void Close() { ABSCategoryTbl.Close(); }
    void Insert() { ABSCategoryTbl.Insert(); }
    void Edit() { ABSCategoryTbl.Edit(); }
    void Post() { ABSCategoryTbl.Post(); }
    void Cancel() { ABSCategoryTbl.Cancel(); }
    void Delete() { ABSCategoryTbl.Delete(); }
    // Builds the table from the fields the constructor adds, Label with 25 characters and Code
    // with 2, so a change there also changes newly created tables.
    void CreateTable();
    // Swallows every error, so that it may be asked for an index that exists.
    void AddIndex(const std::string& name, const std::string& fields, db::TIndexOptions options);
    db::TField& FieldByName(const std::string& name) { return ABSCategoryTbl.FieldByName(name); }
    // The first row whose Label is exactly labelText becomes current.
    bool FindLabel(const std::string& labelText);
};

} // namespace korvane
