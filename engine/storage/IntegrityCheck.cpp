/*
 * Checks a database file in three passes and collects a line of text for each problem met. The
 * header pass finds how many pages the disk really holds, which bounds the page reads of the later
 * passes. The chain pass follows the internal files and records the pages they own in reached_,
 * together with the highest table identifier. The page pass then goes through the file by number
 * and compares page images, free-space maps and header values with what was recorded, so the order
 * of the passes matters.
 */
#include "engine/storage/IntegrityCheck.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/InternalFile.h"
#include "engine/storage/PageHeader.h"
#include "engine/storage/SystemDirectory.h"
#include "engine/storage/TableListFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace korvane::engine {
namespace {

// Compares two views of the file: page images read from disk through the manager, and the
// free-space maps it holds in memory. The file and the callback are held by reference and must
// outlive the checker.
class Checker {
public:
    Checker(TABSDatabaseFile& file, const TableContentsCheck& tableCheck)
        : file_(file), manager_(file.pageManager()), session_(manager_), map_(manager_.freeSpace()),
          tableCheck_(tableCheck) {}

    std::vector<std::string> run() {
        checkHeader();
        checkChains();
        checkPages();
        return problems_;
    }

private:
    // The arguments must fit the pattern's printf-style places, which is why callers cast page
    // types to int and pass strings as c_str().
    template <typename... Args> void problem(const char* pattern, Args... args) {
        problems_.push_back(formatText(pattern, args...));
    }

    void checkHeader() {
        const TABSDBHeader& header = manager_.header();
        if (header.writeChangesState != kWriteChangesComplete)
            problem("Header: WriteChangesState is %d", header.writeChangesState);
        // Kept for the later passes, which stop at the smaller of this and the map's page count,
        // so a shortened file is reported without reading past its end.
        onDisk_ = manager_.pagesOnDisk();
        if (onDisk_ < header.totalPageCount)
            problem("Header: the file is shorter than its %d pages, it holds %d",
                    header.totalPageCount, onDisk_);
    }

    // Follows one internal file from its first page.
    void walk(int32_t firstPageNo, PageType type, const char* what) {
        std::vector<int32_t> chain;
        // Stays -1 when the first page cannot be examined, which turns off the length check at the
        // end.
        int32_t storedSize = -1;
        for (int32_t pageNo = firstPageNo; pageNo != -1;) {
            if (pageNo < 0 || pageNo >= std::min(map_.totalPageCount(), onDisk_)) {
                problem("%s: page %d lies outside the file", what, pageNo);
                break;
            }
            // Also stops a chain that runs back into itself, since its own pages are recorded as
            // it goes; without this the loop might not end.
            if (reached_.count(pageNo)) {
                problem("%s: page %d already belongs to another file", what, pageNo);
                break;
            }
            reached_[pageNo] = type;
            chain.push_back(pageNo);
            if (!map_.isUsed(pageNo))
                problem("%s: page %d is not marked in use", what, pageNo);
            std::unique_ptr<Page> image = manager_.readDiskImage(pageNo);
            if (image->pageType() != type)
                problem("%s: page %d has type %d, expected %d", what, pageNo,
                        static_cast<int>(image->pageType()), static_cast<int>(type));
            // The walk stops here because the link to the next page comes from the same damaged
            // image. A wrong type or a missing PFS bit is reported, but the walk goes on.
            if (!manager_.codec().checksumMatches(*image)) {
                problem("%s: page %d fails its checksum", what, pageNo);
                break;
            }
            if (chain.size() == 1) {
                // Decodes a copy, after the checksum was tested on the image as it lies on disk.
                // The stored size follows the single byte at the start of the data.
                Page plain = *image;
                manager_.codec().fromDisk(plain);
                storedSize = readLE<int32_t>(plain.data() + 1);
            }
            pageNo = image->nextPageNo();
        }
        // A chain cut short by one of the breaks above is measured too, so one damaged page can
        // yield a second line about the length.
        if (storedSize >= 0 &&
            chain.size() !=
                internalFilePageCount(static_cast<uint32_t>(storedSize), manager_.pageDataSize()))
            problem("%s: chain from page %d has %d pages for %d bytes", what, firstPageNo,
                    static_cast<int>(chain.size()), storedSize);
    }

    void checkChains() {
        walk(SystemDirectory::kFirstPageNo, PageType::FileSystemDirectory, "System directory");
        walk(file_.activeSessionsPageNo(), PageType::ActiveSessionList, "Active sessions");
        walk(file_.tableListPageNo(), PageType::TableList, "Table list");
        std::vector<TABSTableListItem> tables;
        // A table list that cannot be read becomes a problem line and leaves tables empty, so the
        // page pass still runs.
        try {
            tables = TABSTableListFile(session_, file_.tableListPageNo()).Items();
        } catch (const EABSException& e) {
            problem("Table list: %s", e.what());
        }
        std::set<std::string> names;
        for (const auto& table : tables) {
            // A second entry of a name hides the first from every lookup.
            if (!names.insert(ansiUpperCase(table.tableName)).second)
                problem("Table list: two tables are named %s", table.tableName.c_str());
            highestId_ = std::max(highestId_, table.tableId);
        }
        // A second loop, so that names and identifiers of all tables are gathered before any
        // table's own chains are followed.
        for (const auto& table : tables) {
            std::string name = "Table " + table.tableName;
            walk(table.locksFilePageNo, PageType::TableLocks, (name + " locks").c_str());
            walk(table.metaDataFilePageNo, PageType::TableMetaData,
                 (name + " definitions").c_str());
            walk(table.mostUpdatedFilePageNo, PageType::TableMostUpdated,
                 (name + " counters").c_str());
            if (tableCheck_)
                checkTableContents(table, name);
        }
    }

