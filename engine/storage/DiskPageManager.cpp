// The page manager: opens and closes a database file, serves its pages to sessions and
// keeps their changes until the commit. This file is long because opening, the page
// service and the sessions' bookkeeping share the one object's state; the preamble, the
// byte locks, the commit and the recovery already live in files of their own
// (DatabasePreamble, FileLocks, Commit.cpp).
#include "engine/storage/DiskPageManager.h"

#include "engine/crypto/ControlBlock.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/HeaderLockGuard.h"
#include "engine/storage/PageHeader.h"
#include "engine/storage/RollbackJournal.h"
#include "platform/os/Exception.h"
#include "platform/os/Files.h"
#include "platform/os/ScopeGuard.h"

#include <algorithm>
#include <cerrno>
#include <cryptopp/misc.h>
#include <cstring>

namespace korvane::engine {

TABSDiskPageManager::TABSDiskPageManager(FileSystem& fs) : fs_(fs) {}

std::optional<FileStamp> TABSDiskPageManager::fileStamp() {
    checkOpen();
    return file_->stamp();
}

// Closing drops changes that were not committed; nothing is written here.
TABSDiskPageManager::~TABSDiskPageManager() {
    CloseDatabase();
}

// Gate for most public methods. A Broken state refuses use even though file_ is still set, because
// what is in memory may no longer match the file; CloseDatabase puts the state back to Idle.
void TABSDiskPageManager::checkOpen() const {
    if (!file_)
        raise<nativeError::FileNotOpened>();
    if (state_ == CommitState::Broken)
        raise<nativeError::CommitFailed>(fileName_.c_str());
}

void TABSDiskPageManager::assertAtRest() const {
    assert(state_ == CommitState::Idle || state_ == CommitState::Broken);
    assert(locks_.headerHolds() == 0 || file_);
}

void TABSDiskPageManager::assertAttached(const SessionChanges& session) const {
    assert(!file_ || state_ == CommitState::Broken || freeSpace_);
    assert(sessions_.count(const_cast<SessionChanges*>(&session)) &&
           "a session the page manager does not know");
}

void TABSDiskPageManager::checkWritable() const {
    checkOpen();
    // Tested before the plain read-only case, which would match as well and give the caller the
    // less helpful message.
    if (readOnly_ && heldElsewhere_)
        raise(nativeError::DatabaseReadOnly,
              "Cannot modify database file %s: another program has it open. Close it there "
              "and try again.",
              fileName_.c_str());
    if (readOnly_)
        raise<nativeError::DatabaseReadOnly>();
}

const TABSDBHeader& TABSDiskPageManager::header() const {
    checkOpen();
    return header_;
}

const TABSCryptoHeader& TABSDiskPageManager::cryptoHeader() const {
    checkOpen();
    return cryptoHeader_;
}

const FileLayout& TABSDiskPageManager::layout() const {
    checkOpen();
    return layout_;
}

// Do not keep the reference across lockHeader: loadMaps and forgetUncommitted put a new
// FreeSpaceMap in place of this one, which leaves the old reference dangling.
FreeSpaceMap& TABSDiskPageManager::freeSpace() {
    checkOpen();
    return *freeSpace_;
}

int32_t TABSDiskPageManager::randomPageState() {
    return std::uniform_int_distribution<int32_t>(0, kHighestInitialPageState)(random_);
}

// Replaces a file of the same name: the old one is removed before the new one is created, so its
// contents are gone even if a later step fails.
void TABSDiskPageManager::CreateAndOpenDatabase(const CreateDatabaseRequest& request) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (file_)
        raise<nativeError::FileInUse>(fileName_.c_str());
    if (request.fileName.empty())
        raise<nativeError::BlankFileName>();
    try {
        if (fs_.exists(request.fileName))
            fs_.remove(request.fileName);
        // A journal left by the earlier file of this name must go too, or a later recovery could
        // roll that file's pages into the new database.
        if (fs_.exists(RollbackJournal::pathFor(request.fileName)))
            fs_.remove(RollbackJournal::pathFor(request.fileName));
        file_ = fs_.create(request.fileName, FileShare::Exclusive);
        locks_.use(*file_, request.lockRetry);
    } catch (const EOSError& e) {
        raise<nativeError::CannotCreateFile>(request.fileName.c_str(), e.ErrorCode(), e.what());
    }
    fileName_ = request.fileName;
    pagesOnDisk_.reset();
    readOnly_ = false;
    repairNeeded_ = false;
    header_ = TABSDBHeader::fresh();
    header_.version = request.version;
    header_.pageSize = request.pageSize;
    header_.pageCountInExtent = request.pageCountInExtent;
    header_.encrypted = !request.password.empty();
    cryptoHeader_ = TABSCryptoHeader();
    layout_ = FileLayout();
    layout_.pageSize = request.pageSize;
    // The password itself does not go into the header. The crypto header gets an enciphered
    // control block and the checksum of its plain form, and makeCodec later accepts a password
    // only if it deciphers the one to the other.
    if (header_.encrypted) {
        TABSCryptoAlgorithm algorithm = cryptoAlgorithmFromByte(request.cryptoAlgorithm);
        codec_ = std::make_unique<PageCodec>(algorithm, request.password.view());
        ControlBlock block = makeControlBlock(*codec_->cipher());
        cryptoHeader_.cryptoAlgorithm = request.cryptoAlgorithm;
        cryptoHeader_.controlBlock = block.enciphered;
        cryptoHeader_.controlBlockCrc = block.plainChecksum;
    } else {
        codec_ = std::make_unique<PageCodec>();
    }

