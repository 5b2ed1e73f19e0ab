/*
 * Moves rows between engine records, plain or packed, the SQL executor's values and the dataset's
 * UTF-8 values. Whole numbers travel as numbers in a SQL row, and other types as text in the code
 * page. The readers of whole packed records share one visitor that fills in the nulls a packed
 * record leaves out, and they write over the caller's row so that its strings are used again.
 * Decoding and encoding of binary fields is left to the functions of RecordValues.
 */
#include "engine/api/SqlRowValues.h"

#include "engine/api/RecordValues.h"
#include "engine/errors/AnsiText.h"
#include "engine/sql/ValueCompare.h"
#include "platform/os/CodePage.h"
#include "platform/os/Secret.h"

#include <charconv>

namespace korvane::engine {

namespace {

// One span from the first signed to the last unsigned type, so the enumeration must keep the two
// groups next to each other with nothing else between them.
bool isIntegerType(TABSBaseFieldType type) {
    return type >= TABSBaseFieldType::bftSignedInt8 && type <= TABSBaseFieldType::bftUnsignedInt32;
}

// An integer column gets a number only if the parse reaches the end of the text: '42' becomes the
// number 42, while '42x' stays text. Text is converted to the code page, the form in which a row
// holds it.
sql::Value fromText(sql::SqlType type, const std::string& utf8) {
    if (type == sql::SqlType::Integer) {
        int64_t number = 0;
        const char* end = utf8.data() + utf8.size();
        if (std::from_chars(utf8.data(), end, number).ptr == end)
            return number;
    }
    return toStoredText(utf8);
}

// Asked only about fields already known not to be text, so String is not among its answers.
sql::SqlType columnType(const TABSFieldDef& field) {
    return isIntegerType(field.baseType) ? sql::SqlType::Integer : sql::SqlType::Other;
}

// Written over out, so that a buffer read into again keeps its strings' room.
void storeFieldValue(const sql::Value& value, db::FieldValue& out) {
    // The pointer is null for a number as well as for a null value, so the null test has to come
    // before the test of the pointer.
    const auto* text = std::get_if<std::string>(&value);
    if (sql::isNull(value))
        out.reset();
    else if (!text)
        out = ansiToUtf8(sql::valueText(value));
    else if (isAsciiText(*text)) // most of a result: no conversion
        out = *text;
    else
        out = ansiToUtf8(*text);
}

// A packed field written over value, which keeps its text's room.
void loadPackedField(const TABSRecordLayout& layout, const PackedRecords& records, int f,
                     const uint8_t* bytes, uint32_t size, sql::Value& value) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    if (!records.isText(f)) {
        const TABSFieldDef& def = layout.field(f);
        // A binary field goes by way of its digits: the bytes FE FF of a signed 16-bit field give
        // '-2', which fromText turns into the number -2.
        auto loaded = loadFieldBytes(def, bytes);
        value = loaded ? fromText(columnType(def), *loaded) : sql::Value();
    } else if (auto* room = std::get_if<std::string>(&value)) {
        // The length comes from the packed record, so no terminator is looked for. A value that
        // held a number or a null has no string to fill and gets a new one below.
        room->assign(text, size);
    } else {
        value.emplace<std::string>(text, size);
    }
}

// Calls loaded(fieldNo, bytes, size) for each non-null field of the record and null(fieldNo)
// for each of the others, in field order up to count.
template <typename Loaded, typename Null>
void visitEveryField(const PackedRecords& records, const PackedRecords::Packed& packed,
                     size_t count, Loaded&& loaded, Null&& null) {
    size_t next = 0; // the fields before it are visited
    records.visitFields(packed, [&](int f, const uint8_t* bytes, uint32_t size) {
        // Relies on visitFields going up in field order. With four fields of which 1 and 3 are
        // stored, the visit to 1 first reports 0 as null, and the visit to 3 first reports 2.
        for (const auto field = static_cast<size_t>(f); next < field; ++next)
            null(next);
        next = static_cast<size_t>(f) + 1;
        loaded(f, bytes, size);
    });
    // Fields after the last stored one have no visit to report them, so they are reported here;
    // for a record of nulls only, that is the whole row.
    for (; next < count; ++next)
        null(next);
}

} // namespace

std::vector<sql::SqlColumn> sqlColumns(const TABSRecordLayout& layout) {
    std::vector<sql::SqlColumn> columns;
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const TABSFieldDef& field = layout.field(i);
        sql::SqlType type = isAnsiTextType(field.baseType)  ? sql::SqlType::String
                            : isIntegerType(field.baseType) ? sql::SqlType::Integer
                                                            : sql::SqlType::Other;
        // Column names become UTF-8, although the text in the rows stays in the code page.
        columns.push_back({ansiToUtf8(field.name), type, static_cast<int>(field.size)});
    }
    return columns;
}

