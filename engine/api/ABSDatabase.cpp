/*
 * Opens and closes one database file and runs reads and changes on it for the datasets above. Work
 * on tables happens under a FileLock: the outermost one brings the shared table objects up to
 * date, and ApplyChange then ends in finishChange or abandonChange. seenState_, seenCatchUps_ and
 * othersCommitted_ tell this connection's commits from those of others, which decides whether
 * tables are reloaded and whether the memo of the index order may be written. A transaction keeps
 * one lock from StartTransaction to Commit or Rollback.
 */
#include "engine/api/ABSDatabase.h"

#include "engine/api/ABSDataSet.h"
#include "engine/api/ABSSession.h"
#include "engine/api/IndexCollation.h"
#include "engine/api/IndexOrderMemo.h"
#include "engine/errors/AnsiText.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/RollbackJournal.h"
#include "engine/storage/TableFiles.h"
#include "platform/db/DatabaseError.h"
#include "platform/os/CodePage.h"
#include "platform/os/Exception.h"
#include "platform/os/File.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

#include <algorithm>
#include <utility>

namespace korvane::engine {

TABSDatabase::TABSDatabase(FileSystem& fs) : fs_(fs) {
    register_();
}

TABSDatabase::~TABSDatabase() {
    try {
        disconnect();
    } catch (const std::exception&) {
        // Closing while being destroyed: nothing can be reported.
    }
    unregister();
}

void TABSDatabase::register_() {
    // Find may come back with null; connect then tries again, so the session need not exist when
    // the database object is made.
    session_ = TABSSession::Find(sessionName_);
    if (session_)
        session_->addDatabase(this);
}

void TABSDatabase::unregister() {
    if (session_)
        session_->removeDatabase(this);
    session_ = nullptr;
}

void TABSDatabase::SetDatabaseName(const std::string& name) {
    databaseName_ = name;
}

void TABSDatabase::SetDatabaseFileName(const std::string& fileName) {
    if (fileName == databaseFileName_)
        return;
    // Closed while the old name still stands, since file_ would otherwise go on serving the old
    // file under the new name.
    Close();
    databaseFileName_ = fileName;
}

void TABSDatabase::SetPassword(std::string_view password) {
    password_ = SecretString(password);
}

void TABSDatabase::SetPassword(SecretString password) {
    password_ = std::move(password);
}

void TABSDatabase::SetSessionName(const std::string& name) {
    if (Connected())
        db::raiseDatabaseError(db::errors::kOpenDatabase);
    unregister();
    sessionName_ = name;
    register_();
}

void TABSDatabase::SetConnected(bool connected) {
    // Opening an open database, or closing a closed one, does nothing, so Open and Close can be
    // called without asking first.
    if (connected == Connected())
        return;
    if (connected)
        connect();
    else
        disconnect();
}

bool TABSDatabase::Exists() const {
    return !databaseFileName_.empty() && fs_.exists(databaseFileName_);
}

void TABSDatabase::requireClosed() const {
    if (Connected())
        db::raiseDatabaseError(db::errors::kOpenDatabase);
}

void TABSDatabase::connect() {
    if (databaseName_.empty())
        db::raiseDatabaseError(db::errors::kDatabaseNameMissing);
    if (!session_)
        register_();
    if (!session_)
        db::raiseDatabaseError(db::errors::kDatabaseOpenError);
    std::lock_guard<std::recursive_mutex> guard(session_->Lock());
    if (!Exists())
        db::raiseDatabaseError(db::errors::kDatabaseFileMissing, databaseFileName_);
    // One turn for each password tried. The request is built anew every time, so what OnPassword
    // sets on the sender counts in the next turn.
    for (;;) {
        OpenDatabaseRequest request;
        request.fileName = databaseFileName_;
        request.exclusive = exclusive_;
        request.readOnly = readOnly_;
        request.cachePages = cachePages_;
        try {
            // No vault can have been made with such a password, so it is a wrong one.
            if (uncodableCharacter(password_.view()))
                raise<nativeError::IncorrectPassword>();
            request.password = SecretString(utf8ToAnsi(password_.view()));
            auto file = TABSDatabaseFile::OpenShared(request, fs_);
            request.password.clear();
            auto storage = file->Connect(multiUser_);
            // Stored only after both OpenShared and Connect succeeded: a failed attempt leaves
            // file_ null and Connected() false.
            file_ = std::move(file);
            storage_ = std::move(storage);
            break;
        } catch (const EABSException& e) {
            request.password.clear();
            // Only a wrong password with a handler set can lead to another turn; other errors, or
            // a handler that leaves retry false, pass the error on to the caller.
            if (e.NativeError() != nativeError::IncorrectPassword || !OnPassword)
                throw;
            bool retry = false;
            OnPassword(*this, retry);
            if (!retry)
                throw;
        }
    }
    // A file that needs repair is used as it is: the engine repairs nothing on its own.
    TABSDiskPageManager& manager = file_->pageManager();
    // A file cut short would open and fail later at the first page it lacks.
    if (manager.pagesOnDisk() < manager.header().totalPageCount) {
        // Copied before disconnect, which lets go of the file that manager refers to.
        const int32_t onDisk = manager.pagesOnDisk();
        const int32_t total = manager.header().totalPageCount;
        disconnect();
        raiseInvalidFormat("the file holds %d of its %d pages", onDisk, total);
    }
    readOnly_ = storage_->readOnly();
    // The starting point for catchUpTables: without it the first lock would take the file's
    // present state for somebody else's commit.
    seenState_ = manager.header().state;
    seenCatchUps_ = manager.catchUps();
    encrypted_ = manager.header().encrypted;
    cryptoAlgorithm_ = static_cast<TABSCryptoAlgorithm>(manager.cryptoHeader().cryptoAlgorithm);
    pageSize_ = manager.header().pageSize;
    pageCountInExtent_ = manager.header().pageCountInExtent;
    maxConnections_ = file_->maxConnections();
    // A password change holds the file until its copy is in place, so a copy found beside
    // a file this process could open for writing is what a killed change left.
    const std::string copyName = databaseFileName_ + ".tmp";
    if (!readOnly_ && (fs_.exists(copyName) || fs_.exists(RollbackJournal::pathFor(copyName))))
        removeLeftover(copyName);
    // From here the database counts as connected, so a failure in the index check has to close it
    // again.
    auto undo = onFailure([&] { disconnect(); });
    if (!readOnly_ && rebuildIndexesOnOpen_)
        ensureTextIndexesInOrder();
}

// Text indexes are trusted only in the order the collation in force gives them.
void TABSDatabase::ensureTextIndexesInOrder() {
    bool remembered = false;
    bool ordered = false;
    {
        FileLock lock = LockForRead();
        // Cleared after the lock is taken, because taking it may set the flag in catchUpTables.
        // From here on it tells of commits made since the order was checked.
        othersCommitted_ = false;
        std::optional<FileStamp> stamp = File().pageManager().fileStamp();
        remembered = stamp && indexOrderRemembered(*stamp, seenState_);
        // The full check of the indexes runs only when no memo matches this stamp and State.
        ordered = remembered || TextIndexesInOrder(*this);
    }
    if (!ordered) {
        // Only an order another collation made is mended here; other damage is the user's
        // to look at.
        RequireTextIndexesWhole(*this);
        RebuildTextIndexes(*this);
    }
    indexOrderKnown_ = true;
    if (!remembered)
        rememberIndexOrderIfOnlyOurs();
}

// The memo is a shortcut only: when it cannot be written, the next open checks.
void TABSDatabase::rememberIndexOrderIfOnlyOurs() {
    try {
        FileLock lock = LockForRead();
        // Asked under the lock, whose catchUpTables has just noticed the latest commits of others.
        // The order those left behind was not checked here, so no memo is written for it.
        if (othersCommitted_)
            return;
        if (std::optional<FileStamp> stamp = File().pageManager().fileStamp())
            rememberIndexOrder(*stamp, seenState_);
        ownCommitsSinceMemo_ = false;
    } catch (const Exception&) {
    }
}

void TABSDatabase::disconnect() {
    if (!Connected())
        return;
    // The memo needs the file still connected, so it is written before anything is torn down. An
    // open transaction is left out: its changes are about to be cancelled.
    if (indexOrderKnown_ && ownCommitsSinceMemo_ && !inTransaction_)
        rememberIndexOrderIfOnlyOurs();
    indexOrderKnown_ = false;
    ownCommitsSinceMemo_ = false;
    // A copy, since a dataset that closes may take itself out of dataSets_ through RemoveDataSet
    // during the loop.
    std::vector<TABSDataSet*> open = dataSets_;
    for (TABSDataSet* dataSet : open)
        dataSet->Close();
    if (inTransaction_) {
        inTransaction_ = false;
        // Closing does not commit: what the transaction changed is dropped, and only then is its
        // header lock let go.
        storage_->CancelChanges();
    }
    endTransactionLock();
    tables_.clear();
    storage_.reset();
    file_.reset();
    implicitOpens_ = 0;
}

FileOnDisk TABSDatabase::CheckFileOnDisk() {
    switch (File().pageManager().CheckFileOnDisk()) {
    case DiskFileState::Unchanged:
        return FileOnDisk::Unchanged;
    case DiskFileState::ChangedInPlace:
        return FileOnDisk::ChangedInPlace;
    case DiskFileState::Replaced:
        return FileOnDisk::Replaced;
    case DiskFileState::Missing:
        break;
    }
    return FileOnDisk::Missing;
}

TABSDatabaseFile& TABSDatabase::File() {
    if (!file_)
        db::raiseDatabaseError(db::errors::kClosedDatabase);
    return *file_;
}

StorageSession& TABSDatabase::Session() {
    if (!storage_)
        db::raiseDatabaseError(db::errors::kClosedDatabase);
    return *storage_;
}

std::shared_ptr<TABSTableData> TABSDatabase::OpenTableData(const std::string& tableName) {
    FileLock lock = LockForRead();
    // The key is upper case, so "Sites" and "SITES" share one object and its counters.
    std::string key = ansiUpperCase(utf8ToAnsi(tableName));
    if (auto table = tables_[key].lock())
        return table;
    auto table = std::make_shared<TABSTableData>(
        Session(), FindTable(File(), Session(), utf8ToAnsi(tableName)));
    // Held weakly: the object lives as long as a user of it does, and a later open reads the table
    // anew.
    tables_[key] = table;
    return table;
}

void TABSDatabase::RequireTableNotInUse(const std::string& tableName) {
    auto it = tables_.find(ansiUpperCase(utf8ToAnsi(tableName)));
    // use_count is that of the shared owners, so an entry whose users are all gone gives 0 and
    // does not count as in use.
    if (it != tables_.end() && it->second.use_count() > 0)
        raise<nativeError::TableInUse>(tableName.c_str());
}

void TABSDatabase::ForgetTableData(const std::string& tableName) {
    tables_.erase(ansiUpperCase(utf8ToAnsi(tableName)));
}

std::shared_ptr<TABSDatabaseFile> TABSDatabase::acquireFileLock(bool change) {
    std::shared_ptr<TABSDatabaseFile> locked;
    // Without a change, and with nobody else able to write, no header lock is taken and null is
    // returned; the depth is counted all the same.
    if (change || File().pageManager().othersMayWrite()) {
        File().pageManager().lockHeader();
        locked = file_;
    }
    ++fileLockDepth_;
    // Only the outermost lock catches up. In a nested one the tables may hold changes not saved
    // yet, which Reload would replace with what the file holds.
    if (fileLockDepth_ == 1) {
        // When catchUpTables throws, the FileLock is never fully constructed and its destructor
        // does not run, so the depth and the header lock are given back here.
        auto undo = onFailure([&] { releaseFileLock(locked); });
        catchUpTables();
    }
    return locked;
}

void TABSDatabase::releaseFileLock(const std::shared_ptr<TABSDatabaseFile>& locked) {
    --fileLockDepth_;
    if (locked)
        locked->pageManager().unlockHeader();
}

// The table objects hold counters and definitions read from the file: after a commit that
// was not this connection's they are read again.
void TABSDatabase::catchUpTables() {
    TABSDiskPageManager& manager = File().pageManager();
    const int32_t state = manager.header().state;
    // Both must match: a write may leave the State as it was and show only in catchUps.
    if (state == seenState_ && manager.catchUps() == seenCatchUps_)
        return;
    for (auto& [name, weak] : tables_)
        if (auto table = weak.lock())
            table->Reload();
    if (manager.catchUps() != seenCatchUps_)
        othersCommitted_ = true;
    seenCatchUps_ = manager.catchUps();
    noteState(state);
}

// Every commit of this connection moves seenState_ along with it, so any other difference is
// another connection's commit.
void TABSDatabase::noteState(int32_t state) {
    if (state != seenState_)
        othersCommitted_ = true;
    seenState_ = state;
}

void TABSDatabase::finishChange() {
    // The tables write their counters and definitions before ApplyChanges, so that they go into
    // the same commit as the rows.
    for (auto& [name, weak] : tables_)
        if (auto table = weak.lock())
            table->Save();
    // In a transaction the changes stay pending in the storage session; Commit comes back here
    // with the flag cleared.
    if (inTransaction_)
        return;
    TABSDiskPageManager& manager = File().pageManager();
    const int32_t before = manager.header().state;
    Session().ApplyChanges();
    // With seenState_ 7, before 7 and 8 after the commit, the commit is this connection's own and
    // seenState_ becomes 8. With seenState_ 7 and before 9, somebody else committed: seenState_
    // stays 7, so the next outermost lock reloads the tables. If the State did not move, there is
    // nothing to note.
    if (seenState_ != before) {
        othersCommitted_ = true;
    } else if (manager.header().state != before) {
        seenState_ = manager.header().state;
        ownCommitsSinceMemo_ = true;
    }
}

void TABSDatabase::abandonChange() {
    // In a transaction nothing is cancelled here: that is left to Rollback or to closing.
    if (inTransaction_ || !storage_)
        return;
    // Cancelled before the tables reload, so that they read the committed state and not the
    // abandoned pages.
    storage_->CancelChanges();
    for (auto& [name, weak] : tables_)
        if (auto table = weak.lock())
            table->Reload();
    noteState(File().pageManager().header().state);
}

void TABSDatabase::StartTransaction() {
    // Called only for its error on a closed database.
    Session();
    if (inTransaction_)
        return;
    // Taken before the flag is set: if the lock fails, no transaction has begun. The depth stays
    // at 1 or more until the end, so locks inside are nested and do not reload the tables.
    transactionLock_ = acquireFileLock(true);
    inTransaction_ = true;
}

void TABSDatabase::endTransactionLock() {
    if (!transactionLock_)
        return;
    // The member is emptied before the release, so a second call finds null and cannot lower the
    // depth twice.
    releaseFileLock(std::exchange(transactionLock_, nullptr));
}

void TABSDatabase::Commit() {
    if (!inTransaction_)
        return;
    // Cleared first, or finishChange would stop before ApplyChanges and abandonChange would cancel
    // nothing on an error.
    inTransaction_ = false;
    auto cleanup = atScopeExit([&] { endTransactionLock(); });
    // The empty change only runs the commit. Its own lock takes the depth from 1 to 2 and back;
    // the cleanup then brings it to 0, after an error as well.
    ApplyChange([] {});
}

void TABSDatabase::Rollback() {
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    auto cleanup = atScopeExit([&] { endTransactionLock(); });
    abandonChange();
}

void TABSDatabase::CheckNotInTransaction(const char* operation) const {
    if (inTransaction_)
        raise<nativeError::InTransaction>(operation);
}

void TABSDatabase::AddDataSet(TABSDataSet* dataSet) {
    if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end())
        dataSets_.push_back(dataSet);
}

