/*
 * Exercises pages, sessions and the page cache within one process, on a file system in memory
 * whose bytes a test can inspect, damage or lose. Most tests follow a page from a session that
 * adds or edits it, through ApplyChanges or CancelChanges, to what another session, another open
 * of the file or the raw bytes then show. Injected faults stop a commit at a chosen call, and
 * CheckIntegrity looks for damage afterwards. The PageCacheTest cases need no file: they work on a
 * small cache directly and check which pages it keeps and which it drops.
 */
#include "engine/errors/NativeErrors.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/IntegrityCheck.h"
#include "engine/storage/PageCache.h"
#include "engine/storage/PageHeader.h"
#include "platform/os/Exception.h"
#include "tests/engine/storage/TestDatabase.h"
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <list>
#include <random>

namespace korvane::engine {
namespace {

using korvane::test::MemoryFileSystem;
using korvane::test::SimulatedCrash;
constexpr char kPath[] = "/db/Data.abs";

class PageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        createDatabase(fs, kPath, "pw");
        file = open();
    }
    // Each call makes an open file of its own over the same bytes, with its own cache. A
    // cachePages of 0 stands for the usual cache size.
    std::unique_ptr<TABSDatabaseFile> open(bool readOnly = false, size_t cachePages = 0) {
        return openDatabase(fs, kPath, "pw", readOnly, cachePages);
    }
    // Pages follow a 380-byte file header: page 2 starts at 380 + 2 * 4096 = 8572. The offset is
    // widened first, as page 524288 would already overflow 32 bits. The pointer holds only until
    // the file's bytes are next resized.
    const uint8_t* diskPage(int32_t pageNo) {
        return fs.contents(kPath).data() + 380 + ptrdiff_t{pageNo} * 4096;
    }

    MemoryFileSystem fs;
    std::unique_ptr<TABSDatabaseFile> file;
};

TEST_F(PageStoreTest, CancelGivesBackAddedPagesAndDropsChanges) {
    auto session = file->Connect();
    int32_t lastUsed = file->pageManager().freeSpace().lastUsedPageNo();
    std::vector<int32_t> added;
    for (int i = 0; i < 3; ++i)
        added.push_back(session->addPage(PageType::TableRecord, 7)->pageNo());
    PagePtr list = session->editPage(file->tableListPageNo(), PageType::TableList);
    list->writableData()[50] = 0x77;
    list->markDirty();
    session->CancelChanges();
    EXPECT_EQ(file->pageManager().freeSpace().lastUsedPageNo(), lastUsed);
    EXPECT_EQ(session->getPage(file->tableListPageNo(), PageType::TableList)->data()[50], 0);
    // The cancelled numbers are free again: the next page added gets the first of them, not one
    // past the last.
    EXPECT_EQ(session->addPage(PageType::TableRecord, 7)->pageNo(), added[0]);
}

TEST_F(PageStoreTest, SessionsSeeOnlyCommittedPagesOfOthers) {
    auto writer = file->Connect();
    auto reader = file->Connect();
    EXPECT_FALSE(reader->readOnly()) << "connections of one process share the single-user lock";
    PagePtr page = writer->addPage(PageType::TableRecord, 7);
    page->writableData()[0] = 42;
    writer->ApplyChanges();
    // editPage gives the writer a changed copy of a committed page. Until it is committed the
    // reader is refused, and is not handed the older 42.
    PagePtr mine = writer->editPage(page->pageNo(), PageType::TableRecord);
    mine->writableData()[0] = 43;
    mine->markDirty();
    std::string message;
    EXPECT_EQ(
        nativeErrorOf([&] { reader->getPage(page->pageNo(), PageType::TableRecord); }, &message),
        nativeError::PageUsedByOtherSession);
    EXPECT_EQ(message, "Page is used by other session - Native error: 20090");
    writer->ApplyChanges();
    EXPECT_EQ(reader->getPage(page->pageNo(), PageType::TableRecord)->data()[0], 43);
}

TEST_F(PageStoreTest, ReaderCatchesUpWithAnotherWritersCommits) {
    auto writer = file->Connect();
    auto other = open(true);
    auto reader = other->Connect();
    const int32_t list = file->tableListPageNo();
    // This first read puts the page into the cache of the second open; without it the read after
    // the commit would fetch the 5 from the file.
    EXPECT_EQ(reader->getPage(list, PageType::TableList)->data()[70], 0);
    PagePtr page = writer->editPage(list, PageType::TableList);
    page->writableData()[70] = 5;
    page->markDirty();
    writer->ApplyChanges();
    EXPECT_EQ(reader->getPage(list, PageType::TableList)->data()[70], 0) << "cached";
    EXPECT_TRUE(reader->Resynchronise());
    EXPECT_EQ(reader->getPage(list, PageType::TableList)->data()[70], 5);
    EXPECT_FALSE(reader->Resynchronise());
}

