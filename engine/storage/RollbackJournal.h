#pragma once

#include "engine/storage/FileRegions.h"
#include "platform/os/FileSystem.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine {

// The rollback journal "<database>-journal": what a commit is about to overwrite, so that
// a commit cut off half way can be undone, and what it writes, so that one that ended is
// known as such. Layout:
//   0  16  Magic "KVROLLBACKJRNL04"
//  16   4  PageSize (uint32)
//  20   8  Base: file offset of the database signature (uint64)
//  28   8  FileSize: the database file's size before the commit (uint64)
//  36   4  PreambleSize (uint32): bytes in front of page 0 saved below
//  40   4  PageCount (uint32): records of overwritten pages that follow the preamble
//  44  76  MarkedHeader: the database header while the commit writes pages
// 120  76  CommittedHeader: the database header the commit ends with
// 196   4  CommittedObjectId: the object identifier the commit ends with
// 200   4  Salt (uint32), drawn for each commit
// 204   8  CommittedFileSize: the database file's size after the commit (uint64); 0 when
//          the journal does not tell all the commit writes (AddedCount is then 0)
// 212   4  AddedCount (uint32): records of pages written past the old end, after the others
// 216   4  Checksum of bytes 0..215 and the preamble
// 220   PreambleSize bytes: the database's original preamble (headers, object id)
//  then PageCount records: PageNo (int32), the page's original disk image (PageSize
//  bytes), the checksum (uint32) of each 512-byte sector of the image the commit writes
//  over it, Checksum (uint32) of all that XOR Salt;
//  then AddedCount records: PageNo (int32), the checksums of the sectors of the image the
//  commit writes there, Checksum (uint32) of both XOR Salt.
// Journals of earlier layouts still load and roll back: "KVROLLBACKJRNL03" lacks the
// committed size and the added pages (its checksum at 204, its preamble at 208);
// "KVROLLBACKJRNL02", written before the journal was kept, also the salt (checksum at 200,
// preamble at 204).
// The preamble, the two headers and the images before and after tell the states the commit
// can have left the database in: only a database in one of them is rolled back with the
// journal's pages, and not one that holds exactly what the commit wrote, which has ended.
// A journal is complete when every part is present and every checksum matches. A commit
// syncs it before touching the database, so an incomplete one means the database was
// never touched and can be ignored. Once the database is synced the commit has ended: a
// crash from then on leaves a journal that is zeroed, or incomplete, or complete and
// matched by the database, and none of them is rolled back. So the commit zeroes every byte
// it wrote there without waiting for the zeros to reach the disk; the next commit's sync of
// the journal takes them along. The file is kept from one commit to the next and
// overwritten in place, keeping its length: no folder sync and no new size per commit. The
// salt keeps a record an earlier commit left further on in the file from passing for one of
// this commit's. The writer holds the database's header lock from before the journal is
// written until it is zeroed, so whoever holds that lock and finds a complete journal knows
// its writer is gone.
struct RollbackJournal {
    static constexpr uint32_t kSectorSize = 512;
    // A journal longer than this is cut to nothing when its commit ends instead of zeroed,
    // so that one large commit does not leave a large file beside the database.
    static constexpr uint64_t kLongestKept = 1 << 20;
    struct PageImage {
        int32_t pageNo;
        std::vector<uint8_t> image;
        // Checksums of the sectors of the image the commit writes in its place.
        std::vector<uint32_t> newSectors;
    };
    // A page the commit writes past the file's old end: nothing to put back, only how it
    // looks once written.
    struct AddedPage {
        int32_t pageNo;
        std::vector<uint32_t> sectors;
    };
    uint32_t pageSize = 0;
    uint64_t base = 0;
    uint64_t fileSize = 0;
    std::vector<uint8_t> preamble;
    std::array<uint8_t, TABSDBHeader::kSize> markedHeader{};
    std::array<uint8_t, TABSDBHeader::kSize> committedHeader{};
    std::array<uint8_t, 4> committedObjectId{};
    std::vector<PageImage> pages;
    uint32_t salt = 0;
    // Known when the journal tells everything the commit writes: not in journals of the
    // earlier layouts, nor of a commit that adds many pages.
    std::optional<uint64_t> committedFileSize;
    std::vector<AddedPage> added;

    static std::string pathFor(const std::string& databasePath) {
        return databasePath + "-journal";
    }
    // Writes everything over the start of the journal file at that path and syncs it; the
    // file is made (and its name synced) only when missing. Returns the bytes written.
    uint64_t save(FileSystem& fs, const std::string& journalPath) const;
    // The journal at that path if it is complete; blank, when given, tells whether the file
    // starts with no magic at all, as a commit that ended leaves it (one with a magic that
    // does not load was cut off before its sync).
    static std::optional<RollbackJournal> load(FileSystem& fs, const std::string& journalPath,
                                               bool* blank = nullptr);
    // Ends the commit of the journal at that path: the length bytes its save wrote zeroed
    // (or the file cut to nothing), so that it never loads again and keeps no page image;
    // synced when asked to.
    static void invalidate(FileSystem& fs, const std::string& journalPath, uint64_t length,
                           bool durably);
    // Whether the database is the one this journal was written for, in a state its commit
    // can have left: every byte of the preamble as it was or as the commit rewrites it (the
    // crypto header and locked bytes unchanged), every sector of a journaled page as it was
    // or as the commit writes it. A write cut anywhere still fits; another file does not.
    bool belongsTo(FileHandle& database) const;
    // Whether the database holds exactly what the commit writes: the preamble it ends with,
    // every page as written, the size it leaves. Never when the committed size is unknown.
    bool endedIn(FileHandle& database) const;
    // The checksums of the sectors of a page image.
    static std::vector<uint32_t> sectorChecksums(const uint8_t* image, uint32_t pageSize);
    // Puts the original pages, size and preamble back and syncs the database.
    void rollBack(FileHandle& database) const;
    // Reads the current images of the given pages (those that lie inside the file).
    static std::vector<PageImage> originalImages(FileHandle& database, uint64_t firstPageOffset,
                                                 uint32_t pageSize,
                                                 const std::vector<int32_t>& pageNos);
};

} // namespace korvane::engine