    preamble().writeNew(header_, cryptoHeader_);
    // The file's contents are synced first and its folder entry second, so that after a crash the
    // new name does not lead to a file without a preamble. The stamp is taken after these writes;
    // otherwise catchUp would take the creation for a change by another process.
    file_->sync();
    fs_.syncFolder(folderOf(request.fileName));
    knownStamp_ = file_->stamp();
    // A new file has no pages: the count is 0 and the last used page is -1, the lowest pair that
    // checkPageCounts accepts when the header is read back.
    freeSpace_ = std::make_unique<FreeSpaceMap>(
        layout_.pageSize, header_.pageCountInExtent, 0, -1,
        [this](int32_t pageNo, PageType type) { return readMapPage(pageNo, type); });
}

// Works in a fixed order: open the file, find the preamble, read sizes into the layout, take the
// header lock to recover and load the maps, and check the password last. Each step needs what the
// one before it has set.
void TABSDiskPageManager::OpenDatabase(const OpenDatabaseRequest& request) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (file_)
        raise<nativeError::FileInUse>(fileName_.c_str());
    fileName_ = request.fileName;
    cache_ = PageCache(request.cachePages ? request.cachePages : PageCache::defaultCapacity());
    readOnly_ = request.readOnly;
    heldElsewhere_ = false;
    try {
        if (!readOnly_ && fs_.isReadOnly(request.fileName))
            readOnly_ = true;
        if (!readOnly_) {
            try {
                file_ = fs_.open(request.fileName, FileAccess::ReadWrite,
                                 request.exclusive ? FileShare::Exclusive : FileShare::Shared);
            } catch (const EOSError& e) {
                // Only refusals of write access lead to a second try for reading. Any other error
                // is thrown on to the outer handler, which reports it as CannotOpenFile.
                if (e.ErrorCode() != EACCES && e.ErrorCode() != EROFS && e.ErrorCode() != EPERM)
                    throw;
                readOnly_ = true;
            }
        }
        if (readOnly_)
            file_ = fs_.open(request.fileName, FileAccess::Read,
                             request.exclusive ? FileShare::Exclusive : FileShare::Shared);
    } catch (const EOSError& e) {
        raise<nativeError::CannotOpenFile>(request.fileName.c_str(), e.ErrorCode(), e.what());
    }
    locks_.use(*file_, request.lockRetry);
    // From here on a raise, a wrong password included, must leave the object closed. If file_
    // stayed set, the next OpenDatabase would stop with FileInUse.
    const auto closeFile = onFailure([this] {
        locks_.forget();
        file_.reset();
        freeSpace_.reset();
    });
    layout_ = FileLayout();
    // The base shifts the reads that follow. For a database appended to 4096 bytes of other data
    // the signature is found at 4096, and readFirstHeader reads from there instead of from 0.
    layout_.base = preamble().findSignature();
    // Signature and sizes are never rewritten with other values, so they can be read
    // before the header lock, which needs them to be found.
    header_ = preamble().readFirstHeader();
    cryptoHeader_ = preamble().readLayout(header_);
    {
        // Rolls back a commit cut off, then reads the header and the maps.
        HeaderLockGuard lock(*this);
    }
    // Judged only after the lock block, because catchUp has by then rolled back a commit cut off
    // and read header_ again; the first header read may hold the state from before that.
    repairNeeded_ = header_.writeChangesState != kWriteChangesComplete ||
                    header_.version < kCurrentFormatVersion;
    codec_ = makeCodec(request.password.view());
}

