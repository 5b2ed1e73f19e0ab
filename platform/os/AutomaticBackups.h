#pragma once

#include "Exception.h"
#include "FileSystem.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// An automatic backup could not be made, or the copy made failed its check (and is gone).
class EBackupFailed : public Exception {
public:
    using Exception::Exception;
};

// The copies of the vault (and of its settings file) that the program makes by itself:
// before every change that replaces the whole vault and once a day. They live in the folder
// "Backups" beside the vault, one folder per copy named by its local date and time and the
// occasion ("2027-01-03 09.15.00 daily"), holding the vault and the settings file under
// their own names, so that Restore can take one back as it takes any backup folder.
//
// A copy is made in a scrap folder (its name + ".part"): each file is written whole (temporary
// file, synced, renamed), the vault is checked, and only a sound copy is renamed to its
// name, after which the oldest copies beyond the newest kKept are removed. A crash at any
// step therefore leaves every earlier copy as it was, or (once the new one is in place) all
// but those beyond the newest kKept; scrap folders are cleared by the next backup.
class AutomaticBackups {
public:
    static constexpr size_t kKept = 10;
    static constexpr const char* kFolderName = "Backups";

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // The problems the vault's integrity check finds in the copy at path; empty when it is
    // sound. An exception (a copy that does not open) counts as a failed check.
    using IntegrityCheck = std::function<std::vector<std::string>(const std::string& path)>;

    // vault: the vault file; settings: the settings file beside it, copied when it is there.
    AutomaticBackups(std::string vault, std::string settings, IntegrityCheck check,
                     Clock clock = std::chrono::system_clock::now, FileSystem& fs = osFileSystem());

    // The folder that holds the copies, with its trailing separator.
    const std::string& folder() const { return folder_; }

    // Makes one copy for occasion (a few words: "daily", "before restore"). Gives the new
    // copy's folder, with its trailing separator. Throws EBackupFailed, saying why, when no
    // sound copy could be made; nothing is then removed but the failed copy. spare: a folder
    // the change about to be made still reads (a copy being restored); it is not removed now
    // even when it is beyond the newest kKept.
    std::string make(const std::string& occasion, const std::string& spare = {});

    // make in two halves, for a caller that must not wait for the check: copy writes the
    // copy into its scrap folder and gives its name; finish checks it, puts it in place and
    // removes the copies beyond kKept, giving its folder. No other copy may be begun between
    // the two (a new copy clears what scrap it finds). Both throw EBackupFailed.
    std::string copy(const std::string& occasion);
    std::string finish(const std::string& name, const std::string& spare = {});

    // Whether a copy was made on the clock's present local day (false when the folder of the
    // copies cannot be read).
    bool madeToday();

    // The names of the copies in place, oldest first.
    std::vector<std::string> copies();

private:
    std::string copyUnchecked(const std::string& occasion);
    std::string finishChecked(const std::string& name, const std::string& spare);
    // Removes the scrap folder of the copy name, quietly.
    void discardScrap(const std::string& name);
    void removeCopyFolder(const std::string& name);
    void removeScraps();
    void removeBeyondKept(const std::string& spare);

    std::string vault_, settings_, folder_;
    IntegrityCheck check_;
    Clock clock_;
    FileSystem& fs_;
};

} // namespace korvane
