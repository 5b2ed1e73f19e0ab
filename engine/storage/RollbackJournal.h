#pragma once

#include "engine/storage/DiskFile.h"
#include "engine/storage/FileRegions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine {

// The rollback journal "<database>-journal": what a commit is about to overwrite, so that
// a commit cut off half way can be undone. Layout:
//   0  16  Magic "KVROLLBACKJRNL03"
//  16   4  PageSize (uint32)
//  20   8  Base: file offset of the database signature (uint64)
//  28   8  FileSize: the database file's size before the commit (uint64)
//  36   4  PreambleSize (uint32): bytes in front of page 0 saved below
//  40   4  PageCount (uint32): records that follow the preamble
//  44  76  MarkedHeader: the database header while the commit writes pages
// 120  76  CommittedHeader: the database header the commit ends with
// 196   4  CommittedObjectId: the object identifier the commit ends with
// 200   4  Salt (uint32), drawn for each commit
// 204   4  Checksum of bytes 0..203 and the preamble
// 208   PreambleSize bytes: the database's original preamble (headers, object id)
//  then PageCount records: PageNo (int32), the page's original disk image (PageSize
//  bytes), the checksum (uint32) of each 512-byte sector of the image the commit writes
//  over it, Checksum (uint32) of all that XOR Salt.
// A journal of magic "KVROLLBACKJRNL02", as commits wrote before the journal was kept, is
// the same without the salt: its checksum at 200, its preamble at 204.
// The preamble, the two headers and the images before and after tell the states the commit
// can have left the database in: only a database in one of them is rolled back with the
// journal's pages.
// A journal is complete when every part is present and every checksum matches. A commit
// syncs it before touching the database, so an incomplete one means the database was
// never touched and can be ignored. The file is kept from one commit to the next and
// overwritten in place, keeping its length: once the database is synced every byte the
// commit wrote is zeroed and synced, which ends the commit as deleting the file would,
// without a folder sync. The salt keeps a record
// an earlier commit left further on in the file from passing for one of this commit's. The
// writer holds the database's header lock from before the journal is written until it is
// zeroed, so whoever holds that lock and finds a complete journal knows its writer is gone.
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
    uint32_t pageSize = 0;
    uint64_t base = 0;
    uint64_t fileSize = 0;
    std::vector<uint8_t> preamble;
    std::array<uint8_t, TABSDBHeader::kSize> markedHeader{};
    std::array<uint8_t, TABSDBHeader::kSize> committedHeader{};
    std::array<uint8_t, 4> committedObjectId{};
    std::vector<PageImage> pages;
    uint32_t salt = 0;

    static std::string pathFor(const std::string& databasePath) {
        return databasePath + "-journal";
    }
    // Writes everything over the start of the journal file at that path and syncs it; the
    // file is made (and its name synced) only when missing. Returns the bytes written.
    uint64_t save(DiskFileSystem& fs, const std::string& journalPath) const;
    // The journal at that path if it is complete.
    static std::optional<RollbackJournal> load(DiskFileSystem& fs, const std::string& journalPath);
    // Ends the commit of the journal at that path, durably: the length bytes its save wrote
    // zeroed (or the file cut to nothing) and synced, so that it never loads again and keeps
    // no page image.
    static void invalidate(DiskFileSystem& fs, const std::string& journalPath, uint64_t length);
    // Whether the journal at that path starts with no magic at all, as a commit that ended
    // leaves it; one that does but does not load was cut off before its sync.
    static bool isBlank(DiskFileSystem& fs, const std::string& journalPath);
    // Whether the database is the one this journal was written for, in a state its commit
    // can have left: every byte of the preamble as it was or as the commit rewrites it (the
    // crypto header and locked bytes unchanged), every sector of a journaled page as it was
    // or as the commit writes it. A write cut anywhere still fits; another file does not.
    bool belongsTo(DiskFile& database) const;
    // The checksums of the sectors of a page image.
    static std::vector<uint32_t> sectorChecksums(const uint8_t* image, uint32_t pageSize);
    // Puts the original pages, size and preamble back and syncs the database.
    void rollBack(DiskFile& database) const;
    // Reads the current images of the given pages (those that lie inside the file).
    static std::vector<PageImage> originalImages(DiskFile& database, uint64_t firstPageOffset,
                                                 uint32_t pageSize,
                                                 const std::vector<int32_t>& pageNos);
};

} // namespace korvane::engine