void TABSDiskPageManager::loadMaps() {
    checkPageCounts(header_);
    // Cached pages may be images from before another process's commit, so they go together with
    // the old maps.
    cache_.clear();
    freeSpace_ = std::make_unique<FreeSpaceMap>(
        layout_.pageSize, header_.pageCountInExtent, header_.totalPageCount, header_.lastUsedPageNo,
        [this](int32_t pageNo, PageType type) { return readMapPage(pageNo, type); });
}

// An encrypted file takes its cipher from the crypto header, whatever the caller asked
// for; the password must decipher the control block to its checksum.
std::unique_ptr<PageCodec> TABSDiskPageManager::makeCodec(std::string_view password) {
    if (!header_.encrypted)
        return std::make_unique<PageCodec>();
    auto codec = std::make_unique<PageCodec>(cryptoAlgorithmFromByte(cryptoHeader_.cryptoAlgorithm),
                                             password);
    if (!passwordMatches(*codec->cipher(), cryptoHeader_.controlBlock.data(),
                         cryptoHeader_.controlBlockCrc))
        raise<nativeError::IncorrectPassword>();
    return codec;
}

// Tries the password on a cipher of its own and leaves codec_ alone, so a wrong one does not
// disturb the open database. A file that is not encrypted accepts any password.
void TABSDiskPageManager::CheckPassword(std::string_view password) const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    if (!header_.encrypted)
        return;
    PageCipher cipher(cryptoAlgorithmFromByte(cryptoHeader_.cryptoAlgorithm), password);
    if (!passwordMatches(cipher, cryptoHeader_.controlBlock.data(), cryptoHeader_.controlBlockCrc))
        raise<nativeError::IncorrectPassword>();
}

void TABSDiskPageManager::CloseDatabase() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // The sessions are not owned here. Each is emptied in place, so that its holder keeps a valid
    // object without pages of the closed file, and is then struck off the set.
    for (SessionChanges* session : sessions_)
        *session = SessionChanges();
    sessions_.clear();
    freeSpace_.reset();
    cache_.clear();
    // The locks were given the file by use(), so they let go of it before it is destroyed.
    locks_.forget();
    file_.reset();
    pagesOnDisk_.reset();
    othersMayWrite_ = true;
    pendingObjectId_.reset();
    knownStamp_.reset();
    state_ = CommitState::Idle;
}

// CancelChanges would raise on a closed or Broken database, so it is skipped there and the session
// is just struck off. Call this before the session object is destroyed, since sessions_ holds its
// bare address.
void TABSDiskPageManager::detach(SessionChanges& session) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (file_ && state_ != CommitState::Broken)
        CancelChanges(session);
    sessions_.erase(&session);
}

void TABSDiskPageManager::lockHeader() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    // catchUp runs only when the lock is newly taken. Under a nested hold nobody else can have
    // committed, and reading the file again could replace maps the outer holder is using.
    if (!locks_.holdHeader(layout_.headerLockPosition()))
        return;
    // Others may have committed (or a commit cut off been rolled back) since it was let go.
    pagesOnDisk_.reset();
    // If catching up fails, the caller gets an exception and no hold, so the lock must be given up
    // here or nobody would release it.
    const auto letGo = onFailure([this] { locks_.abandonHeader(layout_.headerLockPosition()); });
    catchUp();
    // A rollback inside catchUp writes to the file, so a page count taken during it may be out of
    // date as well.
    pagesOnDisk_.reset();
}

// Makes no checkOpen call, because a hold must still be released after a failed commit has left
// the state Broken.
void TABSDiskPageManager::unlockHeader() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    locks_.releaseHeader(layout_.headerLockPosition());
}

bool TABSDiskPageManager::LockByte(uint64_t position) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    return locks_.lock(position);
}

bool TABSDiskPageManager::TryLockByte(uint64_t position) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    return locks_.tryLock(position);
}

bool TABSDiskPageManager::TryLockBytes(uint64_t position, uint64_t count) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    return locks_.tryLockRun(position, count);
}

void TABSDiskPageManager::UnlockByte(uint64_t position) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    locks_.unlock(position);
}

