/*
 * Forwards each file operation, arguments unchanged, to the object that osFileSystem() returns,
 * and hands back its result. A test derives from this class and overrides just the calls it wants
 * to fail, count or alter, while the rest still act on real files. The class holds no state, and
 * osFileSystem() is asked anew on each call.
 */
#pragma once

#include "platform/os/FileSystem.h"

namespace korvane::test {

// The machine's file system, for a test to change a call or two of it.
class PassThroughFileSystem : public FileSystem {
public:
    // Default arguments follow the static type, so 0600 applies to calls made through this class,
    // not to those made through FileSystem.
    std::unique_ptr<FileHandle> create(const std::string& path, FileShare share,
                                       unsigned mode = 0600) override {
        return osFileSystem().create(path, share, mode);
    }
    std::unique_ptr<FileHandle> open(const std::string& path, FileAccess access,
                                     FileShare share) override {
        return osFileSystem().open(path, access, share);
    }
    // The caller's own string is passed on, so a name written into path reaches the caller.
    std::unique_ptr<FileHandle> createUnique(std::string& path) override {
        return osFileSystem().createUnique(path);
    }
    bool exists(const std::string& path) override { return osFileSystem().exists(path); }
    bool isFolder(const std::string& path) override { return osFileSystem().isFolder(path); }
    bool isReadOnly(const std::string& path) override { return osFileSystem().isReadOnly(path); }
    void setReadOnly(const std::string& path, bool readOnly) override {
        osFileSystem().setReadOnly(path, readOnly);
    }
    void remove(const std::string& path) override { osFileSystem().remove(path); }
    void rename(const std::string& from, const std::string& to) override {
        osFileSystem().rename(from, to);
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        osFileSystem().renameNoReplace(from, to);
    }
    void syncFolder(const std::string& folder) override { osFileSystem().syncFolder(folder); }
    std::vector<std::string> listFolder(const std::string& folder) override {
        return osFileSystem().listFolder(folder);
    }
    void makeFolder(const std::string& path) override { osFileSystem().makeFolder(path); }
    void removeFolder(const std::string& path) override { osFileSystem().removeFolder(path); }
};

} // namespace korvane::test
