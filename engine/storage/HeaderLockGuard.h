#pragma once

#include "engine/storage/DiskPageManager.h"

namespace korvane::engine {

// Holds the header lock of a database file for one scope.
class HeaderLockGuard {
public:
    explicit HeaderLockGuard(TABSDiskPageManager& manager) : manager_(manager) {
        manager_.lockHeader();
    }
    ~HeaderLockGuard() { manager_.unlockHeader(); }
    HeaderLockGuard(const HeaderLockGuard&) = delete;
    HeaderLockGuard& operator=(const HeaderLockGuard&) = delete;

private:
    TABSDiskPageManager& manager_;
};

} // namespace korvane::engine