bool TABSDiskPageManager::IsByteLocked(uint64_t position) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    return locks_.isLockedByOther(position);
}

// Each byte is asked about under its own turn of the mutex, so the answer is not one snapshot of
// the whole region. A count of 0 gives false.
bool TABSDiskPageManager::IsRegionLocked(uint64_t position, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i)
        if (IsByteLocked(position + i))
            return true;
    return false;
}

// Read-only connections cannot store the counter; they use it plus a random number
// below 10000 so that their temporary objects rarely meet.
int32_t TABSDiskPageManager::GetNextObjectID() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    uint64_t position = layout_.objectIdOffset();
    auto stored = [&] { return preamble().readObjectId(); };
    // Compares against INT32_MAX - step so that the test itself cannot overflow. With step 1, a
    // last identifier of 2147483646 still yields 2147483647, and the call after that is refused.
    // With the read-only spread of 10000 the highest last accepted is 2147473647.
    auto refuseAtLimit = [&](int32_t last, int32_t step) {
        if (last > INT32_MAX - step)
            raise<nativeError::CounterLimit>(last);
    };
    if (readOnly_) {
        const int32_t last = stored();
        constexpr int32_t kReadOnlySpread = 10000;
        refuseAtLimit(last, kReadOnlySpread);
        return last + std::uniform_int_distribution<int32_t>(0, kReadOnlySpread - 1)(random_);
    }
    // The byte lock keeps two processes from reading the same counter at once. The guard below
    // releases it when reading or the limit check raises; on success it is released after the new
    // value is noted.
    if (!locks_.lock(position))
        raise<nativeError::ObjectIdLocked>();
    int32_t next = 0;
    {
        const auto unlock = onFailure([&] { locks_.unlock(position); });
        // Identifiers given out since the last commit are only in memory, so they take precedence
        // over the file. With 41 stored, two calls give 42 and 43 while the file still says 41.
        const int32_t last = pendingObjectId_ ? *pendingObjectId_ : stored();
        refuseAtLimit(last, 1);
        next = last + 1;
    }
    pendingObjectId_ = next;
    locks_.unlock(position);
    return next;
}

// Gives the file's own value and ignores pendingObjectId_, so it can lag behind what
// GetNextObjectID has handed out.
int32_t TABSDiskPageManager::storedObjectId() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    return preamble().readObjectId();
}

void TABSDiskPageManager::checkPageNo(int32_t pageNo) const {
    if (pageNo < 0)
        raise<nativeError::InvalidPageNo>(pageNo);
    // The limit is the map's count, not the file's length: a page added but not yet committed is a
    // valid number though the file may not reach that far.
    if (pageNo >= freeSpace_->totalPageCount())
        raise<nativeError::PageNotAddressable>(pageNo, freeSpace_->totalPageCount());
}

// Gives the bytes as the file holds them: not deciphered, not cached and without a session's
// edits. A page cut short by the end of the file raises.
std::unique_ptr<Page> TABSDiskPageManager::readDiskImage(int32_t pageNo) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    auto page = std::make_unique<Page>(pageNo, layout_.pageSize);
    if (file_->readAt(page->writableImage(), layout_.pageSize, layout_.pageOffset(pageNo)) !=
        layout_.pageSize)
        raise<nativeError::PageReadError>(pageNo, 0);
    return page;
}

int32_t TABSDiskPageManager::pagesOnDisk() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    if (!pagesOnDisk_) {
        uint64_t size = file_->size();
        uint64_t first = layout_.pageOffset(0);
        // The division drops a partial page at the end. With the first page at 1024, pages of 4096
        // bytes and a file of 9500 bytes, 8476 / 4096 gives 2. The result is kept until lockHeader
        // newly takes the lock or the file is closed or created anew.
        pagesOnDisk_ = size <= first ? 0 : static_cast<int32_t>((size - first) / layout_.pageSize);
    }
    return *pagesOnDisk_;
}

// Map pages bypass codec_, which lets OpenDatabase load the maps before the password has been
// checked and the codec made.
PagePtr TABSDiskPageManager::readMapPage(int32_t pageNo, PageType type) {
    PagePtr page = readDiskImage(pageNo);
    if (page->pageType() != type)
        raise<nativeError::InvalidPageType>(static_cast<int>(type),
                                            static_cast<int>(page->pageType()));
    return page;
}

