#pragma once

#include "engine/storage/TableDefinitions.h"

#include <cstdint>

namespace korvane::engine {

// Refuses definitions read from the file (from page pageNo) that no table could have:
// unknown field types, sizes whose record would not fit a page, index columns naming no
// field, page numbers below zero. The error is the engine's "possible data corruption".
void checkStoredDefinitions(const TABSTableDefinitions& definitions, uint32_t pageDataSize,
                            int32_t pageNo);

} // namespace korvane::engine
