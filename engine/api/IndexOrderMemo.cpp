#include "engine/api/IndexOrderMemo.h"

#include "platform/os/Collation.h"
#include "platform/os/DataFolder.h"
#include "platform/os/Exception.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"

#include <fstream>
#include <mutex>
#include <sstream>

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

std::string memoText(const FileStamp& stamp, int32_t state) {
    std::ostringstream text;
    text << stamp.size << ' ' << stamp.modifiedNs << ' ' << state << '\n'
         << collationIdentity() << '\n';
    return text.str();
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
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string expected = memoText(stamp, state);
    std::string text(expected.size() + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text == expected;
}

void rememberIndexOrder(const FileStamp& stamp, int32_t state) {
    const std::string path = memoPath(stamp);
    if (path.empty() || indexOrderRemembered(stamp, state))
        return;
    try {
        replaceFileWith(path, memoText(stamp, state));
    } catch (const Exception&) {
        // A memo is a shortcut only: without it the next open checks.
    }
}

} // namespace korvane::engine
