#pragma once

#include "engine/storage/Page.h"

#include <cstdint>
#include <cstring>

namespace korvane::engine {

// The page-header fields that only the storage layer reads or writes; Page.h lists the
// whole 40-byte layout.
constexpr char kPageSignatureInUse[4] = {'A', 'B', 'S', 'P'};
constexpr char kPageSignatureEmpty[4] = {'A', 'B', 'S', '1'};
constexpr int32_t kFreedPageState = 2147483647;
constexpr int32_t kLastPageState = 2147483645;
constexpr int32_t kHighestInitialPageState = 1073741822;

inline bool hasInUseSignature(const Page& page) {
    return std::memcmp(page.image(), kPageSignatureInUse, 4) == 0;
}
inline int32_t pageState(const Page& page) {
    return readLE<int32_t>(page.image() + 4);
}
inline void setPageState(Page& page, int32_t state) {
    writeLE<int32_t>(page.writableImage() + 4, state);
}
// The write counter after one more write: it wraps to 0 after kLastPageState.
inline int32_t nextPageState(int32_t state) {
    return state >= kLastPageState || state < 0 ? 0 : state + 1;
}
inline uint32_t pageCrc(const Page& page) {
    return readLE<uint32_t>(page.image() + 14);
}
inline void setPageCrc(Page& page, uint32_t crc) {
    writeLE<uint32_t>(page.writableImage() + 14, crc);
}
inline uint8_t pageCipherType(const Page& page) {
    return page.image()[20];
}
inline void setPageCipherType(Page& page, uint8_t cipher) {
    page.writableImage()[20] = cipher;
}

// A page made ready for use: "ABSP", the type and owner, no next page, no record id,
// the given write counter and zeroed data.
inline void initPageHeader(Page& page, PageType type, int32_t objectId, int32_t state) {
    std::memset(page.writableImage(), 0, page.pageSize());
    std::memcpy(page.writableImage(), kPageSignatureInUse, 4);
    setPageState(page, state);
    page.setPageType(type);
    page.setNextPageNo(-1);
    page.setObjectId(objectId);
    writeLE<int32_t>(page.writableImage() + 26, -1);
}

} // namespace korvane::engine
