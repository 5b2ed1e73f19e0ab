/*
 * Creates, opens and shares database files and hands out connections to them. OpenShared finds a
 * file in a process-wide registry, or opens it and reads from the system directory where the table
 * list and the active-sessions area start. Connect then locks bytes of that area in the file,
 * which is how processes notice whether others use it single-user or multi-user. Open must come
 * before Connect, since it supplies the area's first page and its length.
 */
#include "engine/storage/DatabaseFile.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/InternalFile.h"
#include "engine/storage/SystemDirectory.h"
#include "engine/storage/TableListFile.h"
#include "platform/os/ScopeGuard.h"

#include <map>
#include <mutex>

namespace korvane::engine {
namespace {

std::mutex registryMutex;
// Weak pointers, so the registry itself keeps no file open. The file system is part of the key
// because the same name in two of them means two files.
std::map<std::pair<FileSystem*, std::string>, std::weak_ptr<TABSDatabaseFile>> registry;

} // namespace

std::shared_ptr<TABSDatabaseFile> TABSDatabaseFile::OpenShared(const OpenDatabaseRequest& request,
                                                               FileSystem& fs) {
    // Held through the opening as well, so two threads asking for one file cannot both open it.
    std::lock_guard<std::mutex> lock(registryMutex);
    // Files closed since are forgotten, so the registry holds only open ones.
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    auto key = std::make_pair(&fs, fs.sharingKey(request.fileName));
    // Looking up a new key leaves an empty entry. If Open below throws, that entry stays, counts
    // as expired and is erased by the next call.
    if (auto open = registry[key].lock()) {
        if (request.exclusive)
            raise<nativeError::FileInUse>(request.fileName.c_str());
        open->manager_.CheckPassword(request.password.view());
        return open;
    }
    auto file = std::make_shared<TABSDatabaseFile>(fs);
    file->Open(request);
    registry[key] = file;
    return file;
}

void TABSDatabaseFile::CreateDatabase(const CreateDatabaseRequest& request, int32_t maxConnections,
                                      FileSystem& fs) {
    TABSDiskPageManager manager(fs);
    manager.CreateAndOpenDatabase(request);
    StorageSession session(manager);
    // SystemDirectory::Read is given no page number, so the directory must land on its fixed page.
    // It is created before the other two, and any other place is refused before the session is
    // committed.
    int32_t directory =
        TABSInternalDBTransactedAccessFile::Create(session, PageType::FileSystemDirectory, -1);
    if (directory != SystemDirectory::kFirstPageNo)
        raise<nativeError::SystemDirectoryMisplaced>(SystemDirectory::kFirstPageNo, directory);
    int32_t sessions = TABSInternalDBDirectAccessFile::Create(session, PageType::ActiveSessionList,
                                                              -1, maxConnections);
    int32_t tables = TABSTableListFile::Create(session);
    SystemDirectory::Write(session, {{TABSDBFileType::dbftActiveSessionsList, sessions},
                                     {TABSDBFileType::dbftTablesList, tables}});
    session.ApplyChanges();
}

void TABSDatabaseFile::Open(const OpenDatabaseRequest& request) {
    manager_.OpenDatabase(request);
    exclusive_ = request.exclusive;
    // From here on a failure closes the manager again, so a file without a usable system directory
    // is not left open.
    auto undo = onFailure([&] { manager_.CloseDatabase(); });
    StorageSession session(manager_);
    auto items = SystemDirectory::Read(session);
    tableListPageNo_ = SystemDirectory::Find(items, TABSDBFileType::dbftTablesList);
    activeSessionsPageNo_ = SystemDirectory::Find(items, TABSDBFileType::dbftActiveSessionsList);
    if (tableListPageNo_ < 0)
        raiseInvalidFormat("the system directory lists no table list");
    if (activeSessionsPageNo_ < 0)
        raiseInvalidFormat("the system directory lists no active-sessions area");
    PagePtr area = session.getPage(activeSessionsPageNo_, PageType::ActiveSessionList);
    maxConnections_ = readLE<int32_t>(area->data() + 1);
}

void TABSDatabaseFile::Close() {
    manager_.CloseDatabase();
    // Reset together with the locks: a stale flag would let Connect return without locking
    // anything after a reopen.
    singleUserHeld_ = false;
    multiUserBytes_.clear();
}

std::vector<uint64_t> TABSDatabaseFile::activeSessionPositions(StorageSession& session) {
    std::vector<uint64_t> positions;
    const uint32_t dataSize = session.pageDataSize();
    const FileLayout& layout = manager_.layout();
    int32_t pageNo = activeSessionsPageNo_;
    // Only the first page has the internal file's header before its bytes; later pages start at 0.
    // If 4000 bytes fit on the first page and the limit is 4500, the next page gives the other
    // 500.
    uint32_t offset = kInternalFileHeaderSize;
    while (positions.size() < static_cast<size_t>(maxConnections_) && pageNo != -1) {
        for (; offset < dataSize && positions.size() < static_cast<size_t>(maxConnections_);
             ++offset)
            positions.push_back(layout.pageOffset(pageNo) + kPageHeaderSize + offset);
        pageNo = session.getPage(pageNo, PageType::ActiveSessionList)->nextPageNo();
        offset = 0;
    }
    return positions;
}

// The single-user lock belongs to the open file, not to one connection: connections of
// this process share it, and it goes when the file closes.
std::unique_ptr<StorageSession> TABSDatabaseFile::Connect(bool multiUser) {
    auto session = std::make_unique<StorageSession>(manager_);
    if (singleUserHeld_ || manager_.readOnly())
        return session;
    std::vector<uint64_t> positions = activeSessionPositions(*session);
    if (positions.empty())
        return session;
    if (multiUser && !exclusive_) {
        // Bytes this object has already recorded are passed over without trying the lock, so each
        // connection gets a different one.
        for (uint64_t position : positions)
            if (!multiUserBytes_.count(position) && session->TryLockByte(position)) {
                multiUserBytes_.insert(position);
                return session;
            }
        raise<nativeError::MixedUserModes>();
    }
    if (!multiUserBytes_.empty())
        raise<nativeError::MixedUserModes>();
    // The area is a run of consecutive bytes on each of its pages; a run is locked in one
    // call.
    std::vector<std::pair<uint64_t, uint64_t>> runs; // first byte, count
    // Positions 100, 101, 102 and 500 become the runs (100, 3) and (500, 1).
    for (uint64_t position : positions) {
        if (!runs.empty() && runs.back().first + runs.back().second == position)
            ++runs.back().second;
        else
            runs.emplace_back(position, 1);
    }
    for (size_t run = 0; run < runs.size(); ++run) {
        if (manager_.TryLockBytes(runs[run].first, runs[run].second))
            continue;
        // Another process holds the file: all of it when the first byte is taken (single
        // user), some of it otherwise (multi-user).
        bool firstTaken = run == 0 && manager_.IsByteLocked(runs[0].first);
        // The runs locked before the failed one are released, so neither the error nor the
        // read-only fallback leaves them held.
        for (size_t held = 0; held < run; ++held)
            for (uint64_t i = 0; i < runs[held].second; ++i)
                manager_.UnlockByte(runs[held].first + i);
        if (!firstTaken)
            raise<nativeError::MixedUserModes>();
        manager_.fallBackToReadOnly();
        return session;
    }
    // Later connections see this flag and return before locking anything.
    singleUserHeld_ = true;
    manager_.setSoleWriter();
    return session;
}

} // namespace korvane::engine
