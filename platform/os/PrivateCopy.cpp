/*
 * Copies a file into a uniquely named one in the temporary folder, which the destructor deletes
 * unless remove was called earlier.
 */
#include "PrivateCopy.h"

#include "Exception.h"
#include "FileReplace.h"
#include "Files.h"
#include "ScopeGuard.h"

#include <filesystem>

namespace korvane {

PrivateCopy::PrivateCopy(const std::string& original, FileSystem& fs) : fs_(fs) {
    const std::unique_ptr<FileHandle> source =
        fs.open(original, FileAccess::Read, FileShare::Unlocked);
    path_ = tempFolder() + std::filesystem::path(original).filename().string() + ".XXXXXX";
    try {
        const std::unique_ptr<FileHandle> target = fs.createUnique(path_);
        // The destructor does not run when the constructor throws, so a half-written copy has to
        // be removed here.
        const auto removeHalfMade = onFailure([&] { fs.remove(path_); });
        copyInPieces(*source, *target);
    } catch (const EOSError& e) {
        throw EOSError("Cannot copy '" + original + "': " + systemErrorMessage(e.ErrorCode()),
                       e.ErrorCode());
    }
}

PrivateCopy::~PrivateCopy() {
    if (removed_)
        return;
    try {
        fs_.remove(path_);
    } catch (...) {
        // A copy left in the temporary folder is readable by this user only.
    }
}

void PrivateCopy::remove() {
    // Set first, so that the destructor does not try again if the removal throws.
    removed_ = true;
    fs_.remove(path_);
}

} // namespace korvane
