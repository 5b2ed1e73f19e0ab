// TABSDatabase's operations on the file of a closed database as a whole: changing its
// password, copying, renaming, deleting and truncating it, backing it up and restoring it.
// A journal goes with its file: none is left beside a name where it would be taken for the
// journal of another file, and a failed operation removes what it left behind.
#include "engine/api/ABSDatabase.h"
#include "engine/api/Guid.h"
#include "engine/api/TableStructure.h"
#include "engine/errors/AnsiText.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/RollbackJournal.h"
#include "platform/db/DatabaseError.h"
#include "platform/os/Exception.h"
#include "platform/os/File.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

namespace korvane::engine {
namespace {

// A restored database is readable and writable by its owner only, whatever the backup's mode.
constexpr unsigned kOwnerOnly = 0600;

// Restores a flag when the scope ends.
struct FlagRestorer {
    bool& flag;
    bool saved;
    ~FlagRestorer() { flag = saved; }
};

} // namespace

std::string TABSDatabase::copyTablesInto(TABSDatabase& target) {
    std::vector<std::string> names;
    GetTablesList(names);
    for (const std::string& name : names) {
        try {
            auto from = OpenTableData(name);
            TABSTableDefinitions definitions = from->Definitions();
            createTable(target, utf8ToAnsi(name), definitions);
            auto to = target.OpenTableData(name);
            copyRows(*from, target, *to);
        } catch (const std::exception& e) {
            return std::string(e.what()) + "\r\n";
        }
    }
    return {};
}

void TABSDatabase::requireRoomForCopy(const std::string& copyName) {
    if (fs_.exists(databaseFileName_) &&
        fs_.freeSpaceBeside(copyName) < fs_.fileSize(databaseFileName_))
        raise<nativeError::NotEnoughSpace>();
}

// Removes a file a failed operation leaves behind, with its journal: a journal outliving
// its file would be taken for a foreign one by the next file of that name. The error that
// made the operation fail is the one to report, so a failing removal is not.
void TABSDatabase::removeLeftover(const std::string& fileName) {
    removeQuietly(RollbackJournal::pathFor(fileName));
    removeQuietly(fileName);
}

void TABSDatabase::removeQuietly(const std::string& fileName) {
    try {
        fs_.remove(fileName);
    } catch (const EOSError&) {
    }
}

std::string TABSDatabase::ChangePassword(std::string_view newPassword) {
    requireClosed();
    requireCodablePassword(newPassword);
    const std::string tempFileName = databaseFileName_ + ".tmp";
    requireRoomForCopy(tempFileName);

    TABSDatabase temp(fs_);
    temp.SetSessionName(sessionName_);
    temp.SetDatabaseName("TempDatabase" + newGuidText());
    temp.SetDatabaseFileName(tempFileName);
    temp.SetPassword(newPassword);
    temp.SetCryptoAlgorithm(cryptoAlgorithm_);
    temp.SetPageSize(pageSize_);
    temp.SetPageCountInExtent(pageCountInExtent_);
    temp.SetMaxConnections(maxConnections_);
    temp.SetSilentMode(true);

    std::string log;
    {
        auto undo = onFailure([&] {
            Close();
            temp.Close();
            removeLeftover(tempFileName);
        });
        {
            FlagRestorer exclusive{exclusive_, exclusive_};
            FlagRestorer silent{silentMode_, silentMode_};
            exclusive_ = silentMode_ = true;
            Open();
        }
        // Held by another program, the file would take its commits while it is copied.
        File().pageManager().checkWritable();
        // The copy keeps the file's own cipher.
        temp.SetCryptoAlgorithm(cryptoAlgorithm_);
        temp.CreateDatabase();
        temp.Open();
        log = copyTablesInto(temp);
        temp.Close();
        // The file stays held until the copy has replaced it: a commit of another process
        // in between would land in the old file and be lost with it.
        if (log.empty()) {
            temp.TruncateDatabase();
            // The copy is on disk before it replaces the old file in one rename, so a
            // crash leaves either database whole.
            fs_.open(tempFileName, FileAccess::ReadWrite, FileShare::Exclusive)->sync();
            fs_.copyMode(databaseFileName_, tempFileName);
            try {
                fs_.rename(tempFileName, databaseFileName_);
            } catch (const EOSError&) {
                if (fs_.exists(tempFileName))
                    log = "Cannot replace the database file with its copy\r\n";
                else {
                    // Renamed, but the folder not synced: the new file is in place all the
                    // same, so the old password must not stay here.
                    SetPassword(newPassword);
                    throw;
                }
            }
            // Nothing beside the vault stays readable with the old password: the replaced
            // file's journal goes (empty after a whole commit, but it is a file that is
            // gone), and so does the copy's own. The password is changed all the same if
            // either stays.
            if (log.empty()) {
                removeQuietly(RollbackJournal::pathFor(databaseFileName_));
                removeLeftover(tempFileName);
            }
        }
        Close();
    }
    if (!log.empty()) {
        removeLeftover(tempFileName);
        return log;
    }
    SetPassword(newPassword);
    return log;
}

void TABSDatabase::DeleteDatabase() {
    requireClosed();
    if (!fs_.exists(databaseFileName_))
        raise(nativeError::CannotOpenFile, "Cannot delete database file %s",
              databaseFileName_.c_str());
    DiscardDatabase();
}

void TABSDatabase::DiscardDatabase() {
    requireClosed();
    const std::string copyName = databaseFileName_ + ".tmp";
    try {
        // A journal left beside a deleted file would be rolled into the next file of that name.
        for (const std::string& name :
             {RollbackJournal::pathFor(databaseFileName_), RollbackJournal::pathFor(copyName),
              copyName, databaseFileName_})
            fs_.remove(name);
    } catch (const EOSError&) {
        raise(nativeError::CannotOpenFile, "Cannot delete database file %s",
              databaseFileName_.c_str());
    }
}

void TABSDatabase::RenameDatabase(const std::string& newFileName) {
    requireClosed();
    try {
        fs_.rename(databaseFileName_, newFileName);
    } catch (const EOSError&) {
        raise(nativeError::CannotOpenFile, "Cannot rename database file %s to %s",
              databaseFileName_.c_str(), newFileName.c_str());
    }
    // The journal follows its file; the one the new name had belonged to the file replaced
    // and would be foreign to the file now in place.
    const std::string journal = RollbackJournal::pathFor(databaseFileName_);
    try {
        if (fs_.exists(journal))
            fs_.rename(journal, RollbackJournal::pathFor(newFileName));
        else
            fs_.remove(RollbackJournal::pathFor(newFileName));
    } catch (const EOSError&) {
        // The file is moved; a journal left under either name is empty after a whole commit.
    }
    databaseFileName_ = newFileName;
}

void TABSDatabase::CopyDatabase(const std::string& copyName) {
    requireClosed();
    try {
        auto from = fs_.open(databaseFileName_, FileAccess::Read, FileShare::Shared);
        auto to = fs_.create(copyName, FileShare::Exclusive);
        std::vector<uint8_t> chunk(1 << 16);
        uint64_t at = 0;
        for (size_t got; (got = from->readAt(chunk.data(), chunk.size(), at)) > 0; at += got)
            to->writeAt(chunk.data(), got, at);
        to->sync();
        fs_.copyMode(databaseFileName_, copyName);
        // A journal of a file the copy replaces would be foreign to it.
        fs_.remove(RollbackJournal::pathFor(copyName));
        fs_.syncFolder(folderOf(copyName));
    } catch (const EOSError&) {
        raise(nativeError::CannotOpenFile, "Cannot copy database file %s to %s",
              databaseFileName_.c_str(), copyName.c_str());
    }
}

void TABSDatabase::BackupTo(const std::string& backupName) {
    requireClosed();
    setAsideJournalOf(backupName);
    replaceFileWithCopy(databaseFileName_, backupName, fs_);
}

bool TABSDatabase::RestoreFrom(const std::string& backupName) {
    requireClosed();
    if (heldElsewhere())
        return false;
    setAsideJournalOf(databaseFileName_);
    replaceFileWithCopy(backupName, databaseFileName_, kOwnerOnly, fs_);
    return true;
}

// A journal beside a file belongs to that file's pages: applied to another file taking the
// name, it would write old pages into it.
void TABSDatabase::setAsideJournalOf(const std::string& fileName) {
    const std::string journal = RollbackJournal::pathFor(fileName);
    if (fs_.exists(journal))
        fs_.rename(journal, journal + ".set-aside");
}

bool TABSDatabase::heldElsewhere() {
    if (!fs_.exists(databaseFileName_))
        return false;
    try {
        fs_.open(databaseFileName_, FileAccess::ReadWrite, FileShare::Exclusive);
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

void TABSDatabase::TruncateDatabase() {
    requireClosed();
    FlagRestorer exclusive{exclusive_, exclusive_};
    exclusive_ = true;
    Open();
    auto cleanup = atScopeExit([&] { Close(); });
    File().pageManager().TruncateDatabase();
}

} // namespace korvane::engine
