// Feeds files to a fuzz target's entry without libFuzzer, so that the sanitizer build of
// the tests replays the seed corpora and every finding kept as a regression input.
//   fuzz_replay TARGET PATH...       every file under each path (missing paths are skipped)
//   fuzz_replay --make-seeds FOLDER  writes the generated seeds (database, legacy)
#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSQuery.h"
#include "engine/crypto/CryptoAlgorithm.h"
#include "engine/storage/PageCodec.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/ScratchFile.h"
#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/Collation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using namespace korvane;

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector,
// because the first iterator then already equals the end.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An ofstream does not create missing folders, so they are made first; trunc replaces an earlier
// seed of the same name.
void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Lists the files before running any of them. The target name is checked by runEntry at the first
// file, and an unknown one ends the run with 2.
int replay(const std::string& target, const std::vector<fs::path>& paths) {
    std::vector<fs::path> files;
    for (const auto& path : paths) {
        if (fs::is_regular_file(path))
            files.push_back(path);
        else if (fs::is_directory(path))
            for (const auto& entry : fs::recursive_directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
    }
    // Folder iteration has no promised order; sorting makes two runs over the same files feed them
    // in the same sequence.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::vector<uint8_t> bytes = readFile(file);
        if (!fuzz::runEntry(target, bytes.data(), bytes.size())) {
            std::cerr << "fuzz_replay: no target named " << target << "\n";
            return 2;
        }
    }
    std::cout << target << ": " << files.size() << " inputs replayed\n";
    return 0;
}

// The programs' tables with two rows; encrypted under the fuzz password, its coded pages
// stored plain so that the target's mutations land in the structures, not the cipher.
std::vector<uint8_t> databaseSeed(bool encrypted) {
    using namespace engine;
    // The two seeds are made in one process, so they need scratch files of different names.
    const std::string path = fuzz::scratchPath(encrypted ? "seed-encrypted.abs" : "seed-plain.abs");
    {
        // The inner block ends the database object's life before the file is read back below.
        TABSDatabase database;
        database.SetDatabaseName("Seed");
        database.SetDatabaseFileName(path);
        database.SetSilentMode(true);
        // The password has to be set before CreateDatabase, which makes the file.
        if (encrypted)
            database.SetPassword(fuzz::kDatabasePassword);
        database.CreateDatabase();
        database.Open();
        auto run = [](const char* sql) {
            TABSQuery query;
            query.SetDatabaseName("Seed");
            query.SetSQLText(sql);
            query.ExecSQL();
        };
        for (const char* sql : fuzz::kSchemaStatements)
            run(sql);
        for (const char* sql :
             {"insert into Categories (Code, Label) values ('00', 'None')",
              "insert into Passwords (Site, UserName, Category) values ('mail', 'ann', '00')",
              "insert into Passwords (Site, Note, Category) values ('bank', 'pin', '00')"})
            run(sql);
        database.Close();
    }
    std::vector<uint8_t> bytes = readFile(path);
    // The page size is taken from bytes 26 and 27 of the finished file, so the walk below follows
    // whatever size the engine chose.
    const uint16_t pageSize = readLE<uint16_t>(bytes.data() + 26);
    PageCodec plain;
    // The algorithm also comes from the file itself, at byte 78; the password is the one the
    // database was created with.
    PageCodec coded(cryptoAlgorithmFromByte(bytes[78]), fuzz::kDatabasePassword);
    // Pages start at byte 380. With a page size of 4096 the second one begins at 4476 and gets
    // number (4476 - 380) / 4096 = 1. A tail shorter than a page is left alone.
    for (size_t at = 380; at + pageSize <= bytes.size(); at += pageSize) {
        Page page(static_cast<int32_t>((at - 380) / pageSize), pageSize);
        std::copy(bytes.begin() + at, bytes.begin() + at + pageSize, page.writableImage());
        const PageCodec& codec = encrypted ? coded : plain;
        // Freed and never written pages carry no valid checksum; they stay as they are.
        if (!PageCodec::isCoded(page.pageType()) || !codec.checksumMatches(page))
            continue;
        // Decoding comes after the checksum test, which needs the page in its disk form. The plain
        // image then goes back to the same place, so the file keeps its length.
        codec.fromDisk(page);
        std::copy(page.image(), page.image() + pageSize, bytes.begin() + at);
    }
    return bytes;
}

// A plain legacy container with a Passwords table of two rows.
std::vector<uint8_t> legacySeed() {
    const std::string path = fuzz::scratchPath("seed.edb");
    {
        // The table below refers to this database by the name "Seed", so the database gets its
        // name and file first.
        legacy::TLegacyDatabase database(std::make_shared<legacy::SingleFileContainerStore>());
        database.SetDatabaseName("Seed");
        database.SetDatabaseFileName(path);
        legacy::TLegacyTable table;
        table.SetDatabaseName("Seed");
        table.SetTableName("Passwords");
        table.FieldDefs() = {{"Site", legacy::TLegacyFieldType::ftString, 255},
                             {"UserName", legacy::TLegacyFieldType::ftString, 40},
                             {"Category", legacy::TLegacyFieldType::ftString, 2}};
        table.CreateTable();
        // The index is added between creating the table and opening it, so both rows are posted
        // with the index in place.
        table.AddIndex("Site_ndx", "Site", legacy::ixPrimary);
        table.Open();
        for (const char* site : {"mail", "bank"}) {
            table.Insert();
            // Field positions follow FieldDefs above: 0 is Site, 1 is UserName, 2 is Category.
            table.Fields(0).SetAsString(site);
            table.Fields(1).SetAsString("ann");
            table.Fields(2).SetAsString("00");
            table.Post();
        }
        database.Close();
    }
    return readFile(path);
}

} // namespace

int main(int argc, char** argv) {
    // Set before any database work, so that making seeds and replaying them use the same
    // collation.
    setCollationLocale("en_US");
    std::vector<std::string> args(argv + 1, argv + argc);
    // With the folder "out" this writes out/database/seed-encrypted.abs,
    // out/database/seed-plain.abs and out/legacy/seed.edb, making the subfolders as needed.
    if (args.size() == 2 && args[0] == "--make-seeds") {
        const fs::path folder = args[1];
        writeFile(folder / "database" / "seed-encrypted.abs", databaseSeed(true));
        writeFile(folder / "database" / "seed-plain.abs", databaseSeed(false));
        writeFile(folder / "legacy" / "seed.edb", legacySeed());
        return 0;
    }
    // A target without a path is a usage error as well, reported with the same code 2 as an
    // unknown target.
    if (args.size() < 2) {
        std::cerr << "usage: fuzz_replay TARGET PATH... | fuzz_replay --make-seeds FOLDER\n";
        return 2;
    }
    return replay(args[0], std::vector<fs::path>(args.begin() + 1, args.end()));
}
