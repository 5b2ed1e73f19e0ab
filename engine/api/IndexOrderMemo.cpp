/*
 * Remembers in small files, one per database file, that the text indexes were found in order. A
 * memo's name comes from the file's device and inode, and its text from size, write time, commit
 * count and collation. Looking up builds the expected text and compares it with what is stored, so
 * any difference simply means no memo. The folder is shared state behind a mutex, and an empty
 * folder turns both lookup and saving off.
 */
#include "engine/api/IndexOrderMemo.h"

#include "platform/os/Collation.h"
#include "platform/os/DataFolder.h"
#include "platform/os/Exception.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace korvane::engine {
namespace {

struct MemoFolder {
    std::mutex mutex;
    std::string path;
};

MemoFolder& memoFolder() {
    static MemoFolder folder;
    return folder;
}

constexpr const char* kMemoPrefix = "index-order-";

// One memo a file, named after the file's device and inode.
std::string memoPath(const FileStamp& stamp) {
    MemoFolder& folder = memoFolder();
    std::lock_guard lock(folder.mutex);
    if (folder.path.empty())
        return {};
    return includeTrailingSeparator(folder.path) + kMemoPrefix + std::to_string(stamp.device) +
           "-" + std::to_string(stamp.inode);
}

// Every file ever opened leaves a memo: only the newest are worth keeping. Failures leave
// memos behind, which costs room, never a wrong answer.
void pruneMemosBeside(const std::string& kept) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> memos;
    for (const auto& entry : fs::directory_iterator(fs::path(kept).parent_path(), error)) {
        // The memo just written is left out of the list, so it survives even if others carry the
        // same or a later time.
        const std::string name = entry.path().filename().string();
        if (name.rfind(kMemoPrefix, 0) != 0 || entry.path() == fs::path(kept))
            continue;
        const auto written = entry.last_write_time(error);
        if (!error)
            memos.emplace_back(written, entry.path());
    }
    if (memos.size() < kKeptIndexOrderMemos)
        return;
    std::sort(memos.begin(), memos.end(), std::greater<>());
    // The kept memo takes one of the 100 places. With 100 others, sorted newest first, only the
    // one at position 99 is removed.
    for (std::size_t i = kKeptIndexOrderMemos - 1; i < memos.size(); ++i)
        fs::remove(memos[i].second, error);
}

std::string memoText(const FileStamp& stamp, int32_t state) {
    // Any change to this format makes existing memos fail the comparison, which costs one check
    // per file.
    return std::to_string(stamp.size) + ' ' + std::to_string(stamp.modifiedNs) + ' ' +
           std::to_string(state) + '\n' + collationIdentity() + '\n';
}

} // namespace

void setIndexOrderMemoFolder(const std::string& folder) {
    MemoFolder& memo = memoFolder();
    std::lock_guard lock(memo.mutex);
    memo.path = folder;
}

void useUserIndexOrderMemo() {
    try {
        setIndexOrderMemoFolder(cacheFolder());
    } catch (const EOSError&) {
        setIndexOrderMemoFolder({});
    }
}

bool indexOrderRemembered(const FileStamp& stamp, int32_t state) {
    const std::string path = memoPath(stamp);
    if (path.empty())
        return false;
    const std::string expected = memoText(stamp, state);
    // Reading one byte more than expected keeps a longer file that merely begins with the expected
    // text from matching.
    return readFileStart(path, expected.size() + 1) == expected;
}

void rememberIndexOrder(const FileStamp& stamp, int32_t state) {
    const std::string path = memoPath(stamp);
    if (path.empty())
        return;
    try {
        replaceFileWith(path, memoText(stamp, state));
        pruneMemosBeside(path);
    } catch (const Exception&) {
        // A memo is a shortcut only: without it the next open checks.
    }
}

} // namespace korvane::engine
