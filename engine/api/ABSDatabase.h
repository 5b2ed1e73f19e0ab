#pragma once

#include "engine/api/FileOnDisk.h"
#include "engine/api/TableAccess.h"
#include "engine/crypto/CryptoAlgorithm.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/StorageSession.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::engine {

class TABSDataSet;
class TABSSession;

// A database file as the programs see it: its properties, open and close, and the
// operations on the whole file. Text properties are UTF-8; the password reaches the file
// in the ANSI code page. The engine shows nothing: a wrong password goes to OnPassword
// or raises, whatever SilentMode says. Opening, creating, the password change, backup and
// restore reach the files through the file system it is given: the machine's, unless a test
// puts one that fails or crashes underneath.
class TABSDatabase {
public:
    using PasswordEvent = std::function<void(TABSDatabase& sender, bool& retry)>;

    explicit TABSDatabase(FileSystem& fs = osFileSystem());
    ~TABSDatabase();
    TABSDatabase(const TABSDatabase&) = delete;
    TABSDatabase& operator=(const TABSDatabase&) = delete;

    static constexpr const char* kCurrentVersion = "7.20 ";

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    const std::string& DatabaseFileName() const { return databaseFileName_; }
    // Another file name closes the database first.
    void SetDatabaseFileName(const std::string& fileName);
    std::string_view Password() const { return password_.view(); }
    // Copies the caller's text; the engine wipes its copy when done with it.
    void SetPassword(std::string_view password);
    void SetPassword(SecretString password);
    TABSCryptoAlgorithm CryptoAlgorithm() const { return cryptoAlgorithm_; }
    void SetCryptoAlgorithm(TABSCryptoAlgorithm algorithm) { cryptoAlgorithm_ = algorithm; }
    uint16_t PageSize() const { return pageSize_; }
    void SetPageSize(uint16_t size) { pageSize_ = size; }
    uint16_t PageCountInExtent() const { return pageCountInExtent_; }
    void SetPageCountInExtent(uint16_t count) { pageCountInExtent_ = count; }
    int32_t MaxConnections() const { return maxConnections_; }
    void SetMaxConnections(int32_t count) { maxConnections_ = count; }
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
    bool MultiUser() const { return multiUser_; }
    void SetMultiUser(bool multiUser) { multiUser_ = multiUser; }
    // After opening: whether the connection is read-only (asked for, or fallen back to).
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    const std::string& SessionName() const { return sessionName_; }
    // Refused on an open database.
    void SetSessionName(const std::string& name);
    bool SilentMode() const { return silentMode_; }
    void SetSilentMode(bool silent) { silentMode_ = silent; }
    // Whether Open rebuilds the text indexes that another collation ordered (an index
    // damaged otherwise fails the open); false leaves every index as it is, for a caller
    // that rebuilds them itself.
    bool RebuildIndexesOnOpen() const { return rebuildIndexesOnOpen_; }
    void SetRebuildIndexesOnOpen(bool rebuild) { rebuildIndexesOnOpen_ = rebuild; }
    // Pages the file's cache keeps when this connection opens it (0: the usual capacity); a
    // file another connection of the process holds open keeps its own.
    size_t CachePages() const { return cachePages_; }
    void SetCachePages(size_t pages) { cachePages_ = pages; }
    bool KeepConnection() const { return keepConnection_; }
    void SetKeepConnection(bool keep) { keepConnection_ = keep; }
    std::string CurrentVersion() const { return kCurrentVersion; }

    bool Connected() const { return file_ != nullptr; }
    // Whether the connected file is encrypted (an empty password made it plain).
    bool Encrypted() const { return encrypted_; }
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Whether DatabaseFileName names an existing file.
    bool Exists() const;
    // Whether the connected file was written by another program, or its name now stands for
    // another file or none, since this connection's process last read or wrote it: then the
    // next commit is refused (native error 30457) and the programs open the file again to
    // see what it holds now. Asks the disk each time; closed database: error.
    FileOnDisk CheckFileOnDisk();

    PasswordEvent OnPassword;

    // Operations on a closed database.
    void CreateDatabase();
    // Copies every table into a new file under newPassword and puts it in place of the old
    // one. Returns the log of what failed; empty on success.
    std::string ChangePassword(std::string_view newPassword);
    // Removes the file with the journal and the password change's copy beside it, durably.
    void DeleteDatabase();
    // The same, with no error when the file is missing: whatever of them is there goes.
    void DiscardDatabase();
    // Moves the file durably, replacing a file of the new name; the journals of both names
    // go.
    void RenameDatabase(const std::string& newFileName);
    // A synced copy of the file under another name, replacing a file there (and its journal).
    void CopyDatabase(const std::string& copyName);
    void TruncateDatabase();
    // A backup of the file under backupName: the copy is written beside it and put in place
    // in one rename, so an older backup there stays whole until the new one is; it keeps the
    // file's read-only state. A journal beside backupName belongs to the file the copy
    // replaces, so it is set aside first (".set-aside" added to its name), never applied.
    void BackupTo(const std::string& backupName);
    // The file replaced the same way by a copy of backupName, writable by its owner whatever
    // the backup's state; the file's own journal is set aside first. False, with nothing
    // changed, when another program holds the file open.
    bool RestoreFrom(const std::string& backupName);

