/*
 * Tests stored table definitions for values that contradict each other or cannot fit a page,
 * raising the corruption error at the first one found. Fields come first, because the record size
 * is summed from them and index columns are looked up among them.
 */
#include "engine/records/DefinitionsCheck.h"

#include "engine/errors/NativeErrors.h"
#include "engine/records/Bitmap.h"
#include "engine/records/RecordPage.h"
#include "engine/storage/FieldTypes.h"
#include "platform/os/Collation.h"

#include <algorithm>

namespace korvane::engine {

void checkStoredDefinitions(const TABSTableDefinitions& definitions, uint32_t pageDataSize,
                            int32_t pageNo) {
    const auto& fields = definitions.fields;
    uint64_t recordSize = bitmapBytes(fields.size());
    for (const auto& f : fields) {
        // The unknown test is needed on its own: an unknown type stored with an unknown base type
        // would pass the comparison.
        if (baseTypeOf(f.advancedType) == TABSBaseFieldType::bftUnknown ||
            baseTypeOf(f.advancedType) != f.baseType)
            raiseCorruption(pageNo, "field type");
        if (f.size < 0 || static_cast<uint32_t>(f.size) > pageDataSize)
            raiseCorruption(pageNo, "field size");
        recordSize += fieldRecordSize(f.baseType, static_cast<uint32_t>(f.size));
    }
    // The 64-bit sum is compared before it is narrowed; otherwise a sum of 2^32 + 10 would reach
    // slotsPerPage as 10.
    if (recordSize > pageDataSize ||
        slotsPerPage(pageDataSize, static_cast<uint32_t>(recordSize)) == 0)
        raiseCorruption(pageNo, "record size");
    for (const auto& index : definitions.indexes) {
        if (index.columns.empty() || index.rootPageNo < 0)
            raiseCorruption(pageNo, "index definition");
        for (const auto& column : index.columns)
            if (std::none_of(fields.begin(), fields.end(), [&](const TABSFieldDefinition& f) {
                    return compareTextIgnoringAsciiCase(f.name, column.fieldName) == 0;
                }))
                raiseCorruption(pageNo, "index column");
    }
    if (definitions.recordPageIndexRootPageNo < 0)
        raiseCorruption(pageNo, "record-page index root");
}

} // namespace korvane::engine
