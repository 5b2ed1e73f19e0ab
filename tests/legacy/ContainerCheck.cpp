/*
 * Reads a container file as raw bytes and cross-checks its structures against each other. The
 * header gives the geometry and, with the password, the key for the directory; the directory leads
 * to each file's map pages, and those to its data pages. Every page reached is entered in one
 * table of used pages, which is finally compared with the PFS, GAM and SGAM bitmaps, so the
 * bitmaps can be judged only after all files have been walked. Findings collect as text in the
 * layout, and the walk stops early only where it cannot go on.
 */
#include "ContainerCheck.h"

#include "legacy/CipherMachine.h"
#include "legacy/PasswordHeader.h"
#include "platform/os/LittleEndian.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <set>

namespace korvane::legacy::test {

namespace {

// Offset of page 0, which holds the container header; page n starts at this offset plus n times
// the page size.
constexpr size_t Base = 280;

// Refers to the caller's layout, whose PageSize must be filled in before a page is asked for.
struct Reader {
    std::vector<uint8_t> bytes;
    ContainerLayout& layout;

    void problem(const std::string& text) { layout.Problems.push_back(text); }
    const uint8_t* page(int32_t n) {
        size_t at = Base + size_t(n) * size_t(layout.PageSize);
        // Page 0 is refused as well, since it is the header and no chain may lead to it. With
        // 4096-byte pages, page 3 starts at 280 + 12288 = 12568 and the file must reach 16664.
        if (n <= 0 || at + size_t(layout.PageSize) > bytes.size()) {
            problem("page " + std::to_string(n) + " lies outside the file");
            return nullptr;
        }
        return bytes.data() + at;
    }
    // Checks type, cipher flag and the XOR check value over `size` data bytes.
    const uint8_t* checkedPage(int32_t n, uint8_t type, uint8_t enc, size_t size) {
        const uint8_t* p = page(n);
        if (!p)
            return nullptr;
        // A mismatch is noted but the page is still returned, so one bad header does not hide
        // later problems.
        if (p[8] != type || p[9] != enc || p[10] != 0)
            problem("page " + std::to_string(n) + " has type " + std::to_string(p[8]) + " enc " +
                    std::to_string(p[9]) + ", expected " + std::to_string(type) + " enc " +
                    std::to_string(enc));
        uint32_t x = 0;
        // Whole 32-bit words only: a size of 10 covers bytes 0 to 7 and leaves out the last two.
        for (size_t i = 0; i + 4 <= size; i += 4)
            x ^= readLE<uint32_t>(p + 32 + i);
        if (x != readLE<uint32_t>(p + 4))
            problem("page " + std::to_string(n) + " has a wrong check value");
        return p;
    }
};

// Bit k of the bitmap on a page (after its 32-byte header).
bool bit(const uint8_t* page, int64_t k) {
    // Lowest bit first: k = 10 is bit 2 of the second byte after the header.
    return (page[32 + k / 8] >> (k % 8)) & 1;
}

} // namespace

ContainerLayout checkContainer(const std::string& path, const std::string& password) {
    ContainerLayout layout;
    // Opened at the end so that tellg gives the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Reader r{std::vector<uint8_t>(size_t(in.tellg())), layout};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
    const auto& b = r.bytes;
    // The length is tested first, so the comparisons and the 256 header bytes read below stay
    // inside the buffer.
    if (b.size() < Base + 256 || std::memcmp(b.data(), "KVPARTHD", 8) != 0 ||
        std::memcmp(b.data() + Base, "KVSFSSGN", 8) != 0) {
        r.problem("no part header and container header");
        return layout;
    }
    const uint8_t* h = b.data() + Base;
    uint32_t x = 0;
    // Starts after the 8-byte signature and the check value itself.
    for (size_t i = 12; i < 256; i += 4)
        x ^= readLE<uint32_t>(h + i);
    if (x != readLE<uint32_t>(h + 8))
        r.problem("header check value");
    layout.PageSize = readLE<int32_t>(h + 16);
    layout.ExtentPageCount = readLE<int32_t>(h + 20);
    layout.GAMPageCount = readLE<int32_t>(h + 28);
    layout.PFSPageCount = readLE<int32_t>(h + 32);
    layout.DirectoryPages = readLE<int32_t>(h + 36);
    int32_t dirFirst = readLE<int32_t>(h + 40);
    layout.DirectoryEntries = readLE<int32_t>(h + 44);
    layout.TotalPages = readLE<int32_t>(h + 48);
    const uint8_t encMethod = h[224];
    const int32_t epc = layout.ExtentPageCount;
    // Data bytes per page once its 32-byte header is taken off: 4064 for a 4096-byte page.
    const int32_t d = layout.PageSize - 32;

    std::unique_ptr<TCipherMachine> key;
    if (encMethod) {
        TPasswordHeader ph;
        std::memcpy(ph.bytes.data(), h + 52, ph.bytes.size());
        auto keyString = testPassword(ph, password);
        if (!keyString) {
            r.problem("password does not open the header");
            return layout;
        }
        key = std::make_unique<TCipherMachine>(keyString->data(), keyString->size());
    }

    // Geometry as the format defines it.
    const int32_t bits = 8 * d;
    // A PFS page has one bit per page, cut down to whole extents. With 4096-byte pages and 8 pages
    // per extent, 8 * 4064 = 32512 bits describe 4064 extents.
    const int32_t pfsBits = bits - bits % epc;
    const int32_t pfsPageSize = pfsBits / 8;
    const int32_t pfsExtents = (pfsBits - pfsBits % 8) / epc;
    // A GAM or SGAM page has one bit per extent, cut down to a multiple of what a PFS page covers.
    const int32_t gamBits = bits - bits % pfsExtents;
    const int32_t gamPageSize = gamBits / 8;
    const int32_t gamExtents = gamBits - gamBits % 8;
    // Page 0 belongs to no extent: 25 pages at 8 per extent make 3 extents.
    const int32_t extents = (layout.TotalPages - 1) / epc;
    if ((layout.TotalPages - 1) % epc != 0)
        r.problem("stream is not whole extents");
    if (layout.PFSPageCount != (extents + pfsExtents - 1) / pfsExtents ||
        layout.GAMPageCount != (extents + gamExtents - 1) / gamExtents)
        r.problem("bitmap page counts do not fit the extent count");

    std::map<int32_t, std::string> used{{0, "header"}};
    auto use = [&](int32_t n, const std::string& what) {
        // emplace keeps the first owner of a page, so a second claim can name both.
        if (n <= 0 || n >= layout.TotalPages)
            r.problem(what + " page " + std::to_string(n) + " outside the stream");
        else if (!used.emplace(n, what).second)
            r.problem("page " + std::to_string(n) + " used by " + what + " and " + used[n]);
    };

    std::vector<const uint8_t*> pfs, gam, sgam;
    for (int32_t i = 0; i < layout.PFSPageCount; ++i) {
        // Each PFS page is the first page of the span it describes: pages 1 and 32513 in the
        // example above.
        int32_t n = 1 + i * pfsExtents * epc;
        use(n, "PFS");
        // A null result is stored too, so that the index still matches the span.
        pfs.push_back(r.checkedPage(n, 4, 0, size_t(pfsPageSize)));
    }
    for (int32_t i = 0; i < layout.GAMPageCount; ++i) {
        int32_t n = 2 + i * gamExtents * epc;
        use(n, "GAM");
        use(n + 1, "SGAM");
        gam.push_back(r.checkedPage(n, 2, 0, size_t(gamPageSize)));
        sgam.push_back(r.checkedPage(n + 1, 3, 0, size_t(gamPageSize)));
    }

    // Entries take 512 bytes and do not cross pages: 4064 data bytes hold 7, so 8 entries need 2
    // directory pages.
    const int32_t perPage = d / 512;
    if (layout.DirectoryEntries > layout.DirectoryPages * perPage ||
        layout.DirectoryEntries <= (layout.DirectoryPages - 1) * perPage)
        r.problem("directory page count does not fit the entry count");
    std::vector<uint8_t> entries;
    int32_t n = dirFirst;
    for (int32_t k = 0; k < layout.DirectoryPages; ++k) {
        use(n, "directory");
        layout.DirectoryPageNumbers.push_back(n);
        const uint8_t* p = r.checkedPage(n, 1, encMethod ? 1 : 0, size_t(perPage) * 512);
        if (!p)
            return layout;
        // The check value was taken over the stored bytes, so deciphering comes after it and works
        // on a copy.
        std::vector<uint8_t> data(p + 32, p + 32 + ptrdiff_t{perPage} * 512);
        if (key)
            key->Decrypt(data.data(), data.size());
        entries.insert(entries.end(), data.begin(), data.end());
        // The link to the next page sits in the page header, which is not enciphered; -1 ends the
        // chain.
        n = readLE<int32_t>(p);
    }
    if (n != -1)
        r.problem("directory chain does not end after its pages");

    const int32_t perMap = d / 4;
    for (int32_t i = 0; i < layout.DirectoryEntries; ++i) {
        const uint8_t* e = entries.data() + size_t(i) * 512;
        std::string name(reinterpret_cast<const char*>(e + 224));
        int32_t first = readLE<int32_t>(e);
        int64_t size = readLE<int64_t>(e + 4);
        if (e[221]) { // deleted
            if (first != -1 || size != 0)
                r.problem("deleted entry " + name + " keeps pages");
            continue;
        }
        // Skipped entries claim no pages, so any they held would show up as wrong PFS bits below.
        if (e[220])
            continue;
        ContainerLayout::File file{i, size, {}, {}};
        // Rounded up: 9000 bytes at 4064 per page take 3 pages. An empty file has none and starts
        // at -1.
        int64_t pages = (size + d - 1) / d;
        if ((pages == 0) != (first == -1))
            r.problem(name + ": map start does not fit its size");
        int32_t m = first;
        while (int64_t(file.DataPages.size()) < pages) {
            use(m, name + " map");
            // The last map page may be partly filled, and its check value covers only the numbers
            // in use: 1017 pages fill one map page with 1016 numbers and put 1 in the next.
            size_t numbers =
                size_t(std::min<int64_t>(perMap, pages - int64_t(file.DataPages.size())));
            const uint8_t* p = r.checkedPage(m, 5, 0, numbers * 4);
            if (!p)
                return layout;
            file.MapPages.push_back(m);
            for (size_t k = 0; k < numbers; ++k)
                file.DataPages.push_back(readLE<int32_t>(p + 32 + 4 * k));
            m = readLE<int32_t>(p);
        }
        if (pages > 0 && m != -1)
            r.problem(name + ": map chain longer than its pages");
        bool ownKey = e[222] != 0;
        for (int32_t page : file.DataPages) {
            use(page, name + " data");
            const uint8_t* p = r.page(page);
            // A data page may be unenciphered even where a key exists; a flag of 1 is accepted
            // only if the container or the file has one.
            if (p && (p[8] != 6 || (p[9] != 0 && p[9] != ((encMethod || ownKey) ? 1 : 0))))
                r.problem(name + ": data page " + std::to_string(page) + " header");
            if (p) // the check value covers the whole data area
                r.checkedPage(page, 6, p[9], size_t(d));
        }
        layout.Files[name] = std::move(file);
    }

    for (int32_t ext = 0; ext < extents; ++ext) {
        int32_t freePages = 0;
        for (int32_t k = 0; k < epc; ++k) {
            int64_t rel = int64_t(ext) * epc + k;
            // rel counts from page 1, so rel 32512 is bit 0 of the second PFS page.
            const uint8_t* map = pfs[size_t(rel / (int64_t(pfsExtents) * epc))];
            bool isFree = map && bit(map, rel % (int64_t(pfsExtents) * epc));
            bool isUsed = used.count(int32_t(rel + 1)) > 0;
            // The two must be opposites; equal values mean a free page marked used or a used one
            // marked free.
            if (isFree == isUsed)
                r.problem("PFS bit of page " + std::to_string(rel + 1) + " is wrong");
            // Counted from the pages reached, not from the PFS bits, so a wrong PFS bit does not
            // distort the extent checks.
            freePages += !isUsed;
        }
        const uint8_t* g = gam[size_t(ext / gamExtents)];
        const uint8_t* s = sgam[size_t(ext / gamExtents)];
        bool whollyFree = g && bit(g, ext % gamExtents);
        bool mixed = s && bit(s, ext % gamExtents);
        if (whollyFree != (freePages == epc))
            r.problem("GAM bit of extent " + std::to_string(ext) + " is wrong");
        // Checked one way only: a set bit needs an extent partly in use, but a clear bit on such
        // an extent is accepted.
        if (mixed && (freePages == 0 || freePages == epc))
            r.problem("SGAM bit of extent " + std::to_string(ext) + " is wrong");
    }
    return layout;
}

} // namespace korvane::legacy::test
