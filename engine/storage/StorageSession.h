#pragma once

#include "engine/storage/DiskPageManager.h"
#include "engine/storage/Page.h"

#include <vector>

namespace korvane::engine {

// One connection's view of an open file: the PageStore the layers above work on. Its
// changes stay its own until ApplyChanges; CancelChanges (or destroying the session)
// drops them.
class StorageSession : public PageStore {
public:
    explicit StorageSession(TABSDiskPageManager& manager);
    ~StorageSession() override;
    StorageSession(const StorageSession&) = delete;
    StorageSession& operator=(const StorageSession&) = delete;

    uint32_t pageDataSize() const override { return manager_.pageDataSize(); }
    PagePtr getPage(int32_t pageNo, PageType expected) override;
    // Also null for a page this session freed or another one is adding.
    PagePtr findPage(int32_t pageNo) override;
    PagePtr editPage(int32_t pageNo, PageType expected) override;
    PagePtr addPage(PageType type, int32_t objectId) override;
    void removePage(int32_t pageNo) override;
    void readAhead(std::span<const int32_t> pageNos) override {
        manager_.ReadAhead(changes_, pageNos);
    }

    void ApplyChanges() { manager_.ApplyChanges(changes_); }
    void CancelChanges() { manager_.CancelChanges(changes_); }
    bool Resynchronise() { return manager_.Resynchronise(); }
    int32_t GetNextObjectID() { return manager_.GetNextObjectID(); }
    bool readOnly() const { return manager_.readOnly(); }
    TABSDiskPageManager& pageManager() { return manager_; }

    // Byte locks this session holds; released when the session goes.
    bool TryLockByte(uint64_t position);
    void UnlockByte(uint64_t position);

private:
    TABSDiskPageManager& manager_;
    SessionChanges changes_;
    std::vector<uint64_t> heldLocks_;
};

} // namespace korvane::engine