TEST_F(PageStoreTest, FailedCommitKeepsTheOtherSessionsPages) {
    auto first = file->Connect();
    auto second = file->Connect();
    int32_t kept = first->addPage(PageType::TableRecord, 1)->pageNo();
    second->addPage(PageType::TableRecord, 2);
    fs.injectFault(MemoryFileSystem::Fault::Fail, 6);
    EXPECT_THROW(second->ApplyChanges(), EOSError);
    // Undoing the failed commit must not free the page that first has added: otherwise second
    // could now be given the same number, and both would write to it.
    EXPECT_NE(second->addPage(PageType::TableRecord, 2)->pageNo(), kept);
    EXPECT_NO_THROW(first->ApplyChanges());
    EXPECT_NO_THROW(second->ApplyChanges());
    auto problems = CheckIntegrity(*file);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(PageStoreTest, BadPageRequestsRaiseNativeErrors) {
    auto session = file->Connect();
    int32_t record = session->addPage(PageType::TableRecord, 7)->pageNo();
    session->ApplyChanges();
    session->removePage(record);
    struct Case {
        const char* what;
        std::function<void()> action;
        uint32_t code;
    } cases[] = {
        {"no page", [&] { session->getPage(-1, PageType::TableRecord); },
         nativeError::InvalidPageNo},
        {"beyond the file", [&] { session->getPage(100000, PageType::Unknown); },
         nativeError::PageNotAddressable},
        {"wrong type", [&] { session->getPage(file->tableListPageNo(), PageType::TableIndex); },
         nativeError::InvalidPageType},
        {"map page", [&] { session->removePage(1); }, nativeError::CannotFreeSystemPage},
        {"removed twice", [&] { session->removePage(record); }, nativeError::PageAlreadyFree},
        {"region beyond page",
         [&] {
             // The region ends at 4050 + 8 = 4058, short of the 4096 bytes of a page, so a check
             // against the whole page size would let it through.
             uint8_t buffer[8];
             file->pageManager().ReadPageRegion(buffer, file->activeSessionsPageNo(), 8, 4050);
         },
         nativeError::InvalidPageOffset},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nativeErrorOf(c.action), c.code) << c.what;
}

TEST_F(PageStoreTest, CommitCountsPageWritesAndMarksFreedPages) {
    auto session = file->Connect();
    PagePtr page = session->addPage(PageType::TableBlob, 9);
    int32_t pageNo = page->pageNo();
    int32_t initial = pageState(*page);
    EXPECT_LE(initial, kHighestInitialPageState);
    session->ApplyChanges();
    // The state is a 32-bit little-endian number at byte 4 of the page on disk; a commit that
    // writes the page moves it on by one step.
    EXPECT_EQ(readLE<int32_t>(diskPage(pageNo) + 4), nextPageState(initial));
    session->editPage(pageNo, PageType::TableBlob); // a copy of its own, to be written
    session->ApplyChanges();
    EXPECT_EQ(readLE<int32_t>(diskPage(pageNo) + 4), nextPageState(nextPageState(initial)));
    int32_t headerState = file->pageManager().header().state;
    session->removePage(pageNo);
    session->ApplyChanges();
    EXPECT_EQ(readLE<int32_t>(diskPage(pageNo) + 4), kFreedPageState);
    EXPECT_EQ(file->pageManager().header().state, headerState + 1);
    EXPECT_EQ(nextPageState(kLastPageState), 0);
    auto problems = CheckIntegrity(*file);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(PageStoreTest, TruncateCutsFreePagesOffTheEnd) {
    auto session = file->Connect();
    std::vector<int32_t> pages;
    for (int i = 0; i < 30; ++i)
        pages.push_back(session->addPage(PageType::TableRecord, 7)->pageNo());
    session->ApplyChanges();
    // Keeps pages[0] in use, so the cut has to stop right after it. Page numbers start at 0, which
    // makes the new count pages[0] + 1.
    for (size_t i = 1; i < pages.size(); ++i)
        session->removePage(pages[i]);
    session->ApplyChanges();
    int32_t grown = file->pageManager().header().totalPageCount;
    file->pageManager().TruncateDatabase();
    EXPECT_EQ(file->pageManager().header().totalPageCount, pages[0] + 1);
    // Makes sure that the file was longer before; otherwise the count above could hold without
    // anything being cut.
    EXPECT_LT(pages[0] + 1, grown);
    EXPECT_EQ(fs.contents(kPath).size(), 380u + 4096u * (pages[0] + 1));
    auto problems = CheckIntegrity(*file);
    EXPECT_TRUE(problems.empty()) << problems.front();
    session.reset();
    // Opened afresh, so that the check rests on what the file holds and not on what the earlier
    // open had in memory.
    file = open();
    problems = CheckIntegrity(*file);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(file->Connect()->addPage(PageType::TableRecord, 7)->pageNo(), pages[0] + 1);
}

TEST_F(PageStoreTest, InterruptedCommitIsRolledBackOnlyByAWriter) {
    {
        auto session = file->Connect();
        PagePtr list = session->editPage(file->tableListPageNo(), PageType::TableList);
        list->writableData()[60] = 1;
        list->markDirty();
        // Journal (kept since the file was made): header, one record, sync; then the
        // database's header marked, and its first page.
        fs.injectFault(MemoryFileSystem::Fault::Crash, 5);
        // Calls 1 to 3 go to the journal, call 4 marks the header and call 5 is cut off, so the
        // page itself is never written. Further changes are ignored until the reboot, so nothing
        // done while closing can tidy up.
        EXPECT_THROW(session->ApplyChanges(), SimulatedCrash);
    }
    file.reset();
    // Keeps all unsynced writes, or the header mark checked next might be lost.
    fs.reboot([](const std::string&) { return true; });
    ASSERT_TRUE(fs.exists(std::string(kPath) + "-journal"));
    EXPECT_EQ(fs.contents(kPath)[42], 1) << "the header was marked as being written";
    std::string message;
    // Rolling back means writing to the file, which a read-only open may not do; it refuses and
    // does not show a half-written commit.
    EXPECT_EQ(nativeErrorOf([&] { open(true); }, &message),
              nativeError::InterruptedCommitNeedsWrite);
    EXPECT_NE(message.find("cannot be read until it is opened once with write access"),
              std::string::npos);
    file = open();
    EXPECT_FALSE(file->repairNeeded());
    EXPECT_FALSE(fs.exists(std::string(kPath) + "-journal"));
    EXPECT_EQ(file->Connect()->getPage(file->tableListPageNo(), PageType::TableList)->data()[60],
              0);
}

TEST_F(PageStoreTest, OneOpenFilePerProcess) {
    file.reset();
    OpenDatabaseRequest request;
    request.fileName = kPath;
    request.password = SecretString("pw");
    auto first = TABSDatabaseFile::OpenShared(request, fs);
    EXPECT_EQ(TABSDatabaseFile::OpenShared(request, fs), first);
    request.password = SecretString("PW");
    // The password is checked even though the file is already open, and its case counts; a shared
    // open must not bypass it.
    EXPECT_EQ(nativeErrorOf([&] { TABSDatabaseFile::OpenShared(request, fs); }),
              nativeError::IncorrectPassword);
    request.password = SecretString("pw");
    request.exclusive = true;
    EXPECT_EQ(nativeErrorOf([&] { TABSDatabaseFile::OpenShared(request, fs); }),
              nativeError::FileInUse);
    first.reset();
    // With first gone no one owns the shared file any more, so the exclusive request, still set
    // from above, is met.
    EXPECT_NO_THROW(TABSDatabaseFile::OpenShared(request, fs));
}

// A file opened for one pass (the check of a copy) keeps only as many pages as it asked for;
// one opened as usual keeps every page read while they fit.
TEST_F(PageStoreTest, AnOpenKeepsAsManyPagesAsItsRequestAsks) {
    std::vector<int32_t> pages;
    {
        auto session = file->Connect();
        for (int i = 0; i < 40; ++i)
            pages.push_back(session->addPage(PageType::TableBlob, 9)->pageNo());
        session->ApplyChanges();
    }
    for (const size_t asked : {size_t{8}, size_t{0}}) {
        file.reset();
        file = open(/*readOnly=*/true, asked);
        auto session = file->Connect();
        for (int32_t pageNo : pages)
            EXPECT_EQ(session->getPage(pageNo, PageType::TableBlob)->pageNo(), pageNo);
        // 40 pages went through a cache of 8, so it must be exactly full.
        if (asked)
            EXPECT_EQ(file->pageManager().cachedPages(), asked);
        else
            EXPECT_GE(file->pageManager().cachedPages(), pages.size());
    }
}

TEST(PageCacheTest, DropsTheLeastRecentlyUsedPage) {
    PageCache cache(3);
    for (int32_t p = 0; p < 3; ++p)
        cache.put(std::make_shared<Page>(p, 512));
    // A find counts as a use: the order from oldest is now 1, 2, 0, so the fourth page pushes out
    // 1 and not 0.
    ASSERT_NE(cache.find(0), nullptr);
    cache.put(std::make_shared<Page>(3, 512));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_NE(cache.find(0), nullptr);
    EXPECT_NE(cache.find(3), nullptr);
    EXPECT_LE(PageCache::defaultCapacity(), 1000u);
}

// A page put again replaces the one held and counts as used; a full cache then keeps finding
// exactly its most recent pages while pages stream through it.
TEST(PageCacheTest, ReplacesAPageItHoldsAndStaysBoundedWhilePagesStreamThrough) {
    PageCache cache(2);
    cache.put(std::make_shared<Page>(0, 512));
    cache.put(std::make_shared<Page>(1, 512));
    auto replacement = std::make_shared<Page>(0, 512);
    cache.put(replacement);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.find(0), replacement);
    cache.put(std::make_shared<Page>(2, 512));
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_NE(cache.find(0), nullptr);
    EXPECT_NE(cache.find(2), nullptr);
    for (int32_t p = 3; p < 10; ++p) {
        cache.put(std::make_shared<Page>(p, 512));
        EXPECT_EQ(cache.size(), 2u);
        // Page 3 pushes out 0, as 2 was looked up after it; from then on page p pushes out p - 2,
        // for example 4 pushes out 2. Looking up p - 1 before p keeps that order for the next
        // round.
        EXPECT_EQ(cache.find(p == 3 ? 0 : p - 2), nullptr) << p;
        EXPECT_NE(cache.find(p - 1), nullptr) << p;
        EXPECT_NE(cache.find(p), nullptr) << p;
    }
    cache.erase(9);
    cache.put(std::make_shared<Page>(10, 512));
    EXPECT_NE(cache.find(8), nullptr);
    EXPECT_NE(cache.find(10), nullptr);
}

// Any mix of calls over page numbers that crowd the cache's table (many share a place, some
// wrap past its end) finds exactly the pages a plain list of the most recently used holds.
TEST(PageCacheTest, FindsWhatAListOfTheMostRecentlyUsedPagesHolds) {
    constexpr size_t kCapacity = 5;
    PageCache cache(kCapacity);
    std::list<PagePtr> model; // most recently used first
    auto inModel = [&](int32_t pageNo) {
        return std::find_if(model.begin(), model.end(),
                            [&](const PagePtr& p) { return p->pageNo() == pageNo; });
    };
    // A fixed seed repeats the same calls on each run, so the step number in a failure can be
    // reached again.
    std::mt19937 random(20270103);
    for (int step = 0; step < 20000; ++step) {
        const auto pageNo = static_cast<int32_t>(random() % 80);
        const auto it = inModel(pageNo);
        const unsigned op = random() % 20;
        if (op < 9) {
            // The same object has to come back, not just the same number, so a page that should
            // have been replaced would be noticed.
            const PagePtr expected = it == model.end() ? nullptr : *it;
            ASSERT_EQ(cache.find(pageNo), expected) << step;
            if (expected)
                model.splice(model.begin(), model, it);
        } else if (op < 17) {
            auto page = std::make_shared<Page>(pageNo, 512);
            // Only a page new to a full cache costs another one its place; a replacement takes
            // over its own.
            if (it != model.end())
                model.erase(it);
            else if (model.size() == kCapacity)
                model.pop_back();
            model.push_front(page);
            cache.put(page);
        } else {
            if (it != model.end())
                model.erase(it);
            cache.erase(pageNo);
        }
        ASSERT_EQ(cache.size(), model.size()) << step;
    }
    // Lookups change the order but drop nothing, so the sweep can ask for all 80 numbers in turn.
    for (int32_t pageNo = 0; pageNo < 80; ++pageNo) {
        const auto it = inModel(pageNo);
        EXPECT_EQ(cache.find(pageNo), it == model.end() ? nullptr : *it) << pageNo;
    }
}

// A dropped page is offered for reuse once, and only when no one else still reads it.
TEST(PageCacheTest, OffersADroppedPageForReuseOnlyWhenNoOneHoldsIt) {
    PageCache cache(1);
    auto held = std::make_shared<Page>(1, 512);
    cache.put(held);
    auto shared = std::make_shared<Page>(2, 512);
    shared->markShared();
    // Kept only to compare addresses. The move below leaves the cache as the sole owner, so the
    // page counts as unheld once it is dropped.
    const Page* unheld = shared.get();
    cache.put(std::move(shared));
    // Page 1 has been pushed out, but held still points to it, and reusing it would change it
    // under its reader.
    EXPECT_EQ(cache.takeSpare(), nullptr);
    cache.put(std::make_shared<Page>(3, 512));
    PagePtr spare = cache.takeSpare();
    EXPECT_EQ(spare.get(), unheld);
    EXPECT_EQ(cache.takeSpare(), nullptr);
    spare->recycleAs(4);
    EXPECT_FALSE(spare->isShared());
    EXPECT_EQ(spare->pageNo(), 4);
}

// Object identifiers stop before they would overflow, in a writable and a read-only open.
TEST_F(PageStoreTest, ObjectIdentifiersRefuseAtTheirMaximum) {
    // The counter is the last four bytes of the 380-byte header, 376 to 379. It is changed here
    // behind the open file, and the next call has to work from the new value.
    writeLE<int32_t>(fs.contents(kPath).data() + 376, INT32_MAX - 1);
    EXPECT_EQ(file->pageManager().GetNextObjectID(), INT32_MAX);
    file.reset();
    writeLE<int32_t>(fs.contents(kPath).data() + 376, INT32_MAX);
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        auto opened = open(readOnly);
        try {
            opened->pageManager().GetNextObjectID();
            ADD_FAILURE() << "an identifier past the limit was given out";
        } catch (const EABSException& e) {
            EXPECT_EQ(e.NativeError(), nativeError::CounterLimit) << e.what();
        }
    }
}