PagePtr TABSDiskPageManager::readCommitted(int32_t pageNo, PageType expected) {
    PagePtr page = cache_.find(pageNo);
    if (!page) {
        // A spare page's buffer is reused when its size fits, to save an allocation. The page
        // enters the cache only after it is read and deciphered, so a failure leaves no
        // half-filled page there.
        page = cache_.takeSpare();
        if (page && page->pageSize() == layout_.pageSize)
            page->recycleAs(pageNo);
        else
            page = std::make_shared<Page>(pageNo, layout_.pageSize);
        if (file_->readAt(page->writableImage(), layout_.pageSize, layout_.pageOffset(pageNo)) !=
            layout_.pageSize)
            raise<nativeError::PageReadError>(pageNo, static_cast<int>(expected));
        codec_->fromDisk(*page);
        // The mark tells EditPage to copy this page rather than change it, since every session may
        // be looking at the same object.
        page->markShared();
        cache_.put(page);
    }
    // Checked for cached pages too, because an earlier reader may have expected another type or
    // passed Unknown.
    if (expected != PageType::Unknown && page->pageType() != expected)
        raise<nativeError::InvalidPageType>(static_cast<int>(expected),
                                            static_cast<int>(page->pageType()));
    return page;
}

// Only fills the cache in advance. Bad numbers, short reads and undecipherable pages are passed
// over without an error, because GetPage reads such a page itself later and raises then.
void TABSDiskPageManager::ReadAhead(SessionChanges& session, std::span<const int32_t> pageNos) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    assertAttached(session);
    checkOpen();
    const int32_t onDisk = pagesOnDisk();
    std::vector<PagePtr> wanted;
    for (const int32_t pageNo : pageNos) {
        // One call takes at most a quarter of the cache, so that reading ahead does not push out
        // most of what is in use: 250 pages for a capacity of 1000, none for a capacity below 4.
        if (wanted.size() >= cache_.capacity() / 4)
            break;
        if (pageNo < 0 || pageNo >= onDisk || pageNo >= freeSpace_->totalPageCount() ||
            session.pages.count(pageNo) || cache_.find(pageNo))
            continue;
        PagePtr page = cache_.takeSpare();
        if (page && page->pageSize() == layout_.pageSize)
            page->recycleAs(pageNo);
        else
            page = std::make_shared<Page>(pageNo, layout_.pageSize);
        wanted.push_back(std::move(page));
    }
    std::sort(wanted.begin(), wanted.end(),
              [](const PagePtr& a, const PagePtr& b) { return a->pageNo() < b->pageNo(); });
    for (size_t first = 0; first < wanted.size();) {
        std::vector<std::span<uint8_t>> parts;
        size_t next = first;
        // Gathers neighbouring pages into one read: 7, 3, 4, 5 are sorted and read as 3 to 5, then
        // 7. A number given twice ends the run, so 3, 3, 4 is read as 3, then 3 and 4.
        for (int32_t pageNo = wanted[first]->pageNo();
             next < wanted.size() && wanted[next]->pageNo() == pageNo; ++next, ++pageNo)
            parts.emplace_back(wanted[next]->writableImage(), layout_.pageSize);
        const size_t bytes = parts.size() * layout_.pageSize;
        if (file_->readRunAt(parts, layout_.pageOffset(wanted[first]->pageNo())) != bytes)
            return;
        for (size_t i = first; i < next; ++i) {
            try {
                codec_->fromDisk(*wanted[i]);
            } catch (const EABSException&) {
                return;
            }
            wanted[i]->markShared();
            cache_.put(wanted[i]);
        }
        first = next;
    }
}

// Looks in the session's own pages first, so that it sees its own edits, then makes sure no other
// session is changing the page, and only then takes the committed image. The mutex is recursive
// because methods such as EditPage call this one while holding it.
PagePtr TABSDiskPageManager::GetPage(SessionChanges& session, int32_t pageNo, PageType expected) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    assertAttached(session);
    checkOpen();
    checkPageNo(pageNo);
    if (auto own = session.pages.find(pageNo); own != session.pages.end()) {
        if (expected != PageType::Unknown && own->second->pageType() != expected)
            raise<nativeError::InvalidPageType>(static_cast<int>(expected),
                                                static_cast<int>(own->second->pageType()));
        return own->second;
    }
    for (SessionChanges* other : sessions_) {
        if (other == &session)
            continue;
        auto theirs = other->pages.find(pageNo);
        // Another session's uncommitted change is refused at once, not waited for. A clean page in
        // its set is no obstacle.
        if (theirs != other->pages.end() && theirs->second->isDirty())
            raise<nativeError::PageUsedByOtherSession>();
    }
    return readCommitted(pageNo, expected);
}

