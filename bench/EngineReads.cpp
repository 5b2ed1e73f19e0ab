#include "bench/EngineReads.h"

#include "engine/storage/DiskPageManager.h"
#include "engine/storage/PageCodec.h"
#include "engine/storage/PageItemID.h"

namespace {

using namespace korvane::engine;

korvane::bench::EngineReads counted;

} // namespace

// The linker sends every call of these from another object to the __wrap_ function; the
// member's object comes first, as in the call itself.
// NOLINTBEGIN(bugprone-reserved-identifier): the linker's --wrap gives these names.
// They stand for C++ members, so they take and return C++ types.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" {

PagePtr
__real__ZN7korvane6engine19TABSDiskPageManager7GetPageERNS0_14SessionChangesEiNS0_8PageTypeE(
    TABSDiskPageManager*, SessionChanges&, int32_t, PageType);
PagePtr
__wrap__ZN7korvane6engine19TABSDiskPageManager7GetPageERNS0_14SessionChangesEiNS0_8PageTypeE(
    TABSDiskPageManager* manager, SessionChanges& session, int32_t pageNo, PageType expected) {
    ++counted.pages;
    return __real__ZN7korvane6engine19TABSDiskPageManager7GetPageERNS0_14SessionChangesEiNS0_8PageTypeE(
        manager, session, pageNo, expected);
}

void __real__ZNK7korvane6engine9PageCodec8fromDiskERNS0_4PageE(const PageCodec*, Page&);
void __wrap__ZNK7korvane6engine9PageCodec8fromDiskERNS0_4PageE(const PageCodec* codec, Page& page) {
    ++counted.deciphered;
    __real__ZNK7korvane6engine9PageCodec8fromDiskERNS0_4PageE(codec, page);
}

bool __real__ZNK7korvane6engine17TABSRecordManager10readRecordENS0_14TABSPageItemIDEPh(
    const void*, TABSPageItemID, uint8_t*);
bool __wrap__ZNK7korvane6engine17TABSRecordManager10readRecordENS0_14TABSPageItemIDEPh(
    const void* records, TABSPageItemID id, uint8_t* dest) {
    ++counted.records;
    return __real__ZNK7korvane6engine17TABSRecordManager10readRecordENS0_14TABSPageItemIDEPh(
        records, id, dest);
}

} // extern "C"
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
// NOLINTEND(bugprone-reserved-identifier)

namespace korvane::bench {

EngineReads engineReads() {
    return counted;
}

void resetEngineReads() {
    counted = {};
}

} // namespace korvane::bench