// Pages read ahead of a scan: what getPage then gives is what it gives without, the session's
// own changed and added pages included; a page damaged on disk and numbers that name no page
// are left for getPage, which reports the damage; a list longer than the cache holds is fine.
TEST_F(PageStoreTest, ReadAheadLeavesWhatGetPageGivesAsItWas) {
    std::vector<int32_t> pages;
    {
        auto session = file->Connect();
        for (int i = 0; i < 12; ++i) {
            PagePtr page = session->addPage(PageType::TableRecord, 7);
            // No markDirty is needed on an added page: the values are there after the file is
            // reopened.
            page->writableData()[0] = static_cast<uint8_t>(10 + i);
            pages.push_back(page->pageNo());
        }
        session->ApplyChanges();
    }
    file.reset();
    // Flipping all bits of one byte is sure to change it, whatever it held. The file is closed
    // first, so no cached copy can hide the damage.
    fs.contents(kPath)[380 + pages[5] * 4096 + 100] ^= 0xFF;
    file = open(false, 8);
    auto session = file->Connect();
    PagePtr edited = session->editPage(pages[2], PageType::TableRecord);
    edited->writableData()[0] = 99;
    edited->markDirty();
    PagePtr added = session->addPage(PageType::TableRecord, 7);
    added->writableData()[0] = 77;
    std::vector<int32_t> asked = pages;
    asked.insert(asked.end(), {added->pageNo(), -1, 1 << 30});
    // Starts at 0, 3, 6, 9 and 12 of the 15 entries. The last list holds no committed page, only
    // the added one and the two numbers that name none.
    for (size_t from = 0; from < asked.size(); from += 3) {
        ASSERT_NO_THROW(session->readAhead(std::span(asked).subspan(from)));
        for (size_t i = from; i < pages.size(); ++i) {
            if (i == 5) {
                EXPECT_EQ(nativeErrorOf([&] { session->getPage(pages[i], PageType::TableRecord); }),
                          nativeError::PageChecksumFailed);
                continue;
            }
            // Page 2 is the session's own edit: 99, and not the 12 that is still on disk.
            EXPECT_EQ(session->getPage(pages[i], PageType::TableRecord)->data()[0],
                      i == 2 ? 99 : 10 + i)
                << "page " << i << ", read ahead from " << from;
        }
        EXPECT_EQ(session->getPage(added->pageNo(), PageType::TableRecord)->data()[0], 77);
    }
}

} // namespace
} // namespace korvane::engine