    // Catalogue of a connected database (opened and closed again when needed).
    bool TableExists(const std::string& tableName);
    void GetTablesList(std::vector<std::string>& list);

    // The engine below the datasets (connected database only).
    TABSDatabaseFile& File();
    StorageSession& Session();
    // The table's shared object; native error 10028 when the table is missing.
    std::shared_ptr<TABSTableData> OpenTableData(const std::string& tableName);
    // Holds the file for one read or change of this connection until destroyed.
    class FileLock {
    public:
        ~FileLock() { database_.releaseFileLock(locked_); }
        FileLock(const FileLock&) = delete;
        FileLock& operator=(const FileLock&) = delete;

    private:
        friend class TABSDatabase;
        FileLock(TABSDatabase& database, bool change)
            : database_(database), locked_(database.acquireFileLock(change)) {}
        TABSDatabase& database_;
        std::shared_ptr<TABSDatabaseFile> locked_;
    };
    // Other processes may commit to a file opened in multi-user mode or read-only: reads of
    // it hold its header lock, so that no commit lands in the middle of one. The outermost
    // lock of the connection first re-reads its tables when anything was committed since
    // it last looked (by another process or another connection of this one).
    [[nodiscard]] FileLock LockForRead() { return FileLock(*this, false); }
    // A change holds the header lock from before its first read until it is committed or
    // cancelled, in every mode: it is made on the latest committed state, and no other
    // process commits in between. A transaction holds it from start to end.
    [[nodiscard]] FileLock LockForChange() { return FileLock(*this, true); }

    // Runs a change and commits it, unless a transaction is open; on error the change is
    // cancelled and the error passed on.
    template <typename Change> auto ApplyChange(Change&& change) {
        FileLock lock = LockForChange();
        auto undo = onFailure([&] { abandonChange(); });
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            finishChange();
        } else {
            auto result = change();
            finishChange();
            return result;
        }
    }
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Native error 30450 while a transaction is open: "Cannot perform '<operation>' ...".
    void CheckNotInTransaction(const char* operation) const;
    // Native error 20228 while anything holds the table's object (an open dataset, a cursor
    // of the SQL executor): structural changes need the table to themselves.
    void RequireTableNotInUse(const std::string& tableName);
    // After a structural change committed by the storage layer: forget the table's object.
    void ForgetTableData(const std::string& tableName);

    // Datasets open on this database, closed when it closes; the count of implicit opens.
    void AddDataSet(TABSDataSet* dataSet);
    void RemoveDataSet(TABSDataSet* dataSet);
    // Opens the database for a dataset if needed and counts the reference.
    void AcquireForDataSet();
    void ReleaseForDataSet();

private:
    friend class TABSSession;
    void connect();
    void disconnect();
    void requireClosed() const;
    void finishChange();
    void abandonChange();
    // The file whose header lock was taken (and must be let go), or null.
    std::shared_ptr<TABSDatabaseFile> acquireFileLock(bool change);
    void releaseFileLock(const std::shared_ptr<TABSDatabaseFile>& locked);
    void catchUpTables();
    void noteState(int32_t state);
    void ensureTextIndexesInOrder();
    void rememberIndexOrderIfOnlyOurs();
    void endTransactionLock();
    void register_();
    void unregister();
    std::string copyTablesInto(TABSDatabase& target);
    void requireRoomForCopy(const std::string& copyName);
    void removeLeftover(const std::string& fileName);
    void removeQuietly(const std::string& fileName);
    void setAsideJournalOf(const std::string& fileName);
    bool heldElsewhere();

    FileSystem& fs_;
    std::string databaseName_;
    std::string databaseFileName_;
    SecretString password_;
    TABSCryptoAlgorithm cryptoAlgorithm_ = TABSCryptoAlgorithm::craRijndael_128;
    uint16_t pageSize_ = 4096;
    uint16_t pageCountInExtent_ = 8;
    int32_t maxConnections_ = TABSDatabaseFile::kDefaultMaxConnections;
    bool exclusive_ = false;
    bool multiUser_ = false;
    bool readOnly_ = false;
    bool encrypted_ = false;
    bool rebuildIndexesOnOpen_ = true;
    std::string sessionName_ = "Default";
    bool silentMode_ = false;
    bool keepConnection_ = true;
    size_t cachePages_ = 0;

    TABSSession* session_ = nullptr;
    std::shared_ptr<TABSDatabaseFile> file_;
    std::unique_ptr<StorageSession> storage_;
    std::map<std::string, std::weak_ptr<TABSTableData>> tables_;
    bool inTransaction_ = false;
    std::shared_ptr<TABSDatabaseFile> transactionLock_;
    // File locks this connection holds, nested; and the header State its tables were read at.
    int fileLockDepth_ = 0;
    int32_t seenState_ = 0;
    // The file's catch-ups its tables were read after: some writes leave the State as it was.
    uint64_t seenCatchUps_ = 0;
    // The text indexes were found (or made) in order at connect; while nobody else commits,
    // they stay so through this connection's own commits.
    bool indexOrderKnown_ = false;
    bool othersCommitted_ = false;
    // This connection committed since it last wrote the memo of that order.
    bool ownCommitsSinceMemo_ = false;
    std::vector<TABSDataSet*> dataSets_;
    int implicitOpens_ = 0;
};

} // namespace korvane::engine