void TABSDatabase::RemoveDataSet(TABSDataSet* dataSet) {
    std::erase(dataSets_, dataSet);
}

void TABSDatabase::AcquireForDataSet() {
    if (!Connected()) {
        Open();
        // Only an open made here is counted: a database the program opened itself keeps the count
        // at 0 and is not closed by ReleaseForDataSet.
        ++implicitOpens_;
    }
}

void TABSDatabase::ReleaseForDataSet() {
    // Closes when the last dataset has gone, however many implicit opens were counted, and only
    // with keepConnection_ off; it is on by default.
    if (implicitOpens_ > 0 && dataSets_.empty() && !keepConnection_) {
        implicitOpens_ = 0;
        Close();
    }
}

void TABSDatabase::CreateDatabase() {
    if (databaseName_.empty())
        db::raiseDatabaseError(db::errors::kDatabaseNameMissing);
    requireClosed();
    CreateDatabaseRequest request;
    request.fileName = databaseFileName_;
    request.password = SecretString(toPasswordText(password_.view()));
    request.cryptoAlgorithm = static_cast<uint8_t>(cryptoAlgorithm_);
    request.pageSize = pageSize_;
    request.pageCountInExtent = pageCountInExtent_;
    try {
        // An existing file of that name is replaced; if it cannot be removed, creation stops
        // before anything is written.
        if (fs_.exists(databaseFileName_))
            fs_.remove(databaseFileName_);
    } catch (const EOSError&) {
        db::raiseDatabaseError(db::errors::kCannotCreateDatabase);
    }
    {
        auto undo = onFailure([&] {
            // Half a database is no database: nothing is left behind to be opened later.
            removeLeftover(databaseFileName_);
        });
        TABSDatabaseFile::CreateDatabase(request, maxConnections_, fs_);
    }
}

bool TABSDatabase::TableExists(const std::string& tableName) {
    bool opened = !Connected();
    Open();
    // Covers errors only; on success the close comes at the end, after the block below has let its
    // lock go.
    auto undo = onFailure([&] {
        if (opened)
            Close();
    });
    bool exists = false;
    {
        FileLock lock = LockForRead();
        exists = TABSTableListFile(Session(), File().tableListPageNo())
                     .TableExists(utf8ToAnsi(tableName));
    }
    if (opened)
        Close();
    return exists;
}

void TABSDatabase::GetTablesList(std::vector<std::string>& list) {
    bool opened = !Connected();
    Open();
    // Declared before the lock, so it runs after the lock is released: the database is closed only
    // once its header is unlocked.
    auto cleanup = atScopeExit([&] {
        if (opened)
            Close();
    });
    FileLock lock = LockForRead();
    list.clear();
    for (const std::string& name :
         TABSTableListFile(Session(), File().tableListPageNo()).GetTablesList())
        list.push_back(ansiToUtf8(name));
}

} // namespace korvane::engine
