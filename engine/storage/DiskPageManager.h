#pragma once

#include "engine/storage/DatabasePreamble.h"
#include "engine/storage/FileLocks.h"
#include "engine/storage/FileRegions.h"
#include "engine/storage/FreeSpaceMap.h"
#include "engine/storage/Page.h"
#include "engine/storage/PageCache.h"
#include "engine/storage/PageCodec.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Secret.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <unordered_map>

namespace korvane::engine {

struct CreateDatabaseRequest {
    std::string fileName;
    SecretString password;       // ANSI; empty gives a plain file
    uint8_t cryptoAlgorithm = 0; // TABSCryptoAlgorithm
    uint16_t pageSize = 4096;
    uint16_t pageCountInExtent = 8;
    double version = kEngineVersion;
    RetryPolicy lockRetry;
};

struct OpenDatabaseRequest {
    std::string fileName;
    SecretString password; // ANSI
    bool exclusive = false;
    bool readOnly = false;
    RetryPolicy lockRetry;
    // Pages the file's cache keeps; 0 for PageCache::defaultCapacity().
    size_t cachePages = 0;
};

// What a database file's name stands for now, against the file a process holds open as it
// last read or wrote it: the same, written by another program since (in place, a commit not
// yet caught up with included), another file renamed over it, or no file at all.
enum class DiskFileState { Unchanged, ChangedInPlace, Replaced, Missing };

// What one session has changed and not yet committed: its own copies of the pages it
// changed or added, until ApplyChanges or CancelChanges. Pages it only reads are the
// cache's, shared. Every page a session touches is looked up here first, among all the pages
// of a large transaction, so they are hashed; a commit puts them in order.
struct SessionChanges {
    std::unordered_map<int32_t, PagePtr> pages;
    std::set<int32_t> added;
    std::set<int32_t> removed;
};

// One open database file: its header, page cache, free-space maps, locks and the
// crash-safe commit. One per file per process; sessions share it. Calls are serialised by
// a per-file lock; references it hands out (header, maps) are for the caller's thread.
//
// Commit, one call of ApplyChanges:
//
//   Idle --> WritingJournal --(journal synced)--> WritingDatabase --(database synced)-->
//   DatabaseSynced --(journal zeroed, not synced: the commit has ended)--> Idle
//
//   The journal file stays between commits (and opens), zeroed, its length kept.
//   WritingJournal fails:  the journal is deleted; the database was never touched.
//   WritingDatabase or DatabaseSynced fails: the journal is rolled back into the database,
//                          which is synced, and the journal removed.
//   That rollback fails:   Broken. Nothing more is read or written; the journal stays
//                          for the next open, which rolls the file back first.
// A failed commit leaves memory as the file is: header and maps reread, the cache
// emptied, the session's changes dropped. A process that dies anywhere leaves either
// no journal, a zeroed or incomplete one, or a complete one whose writer's header lock is
// free: rolled back unless the file holds everything its commit wrote.
//
// A commit is refused (native error 30457, nothing written, the session's changes dropped
// as above) unless the file's name still names the open file and nobody wrote to the file
// since this process last read or wrote it: writing into a file that lost its name would
// lose the change, and writing over what another program put in place would mix the two.
// Taking the header lock catches up with other processes' commits only where they may
// commit (multi-user, or read-only here); a file this process writes alone that was written
// anyway gets the same refusal there, until it is opened again.
class TABSDiskPageManager {
public:
    explicit TABSDiskPageManager(FileSystem& fs = osFileSystem());
    ~TABSDiskPageManager();
    TABSDiskPageManager(const TABSDiskPageManager&) = delete;
    TABSDiskPageManager& operator=(const TABSDiskPageManager&) = delete;

    // Creates the file with an empty page area; the caller builds the directory and
    // commits. An existing file of that name is replaced.
    void CreateAndOpenDatabase(const CreateDatabaseRequest& request);
    void OpenDatabase(const OpenDatabaseRequest& request);
    void CloseDatabase();
    // Cuts the free pages off the end of the file, committed like any change. Sessions
    // must have no changes pending.
    void TruncateDatabase();
    // Native error 30445 unless the password opens this encrypted file (plain files take any).
    void CheckPassword(std::string_view password) const;

    bool isOpen() const { return file_ != nullptr; }
    bool readOnly() const { return readOnly_; }
    // The connection continues read-only (single-user area held by another process): a
    // change is refused with that reason.
    void fallBackToReadOnly() {
        readOnly_ = true;
        heldElsewhere_ = true;
    }
    // Native error 30368, saying why, unless this process may write the file now.
    void checkWritable() const;
    bool repairNeeded() const { return repairNeeded_; }
    const std::string& fileName() const { return fileName_; }
    std::optional<FileStamp> fileStamp();
    DiskFileState CheckFileOnDisk();
    // Times memory was dropped because the file was written by someone else: a commit of
    // another process, or any other write the file's stamp shows.
    uint64_t catchUps() const { return catchUps_; }
    const TABSDBHeader& header() const;
    const TABSCryptoHeader& cryptoHeader() const;
    const FileLayout& layout() const;
    uint32_t pageDataSize() const { return layout().pageSize - kPageHeaderSize; }

