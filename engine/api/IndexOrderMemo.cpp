/*
 * Stores and compares small memo files that record a database file as having its indexes in order.
 * The file's device and inode select the memo; its size, write time, commit count and the
 * collation form the text, which must match exactly. The folder is shared by the whole process and
 * guarded by a mutex.
 */
#include "engine/api/IndexOrderMemo.h"

#include "platform/os/Collation.h"
#include "platform/os/DataFolder.h"
#include "platform/os/Exception.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"

#include <mutex>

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

// One memo a file, named after the file's device and inode.
std::string memoPath(const FileStamp& stamp) {
    MemoFolder& folder = memoFolder();
    std::lock_guard lock(folder.mutex);
    if (folder.path.empty())
        return {};
    return includeTrailingSeparator(folder.path) + "index-order-" + std::to_string(stamp.device) +
           "-" + std::to_string(stamp.inode);
}

// Size 4096, time 7 and state 3 give "4096 7 3", then the collation on a second line.
std::string memoText(const FileStamp& stamp, int32_t state) {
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
    // Asking for one byte more than expected makes a longer memo compare unequal instead of
    // matching by its beginning.
    return readFileStart(path, expected.size() + 1) == expected;
}

void rememberIndexOrder(const FileStamp& stamp, int32_t state) {
    const std::string path = memoPath(stamp);
    if (path.empty())
        return;
    try {
        replaceFileWith(path, memoText(stamp, state));
    } catch (const Exception&) {
        // A memo is a shortcut only: without it the next open checks.
    }
}

} // namespace korvane::engine
