// The commit of one session's changes and the recovery of a commit cut off, through the
// rollback journal beside the file. The states are drawn in DiskPageManager.h; what holds:
// - The header lock is held from the first journal byte until the journal is emptied, so a
//   complete journal whose writer's lock is free was left by a writer that died.
// - The database is not touched before the journal holds the original image of every page
//   about to be overwritten, the preamble and the file size, and is synced. A journal that
//   never reached its sync is ignored.
// - The header is marked "changes in progress" before the first page is written and gets
//   the committed state only after the last one; the file is synced before the journal is
//   zeroed (and that synced).
// - The journal file is kept between commits, and between opens, and rewritten in place
//   with its length kept: no file is made, removed or resized per commit, so no folder is
//   synced and no new size recorded. The first commit beside a file without one makes it
//   (and syncs the folder).
// - Memory (header, cache, maps) takes the new state only after the journal is emptied; a
//   failed commit leaves memory as the file is.
// - A journal made for another file is set aside and never applied.

#include "engine/errors/StorageErrors.h"
#include "engine/storage/DiskPageManager.h"
#include "engine/storage/HeaderLockGuard.h"
#include "engine/storage/PageHeader.h"
#include "engine/storage/RollbackJournal.h"
#include "engine/storage/TableCounters.h"
#include "platform/os/Exception.h"

#include <algorithm>
#include <cassert>
#include <cerrno>

namespace korvane::engine {

// A complete journal beside the file means a commit was cut off: the file is rolled back
// before anything reads it. Called with the header lock held, which a writer keeps while
// its journal exists, so any journal found here was left by a writer that died.
bool TABSDiskPageManager::recoverFromJournal(bool canWrite) {
    assert(headerLockCount_ > 0);
    std::string journalPath = RollbackJournal::pathFor(fileName_);
    if (!fs_.exists(journalPath))
        return false;
    std::optional<RollbackJournal> journal = RollbackJournal::load(fs_, journalPath);
    if (!journal) {
        // Zeroed by the commit that wrote it, or never synced: the database holds its commit
        // or was never touched. Kept for the next commit to overwrite; one cut off before its
        // sync is cut to nothing first, so that its page images do not stay past the
        // shorter journals after it.
        if (canWrite && !RollbackJournal::isBlank(fs_, journalPath)) {
            auto file = fs_.open(journalPath, FileAccess::ReadWrite, FileShare::Exclusive);
            file->resize(0);
            file->sync();
        }
        return false;
    }
    if (journal->base != layout_.base || journal->pageSize != layout_.pageSize ||
        !journal->belongsTo(*file_)) {
        // Left by a commit to another database (this file was restored or replaced since):
        // its pages would corrupt this one. Kept for inspection, never applied.
        if (!canWrite)
            return false;
        const std::string aside = journalPath + "-foreign";
        fs_.rename(journalPath, aside);
        raise(nativeError::ForeignJournal,
              "The rollback journal found beside database file %s belongs to another database. "
              "It was not applied and has been set aside as %s",
              fileName_.c_str(), aside.c_str());
    }
    if (!canWrite)
        raise(nativeError::InterruptedCommitNeedsWrite,
              "Database file %s was left half written by an interrupted change and cannot be "
              "read until it is opened once with write access.",
              fileName_.c_str());
    journal->rollBack(*file_);
    fs_.remove(journalPath);
    return true;
}

void TABSDiskPageManager::writePreamble(const TABSDBHeader& header) {
    uint8_t bytes[TABSDBHeader::kSize];
    header.write(bytes);
    file_->writeAt(bytes, sizeof bytes, layout_.base);
}

void TABSDiskPageManager::ApplyChanges(SessionChanges& session) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    checkOpen();
    bool dirty = !session.removed.empty() || !session.added.empty() ||
                 !freeSpace_->dirtyPages().empty() || pendingObjectId_.has_value() ||
                 freeSpace_->totalPageCount() != header_.totalPageCount;
    for (const auto& [pageNo, page] : session.pages)
        dirty = dirty || page->isDirty();
    if (!dirty) {
        session = SessionChanges();
        return;
    }
    checkWritable();
    assert(state_ == CommitState::Idle);
    HeaderLockGuard lock(*this);
    try {
        refuseIfChangedOnDisk();
        commit(session);
        knownStamp_ = file_->stamp();
    } catch (const std::exception&) {
        if (state_ == CommitState::WritingDatabase || state_ == CommitState::DatabaseSynced) {
            try {
                std::string journalPath = RollbackJournal::pathFor(fileName_);
                std::optional<RollbackJournal> journal = RollbackJournal::load(fs_, journalPath);
                if (!journal)
                    throw EOSError("Cannot read the journal " + journalPath, EIO);
                journal->rollBack(*file_);
                fs_.remove(journalPath);
                knownStamp_ = file_->stamp();
                state_ = CommitState::Idle;
            } catch (const std::exception&) {
                state_ = CommitState::Broken;
            }
        } else if (state_ == CommitState::WritingJournal) {
            state_ = CommitState::Idle;
            try {
                fs_.remove(RollbackJournal::pathFor(fileName_));
            } catch (const std::exception&) {
                // An unsynced journal is ignored by the next open anyway.
            }
        }
        if (state_ == CommitState::Idle) {
            try {
                forgetUncommitted(session);
            } catch (const std::exception&) {
                state_ = CommitState::Broken;
            }
        }
        throw;
    }
}

