/*
 * Keeps the catalogue of tables as one run of fixed-size entries and turns it into a vector of
 * items and back. A change reads the whole list, alters the vector and writes the whole list
 * again. No entries are cached between calls, so two overlapping changes could overwrite each
 * other, and callers have to serialise them, as the tables lock does for creating, deleting and
 * renaming. Names keep the case they were given and are upper-cased only for comparing.
 */
#include "engine/storage/TableListFile.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/InternalFile.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace korvane::engine {
namespace {

// Where Windows-1252 keeps its lower-case letters beyond ASCII, and how far below their
// upper case is.
constexpr unsigned char kLatinCaseDistance = 0x20;  // 'a' - 'A', also for most accented letters
constexpr unsigned char kFirstAccentedLower = 0xE0; // a grave
constexpr unsigned char kLastAccentedLower = 0xFE;  // thorn
constexpr unsigned char kDivisionSign = 0xF7;       // among them, but no letter
constexpr unsigned char kCaronCaseDistance = 0x10;  // s caron, oe and z caron
constexpr unsigned char kSCaronLower = 0x9A;
constexpr unsigned char kOeLower = 0x9C;
constexpr unsigned char kZCaronLower = 0x9E;
constexpr unsigned char kYDiaeresisLower = 0xFF;
constexpr unsigned char kYDiaeresisUpper = 0x9F;

} // namespace

// Works byte by byte and without the system locale, so a name compares alike on every machine. For
// example 0xE9 becomes 0xC9, 0x9A becomes 0x8A and 0xFF becomes 0x9F, while 0xF7 stays. The
// unsigned copy matters: where char is signed, bytes from 0x80 up would be negative and miss the
// ranges.
std::string ansiUpperCase(std::string text) {
    for (char& c : text) {
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') ||
            (b >= kFirstAccentedLower && b <= kLastAccentedLower && b != kDivisionSign))
            b = static_cast<unsigned char>(b - kLatinCaseDistance);
        else if (b == kSCaronLower || b == kOeLower || b == kZCaronLower)
            b = static_cast<unsigned char>(b - kCaronCaseDistance);
        else if (b == kYDiaeresisLower)
            b = kYDiaeresisUpper;
        c = static_cast<char>(b);
    }
    return text;
}

// Returns the first page number, which the constructor needs to find the list again. The -1 stands
// where a table's own files pass their table identifier.
int32_t TABSTableListFile::Create(PageStore& store) {
    return TABSInternalDBTransactedAccessFile::Create(store, PageType::TableList, -1);
}

std::vector<TABSTableListItem> TABSTableListFile::Items() {
    std::vector<uint8_t> content =
        TABSInternalDBTransactedAccessFile(store_, firstPageNo_, PageType::TableList).Read();
    std::vector<TABSTableListItem> items;
    // Only whole entries are read. With 600 bytes, entries are taken at 0 and 272; the next would
    // end at 816, so the last 56 bytes are ignored. Empty content gives an empty list.
    for (size_t at = 0; at + TABSTableListItem::kSize <= content.size();
         at += TABSTableListItem::kSize) {
        const uint8_t* entry = content.data() + at;
        TABSTableListItem item;
        // The length byte is at most 255, so even a damaged one keeps the read inside the 256-byte
        // name field.
        item.tableName.assign(reinterpret_cast<const char*>(entry + 1), entry[0]);
        item.tableId = readLE<int32_t>(entry + TABSTableListItem::kTableIdAt);
        item.metaDataFilePageNo = readLE<int32_t>(entry + TABSTableListItem::kMetaDataFilePageNoAt);
        item.mostUpdatedFilePageNo =
            readLE<int32_t>(entry + TABSTableListItem::kMostUpdatedFilePageNoAt);
        item.locksFilePageNo = readLE<int32_t>(entry + TABSTableListItem::kLocksFilePageNoAt);
        items.push_back(std::move(item));
    }
    return items;
}

void TABSTableListFile::store(const std::vector<TABSTableListItem>& items) {
    // Filled with zeros, so the unused tail of each name field has a fixed content.
    std::vector<uint8_t> content(items.size() * TABSTableListItem::kSize, 0);
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t* entry = content.data() + i * TABSTableListItem::kSize;
        // Capped so that the length fits its single byte and the copy cannot run into the table
        // identifier.
        size_t length = std::min(items[i].tableName.size(), kShortStringLongest);
        entry[0] = static_cast<uint8_t>(length);
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the length byte says where it ends
        std::memcpy(entry + 1, items[i].tableName.data(), length);
        writeLE<int32_t>(entry + TABSTableListItem::kTableIdAt, items[i].tableId);
        writeLE<int32_t>(entry + TABSTableListItem::kMetaDataFilePageNoAt,
                         items[i].metaDataFilePageNo);
        writeLE<int32_t>(entry + TABSTableListItem::kMostUpdatedFilePageNoAt,
                         items[i].mostUpdatedFilePageNo);
        writeLE<int32_t>(entry + TABSTableListItem::kLocksFilePageNoAt, items[i].locksFilePageNo);
    }
    TABSInternalDBTransactedAccessFile(store_, firstPageNo_, PageType::TableList).Write(content);
}

// Returns an iterator into the caller's vector, valid only until that vector grows, shrinks or
// goes away. With equal names the first entry wins.
std::vector<TABSTableListItem>::iterator
TABSTableListFile::find(std::vector<TABSTableListItem>& items, const std::string& name) {
    std::string wanted = ansiUpperCase(name);
    return std::find_if(items.begin(), items.end(), [&](const TABSTableListItem& item) {
        return ansiUpperCase(item.tableName) == wanted;
    });
}

void TABSTableListFile::AddTable(int32_t tableId, const std::string& name, int32_t locksFilePageNo,
                                 int32_t mostUpdatedFilePageNo, int32_t metaDataFilePageNo) {
    std::vector<TABSTableListItem> items = Items();
    if (find(items, name) != items.end())
        raise<nativeError::TableAlreadyExists>(name.c_str());
    // Initialised by position, so the values must follow the declaration order of
    // TABSTableListItem, which differs from this method's parameter order.
    items.push_back({name, tableId, metaDataFilePageNo, mostUpdatedFilePageNo, locksFilePageNo});
    store(items);
}

std::optional<TABSTableListItem> TABSTableListFile::OpenTable(const std::string& name) {
    std::vector<TABSTableListItem> items = Items();
    auto it = find(items, name);
    if (it == items.end())
        return std::nullopt;
    return *it;
}

void TABSTableListFile::RemoveTable(const std::string& name) {
    std::vector<TABSTableListItem> items = Items();
    auto it = find(items, name);
    if (it == items.end())
        raise<nativeError::TableNotExists>(name.c_str());
    items.erase(it);
    store(items);
}

void TABSTableListFile::RenameTable(const std::string& name, const std::string& newName) {
    std::vector<TABSTableListItem> items = Items();
    auto it = find(items, name);
    if (it == items.end())
        raise<nativeError::TableNotExists>(name.c_str());
    auto clash = find(items, newName);
    // A clash with the entry itself is allowed, so a table can be renamed from "sites" to "Sites",
    // which compare as equal.
    if (clash != items.end() && clash != it)
        raise<nativeError::TableAlreadyExists>(newName.c_str());
    it->tableName = newName;
    store(items);
}

bool TABSTableListFile::TableExists(const std::string& name) {
    return OpenTable(name).has_value();
}

std::vector<std::string> TABSTableListFile::GetTablesList() {
    std::vector<std::string> names;
    for (const auto& item : Items())
        names.push_back(item.tableName);
    return names;
}

} // namespace korvane::engine
