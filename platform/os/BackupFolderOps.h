#pragma once

#include "FileReplace.h"

#include <string>
#include <vector>

namespace korvane {

// The file operations of automatic backups: those of a whole-file replacement and the
// folder ones that keeping a set of backups needs, behind one interface so that a test can
// fail or "crash" a backup at any call. Failures throw.
class BackupFolderOps : public FileReplaceOps {
public:
    virtual bool fileExists(const std::string& path) = 0;
    // The names of the entries of folder (files and folders, without "." and ".."), in no
    // particular order; none when there is no such folder.
    virtual std::vector<std::string> listFolder(const std::string& folder) = 0;
    // Makes the folder, owner-only (0700) whatever the umask; one that is there is kept.
    virtual void makeFolder(const std::string& path) = 0;
    // Removes an empty folder.
    virtual void removeFolder(const std::string& path) = 0;
};

// The machine's own file system.
BackupFolderOps& osBackupFolderOps();

} // namespace korvane