    void checkTableContents(const TABSTableListItem& table, const std::string& name) {
        std::vector<int32_t> pages;
        try {
            // The callback fills pages as it goes; those listed before an exception are still
            // checked below.
            tableCheck_(session_, table, pages, problems_);
        } catch (const Exception& e) {
            problem("%s: %s", name.c_str(), e.what());
        }
        for (int32_t pageNo : pages) {
            if (pageNo < 0 || pageNo >= std::min(map_.totalPageCount(), onDisk_)) {
                problem("%s: page %d lies outside the file", name.c_str(), pageNo);
                // Moves on to the next page instead of stopping as walk does, because these pages
                // come from a list and not from links.
                continue;
            }
            // A page the table lists twice is reported here as well, since the first listing has
            // already claimed it.
            if (!reached_.emplace(pageNo, PageType::Unknown).second)
                problem("%s: page %d already belongs to another file", name.c_str(), pageNo);
            if (!map_.isUsed(pageNo))
                problem("%s: page %d is not marked in use", name.c_str(), pageNo);
            if (!manager_.codec().checksumMatches(*manager_.readDiskImage(pageNo)))
                problem("%s: page %d fails its checksum", name.c_str(), pageNo);
        }
    }

    void checkPages() {
        const int32_t total = std::min(map_.totalPageCount(), onDisk_);
        int32_t highestUsed = -1;
        for (int32_t pageNo = 0; pageNo < total; ++pageNo) {
            std::unique_ptr<Page> image = manager_.readDiskImage(pageNo);
            // A header of zeros alone is accepted as a page not yet written, with no signature
            // expected.
            const bool blank = std::all_of(image->image(), image->image() + kPageHeaderSize,
                                           [](uint8_t b) { return b == 0; });
            if (!blank && !hasInUseSignature(*image) &&
                std::memcmp(image->image(), kPageSignatureEmpty, 4) != 0)
                problem("Page %d has no page signature", pageNo);
            if (map_.isSystemPage(pageNo)) {
                bool pfs = map_.isPfsPage(pageNo);
                if ((pfs || map_.isEamPage(pageNo)) &&
                    image->pageType() != (pfs ? PageType::PFS : PageType::EAM))
                    problem("Map page %d has the wrong type", pageNo);
                // System pages take no part in the ownership and highest-page checks, just as the
                // map leaves them out of its last used page.
                continue;
            }
            if (map_.isUsed(pageNo)) {
                highestUsed = pageNo;
                if (pageState(*image) == kFreedPageState)
                    problem("Page %d is in use but marked freed", pageNo);
                if (reached_.count(pageNo))
                    continue;
                PageType type = image->pageType();
                // Without a callback nobody has listed the tables' own pages, so the range ends
                // before their types and they are not reported as ownerless. The test relies on
                // the order of the PageType values.
                PageType lastOwned =
                    tableCheck_ ? PageType::TableIndex : PageType::TableMostUpdated;
                if (type >= PageType::FileSystemDirectory && type <= lastOwned)
                    problem("Page %d of type %d is in use but belongs to no file", pageNo,
                            static_cast<int>(type));
            } else if (!blank && pageState(*image) != kFreedPageState) {
                problem("Free page %d is neither empty nor marked freed", pageNo);
            }
        }
        // Both sides are -1 when no ordinary page is in use.
        if (highestUsed != map_.lastUsedPageNo())
            problem("Header: LastUsedPageNo is %d, the highest page in use is %d",
                    map_.lastUsedPageNo(), highestUsed);
        if (std::optional<int32_t> beyond = map_.pageMarkedBeyondEnd())
            problem("Map: page %d beyond the file's %d pages is marked in use", *beyond,
                    map_.totalPageCount());
        // A later identifier would be given out twice.
        if (const int32_t stored = manager_.storedObjectId(); stored < highestId_)
            problem("Header: LastObjectID is %d, table identifier %d is in use", stored,
                    highestId_);
        const int32_t extentSize = map_.pageCountInExtent();
        for (int32_t extent = 0; extent * extentSize < total; ++extent) {
            bool full = true;
            // Follows the same rule as FreeSpaceMap::updateExtent: with 20 pages and 8-page
            // extents, extent 2 lacks pages 20 to 23 and is expected to have code 1 even if 16 to
            // 19 are in use.
            for (int32_t p = extent * extentSize; p < (extent + 1) * extentSize && full; ++p)
                full = p < total && map_.isUsed(p);
            uint8_t expected = full ? 3 : 1;
            if (map_.extentCode(extent) != expected)
                problem("Extent %d has EAM code %d, its pages say %d", extent,
                        map_.extentCode(extent), expected);
        }
    }

    TABSDatabaseFile& file_;
    TABSDiskPageManager& manager_;
    StorageSession session_;
    FreeSpaceMap& map_;
    const TableContentsCheck& tableCheck_;
    int32_t onDisk_ = 0;
    int32_t highestId_ = 0;
    // Lookups use the page number alone; the type stored with it is not consulted.
    std::map<int32_t, PageType> reached_;
    std::vector<std::string> problems_;
};

} // namespace

std::vector<std::string> CheckIntegrity(TABSDatabaseFile& file,
                                        const TableContentsCheck& tableCheck) {
    // An exception that leaves the checker ends the run, and the result is then this single line
    // in place of the list.
    try {
        return Checker(file, tableCheck).run();
    } catch (const Exception& e) {
        return {std::string("Check stopped: ") + e.what()};
    }
}

} // namespace korvane::engine