// The map is shared and already counts pages that sessions have added but not committed, while
// removed ones stay used in it until the commit. So this hides the session's own removals and the
// other sessions' additions.
bool TABSDiskPageManager::IsInUse(SessionChanges& session, int32_t pageNo) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    assertAttached(session);
    checkOpen();
    if (pageNo < 0 || pageNo >= freeSpace_->totalPageCount() || session.removed.count(pageNo) ||
        !freeSpace_->isUsed(pageNo))
        return false;
    for (SessionChanges* other : sessions_)
        if (other != &session && other->added.count(pageNo))
            return false;
    return true;
}

// Copies on first write: a shared page is duplicated into the session, and later calls find that
// copy through GetPage. A pointer obtained from GetPage before the copy keeps showing the
// committed image, so edits must go through the pointer returned here.
PagePtr TABSDiskPageManager::EditPage(SessionChanges& session, int32_t pageNo, PageType expected) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    PagePtr page = GetPage(session, pageNo, expected);
    if (!page->isShared())
        return page;
    auto copy = std::make_shared<Page>(*page);
    copy->markDirty();
    session.pages[pageNo] = copy;
    return copy;
}

PagePtr TABSDiskPageManager::AddPage(SessionChanges& session, PageType type, int32_t objectId) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    assertAtRest();
    assertAttached(session);
    checkWritable();
    // The number is taken in the shared map at once, which keeps other sessions from getting it
    // too. It is entered in session.added below so that CancelChanges can give it back.
    int32_t pageNo = freeSpace_->allocate();
    // A free page on disk is blank or marked freed; anything else is a page in use that a
    // damaged map calls free, and taking it would overwrite what it holds.
    if (pageNo < pagesOnDisk()) {
        std::unique_ptr<Page> onDisk = readDiskImage(pageNo);
        bool blank = std::all_of(onDisk->image(), onDisk->image() + kPageHeaderSize,
                                 [](uint8_t b) { return b == 0; });
        if (!blank && pageState(*onDisk) != kFreedPageState) {
            // The number is given back before raising, since it is not yet in session.added and no
            // cancel would return it.
            freeSpace_->free(pageNo);
            raiseCorruption(pageNo, "page in use is marked free");
        }
    }
    auto page = std::make_shared<Page>(pageNo, layout_.pageSize);
    initPageHeader(*page, type, objectId, randomPageState());
    page->markDirty();
    session.pages[pageNo] = page;
    session.added.insert(pageNo);
    return page;
}

// A page added in this session goes straight back to the maps; a committed page is
// freed when the session commits.
void TABSDiskPageManager::RemovePage(SessionChanges& session, int32_t pageNo) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    assertAtRest();
    assertAttached(session);
    checkWritable();
    checkPageNo(pageNo);
    if (freeSpace_->isSystemPage(pageNo))
        raise<nativeError::CannotFreeSystemPage>(pageNo);
    // No other session can have read a page that was never committed, so its number can be reused
    // straight away.
    if (session.added.erase(pageNo)) {
        freeSpace_->free(pageNo);
        session.pages.erase(pageNo);
        return;
    }
    if (session.removed.count(pageNo) || !freeSpace_->isUsed(pageNo))
        raise<nativeError::PageAlreadyFree>(pageNo);
    // Only noted: the page stays used in the map until the commit, so AddPage cannot hand out its
    // number while the file still needs its contents.
    session.removed.insert(pageNo);
}

void TABSDiskPageManager::CancelChanges(SessionChanges& session) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    assertAttached(session);
    checkOpen();
    // Only additions have to be undone in the map, because RemovePage leaves committed pages
    // marked as used. Emptying the session is enough to forget its edits and removals.
    for (int32_t pageNo : session.added)
        if (freeSpace_->isUsed(pageNo))
            freeSpace_->free(pageNo);
    session = SessionChanges();
}

