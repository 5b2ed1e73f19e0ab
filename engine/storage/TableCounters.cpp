#include "engine/storage/TableCounters.h"

#include "engine/errors/NativeErrors.h"
#include "platform/os/LittleEndian.h"

namespace korvane::engine {

std::vector<uint8_t> TABSTableCounters::toBytes() const {
    std::vector<uint8_t> bytes(4 + 8 * autoIncValues.size() + 8);
    writeLE<int32_t>(bytes.data(), static_cast<int32_t>(autoIncValues.size()));
    for (size_t i = 0; i < autoIncValues.size(); ++i)
        writeLE<int64_t>(bytes.data() + 4 + 8 * i, autoIncValues[i]);
    size_t at = 4 + 8 * autoIncValues.size();
    writeLE<int32_t>(bytes.data() + at, tableState);
    writeLE<int32_t>(bytes.data() + at + 4, recordCount);
    return bytes;
}

TABSTableCounters TABSTableCounters::fromBytes(const std::vector<uint8_t>& bytes) {
    auto damaged = [] { raise<nativeError::ChainEndsEarly>(0); };
    if (bytes.size() < 12)
        damaged();
    int32_t count = readLE<int32_t>(bytes.data());
    if (count < 0 || bytes.size() < 12 + 8 * static_cast<size_t>(count))
        damaged();
    TABSTableCounters counters;
    for (int32_t i = 0; i < count; ++i)
        counters.autoIncValues.push_back(
            readLE<int64_t>(bytes.data() + 4 + 8 * static_cast<size_t>(i)));
    size_t at = 4 + 8 * static_cast<size_t>(count);
    counters.tableState = readLE<int32_t>(bytes.data() + at);
    counters.recordCount = readLE<int32_t>(bytes.data() + at + 4);
    return counters;
}

} // namespace korvane::engine
