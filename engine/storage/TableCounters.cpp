/*
 * Turns a table's counters into a flat run of bytes and back. The length varies with the number of
 * auto-increment values, so both directions take their offsets and sizes from the same two helpers
 * and cannot drift apart.
 */
#include "engine/storage/TableCounters.h"

#include "engine/errors/NativeErrors.h"
#include "platform/os/LittleEndian.h"

namespace korvane::engine {
namespace {

// Widths of the fields, in their order.
constexpr size_t kCountWidth = 4;
constexpr size_t kValueWidth = 8;
constexpr size_t kTableStateWidth = 4;
constexpr size_t kRecordCountWidth = 4;

// Where counter i's last value starts; the table state follows the last counter's.
size_t valueOffset(size_t i) {
    return kCountWidth + kValueWidth * i;
}

// The content's size with count counters.
size_t contentSize(size_t count) {
    // With 2 counters the values start at 4 and 12, the state at 20 and the record count at 24: 28
    // bytes in all. With none it is 12.
    return valueOffset(count) + kTableStateWidth + kRecordCountWidth;
}

} // namespace

std::vector<uint8_t> TABSTableCounters::toBytes() const {
    std::vector<uint8_t> bytes(contentSize(autoIncValues.size()));
    writeLE<int32_t>(bytes.data(), static_cast<int32_t>(autoIncValues.size()));
    for (size_t i = 0; i < autoIncValues.size(); ++i)
        writeLE<int64_t>(bytes.data() + valueOffset(i), autoIncValues[i]);
    size_t at = valueOffset(autoIncValues.size());
    writeLE<int32_t>(bytes.data() + at, tableState);
    writeLE<int32_t>(bytes.data() + at + kTableStateWidth, recordCount);
    return bytes;
}

TABSTableCounters TABSTableCounters::fromBytes(const std::vector<uint8_t>& bytes) {
    auto damaged = [] { raise<nativeError::ChainEndsEarly>(0); };
    // Checked before the count is read, so that reading it stays inside the content.
    if (bytes.size() < contentSize(0))
        damaged();
    int32_t count = readLE<int32_t>(bytes.data());
    // A negative count is refused before the cast, which would turn it into a huge size. Bytes
    // beyond the expected size are ignored.
    if (count < 0 || bytes.size() < contentSize(static_cast<size_t>(count)))
        damaged();
    TABSTableCounters counters;
    for (int32_t i = 0; i < count; ++i)
        counters.autoIncValues.push_back(
            readLE<int64_t>(bytes.data() + valueOffset(static_cast<size_t>(i))));
    size_t at = valueOffset(static_cast<size_t>(count));
    counters.tableState = readLE<int32_t>(bytes.data() + at);
    counters.recordCount = readLE<int32_t>(bytes.data() + at + kTableStateWidth);
    return counters;
}

} // namespace korvane::engine