void TABSDiskPageManager::commit(SessionChanges& session) {
    assert(state_ == CommitState::Idle && headerLockCount_ > 0);
    std::map<int32_t, PagePtr> toWrite;
    for (const auto& [pageNo, page] : session.pages)
        if (page->isDirty() || session.added.count(pageNo))
            toWrite[pageNo] = page;
    for (int32_t pageNo : session.removed) {
        auto freed = toWrite.count(pageNo)
                         ? toWrite[pageNo]
                         : std::make_shared<Page>(*readCommitted(pageNo, PageType::Unknown));
        freeSpace_->free(pageNo);
        setPageState(*freed, kFreedPageState);
        toWrite[pageNo] = freed;
    }
    for (const PagePtr& page : freeSpace_->dirtyPages())
        toWrite[page->pageNo()] = page;

    TABSDBHeader committed = header_;
    TABSDBHeader next = header_;
    next.totalPageCount = freeSpace_->totalPageCount();
    next.lastUsedPageNo = freeSpace_->lastUsedPageNo();
    next.state = nextChangeState(header_.state);
    next.writeChangesState = kWriteChangesComplete;

    TABSDBHeader marked = committed;
    marked.writeChangesState = kWriteChangesInProgress;

    state_ = CommitState::WritingJournal;
    RollbackJournal journal;
    journal.pageSize = layout_.pageSize;
    journal.base = layout_.base;
    journal.fileSize = file_->size();
    journal.preamble.resize(layout_.preambleSize());
    readPreamble(journal.preamble.data(), journal.preamble.size(), layout_.base);
    marked.write(journal.markedHeader.data());
    next.write(journal.committedHeader.data());
    std::copy_n(journal.preamble.end() - 4, 4, journal.committedObjectId.begin());
    if (pendingObjectId_)
        writeLE<int32_t>(journal.committedObjectId.data(), *pendingObjectId_);
    // The images are made before the journal, which records what they will look like.
    std::vector<Page*> written;
    for (const auto& [pageNo, page] : toWrite) {
        if (pageState(*page) != kFreedPageState)
            setPageState(*page, nextPageState(pageState(*page)));
        written.push_back(page.get());
    }
    std::vector<std::vector<uint8_t>> made = codec_->toDisk(written);
    std::map<int32_t, std::vector<uint8_t>> images;
    for (size_t i = 0; i < written.size(); ++i)
        images[written[i]->pageNo()] = std::move(made[i]);
    std::vector<int32_t> overwritten;
    for (const auto& [pageNo, page] : toWrite)
        if (pageNo < committed.totalPageCount)
            overwritten.push_back(pageNo);
    journal.pages = RollbackJournal::originalImages(*file_, layout_.pageOffset(0), layout_.pageSize,
                                                    overwritten);
    for (RollbackJournal::PageImage& original : journal.pages)
        original.newSectors =
            RollbackJournal::sectorChecksums(images[original.pageNo].data(), layout_.pageSize);
    journal.salt = static_cast<uint32_t>(random_());
    const uint64_t journalLength = journal.save(fs_, RollbackJournal::pathFor(fileName_));

    state_ = CommitState::WritingDatabase;
    writePreamble(marked);
    if (next.totalPageCount != committed.totalPageCount)
        file_->resize(layout_.fileSizeFor(next.totalPageCount));
    // Pages that follow one another on disk go in one write.
    for (auto run = images.begin(); run != images.end();) {
        std::vector<std::span<const uint8_t>> parts;
        auto next = run;
        for (int32_t pageNo = run->first; next != images.end() && next->first == pageNo;
             ++next, ++pageNo)
            parts.emplace_back(next->second);
        file_->writeRunAt(parts, layout_.pageOffset(run->first));
        run = next;
    }
    if (pendingObjectId_) {
        uint8_t bytes[4];
        writeLE<int32_t>(bytes, *pendingObjectId_);
        file_->writeAt(bytes, 4, layout_.objectIdOffset());
    }
    writePreamble(next);
    file_->sync();

    state_ = CommitState::DatabaseSynced;
    RollbackJournal::invalidate(fs_, RollbackJournal::pathFor(fileName_), journalLength);

    state_ = CommitState::Idle;
    header_ = next;
    pendingObjectId_.reset();
    std::vector<const Page*> cacheable;
    for (auto& [pageNo, page] : toWrite) {
        page->clearDirty();
        if (freeSpace_->isPfsPage(pageNo) || freeSpace_->isEamPage(pageNo))
            continue;
        if (pageState(*page) == kFreedPageState)
            cache_.erase(pageNo);
        else
            cacheable.push_back(page.get());
    }
    // The written pages go to the cache in page order. Of more than it holds, each would be
    // copied only to push out the one before: the cache ends with the last ones alone, so
    // only those are copied.
    size_t first = 0;
    if (cacheable.size() >= cache_.capacity()) {
        cache_.clear();
        first = cacheable.size() - cache_.capacity();
    }
    for (size_t i = first; i < cacheable.size(); ++i) {
        auto committed = std::make_shared<Page>(*cacheable[i]);
        committed->markShared();
        cache_.put(std::move(committed));
    }
    session = SessionChanges();
}

} // namespace korvane::engine
