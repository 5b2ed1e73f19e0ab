#pragma once

#include "engine/api/ABSQuery.h"

#include <string>

namespace korvane {

// Statements that callers set at run time; values reach them only through Params.
class TRunTimeMod {
public:
    TRunTimeMod();

    engine::TABSQuery ABSRunTimeQry;

    bool Active() const { return ABSRunTimeQry.Active(); }
    std::string SQLText() const { return ABSRunTimeQry.SQLText(); }
    void SetSQLText(const std::string& text) { ABSRunTimeQry.SetSQLText(text); }
    db::TParams& Params() { return ABSRunTimeQry.Params(); }
    int RecordCount() { return ABSRunTimeQry.RecordCount(); }
    bool Eof() const { return ABSRunTimeQry.Eof(); }

    // For a statement that returns rows.
    void Open() { ABSRunTimeQry.Open(); }
    // For one that does not.
    void ExecSQL() { ABSRunTimeQry.ExecSQL(); }
    void Close() { ABSRunTimeQry.Close(); }
    void Next() { ABSRunTimeQry.Next(); }
    db::TField& Fields(int index) { return ABSRunTimeQry.Fields()[index]; }
};

} // namespace korvane
