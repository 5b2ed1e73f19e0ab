/*
 * Converts the directory between a list of entries and the packed bytes of an internal file. Read
 * and Write handle the whole content at once, so changing one entry means reading the list,
 * altering it and writing all of it back through the same store.
 */
#include "engine/storage/SystemDirectory.h"

#include "engine/storage/InternalFile.h"
#include "platform/os/LittleEndian.h"

namespace korvane::engine {

std::vector<TABSSystemDirectoryListItem> SystemDirectory::Read(PageStore& store) {
    std::vector<uint8_t> content =
        TABSInternalDBTransactedAccessFile(store, kFirstPageNo, PageType::FileSystemDirectory)
            .Read();
    std::vector<TABSSystemDirectoryListItem> items;
    // Only whole entries are taken: 12 bytes give two, and the last 2 bytes are ignored.
    for (size_t at = 0; at + TABSSystemDirectoryListItem::kSize <= content.size();
         at += TABSSystemDirectoryListItem::kSize)
        items.push_back(
            {static_cast<TABSDBFileType>(content[at]), readLE<int32_t>(content.data() + at + 1)});
    return items;
}

void SystemDirectory::Write(PageStore& store,
                            const std::vector<TABSSystemDirectoryListItem>& items) {
    std::vector<uint8_t> content(items.size() * TABSSystemDirectoryListItem::kSize);
    for (size_t i = 0; i < items.size(); ++i) {
        // Entry i starts at 5 * i, with its page number one byte further: entry 1 has its type at
        // 5 and its page number at 6.
        content[i * TABSSystemDirectoryListItem::kSize] = static_cast<uint8_t>(items[i].fileId);
        writeLE<int32_t>(content.data() + i * TABSSystemDirectoryListItem::kSize + 1,
                         items[i].firstPageNo);
    }
    TABSInternalDBTransactedAccessFile(store, kFirstPageNo, PageType::FileSystemDirectory)
        .Write(content);
}

int32_t SystemDirectory::Find(const std::vector<TABSSystemDirectoryListItem>& items,
                              TABSDBFileType type) {
    // If a type occurs twice, the first entry wins.
    for (const auto& item : items)
        if (item.fileId == type)
            return item.firstPageNo;
    return -1;
}

} // namespace korvane::engine
