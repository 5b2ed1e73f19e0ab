#include "AutomaticBackups.h"

#include "FileReplace.h"
#include "Files.h"
#include "platform/os/ScopeGuard.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace korvane {
namespace {

constexpr const char* kScrapSuffix = ".part";
// "2027-01-03 09.15.00": sorts as the times do, and holds no character a file system of
// another system refuses.
constexpr const char* kStampFormat = "%Y-%m-%d %H.%M.%S";
constexpr size_t kDateLength = 10;

std::string localText(std::chrono::system_clock::time_point at, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

// Whether name begins with a stamp, that is, whether it is a folder this class made.
bool isStamped(const std::string& name) {
    static constexpr std::string_view shape = "0000-00-00 00.00.00"; // 0: a digit
    if (name.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i]));
        if (shape[i] == '0' ? !digit : name[i] != shape[i])
            return false;
    }
    return true;
}

bool isScrap(const std::string& name) {
    return name.size() > std::char_traits<char>::length(kScrapSuffix) &&
           name.ends_with(kScrapSuffix);
}

std::string withoutSeparator(const std::string& folder) {
    return folder.substr(0, folder.size() - 1);
}

// Whether two paths name the same place, written alike but for separators and dots.
bool samePlace(const std::string& a, const std::string& b) {
    const auto normal = [](const std::string& path) {
        std::string text = std::filesystem::path(path).lexically_normal().string();
        while (text.size() > 1 && text.ends_with('/'))
            text.pop_back();
        return text;
    };
    return !b.empty() && normal(a) == normal(b);
}

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

AutomaticBackups::AutomaticBackups(std::string vault, std::string settings, IntegrityCheck check,
                                   Clock clock, FileSystem& fs)
    : vault_(std::move(vault)), settings_(std::move(settings)),
      folder_(includeTrailingSeparator(folderOf(vault_)) + kFolderName + "/"),
      check_(std::move(check)), clock_(std::move(clock)), fs_(fs) {}

std::vector<std::string> AutomaticBackups::copies() {
    std::vector<std::string> names;
    for (std::string& name : fs_.listFolder(withoutSeparator(folder_)))
        if (isStamped(name) && !isScrap(name))
            names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    return names;
}

// A folder that cannot be read holds no copy of today: the backup that follows says why.
bool AutomaticBackups::madeToday() {
    const std::string today = localText(clock_(), "%Y-%m-%d");
    std::vector<std::string> names;
    try {
        names = copies();
    } catch (const std::exception&) {
        return false;
    }
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.compare(0, kDateLength, today) == 0;
    });
}

namespace {

// Runs a step of a backup; what fails in it is an EBackupFailed that says so.
template <class Step> std::string failingAsBackup(Step step) {
    try {
        return step();
    } catch (const EBackupFailed&) {
        throw;
    } catch (const std::exception& error) {
        throw EBackupFailed("The automatic backup could not be written: " +
                            std::string(error.what()));
    }
}

} // namespace

std::string AutomaticBackups::make(const std::string& occasion, const std::string& spare) {
    return finish(copy(occasion), spare);
}

std::string AutomaticBackups::copy(const std::string& occasion) {
    return failingAsBackup([&] { return copyUnchecked(occasion); });
}

std::string AutomaticBackups::finish(const std::string& name, const std::string& spare) {
    return failingAsBackup([&] { return finishChecked(name, spare); });
}

std::string AutomaticBackups::copyUnchecked(const std::string& occasion) {
    const std::string parent = folderOf(vault_);
    fs_.makeFolder(withoutSeparator(folder_));
    fs_.syncFolder(parent);
    removeScraps();

    const std::vector<std::string> existing = copies();
    const std::string base = localText(clock_(), kStampFormat) + " " + occasion;
    std::string name = base;
    for (int n = 2; std::find(existing.begin(), existing.end(), name) != existing.end(); ++n)
        name = base + " " + std::to_string(n);

    const std::string scrap = folder_ + name + kScrapSuffix;
    fs_.makeFolder(scrap);
    {
        auto undo = onFailure([&] { discardScrap(name); });
        replaceFileWithCopy(vault_, scrap + "/" + fileNameOf(vault_), 0600, fs_);
        if (!settings_.empty() && fs_.exists(settings_))
            replaceFileWithCopy(settings_, scrap + "/" + fileNameOf(settings_), 0600, fs_);
    }
    return name;
}

std::string AutomaticBackups::finishChecked(const std::string& name, const std::string& spare) {
    const std::string scrap = folder_ + name + kScrapSuffix;
    const std::string copiedVault = scrap + "/" + fileNameOf(vault_);
    std::vector<std::string> problems;
    try {
        if (!fs_.exists(copiedVault))
            throw EBackupFailed("the copy \"" + copiedVault + "\" is gone");
        problems = check_(copiedVault);
    } catch (const std::exception& error) {
        problems = {error.what()};
    }
    if (!problems.empty()) {
        discardScrap(name);
        throw EBackupFailed("The automatic backup of \"" + vault_ +
                            "\" failed its integrity check and was removed: " + problems.front());
    }
    fs_.rename(scrap, folder_ + name);
    removeBeyondKept(spare);
    return folder_ + name + "/";
}

void AutomaticBackups::discardScrap(const std::string& name) {
    try {
        removeCopyFolder(name + kScrapSuffix);
    } catch (const std::exception&) {
        // The first failure is the one to report; the next backup clears the scrap.
    }
}

// Removes a folder of this class with what it holds (files only: it makes no others).
void AutomaticBackups::removeCopyFolder(const std::string& name) {
    const std::string path = folder_ + name;
    const std::string entries = path + "/";
    for (const std::string& entry : fs_.listFolder(path))
        fs_.remove(entries + entry);
    fs_.removeFolder(path);
}

void AutomaticBackups::removeScraps() {
    for (const std::string& name : fs_.listFolder(withoutSeparator(folder_)))
        if (isStamped(name) && isScrap(name))
            removeCopyFolder(name);
}

// An old copy first becomes scrap in one rename, so that a crash while its files go leaves
// no half copy under a name Restore would offer.
void AutomaticBackups::removeBeyondKept(const std::string& spare) {
    std::vector<std::string> names = copies();
    if (names.size() <= kKept)
        return;
    names.resize(names.size() - kKept);
    std::erase_if(names, [&](const std::string& name) { return samePlace(folder_ + name, spare); });
    for (const std::string& name : names)
        fs_.rename(folder_ + name, folder_ + name + kScrapSuffix);
    for (const std::string& name : names)
        removeCopyFolder(name + kScrapSuffix);
}

} // namespace korvane
