#include "fuzz/FuzzEntries.h"
#include "fuzz/ScratchFile.h"
#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/Exception.h"

namespace korvane::fuzz {

void fuzzLegacy(const uint8_t* data, size_t size) {
    static const std::string path = scratchPath("Data.edb");
    writeScratch(path, data, size);
    legacy::TLegacyDatabase database(std::make_shared<legacy::SingleFileContainerStore>());
    database.SetDatabaseName("FuzzLegacy");
    database.SetDatabaseFileName(path);
    try {
        database.Open();
        for (const std::string& file : database.Files().list(".dat")) {
            legacy::TLegacyTable table;
            table.SetDatabaseName("FuzzLegacy");
            table.SetTableName(file.substr(0, file.size() - 4));
            try {
                table.Open();
                size_t total = 0;
                for (table.First(); !table.Eof(); table.Next())
                    for (int i = 0; i < table.FieldCount(); ++i)
                        total += table.Fields(i).AsString().size();
                table.Close();
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    try {
        database.Close();
    } catch (const Exception&) {
    }
}

} // namespace korvane::fuzz
