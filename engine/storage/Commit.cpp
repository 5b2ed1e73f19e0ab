// The commit of one session's changes and the recovery of a commit cut off, through the
// rollback journal beside the file. The states are drawn in DiskPageManager.h; what holds:
// - The header lock is held from the first journal byte until the journal is emptied, so a
//   complete journal whose writer's lock is free was left by a writer that died.
// - The database is not touched before the journal holds the original image of every page
//   about to be overwritten, the preamble and the file size, and is synced. A journal that
//   never reached its sync is ignored.
// - The header is marked "changes in progress" before the first page is written and gets
//   the committed state only after the last one; the file is synced before the journal is
//   zeroed. That ends the commit: the journal says what the commit writes, so a complete
//   journal beside a file that holds all of it is known to be of a commit that ended, and
//   is not rolled back; the zeros need no sync of their own.
// - The journal file is kept between commits, and between opens, and rewritten in place
//   with its length kept: no file is made, removed or resized per commit, so no folder is
//   synced and no new size recorded. The first commit beside a file without one makes it
//   (and syncs the folder).
// - Memory (header, cache, maps) takes the new state only after the journal is emptied; a
//   failed commit leaves memory as the file is.
// - A journal made for another file is set aside and never applied.

#include "engine/errors/NativeErrors.h"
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
namespace {

// Images made at a time for the pages past the file's end: a buffer that stays in the
// processor's cache, written with a few system calls.
constexpr size_t kImagesPerBatch = 64;

} // namespace

// A complete journal beside the file means a commit was cut off: the file is rolled back
// before anything reads it. Called with the header lock held, which a writer keeps while
// its journal exists, so any journal found here was left by a writer that died.
bool TABSDiskPageManager::recoverFromJournal(bool canWrite) {
    assert(locks_.headerHolds() > 0);
    std::string journalPath = RollbackJournal::pathFor(fileName_);
    if (!fs_.exists(journalPath))
        return false;
    bool blank = false;
    std::optional<RollbackJournal> journal = RollbackJournal::load(fs_, journalPath, &blank);
    if (!journal) {
        // Zeroed by the commit that wrote it, or never synced: the database holds its commit
        // or was never touched. Kept for the next commit to overwrite; one cut off before its
        // sync is cut to nothing first, so that its page images do not stay past the
        // shorter journals after it.
        if (canWrite && !blank) {
            auto file = fs_.open(journalPath, FileAccess::ReadWrite, FileShare::Exclusive);
            file->resize(0);
            file->sync();
        }
        return false;
    }
    if (journal->base == layout_.base && journal->pageSize == layout_.pageSize &&
        journal->endedIn(*file_)) {
        // Its commit ended (the database synced) before its zeros reached the disk: nothing
        // to put back, and its images go now.
        if (canWrite)
            RollbackJournal::invalidate(fs_, journalPath, fs_.fileSize(journalPath), true);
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
        raise<nativeError::ForeignJournal>(fileName_.c_str(), aside.c_str());
    }
    if (!canWrite)
        raise<nativeError::InterruptedCommitNeedsWrite>(fileName_.c_str());
    journal->rollBack(*file_);
    fs_.remove(journalPath);
    return true;
}

void TABSDiskPageManager::ApplyChanges(SessionChanges& session) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    assertAtRest();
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
        pagesOnDisk_.reset();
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

// Pages that follow one another on disk go in one write; images holds the pages' images
// one after another.
void TABSDiskPageManager::writeImages(std::span<Page* const> pages, const uint8_t* images) {
    const uint32_t pageSize = layout_.pageSize;
    for (size_t first = 0; first < pages.size();) {
        std::vector<std::span<const uint8_t>> parts;
        size_t next = first;
        for (int32_t pageNo = pages[first]->pageNo();
             next < pages.size() && pages[next]->pageNo() == pageNo; ++next, ++pageNo)
            parts.emplace_back(images + next * pageSize, pageSize);
        file_->writeRunAt(parts, layout_.pageOffset(pages[first]->pageNo()));
        first = next;
    }
}

