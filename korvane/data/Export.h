#pragma once

#include "engine/api/ABSQuery.h"

namespace korvane {

// Every site with all its fields, in physical order, for the export to a text file.
class TExportMod {
public:
    TExportMod();

    engine::TABSQuery ABSExportQry;

    db::TDataSet& DataSet() { return ABSExportQry; }
    void Open() { ABSExportQry.Open(); }
    void Close() { ABSExportQry.Close(); }
};

} // namespace korvane
