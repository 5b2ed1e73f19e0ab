/*
 * Passes page work on to a page manager together with this session's own change set, so that edits
 * made here stay apart until they are applied. The constructor attaches that set and the
 * destructor detaches it, so the manager must outlive the session. Byte locks are noted as they
 * are granted, and those still noted at the end are released before the set is detached.
 */
#include "engine/storage/StorageSession.h"

#include <algorithm>

namespace korvane::engine {

StorageSession::StorageSession(TABSDiskPageManager& manager) : manager_(manager) {
    manager_.attach(changes_);
}

StorageSession::~StorageSession() {
    try {
        for (uint64_t position : heldLocks_)
            if (manager_.isOpen())
                manager_.UnlockByte(position);
        manager_.detach(changes_);
    } catch (const std::exception&) {
        // The file is going away with its locks; nothing of this session is left to undo.
    }
}

PagePtr StorageSession::getPage(int32_t pageNo, PageType expected) {
    return manager_.GetPage(changes_, pageNo, expected);
}

PagePtr StorageSession::findPage(int32_t pageNo) {
    if (!manager_.IsInUse(changes_, pageNo))
        return nullptr;
    return manager_.GetPage(changes_, pageNo, PageType::Unknown);
}

PagePtr StorageSession::editPage(int32_t pageNo, PageType expected) {
    return manager_.EditPage(changes_, pageNo, expected);
}

PagePtr StorageSession::addPage(PageType type, int32_t objectId) {
    return manager_.AddPage(changes_, type, objectId);
}

void StorageSession::removePage(int32_t pageNo) {
    manager_.RemovePage(changes_, pageNo);
}

bool StorageSession::TryLockByte(uint64_t position) {
    if (!manager_.TryLockByte(position))
        return false;
    // Noted only once granted, so the destructor does not release a byte this session failed to
    // lock.
    heldLocks_.push_back(position);
    return true;
}

void StorageSession::UnlockByte(uint64_t position) {
    // Unlocked before it is forgotten: if this throws, the position stays listed and the
    // destructor tries again.
    manager_.UnlockByte(position);
    heldLocks_.erase(std::remove(heldLocks_.begin(), heldLocks_.end(), position), heldLocks_.end());
}

} // namespace korvane::engine
