/*
 * Finds conflict copies by name alone: findConflictCopies walks the vault's own folder, not its
 * subfolders, and isConflictCopyName compares each regular file's name with the vault's.
 */
#include "korvane/data/ConflictCopies.h"

#include <algorithm>
#include <filesystem>

namespace korvane {

bool isConflictCopyName(const std::string& name, const std::string& vaultName) {
    const std::filesystem::path vault(vaultName);
    const std::string stem = vault.stem().string();
    const std::string extension = vault.extension().string();
    if (name == vaultName + ".orig")
        return true;
    // The name must be strictly longer than stem plus extension, so the vault is not taken for its
    // own copy and the length below cannot wrap. For "Data.abs", "Data (conflict).abs" leaves the
    // middle " (conflict)".
    if (name.size() <= stem.size() + extension.size() || !name.starts_with(stem) ||
        !name.ends_with(extension))
        return false;
    const std::string middle =
        name.substr(stem.size(), name.size() - stem.size() - extension.size());
    // "onflict" lacks its first letter so that both "Conflict" and "conflict" match.
    return middle.starts_with(".sync-conflict-") ||
           (middle.starts_with(" (") && middle.ends_with(")") &&
            middle.find("onflict") != std::string::npos);
}

std::vector<std::string> findConflictCopies(const std::string& vaultPath) {
    const std::filesystem::path vault(vaultPath);
    // A bare file name has no parent path, and an empty path cannot be listed.
    const std::filesystem::path folder =
        vault.parent_path().empty() ? std::filesystem::path(".") : vault.parent_path();
    std::vector<std::string> copies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) &&
            isConflictCopyName(entry.path().filename().string(), vault.filename().string()))
            copies.push_back(entry.path().string());
    // Directory iteration has no fixed order.
    std::sort(copies.begin(), copies.end());
    return copies;
}

} // namespace korvane
