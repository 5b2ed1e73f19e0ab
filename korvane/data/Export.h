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

// The export query open while the object lives: closed however the export ends.
class ExportQueryOpen {
public:
    explicit ExportQueryOpen(TExportMod& exportMod) : exportMod_(exportMod) { exportMod_.Open(); }
    ~ExportQueryOpen() { exportMod_.Close(); }
    ExportQueryOpen(const ExportQueryOpen&) = delete;
    ExportQueryOpen& operator=(const ExportQueryOpen&) = delete;

private:
    TExportMod& exportMod_;
};

} // namespace korvane
