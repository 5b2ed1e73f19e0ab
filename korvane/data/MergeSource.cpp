/*
 * Reads the sites of a second vault file for a merge, and answers two questions about its path:
 * whether it is the same file as another, and which backup folder it lies in.
 */
#include "korvane/data/MergeSource.h"

#include "engine/api/ABSDatabase.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Files.h"
#include "platform/os/PrivateCopy.h"

namespace korvane {

bool sameFile(const std::string& one, const std::string& other) {
    const std::optional<FileStamp> first = osFileSystem().stampOf(one);
    const std::optional<FileStamp> second = osFileSystem().stampOf(other);
    // Device and inode are compared, so two hard links to one file match; a path without a stamp
    // matches nothing.
    return first && second && first->device == second->device && first->inode == second->inode;
}

std::optional<TVaultSites>
readOtherVault(const std::string& fileName, SecretString password,
               const std::function<std::optional<SecretString>()>& askPassword) {
    // Made once, outside the loop, so that each password is tried on the same copy.
    PrivateCopy copy(fileName);
    for (;;) {
        // A new database object for each try, so nothing of a failed Open carries over.
        engine::TABSDatabase other;
        other.SetDatabaseName("MergeSource");
        other.SetDatabaseFileName(copy.path());
        other.SetReadOnly(true);
        other.SetSilentMode(true);
        other.SetPassword(std::move(password));
        try {
            other.Open();
            TVaultSites sites = readVaultSites("MergeSource");
            other.Close();
            return sites;
        } catch (const engine::EABSException& e) {
            if (e.NativeError() != engine::nativeError::IncorrectPassword)
                throw;
        }
        std::optional<SecretString> typed = askPassword();
        if (!typed)
            return std::nullopt;
        // Refills what was moved into SetPassword at the top of the loop.
        password = std::move(*typed);
    }
}

std::string backupKeptForMerge(const std::string& fileName, const std::string& backupsFolder) {
    return fileName.starts_with(backupsFolder) ? folderOf(fileName) : std::string();
}

} // namespace korvane
