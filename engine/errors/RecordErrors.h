#pragma once

#include <cstdint>

namespace korvane::engine {

// Native error codes of the record and index layers.
constexpr uint32_t kErrPageFull = 20141;         // "Cannot add record to page. Page is full"
constexpr uint32_t kErrRecordTooLarge = 20174;   // record does not fit one slot in a page
constexpr uint32_t kErrInvalidFieldNo = 20160;   // "Invalid field number - ..."
constexpr uint32_t kErrRecNoTooLarge = 20161;    // "Cannot set RecNo greater than RecordCount"
constexpr uint32_t kErrRecordNotFound = 20162;   // page listed in the index holds no record
constexpr uint32_t kErrBlobNotSupported = 20163; // BLOB fields are not stored yet
constexpr uint32_t kErrIndexPageNo = 20164;      // "Index error: invalid page number"
constexpr uint32_t kErrIndexPosition = 20165;    // "Index error: invalid position"
constexpr uint32_t kErrIndexEntryNotFound = 20166;
constexpr uint32_t kErrIndexKeyTooLarge = 20167; // a key leaves no room for a split
constexpr uint32_t kErrIndexRecord = 20170;      // "Cannot retrieve record for index"
constexpr uint32_t kErrIndexBlobField = 20295;
constexpr uint32_t kErrIndexExists = 20022;
constexpr uint32_t kErrInvalidIndexName = 20046;
constexpr uint32_t kErrNoIndexField = 20047;
constexpr uint32_t kErrIndexFieldNotFound = 20050; // "Cannot find index field '%s'"
constexpr uint32_t kErrNotNull = 30026;
constexpr uint32_t kErrPrimaryKeyNull = 30330;
constexpr uint32_t kErrPrimaryKey = 30319;
constexpr uint32_t kErrUnique = 30320;

} // namespace korvane::engine
