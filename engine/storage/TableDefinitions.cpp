/*
 * Writes a table's fields, indexes and constraints to one byte stream and rebuilds them from it. A
 * writer that appends and a reader that moves a checked position forward share the same small
 * encodings for names, flags and typed values. The stream carries no tags or section lengths, so
 * each part is found only by having read everything before it exactly. Damage met while reading is
 * raised as a native error, so a caller gets complete definitions or none.
 */
#include "engine/storage/TableDefinitions.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/ShortString.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>

namespace korvane::engine {
namespace {

// A name whose size (length + 1) is kept in a byte is at most this long.
constexpr size_t kLongestByteSizedName = kShortStringLongest - 1;

// Decides whether a field carries its three BLOB settings in the stream. Writer and reader both
// ask here, so adding a type changes the format of existing streams on both sides.
bool isBlob(TABSBaseFieldType type) {
    return type == TABSBaseFieldType::bftBlob || type == TABSBaseFieldType::bftClob ||
           type == TABSBaseFieldType::bftWideClob;
}

// Appends at the end of bytes, growing it as needed; what was written earlier is not revisited, so
// counts must be known before their items.
class StreamWriter {
public:
    template <typename T> void put(T value) {
        size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        writeLE<T>(bytes.data() + at, value);
    }
    void flag(bool value) { put<uint8_t>(value ? 1 : 0); }
    void shortString(const std::string& text) {
        // The length must fit its byte, so a text of 300 bytes is stored as 255 and its first 255
        // bytes.
        size_t length = std::min(text.size(), kShortStringLongest);
        put<uint8_t>(static_cast<uint8_t>(length));
        bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<ptrdiff_t>(length));
    }
    // The ShortString's own size (length + 1) first, as a 32-bit or an 8-bit number.
    void sizedName32(const std::string& text) {
        // The size is taken from the text as it will be cut, so it matches what shortString
        // writes. "abc" gives 4, then the length byte 3, then the three letters.
        put<int32_t>(static_cast<int32_t>(std::min(text.size(), kShortStringLongest) + 1));
        shortString(text);
    }
    void sizedName8(const std::string& text) {
        // Cut one byte shorter than a plain ShortString, because length + 1 must fit a byte as
        // well: 254 letters give the size 255. The same cut text goes to shortString, so that the
        // two numbers agree.
        put<uint8_t>(static_cast<uint8_t>(std::min(text.size(), kLongestByteSizedName) + 1));
        shortString(text.substr(0, kLongestByteSizedName));
    }
    void typedValue(const TABSTypedValue& value) {
        put<uint8_t>(static_cast<uint8_t>(value.type));
        flag(value.isNull);
        // A null value ends here after two bytes; the reader stops at the same point, so no length
        // may follow.
        if (value.isNull)
            return;
        put<int32_t>(static_cast<int32_t>(value.bytes.size()));
        bytes.insert(bytes.end(), value.bytes.begin(), value.bytes.end());
    }
    std::vector<uint8_t> bytes;
};

// Keeps a reference to the stream, not a copy, so the stream must outlive the reader. The position
// moves only after the bytes it passes were found to be there, so it never goes beyond the end.
class StreamReader {
public:
    explicit StreamReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    template <typename T> T get() {
        need(sizeof(T));
        T value = readLE<T>(bytes_.data() + at_);
        at_ += sizeof(T);
        return value;
    }
    bool flag() { return get<uint8_t>() != 0; }
    std::string shortString() {
        uint8_t length = get<uint8_t>();
        need(length);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += length;
        return text;
    }
    std::string sizedName32() {
        int32_t size = get<int32_t>();
        std::string text = shortString();
        // The size repeats what the ShortString's length byte already tells. A mismatch means the
        // reader is out of step with the stream or the stream is damaged.
        check(size == static_cast<int32_t>(text.size() + 1), "name length");
        return text;
    }
    std::string sizedName8() {
        uint8_t size = get<uint8_t>();
        std::string text = shortString();
        check(size == text.size() + 1, "name length");
        return text;
    }
    TABSTypedValue typedValue() {
        TABSTypedValue value;
        value.type = static_cast<TABSBaseFieldType>(get<uint8_t>());
        value.isNull = flag();
        if (value.isNull)
            return value;
        int32_t length = get<int32_t>();
        // Tested before the cast to size_t, where a negative length would become a very large one.
        check(length >= 0, "value length");
        need(static_cast<size_t>(length));
        value.bytes.assign(bytes_.begin() + static_cast<ptrdiff_t>(at_),
                           bytes_.begin() + static_cast<ptrdiff_t>(at_) + length);
        at_ += static_cast<size_t>(length);
        return value;
    }
    int32_t count() {
        int32_t n = get<int32_t>();
        // Every item takes at least one byte, so a larger count is damage.
        check(n >= 0 && static_cast<size_t>(n) <= bytes_.size() - at_, "item count");
        return n;
    }
    // The single way out for damage: the text names the part that did not fit, and the exception
    // drops whatever was read so far.
    void check(bool ok, const char* what) {
        if (!ok)
            raise<nativeError::DecompressionError>(what);
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    // Compares with what is left instead of adding n to the position, so a huge n cannot wrap
    // around and pass.
    void need(size_t n) { check(bytes_.size() - at_ >= n, "definitions end early"); }
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

void writeConstraint(StreamWriter& out, const TABSConstraintDef& c) {
    // Refused before anything of this constraint is written, since the stream has no form for it
    // and the reader rejects the type too. The exception leaves toStream, so no partial stream is
    // returned.
    if (c.type == TABSConstraintType::ctForeignKey)
        raise<nativeError::UnsupportedConstraint>(c.name.c_str());
    out.put<uint8_t>(static_cast<uint8_t>(c.type));
    out.shortString(c.name);
    out.put<int32_t>(c.objectId);
    out.put<int32_t>(c.schemaId);
    out.put<int32_t>(c.tableId);
    out.put<int32_t>(c.ownerId);
    // These two types store their names with 32-bit sizes and then list columns; the others use
    // 8-bit sizes and store no columns. readConstraint must branch on the same types.
    if (c.type == TABSConstraintType::ctPrimaryKey || c.type == TABSConstraintType::ctUnique) {
        out.sizedName32(c.schemaName);
        out.sizedName32(c.tableName);
        out.sizedName32(c.ownerName);
        out.put<int32_t>(static_cast<int32_t>(c.columns.size()));
        for (const auto& column : c.columns) {
            out.put<int32_t>(column.fieldId);
            out.sizedName32(column.fieldName);
        }
        return;
    }
    out.sizedName8(c.schemaName);
    out.sizedName8(c.tableName);
    out.sizedName8(c.ownerName);
    if (c.type == TABSConstraintType::ctCheck) {
        out.typedValue(c.minValue);
        out.typedValue(c.maxValue);
    }
}

TABSConstraintDef readConstraint(StreamReader& in) {
    TABSConstraintDef c;
    uint8_t type = in.get<uint8_t>();
    // The raw byte is tested before it becomes the enum: 0, 2, 3 and 4 pass, 1 and anything above
    // 4 are damage. The type decides the layout of all that follows.
    in.check(type <= static_cast<uint8_t>(TABSConstraintType::ctCheck) &&
                 type != static_cast<uint8_t>(TABSConstraintType::ctForeignKey),
             "constraint type");
    c.type = static_cast<TABSConstraintType>(type);
    c.name = in.shortString();
    c.objectId = in.get<int32_t>();
    c.schemaId = in.get<int32_t>();
    c.tableId = in.get<int32_t>();
    c.ownerId = in.get<int32_t>();
    if (c.type == TABSConstraintType::ctPrimaryKey || c.type == TABSConstraintType::ctUnique) {
        c.schemaName = in.sizedName32();
        c.tableName = in.sizedName32();
        c.ownerName = in.sizedName32();
        for (int32_t n = in.count(); n > 0; --n) {
            TABSConstraintColumn column;
            column.fieldId = in.get<int32_t>();
            column.fieldName = in.sizedName32();
            c.columns.push_back(std::move(column));
        }
        return c;
    }
    c.schemaName = in.sizedName8();
    c.tableName = in.sizedName8();
    c.ownerName = in.sizedName8();
    if (c.type == TABSConstraintType::ctCheck) {
        c.minValue = in.typedValue();
        c.maxValue = in.typedValue();
    }
    return c;
}

} // namespace

std::vector<uint8_t> TABSTableDefinitions::toStream() const {
    StreamWriter out;
    out.put<int32_t>(static_cast<int32_t>(fields.size()));
    for (const auto& f : fields) {
        out.shortString(f.name);
        out.put<int32_t>(f.objectId);
        out.put<uint8_t>(static_cast<uint8_t>(f.baseType));
        out.put<uint8_t>(static_cast<uint8_t>(f.advancedType));
        out.put<int32_t>(f.size);
        if (isBlob(f.baseType)) {
            out.put<uint8_t>(f.blobCompressionAlgorithm);
            out.put<uint8_t>(f.blobCompressionLevel);
            out.put<int32_t>(f.blobBlockSize);
        }
        out.put<int64_t>(f.autoIncStep);
        out.put<int64_t>(f.autoIncInitialValue);
        out.put<int64_t>(f.autoIncMinValue);
        out.put<int64_t>(f.autoIncMaxValue);
        out.flag(f.autoIncWrap);
        out.typedValue(f.defaultValue);
    }
    // Only the indexes written below are counted. With three indexes of which one is temporary the
    // count is 2; a count of 3 would make the reader take the constraints for an index.
    auto stored = std::count_if(indexes.begin(), indexes.end(),
                                [](const TABSIndexDef& i) { return !i.temporary; });
    out.put<int32_t>(static_cast<int32_t>(stored));
    for (const auto& index : indexes) {
        if (index.temporary)
            continue;
        out.shortString(index.name);
        out.put<int32_t>(index.objectId);
        out.put<uint8_t>(static_cast<uint8_t>(index.indexType));
        out.flag(index.unique);
        out.flag(index.primary);
        out.put<int32_t>(static_cast<int32_t>(index.columns.size()));
        out.put<int32_t>(index.rootPageNo);
        for (const auto& column : index.columns) {
            out.shortString(column.fieldName);
            out.flag(column.descending);
            out.flag(column.caseInsensitive);
            // Stored as a signed number and cast back on reading; the bits stay the same, so the
            // whole unsigned range survives.
            out.put<int32_t>(static_cast<int32_t>(column.maxIndexedSize));
        }
    }
    out.put<int32_t>(static_cast<int32_t>(constraints.size()));
    for (const auto& constraint : constraints)
        writeConstraint(out, constraint);
    out.put<int32_t>(recordPageIndexRootPageNo);
    out.put<int32_t>(blobPageIndexRootPageNo);
    return out.bytes;
}

// Reads in exactly the order toStream writes. A field added, moved or widened on one side only
// shifts everything after it.
TABSTableDefinitions TABSTableDefinitions::fromStream(const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    TABSTableDefinitions defs;
    for (int32_t n = in.count(); n > 0; --n) {
        TABSFieldDefinition f;
        f.name = in.shortString();
        f.objectId = in.get<int32_t>();
        f.baseType = static_cast<TABSBaseFieldType>(in.get<uint8_t>());
        f.advancedType = static_cast<TABSAdvancedFieldType>(in.get<uint8_t>());
        f.size = in.get<int32_t>();
        // The storage type has to be read by now: it tells whether six more bytes of BLOB settings
        // come before the auto-increment values. Other types keep the defaults.
        if (isBlob(f.baseType)) {
            f.blobCompressionAlgorithm = in.get<uint8_t>();
            f.blobCompressionLevel = in.get<uint8_t>();
            f.blobBlockSize = in.get<int32_t>();
        }
        f.autoIncStep = in.get<int64_t>();
        f.autoIncInitialValue = in.get<int64_t>();
        f.autoIncMinValue = in.get<int64_t>();
        f.autoIncMaxValue = in.get<int64_t>();
        f.autoIncWrap = in.flag();
        f.defaultValue = in.typedValue();
        defs.fields.push_back(std::move(f));
    }
    for (int32_t n = in.count(); n > 0; --n) {
        TABSIndexDef index;
        index.name = in.shortString();
        index.objectId = in.get<int32_t>();
        index.indexType = static_cast<TABSIndexType>(in.get<uint8_t>());
        index.unique = in.flag();
        index.primary = in.flag();
        // The column count comes before the root page in the stream, but the columns come after
        // it, so the count is held until then.
        int32_t columns = in.count();
        index.rootPageNo = in.get<int32_t>();
        for (; columns > 0; --columns) {
            TABSIndexColumn column;
            column.fieldName = in.shortString();
            column.descending = in.flag();
            column.caseInsensitive = in.flag();
            column.maxIndexedSize = static_cast<uint32_t>(in.get<int32_t>());
            index.columns.push_back(std::move(column));
        }
        defs.indexes.push_back(std::move(index));
    }
    for (int32_t n = in.count(); n > 0; --n)
        defs.constraints.push_back(readConstraint(in));
    defs.recordPageIndexRootPageNo = in.get<int32_t>();
    defs.blobPageIndexRootPageNo = in.get<int32_t>();
    // The last root page must end the stream. Leftover bytes mean that some earlier part was read
    // with the wrong length, even if each value looked acceptable.
    in.check(in.atEnd(), "bytes after the definitions");
    return defs;
}

} // namespace korvane::engine
