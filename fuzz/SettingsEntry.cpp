/*
 * Stores the input as an ini file, reads settings of three kinds from it, then writes two and
 * reads one back. The values are dropped, since what counts is how the parser behaves.
 */
#include "fuzz/FuzzEntries.h"
#include "fuzz/ScratchFile.h"
#include "platform/os/Exception.h"
#include "platform/os/ProfileFile.h"

namespace korvane::fuzz {

void fuzzSettings(const uint8_t* data, size_t size) {
    static const std::string path = scratchPath("kv.ini");
    writeScratch(path, data, size);
    ProfileFile ini(path);
    const std::string section = "Main";
    for (const char* key : {"StayOnTop", "NavFind", "LocationVisible"})
        ini.readBool(section, key, true);
    for (const char* key :
         {"NavTop", "NavLeft", "SavedClientHeight", "SavedClientWidth", "Top", "Left"})
        ini.readInteger(section, key, 0);
    ini.readString(section, "BackupDir", "");
    // Only this part swallows Exception; one thrown by the constructor or the reads above leaves
    // the entry.
    try {
        ini.writeInteger(section, "Top", 12);
        ini.writeString(section, "BackupDir", "/backup");
        ini.readString(section, "BackupDir", "");
    } catch (const Exception&) {
    }
}

} // namespace korvane::fuzz