// Rebuilds the header, cache and maps from the file instead of undoing step by step as
// CancelChanges does, so it does not depend on the maps in memory being right.
void TABSDiskPageManager::forgetUncommitted(SessionChanges& session) {
    session = SessionChanges();
    cache_.clear();
    pendingObjectId_.reset();
    header_ = preamble().readHeader();
    freeSpace_ = std::make_unique<FreeSpaceMap>(
        layout_.pageSize, header_.pageCountInExtent, header_.totalPageCount, header_.lastUsedPageNo,
        [this](int32_t pageNo, PageType type) { return readMapPage(pageNo, type); });
    // Maps fresh from the file know nothing of pages other sessions have added, and would hand
    // their numbers out again unless they are claimed. The given session was emptied above, so
    // nothing is claimed for it.
    for (SessionChanges* other : sessions_)
        for (int32_t pageNo : other->added)
            freeSpace_->claim(pageNo);
}

bool TABSDiskPageManager::hasPendingChanges() const {
    if (pendingObjectId_)
        return true;
    for (SessionChanges* session : sessions_) {
        if (!session->added.empty() || !session->removed.empty())
            return true;
        // Pages that were only read do not count; catchUp may throw those away without loss.
        for (const auto& [pageNo, page] : session->pages)
            if (page->isDirty())
                return true;
    }
    return false;
}

// The header lock has just been taken: nobody else commits until it is let go. The header
// and stamp in memory are the ones this process last read or wrote, so different ones on
// disk mean another process committed since (or another program wrote the file, which
// counts the same), and everything read from the file before may be stale.
void TABSDiskPageManager::catchUp() {
    // Rolled back, a commit cut off leaves the file as it was before; its writes show in the
    // stamp only. A journal kept empty between commits is no sign of anything.
    if (recoverFromJournal(!readOnly_))
        knownStamp_ = file_->stamp();
    // Read after any rollback, so that the comparison sees the restored header and not one from
    // the commit cut off.
    const TABSDBHeader onDisk = preamble().readHeader();
    const std::optional<FileStamp> stamp = file_->stamp();
    if (freeSpace_ && isAsLastSeen(onDisk, stamp))
        return;
    // Nobody else may commit to a file this process writes alone: what changed it was a
    // program that ignores the locks, and what was read before (record positions included)
    // may mean anything in what it put there.
    if (freeSpace_ && !othersMayWrite_)
        refuseIfChangedOnDisk();
    // Pending changes were made against the old contents and maps, so they cannot be carried over
    // to what the other process has written.
    if (freeSpace_ && hasPendingChanges())
        raise<nativeError::ChangedByOtherProcess>(fileName_.c_str());
    header_ = onDisk;
    // No edits are lost here: with maps loaded, a dirty page would have raised just above.
    for (SessionChanges* session : sessions_)
        session->pages.clear();
    loadMaps();
    // This is the stamp taken before the maps were loaded. Should the file change during the
    // loading, the next comparison still sees a difference.
    knownStamp_ = stamp;
    ++catchUps_;
}

// True means the file had changed and pages read earlier must be read again. False can also mean
// that pending changes kept it from looking, or that the header lock was already held, when
// catchUp does not run.
bool TABSDiskPageManager::Resynchronise() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    if (hasPendingChanges())
        return false;
    const uint64_t before = catchUps_;
    HeaderLockGuard lock(*this);
    return catchUps_ != before;
}

void TABSDiskPageManager::TruncateDatabase() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    assertAtRest();
    checkWritable();
    // No session's pages are involved, so an empty set of changes is applied and the commit has
    // only the shortened map to deal with.
    SessionChanges none;
    freeSpace_->truncate();
    ApplyChanges(none);
}

// Reads straight from the file, past the cache, the codec and the sessions' edits, so the caller
// gets the stored bytes. The offset counts from the end of the page header.
void TABSDiskPageManager::ReadPageRegion(void* buffer, int32_t pageNo, uint32_t count,
                                         uint32_t offset) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    checkPageNo(pageNo);
    // Added in 64 bits, because in 32 bits an offset of 4294967295 with a count of 2 would wrap
    // round to 1 and pass.
    if (static_cast<uint64_t>(offset) + count > pageDataSize())
        raise<nativeError::InvalidPageOffset>(static_cast<int>(offset),
                                              static_cast<int>(layout_.pageSize));
    uint64_t at = layout_.pageOffset(pageNo) + kPageHeaderSize + offset;
    if (file_->readAt(buffer, count, at) != count)
        raise<nativeError::PageReadError>(pageNo, 0);
}

} // namespace korvane::engine