void TABSDiskPageManager::commit(SessionChanges& session) {
    assert(state_ == CommitState::Idle && locks_.headerHolds() > 0);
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
    preamble().read(journal.preamble.data(), journal.preamble.size(), layout_.base, "preamble");
    marked.write(journal.markedHeader.data());
    next.write(journal.committedHeader.data());
    std::copy_n(journal.preamble.end() - 4, 4, journal.committedObjectId.begin());
    if (pendingObjectId_)
        writeLE<int32_t>(journal.committedObjectId.data(), *pendingObjectId_);
    std::vector<Page*> written;
    for (const auto& [pageNo, page] : toWrite) {
        if (pageState(*page) != kFreedPageState)
            setPageState(*page, nextPageState(pageState(*page)));
        written.push_back(page.get());
    }
    // The pages written over come first (the pages are in order): the journal records what
    // their images will look like, so those are made before it. The pages past the file's
    // end are made a batch at a time as they are written, into one buffer: a large
    // transaction's images would take as much fresh memory again as its pages.
    const auto firstNew = std::find_if(written.begin(), written.end(), [&](const Page* page) {
        return page->pageNo() >= committed.totalPageCount;
    });
    const std::span<Page* const> overwritten(written.begin(), firstNew);
    const std::span<Page* const> added(firstNew, written.end());
    std::vector<uint8_t> overwrittenImages;
    codec_->toDisk(overwritten, overwrittenImages);
    std::vector<int32_t> overwrittenNos;
    for (const Page* page : overwritten)
        overwrittenNos.push_back(page->pageNo());
    journal.pages = RollbackJournal::originalImages(*file_, layout_.pageOffset(0), layout_.pageSize,
                                                    overwrittenNos);
    // A page the file does not hold in full has no original to journal.
    for (RollbackJournal::PageImage& original : journal.pages) {
        const auto at =
            std::lower_bound(overwrittenNos.begin(), overwrittenNos.end(), original.pageNo) -
            overwrittenNos.begin();
        original.newSectors = RollbackJournal::sectorChecksums(
            overwrittenImages.data() + static_cast<size_t>(at) * layout_.pageSize,
            layout_.pageSize);
    }
    // A commit that adds no more than a batch of pages makes their images before the journal
    // too, so that the journal tells everything it writes: a complete journal beside a file
    // that holds all of it is then known to be of a commit that ended, and the zeros that
    // end it need no sync. A larger one (an import, say) makes them as it writes them, and
    // syncs its zeros.
    const bool endKnown = added.size() <= kImagesPerBatch;
    std::vector<uint8_t> batch;
    if (endKnown) {
        codec_->toDisk(added, batch);
        for (size_t i = 0; i < added.size(); ++i)
            journal.added.push_back(
                {added[i]->pageNo(), RollbackJournal::sectorChecksums(
                                         batch.data() + i * layout_.pageSize, layout_.pageSize)});
        journal.committedFileSize = next.totalPageCount != committed.totalPageCount
                                        ? layout_.fileSizeFor(next.totalPageCount)
                                        : journal.fileSize;
    }
    journal.salt = static_cast<uint32_t>(random_());
    const uint64_t journalLength = journal.save(fs_, RollbackJournal::pathFor(fileName_));

    state_ = CommitState::WritingDatabase;
    preamble().writeHeader(marked);
    if (next.totalPageCount != committed.totalPageCount) {
        file_->resize(layout_.fileSizeFor(next.totalPageCount));
        pagesOnDisk_.reset();
    }
    writeImages(overwritten, overwrittenImages.data());
    if (endKnown) {
        writeImages(added, batch.data());
    } else {
        for (size_t first = 0; first < added.size(); first += kImagesPerBatch) {
            const std::span<Page* const> pages =
                added.subspan(first, std::min(kImagesPerBatch, added.size() - first));
            codec_->toDisk(pages, batch);
            writeImages(pages, batch.data());
        }
    }
    if (pendingObjectId_) {
        uint8_t bytes[4];
        writeLE<int32_t>(bytes, *pendingObjectId_);
        file_->writeAt(bytes, 4, layout_.objectIdOffset());
    }
    preamble().writeHeader(next);
    file_->sync();

    state_ = CommitState::DatabaseSynced;
    // The commit has ended: a crash from here on finds the journal zeroed, or complete and
    // matched by the database, and rolls nothing back. The zeros reach the disk with the
    // next commit's sync of the journal.
    RollbackJournal::invalidate(fs_, RollbackJournal::pathFor(fileName_), journalLength, !endKnown);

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
        auto cached = std::make_shared<Page>(*cacheable[i]);
        cached->markShared();
        cache_.put(std::move(cached));
    }
    session = SessionChanges();
}

} // namespace korvane::engine
