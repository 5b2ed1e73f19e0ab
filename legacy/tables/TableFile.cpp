/*
 * Translates between the bytes of a table file and the structures used in memory. recogniseVersion
 * finds the version and which of two header layouts applies; the other functions take their
 * offsets and widths from these two values. Header and field definitions each have a decoder and a
 * matching encoder, and a change to one must be made in the other. layRecords then derives from
 * the decoded fields where the records begin and how each is divided.
 */
#include "legacy/tables/TableFile.h"

#include "legacy/tables/LegacyTableError.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvane::legacy {

namespace {
// Assumed when neither header position holds a plausible version.
constexpr double kDefaultVersion = 2.1;

const HeaderOffsets& offsetsOf(HeaderLayout layout) {
    return layout == HeaderLayout::Long ? kLongHeader : kShortHeader;
}

std::string formatNumber(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
} // namespace

// Tries the short layout first, then the long one, and only for files above a size floor. Both
// results are set in every case, falling back to kDefaultVersion with the short layout. Each read
// is preceded by a check that enough bytes are available.
void recogniseVersion(const unsigned char* start, std::size_t available, std::uint64_t fileSize,
                      double& version, HeaderLayout& layout) {
    if (available >= kShortHeader.version + sizeof(double)) {
        const double atShort = readLE<double>(start + kShortHeader.version);
        // Both bounds are exclusive, and a NaN made of unrelated bytes fails the comparison too.
        if (atShort > kShortLayoutVersionFloor && atShort < kVersionCeiling) {
            version = atShort;
            layout = HeaderLayout::Short;
            return;
        }
    }
    version = kDefaultVersion;
    layout = HeaderLayout::Short;
    if (fileSize > kLongLayoutFileSizeFloor && available >= kLongHeader.version + sizeof(double)) {
        const double atLong = readLE<double>(start + kLongHeader.version);
        if (atLong > kLongLayoutVersionFloor && atLong < kVersionCeiling) {
            version = atLong;
            layout = HeaderLayout::Long;
        }
    }
}

void checkTableVersion(double version, const std::string& tableName) {
    if (version < 1) {
        throw ELegacyTableError("Error opening table - invalid version = " +
                                formatNumber("%g", version));
    }
    if (version > kCurrentTableVersion) {
        throw ELegacyTableError(
            "Error in TLegacyDataManager.OpenTable - Invalid db engine version in file " +
            tableName + ".dat (version = " + formatNumber("%.2f", version) +
            ", internalCurrentVersion = " + formatNumber("%.2f", kCurrentTableVersion) + ") !");
    }
}

std::size_t headerSize(HeaderLayout layout) {
    return layout == HeaderLayout::Long ? kLongHeaderSize : kShortHeaderSize;
}

// Goes by the version alone, not by the header layout, so readers and writers of definitions must
// pass the same version.
std::size_t fieldNameWidth(double version) {
    return version > kLongLayoutVersionFloor ? kLongFieldNameWidth : kShortFieldNameWidth;
}

std::size_t fieldDefinitionSize(double version) {
    return fieldNameWidth(version) + kFieldTailSize;
}

std::string readPrefixedName(const unsigned char* bytes, std::size_t width) {
    // The length byte comes from the file, so it is capped to stay inside the name's space: with a
    // width of 10, a length of 200 gives 9 characters.
    const std::size_t length = std::min<std::size_t>(bytes[0], width - 1);
    return std::string(reinterpret_cast<const char*>(bytes + 1), length);
}

// Names longer than width - 1 bytes are cut. Clearing the whole width first leaves no old bytes
// behind a shorter name.
void writePrefixedName(const std::string& name, std::size_t width, unsigned char* out) {
    const std::size_t length = std::min(name.size(), width - 1);
    std::memset(out, 0, width);
    out[0] = static_cast<unsigned char>(length);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the length byte says where it ends
    std::memcpy(out + 1, name.data(), length);
}

// The caller must supply the whole header, as nothing here checks the length. The version is
// passed in because recogniseVersion may have used the default instead of a value in the file.
TableHeader decodeHeader(const unsigned char* b, HeaderLayout layout, double version) {
    TableHeader h;
    h.layout = layout;
    h.version = version;
    const HeaderOffsets& at = offsetsOf(layout);
    h.sequenceValue = readLE<std::int32_t>(b);
    h.sequenceName = readPrefixedName(b + at.sequenceName, at.sequenceNameWidth);
    h.fieldCount = readLE<std::int32_t>(b + at.fieldCount);
    h.recordCount = readLE<std::int32_t>(b + at.recordCount);
    b += at.showAutoInc;
    // b now points at ShowAutoInc, the same run of fields in both layouts.
    h.showAutoInc = b[0];
    h.blobCompressed = b[1];
    h.cipherUsed = b[2];
    h.cipherPadding = b[3];
    h.state = readLE<std::int32_t>(b + 4);
    return h;
}

std::vector<unsigned char> encodeHeader(const TableHeader& h) {
    // Starts zeroed, so bytes that no header field covers are written as 0.
    std::vector<unsigned char> out(headerSize(h.layout), 0);
    unsigned char* b = out.data();
    const HeaderOffsets& at = offsetsOf(h.layout);
    writeLE<std::int32_t>(b, h.sequenceValue);
    writePrefixedName(h.sequenceName, at.sequenceNameWidth, b + at.sequenceName);
    writeLE<std::int32_t>(b + at.fieldCount, h.fieldCount);
    writeLE<std::int32_t>(b + at.recordCount, h.recordCount);
    writeLE<double>(b + at.version, h.version);
    b += at.showAutoInc;
    b[0] = h.showAutoInc;
    b[1] = h.blobCompressed;
    b[2] = h.cipherUsed;
    b[3] = h.cipherPadding;
    writeLE<std::int32_t>(b + 4, h.state);
    return out;
}

StoredField decodeFieldDefinition(const unsigned char* bytes, double version) {
    const std::size_t width = fieldNameWidth(version);
    StoredField field;
    field.name = readPrefixedName(bytes, width);
    const std::uint8_t code = bytes[width];
    // Checked before the cast, so an unknown code never becomes a field type.
    if (!isStoredFieldType(code)) {
        throw ELegacyTableError("Error in TLegacyDataManager.OpenTable - unknown type " +
                                std::to_string(code) + " of field " + field.name);
    }
    field.type = static_cast<TLegacyFieldType>(code);
    field.size = readLE<std::int32_t>(bytes + width + kFieldSizeOffset);
    field.required = bytes[width + kFieldRequiredOffset] == 1;
    // A negative size would make later fields overlap earlier ones in layRecords.
    if (field.size < 0) {
        throw ELegacyTableError(kStreamReadError);
    }
    return field;
}

// The output must have room for fieldDefinitionSize(version) bytes, all of which are overwritten.
void encodeFieldDefinition(const StoredField& field, double version, unsigned char* out) {
    const std::size_t width = fieldNameWidth(version);
    std::memset(out, 0, fieldDefinitionSize(version));
    writePrefixedName(field.name, width, out);
    out[width] = static_cast<unsigned char>(field.type);
    writeLE<std::int32_t>(out + width + kFieldSizeOffset, field.size);
    out[width + kFieldRequiredOffset] = field.required ? 1 : 0;
}

// Sets each field's offset in place as the sum of the sizes before it: sizes 4, 20 and 8 give
// offsets 0, 4 and 24, and a fieldsSize of 32.
RecordLayout layRecords(std::vector<StoredField>& fields, const TableHeader& header) {
    RecordLayout layout;
    layout.dataStart =
        headerSize(header.layout) + fields.size() * fieldDefinitionSize(header.version);
    // Sizes come from the file; a damaged definition must not overflow the sum.
    constexpr std::int64_t kLargestRecord = 1 << 30;
    std::int64_t offset = 0;
    for (auto& field : fields) {
        field.offset = static_cast<std::int32_t>(offset);
        offset += field.size;
        // Checked after each addition, so the 64-bit sum can't overflow and the offsets fit in 32
        // bits.
        if (offset > kLargestRecord) {
            throw ELegacyTableError("TLegacyDataset.OpenTable - error.");
        }
    }
    layout.fieldsSize = static_cast<std::int32_t>(offset);
    // Older versions have null flags of a fixed size; from kPerFieldNullFlagsVersion on, the size
    // follows the number of fields.
    layout.nullFlagSize = header.version < RecordLayout::kPerFieldNullFlagsVersion
                              ? RecordLayout::kOldNullFlagSize
                              : static_cast<std::int32_t>(flagBytes(fields.size()));
    // Holds the null flags, the row id and the check text, but is never smaller than kMinInfoSize.
    layout.infoSize =
        std::max(RecordLayout::kMinInfoSize,
                 layout.nullFlagSize + RecordLayout::kRowIdSize + RecordLayout::kCheckTextSize);
    return layout;
}

} // namespace korvane::legacy
