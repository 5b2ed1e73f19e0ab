// Whether the open file is still the one its name stands for, as this process last saw it.

#include "engine/errors/NativeErrors.h"
#include "engine/storage/DiskPageManager.h"

namespace korvane::engine {

bool TABSDiskPageManager::isAsLastSeen(const TABSDBHeader& onDisk,
                                       const std::optional<FileStamp>& stamp) const {
    return onDisk.state == header_.state && onDisk.totalPageCount == header_.totalPageCount &&
           onDisk.lastUsedPageNo == header_.lastUsedPageNo && stamp == knownStamp_;
}

DiskFileState TABSDiskPageManager::CheckFileOnDisk() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    return fileOnDisk();
}

// Sync engines and restores put a copy in place by renaming it over the name, which leaves
// the open file nameless; copies and some sync engines write the file itself, which shows
// in its stamp and header.
DiskFileState TABSDiskPageManager::fileOnDisk() {
    if (!fs_.exists(fileName_))
        return DiskFileState::Missing;
    const std::optional<FileStamp> held = file_->stamp();
    const std::optional<FileStamp> named = fs_.stampOf(fileName_);
    if (held && named && (held->device != named->device || held->inode != named->inode))
        return DiskFileState::Replaced;
    uint8_t bytes[TABSDBHeader::kSize] = {};
    if (file_->readAt(bytes, sizeof bytes, layout_.base) != sizeof bytes)
        return DiskFileState::ChangedInPlace;
    return isAsLastSeen(TABSDBHeader::read(bytes), held) ? DiskFileState::Unchanged
                                                         : DiskFileState::ChangedInPlace;
}

// Called with the header lock held, before anything of the commit is written: nobody who
// respects the lock commits meanwhile, so whatever differs was written by another program.
void TABSDiskPageManager::refuseIfChangedOnDisk() {
    switch (fileOnDisk()) {
    case DiskFileState::Unchanged:
        return;
    case DiskFileState::ChangedInPlace:
        raise<nativeError::FileChangedOnDisk>(fileName_.c_str());
    case DiskFileState::Replaced:
        raise(nativeError::FileChangedOnDisk,
              "The database file %s was replaced by another program; the change was not written.",
              fileName_.c_str());
    case DiskFileState::Missing:
        raise(nativeError::FileChangedOnDisk,
              "The database file %s was removed or renamed by another program; the change was "
              "not written.",
              fileName_.c_str());
    }
}

} // namespace korvane::engine
