/*
 * Converts an index file between its bytes and a list of index definitions with their record
 * orders. The layout is a fixed header, then definitions of varying length, then one array of
 * record numbers per index. Decoding reports damage in two degrees: a bad header or definition
 * loses everything but the state and the count of automatic names, while bad orders leave the
 * definitions usable with no orders. The version stored in the header sets the name width and the
 * options byte, so encoding and decoding must follow it in the same way.
 */
#include "legacy/tables/IndexFile.h"

#include "legacy/tables/TableFile.h"
#include "platform/os/LittleEndian.h"

namespace korvane::legacy {

namespace {

// State (4 bytes), number of indexes (4) and version as a double (8).
constexpr std::size_t kIndexHeaderSize = 16;
// The definitions of versions above this one end in the options byte.
constexpr double kOptionsByteVersionFloor = 2.199;

bool hasOptionsByte(double version) {
    return version > kOptionsByteVersionFloor;
}

// Reads forward through the file; every read reports whether the bytes were there.
class Cursor {
public:
    explicit Cursor(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    // Compares with what is left instead of adding to the position, so a huge count cannot
    // overflow. This relies on the position never passing the end.
    bool has(std::size_t count) const { return bytes_.size() - at_ >= count; }
    // Does not check the bounds itself: each caller must first have asked has() for at least this
    // many bytes.
    const unsigned char* take(std::size_t count) {
        const unsigned char* p = bytes_.data() + at_;
        at_ += count;
        return p;
    }
    bool readInt(std::int32_t& value) {
        if (!has(4)) {
            return false;
        }
        value = readLE<std::int32_t>(take(4));
        return true;
    }

private:
    const std::vector<unsigned char>& bytes_;
    std::size_t at_ = 0;
};

// Flags are packed eight to a byte, lowest bit first, so flag 9 is bit 1 of the second byte.
// appendFlags writes the same packing.
std::vector<bool> readFlags(const unsigned char* bytes, std::size_t count) {
    std::vector<bool> flags(count);
    for (std::size_t i = 0; i < count; ++i) {
        flags[i] = (bytes[i / 8] >> (i % 8)) & 1;
    }
    return flags;
}

void appendFlags(std::vector<unsigned char>& out, const std::vector<bool>& flags) {
    std::vector<unsigned char> bytes(flagBytes(flags.size()), 0);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i]) {
            bytes[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
        }
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void appendInt(std::vector<unsigned char>& out, std::int32_t value) {
    unsigned char b[4];
    writeLE<std::int32_t>(b, value);
    out.insert(out.end(), b, b + 4);
}

// Reads one definition; false when the file ends early or the definition is damaged.
bool readDefinition(Cursor& in, double version, std::int32_t fieldCount, LegacyIndexDef& def,
                    int& automaticNames) {
    const std::size_t width = fieldNameWidth(version);
    if (!in.has(width)) {
        return false;
    }
    const unsigned char* name = in.take(width);
    // The first byte is the name's length, which cannot exceed the width left after it.
    if (name[0] > width - 1) {
        return false;
    }
    def.name = readPrefixedName(name, width);
    // Counted as soon as the name is read, so the count includes a definition that turns out
    // damaged further on.
    if (def.automatic()) {
        ++automaticNames;
    }
    std::int32_t n = 0;
    // An upper bound that stops a damaged count from driving the loop: 3 fields allow 10 * 4 * 4 =
    // 160 entries. The 10LL makes the product 64-bit.
    const std::int64_t maxFields = 10LL * (fieldCount + 1) * (fieldCount + 1);
    if (!in.readInt(n) || n < 1 || n > maxFields) {
        return false;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t field = 0;
        // Besides real field numbers, -1 is let through, so users of the list must expect it.
        if (!in.readInt(field) || field < -1 || field >= fieldCount) {
            return false;
        }
        def.fields.push_back(field);
    }
    const std::size_t flagSize = flagBytes(static_cast<std::size_t>(n));
    // Two sets of flags, two single-byte switches and, in newer versions, the options byte. One
    // check covers the reads below, whose order must match encodeIndexFile.
    const std::size_t tail = 2 * flagSize + 2 + (hasOptionsByte(version) ? 1 : 0);
    if (!in.has(tail)) {
        return false;
    }
    def.descendingFields = readFlags(in.take(flagSize), n);
    def.caseInsensitiveFields = readFlags(in.take(flagSize), n);
    def.ignoreCase = *in.take(1) != 0;
    def.descending = *in.take(1) != 0;
    if (hasOptionsByte(version)) {
        def.options = *in.take(1);
    }
    return true;
}

// True when order holds every record number once.
bool isPermutation(const std::vector<std::int32_t>& order, std::int32_t recordCount) {
    // With exactly recordCount entries, being in range and free of repeats is enough to prove none
    // is left out. For three records {2, 0, 1} passes and {0, 0, 2} fails. The caller supplies a
    // vector of that length.
    std::vector<bool> seen(recordCount, false);
    for (std::int32_t n : order) {
        if (n < 0 || n >= recordCount || seen[n]) {
            return false;
        }
        seen[n] = true;
    }
    return true;
}

} // namespace

// Callers must look at definitionsLost first. When it is false, orders holds either one entry per
// index or nothing, and nothing means they have to be built from the records.
IndexFileContents decodeIndexFile(const std::vector<unsigned char>& bytes, std::int32_t fieldCount,
                                  std::int32_t recordCount) {
    IndexFileContents contents;
    Cursor in(bytes);
    if (!in.has(kIndexHeaderSize)) {
        contents.definitionsLost = true;
        return contents;
    }
    contents.state = readLE<std::int32_t>(in.take(4));
    const std::int32_t count = readLE<std::int32_t>(in.take(4));
    const double version = readLE<double>(in.take(8));
    if (count <= 0) {
        contents.definitionsLost = true;
        return contents;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        LegacyIndexDef def;
        if (!readDefinition(in, version, fieldCount, def, contents.automaticNamesRead)) {
            // Definitions vary in length, so after a damaged one the start of the next is unknown;
            // those already read are dropped as well.
            contents.indexes.clear();
            contents.definitionsLost = true;
            return contents;
        }
        contents.indexes.push_back(std::move(def));
    }
    const std::size_t orderBytes = static_cast<std::size_t>(recordCount) * 4;
    // Checks the room for all the orders at once: 3 indexes over 100 records need 1200 bytes. A
    // negative count is refused first, before its converted size is used.
    if (recordCount < 0 || !in.has(orderBytes * contents.indexes.size())) {
        return contents;
    }
    for (std::size_t i = 0; i < contents.indexes.size(); ++i) {
        std::vector<std::int32_t> order(recordCount);
        const unsigned char* p = in.take(orderBytes);
        for (std::int32_t r = 0; r < recordCount; ++r) {
            order[r] = readLE<std::int32_t>(p + 4 * std::ptrdiff_t{r});
        }
        if (!isPermutation(order, recordCount)) {
            // One bad order discards the good ones too, so the list never covers only some of the
            // indexes.
            contents.orders.clear();
            return contents;
        }
        contents.orders.push_back(std::move(order));
    }
    return contents;
}

// The caller must pass one order per index, in the same sequence as the definitions and each as
// long as the table's record count. The file stores no lengths for them, and decodeIndexFile
// splits them by that count alone.
std::vector<unsigned char> encodeIndexFile(std::int32_t state, double version,
                                           const std::vector<LegacyIndexDef>& indexes,
                                           const std::vector<std::vector<std::int32_t>>& orders) {
    std::vector<unsigned char> out(kIndexHeaderSize, 0);
    writeLE<std::int32_t>(out.data(), state);
    writeLE<std::int32_t>(out.data() + 4, static_cast<std::int32_t>(indexes.size()));
    writeLE<double>(out.data() + 8, version);
    const std::size_t width = fieldNameWidth(version);
    for (const auto& def : indexes) {
        std::vector<unsigned char> name(width);
        writePrefixedName(def.name, width, name.data());
        out.insert(out.end(), name.begin(), name.end());
        appendInt(out, static_cast<std::int32_t>(def.fields.size()));
        for (std::int32_t field : def.fields) {
            appendInt(out, field);
        }
        // Both flag lists must be as long as the field list, because the reader works out their
        // size from the field count.
        appendFlags(out, def.descendingFields);
        appendFlags(out, def.caseInsensitiveFields);
        out.push_back(def.ignoreCase ? 1 : 0);
        out.push_back(def.descending ? 1 : 0);
        if (hasOptionsByte(version)) {
            out.push_back(def.options);
        }
    }
    for (const auto& order : orders) {
        std::size_t at = out.size();
        out.resize(at + order.size() * 4);
        for (std::int32_t n : order) {
            writeLE<std::int32_t>(out.data() + at, n);
            at += 4;
        }
    }
    return out;
}

// Applies the options to each field and to the index as a whole, and keeps the option byte itself.
LegacyIndexDef makeIndexDef(const std::string& name, std::vector<std::int32_t> fields,
                            std::uint8_t options) {
    LegacyIndexDef def;
    def.name = name;
    def.descendingFields.assign(fields.size(), (options & ixDescending) != 0);
    def.caseInsensitiveFields.assign(fields.size(), (options & ixCaseInsensitive) != 0);
    def.ignoreCase = (options & ixCaseInsensitive) != 0;
    def.descending = (options & ixDescending) != 0;
    def.options = options;
    // Moved last, because the assignments above still need the number of fields.
    def.fields = std::move(fields);
    return def;
}

// Gives each field an index of its own, named "@" plus the field's name, ascending and
// case-sensitive. Index i sorts by field i.
std::vector<LegacyIndexDef> automaticIndexes(const std::vector<std::string>& fieldNames) {
    std::vector<LegacyIndexDef> indexes;
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        indexes.push_back(makeIndexDef("@" + fieldNames[i], {static_cast<std::int32_t>(i)}, 0));
    }
    return indexes;
}

} // namespace korvane::legacy