sql::SqlRow loadSqlRow(const TABSRecordLayout& layout, const uint8_t* record) {
    // The row starts with all its values null, so a field that yields nothing is simply passed
    // over.
    sql::SqlRow row(static_cast<size_t>(layout.fieldCount()));
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const TABSFieldDef& field = layout.field(i);
        if (isAnsiTextType(field.baseType)) {
            if (auto text = layout.getString(record, i)) {
                row[i] = std::move(*text);
                // A short text moved from stays in the string.
                wipeSecret(*text);
            }
        } else if (auto value = loadFieldValue(layout, i, record)) {
            row[i] = fromText(columnType(field), *value);
        }
    }
    return row;
}

void loadSqlRow(const TABSRecordLayout& layout, const PackedRecords& records,
                const PackedRecords::Packed& packed, sql::SqlRow& into) {
    // Room is kept only from one text to the next: a field that is null in this record gives up
    // its string, and a later text there allocates again.
    into.resize(static_cast<size_t>(layout.fieldCount()));
    visitEveryField(
        records, packed, into.size(),
        [&](int f, const uint8_t* bytes, uint32_t size) {
            loadPackedField(layout, records, f, bytes, size, into[static_cast<size_t>(f)]);
        },
        [&](size_t f) { into[f] = std::monostate{}; });
}

// Skips the SQL value in between, where a whole number would be parsed from its digits only to be
// printed as the same digits again.
void loadRowValues(const TABSRecordLayout& layout, const PackedRecords& records,
                   const PackedRecords::Packed& packed, db::RecordBuffer& into) {
    into.resize(static_cast<size_t>(layout.fieldCount()));
    visitEveryField(
        records, packed, into.size(),
        [&](int f, const uint8_t* bytes, uint32_t size) {
            db::FieldValue& value = into[static_cast<size_t>(f)];
            if (records.isText(f))
                loadAnsiText(std::string_view(reinterpret_cast<const char*>(bytes), size), value);
            else // a whole number, in the digits a row would give
                value = loadFieldBytes(layout.field(f), bytes);
        },
        [&](size_t f) { into[f].reset(); });
}

void loadSqlValue(const TABSRecordLayout& layout, const PackedRecords& records,
                  const PackedRecords::Packed& packed, int fieldNo, sql::Value& into) {
    // A null field is not visited, so a flag still false after the visit is what tells a null;
    // without it, the value of an earlier record would stay in place.
    bool found = false;
    records.visitFields(
        packed,
        [&](int f, const uint8_t* bytes, uint32_t size) {
            if (f != fieldNo)
                return;
            loadPackedField(layout, records, f, bytes, size, into);
            found = true;
        },
        fieldNo + 1);
    if (!found)
        into = std::monostate{};
}

// The row must have a value for each field of the layout, as it is indexed by field number without
// a check of its size; storeRecordValues, by contrast, takes a missing value as null.
void storeSqlRow(const TABSRecordLayout& layout, const sql::SqlRow& row, uint8_t* record) {
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const sql::Value& value = row[static_cast<size_t>(i)];
        // Text is in the code page already and goes straight into the record. Other values are
        // printed and passed on as a dataset value to the storeFieldValue of RecordValues, which
        // parses whole numbers and raises for the remaining types.
        if (sql::isNull(value))
            layout.setNull(record, i);
        else if (isAnsiTextType(layout.field(i).baseType))
            layout.setString(record, i, sql::valueText(value));
        else
            storeFieldValue(layout, i, ansiToUtf8(sql::valueText(value)), record);
    }
}

sql::SqlRow sqlRowFromValues(const std::vector<sql::SqlColumn>& columns,
                             const db::RecordBuffer& values) {
    sql::SqlRow row(columns.size());
    // The columns set the size of the row: values beyond them are ignored, and columns without a
    // value stay null.
    for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        if (values[i])
            row[i] = fromText(columns[i].type, *values[i]);
    }
    return row;
}

db::FieldValue fieldValueOf(const sql::Value& value) {
    db::FieldValue out;
    storeFieldValue(value, out);
    return out;
}

void storeRowValues(const sql::SqlRow& row, db::RecordBuffer& values) {
    // Resizing, not clearing, leaves the strings of the previous row in place, so that an ASCII
    // text can be copied into the room they have.
    values.resize(row.size());
    for (size_t i = 0; i < row.size(); ++i)
        storeFieldValue(row[i], values[i]);
}

db::RecordBuffer valuesFromSqlRow(const sql::SqlRow& row) {
    db::RecordBuffer values;
    storeRowValues(row, values);
    return values;
}

} // namespace korvane::engine