    void attach(SessionChanges& session) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        sessions_.insert(&session);
    }
    void detach(SessionChanges& session);
    // PageType::Unknown as expected type accepts any page. GetPage gives the session's own
    // copy when it has one, else the shared committed page; EditPage always its own copy.
    PagePtr GetPage(SessionChanges& session, int32_t pageNo, PageType expected);
    PagePtr EditPage(SessionChanges& session, int32_t pageNo, PageType expected);
    // Whether the page holds anything for the session: inside the file, used, not freed by
    // the session and not being added by another one.
    bool IsInUse(SessionChanges& session, int32_t pageNo);
    PagePtr AddPage(SessionChanges& session, PageType type, int32_t objectId);
    void RemovePage(SessionChanges& session, int32_t pageNo);
    // Reads into the cache, in runs of pages that follow one another on disk, those of the
    // committed pages listed that neither the session nor the cache holds (at most a quarter
    // of the cache's room). A hint: a page that cannot be read or deciphered here ends it, and
    // is left for GetPage to report.
    void ReadAhead(SessionChanges& session, std::span<const int32_t> pageNos);
    void ApplyChanges(SessionChanges& session);
    // Catches up with commits made by another process (as taking the header lock does).
    // Skipped (false) while any session has uncommitted changes or an uncommitted object
    // identifier is out; true when something was dropped.
    bool Resynchronise();
    void CancelChanges(SessionChanges& session);

    // Direct-access areas: byte ranges of a page's data, read in place.
    void ReadPageRegion(void* buffer, int32_t pageNo, uint32_t count, uint32_t offset);

    bool LockByte(uint64_t position);
    // One attempt, no retry.
    bool TryLockByte(uint64_t position);
    // All count bytes from position, or none.
    bool TryLockBytes(uint64_t position, uint64_t count);
    void UnlockByte(uint64_t position);
    bool IsByteLocked(uint64_t position);
    bool IsRegionLocked(uint64_t position, uint64_t count);
    // Header lock, counted within the process; native error 20230 when not obtained. It
    // keeps other processes' commits out, so whoever holds it reads one committed state.
    // Taking it first catches up with what they committed: a commit whose writer died is
    // rolled back, and when the header differs from the one in memory, the cache and the
    // maps are dropped and read again. Native error 30456 when that happens while changes
    // are pending, which were made on what is gone.
    void lockHeader();
    void unlockHeader();
    // Whether another process can commit to the file while this one has it open: then
    // reads are made under the header lock. False once this process holds the
    // single-user lock.
    bool othersMayWrite() const { return othersMayWrite_; }
    void setSoleWriter() { othersMayWrite_ = false; }

    int32_t GetNextObjectID();
    // LastObjectID as the file holds it: the highest identifier given out so far.
    int32_t storedObjectId();

    FreeSpaceMap& freeSpace();
    // Pages the file holds in full (the header may count more in a damaged file).
    int32_t pagesOnDisk();
    // Committed pages the cache holds now.
    size_t cachedPages() const {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        return cache_.size();
    }
    // A page as the committed file holds it, read past the cache and left coded.
    std::unique_ptr<Page> readDiskImage(int32_t pageNo);
    const PageCodec& codec() const { return *codec_; }

private:
    enum class CommitState { Idle, WritingJournal, WritingDatabase, DatabaseSynced, Broken };

    void checkOpen() const;
    // Invariants of our own code, not read from the file. Work that changes the file
    // (adding and removing pages, a commit, a truncation) starts with no commit half done
    // (a broken one is refused by checkOpen) and the header lock held only on an open file;
    // reads and cleanups do not assert it, as they also end a connection whose commit was
    // cut off mid-way. Every session operation needs the maps loaded while the file is open
    // and a session the manager knows (attached and not yet detached).
    void assertAtRest() const;
    void assertAttached(const SessionChanges& session) const;
    void checkPageNo(int32_t pageNo) const;
    // True when a commit cut off was rolled back.
    bool recoverFromJournal(bool canWrite);
    DatabasePreamble preamble() { return DatabasePreamble(*file_, layout_); }
    void loadMaps();
    std::unique_ptr<PageCodec> makeCodec(std::string_view password);
    PagePtr readCommitted(int32_t pageNo, PageType expected);
    PagePtr readMapPage(int32_t pageNo, PageType type);
    void commit(SessionChanges& session);
    void writeImages(std::span<Page* const> pages, const uint8_t* images);
    void forgetUncommitted(SessionChanges& session);
    bool hasPendingChanges() const;
    void catchUp();
    DiskFileState fileOnDisk();
    // Whether the file holds what this process last read or wrote.
    bool isAsLastSeen(const TABSDBHeader& onDisk, const std::optional<FileStamp>& stamp) const;
    void refuseIfChangedOnDisk();
    int32_t randomPageState();

    FileSystem& fs_;
    std::unique_ptr<FileHandle> file_;
    std::string fileName_;
    bool readOnly_ = false;
    bool heldElsewhere_ = false;
    bool repairNeeded_ = false;
    TABSDBHeader header_;
    TABSCryptoHeader cryptoHeader_;
    FileLayout layout_;
    std::unique_ptr<PageCodec> codec_;
    std::unique_ptr<FreeSpaceMap> freeSpace_;
    PageCache cache_;
    std::set<SessionChanges*> sessions_;
    std::optional<int32_t> pendingObjectId_;
    FileLocks locks_;
    bool othersMayWrite_ = true;
    uint64_t catchUps_ = 0;
    // pagesOnDisk() as last measured, for a large transaction that allocates thousands of
    // pages. The file's size changes only under the header lock: by other processes'
    // commits (so it is measured again once the lock is taken) and by this process's own
    // commits and rollbacks, which forget it.
    std::optional<int32_t> pagesOnDisk_;
    // The open file's stamp as this process last read or wrote it.
    std::optional<FileStamp> knownStamp_;
    CommitState state_ = CommitState::Idle;
    std::mt19937 random_{std::random_device{}()};
    // Held around every header, page, map and file operation of this file.
    mutable std::recursive_mutex mutex_;
};

} // namespace korvane::engine
