/*
 * Drives page allocation and freeing against maps held in memory. One helper starts from a file
 * whose pages are all taken and serves its map pages from a lambda; the other starts from zero
 * pages with a reader that fails the test when called, so there the map pages have to come from
 * growth. The tests then allocate and free, watching the page count, the last used page and the
 * extent codes. Each builds its own maps, so they share no state.
 */
#include "engine/storage/FreeSpaceMap.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/PageHeader.h"

#include <gtest/gtest.h>
#include <set>

namespace korvane::engine {
namespace {

constexpr uint32_t kPageSize = 4096;

// Maps of a file of `total` pages that are all in use.
FreeSpaceMap fullMap(int32_t total, uint16_t extent = 8) {
    // A PFS page holds one bit per page, 8 x 4056 = 32448 of them; an EAM page holds a two-bit
    // code per extent, four to a byte. The code is 3 for an extent that lies wholly inside the
    // file and 1 for a last one cut short: with 30 pages and extents of 8, extents 0 to 2 get 3
    // and extent 3 (pages 24 to 29) gets 1.
    auto reader = [total, extent](int32_t pageNo, PageType type) {
        auto page = std::make_shared<Page>(pageNo, kPageSize);
        initPageHeader(*page, type, -1, 0);
        if (type == PageType::PFS)
            for (int32_t p = pageNo; p < total && p - pageNo < 8 * 4056; ++p)
                page->writableData()[(p - pageNo) / 8] |=
                    static_cast<uint8_t>(1 << ((p - pageNo) % 8));
        else
            for (int32_t x = 0; x * extent < total; ++x)
                page->writableData()[x / 4] |=
                    static_cast<uint8_t>(((x + 1) * extent <= total ? 3 : 1) << (2 * (x % 4)));
        return page;
    };
    return FreeSpaceMap(kPageSize, extent, total, total - 1, reader);
}

FreeSpaceMap emptyMap(uint16_t extent = 8) {
    return FreeSpaceMap(kPageSize, extent, 0, -1, [](int32_t, PageType) -> PagePtr {
        ADD_FAILURE() << "an empty file has no map pages to read";
        return nullptr;
    });
}

TEST(FreeSpaceMapTest, FileGrowsByATenthOrOneExtent) {
    struct Case {
        int32_t total;
        int32_t grownTotal;
    } cases[] = {{100, 110}, {30, 38}, {1000, 1100}, {8, 16}};
    // The larger gain wins: 100 grows by 10 and 1000 by 100, but a tenth of 30 is only 3, so it
    // grows by a whole extent of 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        FreeSpaceMap map = fullMap(c.total);
        EXPECT_EQ(map.allocate(), c.total);
        EXPECT_EQ(map.totalPageCount(), c.grownTotal);
        EXPECT_EQ(map.lastUsedPageNo(), c.total);
    }
    FreeSpaceMap empty = emptyMap();
    EXPECT_EQ(empty.allocate(), 2);
    EXPECT_EQ(empty.totalPageCount(), 6);
}

TEST(FreeSpaceMapTest, SystemPagesFollowTheMapPlaces) {
    // PFS pages sit at multiples of P, EAM pages one past multiples of E x C. As 129792 = 4 x
    // 32448, that page is a PFS page and 129793 the EAM page behind it.
    FreeSpaceMap map = emptyMap();
    // P = 32448 pages per PFS page, E x C = 129792 pages per EAM page.
    for (int32_t p : {0, 1, 32448, 64896, 129792, 129793, 259584, 259585})
        EXPECT_TRUE(map.isSystemPage(p)) << p;
    for (int32_t p : {2, 3, 32449, 129794, 32447})
        EXPECT_FALSE(map.isSystemPage(p)) << p;
    EXPECT_TRUE(map.isEamPage(1));
    EXPECT_TRUE(map.isEamPage(129793));
    EXPECT_FALSE(map.isEamPage(129792));
}

TEST(FreeSpaceMapTest, GrowthPastAMapPageInitialisesItAndSkipsIt) {
    // 512-byte pages: one PFS page covers 8 x 472 = 3776 pages.
    FreeSpaceMap map(512, 8, 0, -1, [](int32_t, PageType) -> PagePtr {
        ADD_FAILURE() << "every map page of this file was made by growth";
        return nullptr;
    });
    std::set<int32_t> seen;
    // Below 3776 there are only 3774 ordinary pages (2 to 3775), so 3800 distinct results force
    // growth past the second PFS page.
    for (int i = 0; i < 3800; ++i) {
        int32_t page = map.allocate();
        ASSERT_FALSE(map.isSystemPage(page)) << page;
        ASSERT_TRUE(seen.insert(page).second) << page;
    }
    EXPECT_FALSE(seen.count(3776));
    bool found = false;
    for (const PagePtr& page : map.dirtyPages())
        if (page->pageNo() == 3776) {
            found = true;
            EXPECT_EQ(page->pageType(), PageType::PFS);
            EXPECT_EQ(page->data()[0] & 1, 1) << "the map page's own bit";
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(map.isUsed(3777));
}

// Many extents filled first, so that the search has long passed the early ones.
TEST(FreeSpaceMapTest, FreedPagesAreReusedBeforeTheFileGrows) {
    FreeSpaceMap map = emptyMap();
    std::vector<int32_t> pages;
    for (int i = 0; i < 200; ++i)
        pages.push_back(map.allocate());
    int32_t total = map.totalPageCount();
    map.free(pages[150]);
    map.free(pages[5]);
    map.free(pages[3]);
    // Freed in the order 150, 5, 3, the pages come back lowest first.
    EXPECT_EQ(map.allocate(), pages[3]);
    EXPECT_EQ(map.allocate(), pages[5]);
    EXPECT_EQ(map.allocate(), pages[150]);
    EXPECT_EQ(map.totalPageCount(), total);
}

TEST(FreeSpaceMapTest, FreeingTheHighestPageLowersLastUsed) {
    FreeSpaceMap map = emptyMap();
    std::vector<int32_t> pages;
    for (int i = 0; i < 6; ++i)
        pages.push_back(map.allocate());
    map.free(pages[4]);
    EXPECT_EQ(map.lastUsedPageNo(), pages[5]);
    // pages[4] is already free, so the last used page has to fall past it to pages[3].
    map.free(pages[5]);
    EXPECT_EQ(map.lastUsedPageNo(), pages[3]);
    for (int i = 0; i < 4; ++i)
        map.free(pages[i]);
    // Map pages 0 and 1 do not count here: with no other page in use the value is -1, as for an
    // empty file.
    EXPECT_EQ(map.lastUsedPageNo(), -1);
}

TEST(FreeSpaceMapTest, ExtentCodesFollowThePages) {
    FreeSpaceMap map = emptyMap(4);
    // Extent 0: pages 0 (PFS), 1 (EAM), 2, 3.
    EXPECT_EQ(map.allocate(), 2);
    EXPECT_EQ(map.extentCode(0), 1);
    EXPECT_EQ(map.allocate(), 3);
    EXPECT_EQ(map.extentCode(0), 3);
    map.free(3);
    EXPECT_EQ(map.extentCode(0), 1);
    EXPECT_EQ(map.extentCode(100), 0);
}

TEST(FreeSpaceMapTest, MisuseRaisesNativeErrors) {
    FreeSpaceMap map = emptyMap();
    int32_t page = map.allocate();
    map.free(page);
    struct Case {
        int32_t pageNo;
        uint32_t code;
    } cases[] = {{page, nativeError::PageAlreadyFree},
                 {0, nativeError::CannotFreeSystemPage},
                 {1, nativeError::CannotFreeSystemPage},
                 {5000, nativeError::PageNotAddressable}};
    for (const Case& c : cases) {
        try {
            map.free(c.pageNo);
            ADD_FAILURE() << "freeing " << c.pageNo << " succeeded";
        } catch (const EABSException& e) {
            EXPECT_EQ(e.NativeError(), c.code) << c.pageNo;
        }
    }
}

} // namespace
} // namespace korvane::engine
