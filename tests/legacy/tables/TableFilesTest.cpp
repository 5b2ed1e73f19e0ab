// The bytes of ".dat" and ".idx" files: what the layer writes, and older files it reads.
#include "LegacyTableFixture.h"
#include "legacy/tables/LegacyTableError.h"
#include "legacy/tables/TableFile.h"

#include <cstring>

namespace korvane::legacy::test {
namespace {

class TableFilesTest : public LegacyTableTest {};

// Reads up to the first zero byte, so the text at the offset must be terminated. For names that
// carry a length byte, pass the offset just after it.
std::string textAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset));
}

TEST_F(TableFilesTest, CreatedTableHasTheDocumentedBytes) {
    createTable("Passwords", kOlderPasswordFields);
    insertRows("Passwords", {row({"b.com", "bob", "n", "u", "p"}), row({"a.com", "al"})});

    // The header is 284 bytes and five definitions of 267 follow, so records start at 1619. Each
    // takes 850 bytes of fields and 32 more for the row id, the NULL flags and zero filling, 882
    // together.
    const std::size_t H = 284 + 5 * 267;
    const std::size_t slot = 256 + 41 + 256 + 256 + 41 + 32; // R = 850, I = 32
    auto& dat = bytes("Passwords.dat");
    // An assertion that ends the test, because the checks below index into the vector by fixed
    // offsets.
    ASSERT_EQ(dat.size(), H + 2 * slot);
    EXPECT_EQ(intAt("Passwords.dat", 0), 2); // sequenceValue
    // Names are stored with their length in front: 2, then "id". The field names below follow the
    // same pattern.
    EXPECT_EQ(dat[4], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&dat[5]), 2), "id");
    // Field count, then record count, then the version as a double.
    EXPECT_EQ(intAt("Passwords.dat", 260), 5);
    EXPECT_EQ(intAt("Passwords.dat", 264), 2);
    EXPECT_EQ(readLE<double>(&dat[268]), 4.5);
    EXPECT_EQ(dat[276], 252);
    EXPECT_EQ(dat[278], 0);
    EXPECT_EQ(intAt("Passwords.dat", 280), 2); // state: two inserts

    // Field definitions: 256-byte name, type, padding, size, required, padding.
    EXPECT_EQ(dat[284], 4);
    EXPECT_EQ(textAt(dat, 285), "Site");
    EXPECT_EQ(dat[284 + 256], 1);
    // The stored size includes the terminating zero: 255 characters give 256, and the 40 of
    // UserName give 41.
    EXPECT_EQ(intAt("Passwords.dat", 284 + 259), 256);
    EXPECT_EQ(intAt("Passwords.dat", 284 + 267 + 259), 41);

    // Second record: fields, row id, NULL flags of Note, URL and Password, zero to the end.
    const std::size_t second = H + slot;
    EXPECT_EQ(textAt(dat, second), "a.com");
    EXPECT_EQ(textAt(dat, second + 256), "al");
    // The four bytes of the row id follow the 850 bytes of fields.
    EXPECT_EQ(intAt("Passwords.dat", second + 850), 2);
    // One bit per field, lowest first. The row sets fields 0 and 1 and leaves 2, 3 and 4 unset, so
    // the byte is 4 + 8 + 16 = 28, or 0x1C.
    EXPECT_EQ(dat[second + 854], 0x1C);
    for (std::size_t i = second + 855; i < second + slot; ++i) {
        ASSERT_EQ(dat[i], 0) << i;
    }

    // Index file: header, one definition, then the order by Site.
    auto& idx = bytes("Passwords.idx");
    // The definition is a 256-byte name, a field count, one field number, two more bytes and three
    // more, of which the last holds the options. One 4-byte record number per record follows: 16 +
    // 269 + 8 = 293 bytes.
    ASSERT_EQ(idx.size(), 16u + 256 + 4 + 4 + 2 + 3 + 2 * 4);
    // The same state as in the table file, which is what lets the stored order be used at the next
    // open.
    EXPECT_EQ(intAt("Passwords.idx", 0), 2);
    EXPECT_EQ(intAt("Passwords.idx", 4), 1);
    EXPECT_EQ(readLE<double>(&idx[8]), 4.5);
    EXPECT_EQ(textAt(idx, 17), "Site_ndx");
    // One indexed field, and its number is 0, which is Site.
    EXPECT_EQ(intAt("Passwords.idx", 272), 1);
    EXPECT_EQ(intAt("Passwords.idx", 276), 0);
    EXPECT_EQ(idx[284], 1); // options: primary
    // Record 1 holds a.com and record 0 holds b.com, so the order by Site is 1, 0.
    EXPECT_EQ(intAt("Passwords.idx", 285), 1);
    EXPECT_EQ(intAt("Passwords.idx", 289), 0);
    EXPECT_FALSE(files->exists("Passwords.bif"));
    EXPECT_FALSE(files->exists("Passwords.bdf"));
}

TEST_F(TableFilesTest, StringOfFullLengthFillsItsStoredSize) {
    createTable("Categories", {{"Label", ftString, 25}, {"Code", ftString, 2}});
    insertRows("Categories", {row({"None", "00"})});
    const std::size_t record = 284 + 2 * 267;
    // Label takes 25 + 1 bytes, so Code starts at 26. Its two characters and the terminating zero
    // fill its three bytes exactly, leaving no spare byte before the row id.
    auto& dat = bytes("Categories.dat");
    EXPECT_EQ(std::memcmp(&dat[record + 26], "00\0", 3), 0);
    EXPECT_EQ(readRows("Categories"), std::vector<Row>{row({"None", "00"})});

    TLegacyTable table;
    bind(table, "Categories");
    table.Open();
    table.Insert();
    // The third character is refused when the value is set, before any post, so the unfinished
    // insert never reaches the file.
    EXPECT_THROW(table.FieldByName("Code").SetAsString("000"), ELegacyTableError);
}

// A table of version 3.0 in the short layout, built from its documented bytes: 56-byte
// header, 21-byte names, records of R = 26 + 3, F = 1, I = 32.
std::vector<unsigned char> shortLayoutTable() {
    // Two 32-byte field definitions follow the 56-byte header, so records start at 120. A record
    // takes 29 + 32 = 61 bytes, which puts the second one at 181 and the end of the file at 242.
    // The zero filling also ends the strings and leaves the NULL flags clear.
    std::vector<unsigned char> dat(56 + 2 * 32 + 2 * 61, 0);
    writeLE<std::int32_t>(&dat[0], 2);
    dat[4] = 2;
    std::memcpy(&dat[5], "id", 2);
    writeLE<std::int32_t>(&dat[28], 2);
    writeLE<std::int32_t>(&dat[32], 2);
    writeLE<double>(&dat[40], 3.0);
    dat[48] = 252;
    // The state. The index built below carries the same 7, so its order counts as current.
    writeLE<std::int32_t>(&dat[52], 7);
    // A definition holds a length byte and up to 20 characters, the type at 21 and the stored size
    // at 24. The size counts the terminating zero, so 26 and 3 mean 25 and 2 characters.
    auto field = [&](std::size_t at, const char* name, std::int32_t size) {
        dat[at] = static_cast<unsigned char>(std::strlen(name));
        std::memcpy(&dat[at + 1], name, std::strlen(name));
        dat[at + 21] = 1;
        writeLE<std::int32_t>(&dat[at + 24], size);
    };
    field(56, "Label", 26);
    field(88, "Code", 3);
    // Label starts the record, Code follows at 26 and the row id at 29. The texts must leave room
    // for a zero after them within 26 and 3 bytes.
    auto record = [&](std::size_t at, const char* label, const char* code, std::int32_t id) {
        std::memcpy(&dat[at], label, std::strlen(label));
        std::memcpy(&dat[at + 26], code, std::strlen(code));
        writeLE<std::int32_t>(&dat[at + 29], id);
    };
    record(120, "Work", "02", 1);
    record(181, "None", "00", 2);
    return dat;
}

std::vector<unsigned char> shortLayoutIndex() {
    // As in the long layout, but the name takes 21 bytes instead of 256: header, name, field
    // count, field number, five more bytes and two record numbers, 58 in total.
    std::vector<unsigned char> idx(16 + 21 + 4 + 4 + 5 + 8, 0);
    writeLE<std::int32_t>(&idx[0], 7);
    writeLE<std::int32_t>(&idx[4], 1);
    writeLE<double>(&idx[8], 3.0);
    idx[16] = 8;
    std::memcpy(&idx[17], "Code_ndx", 8);
    writeLE<std::int32_t>(&idx[37], 1);
    // Field number 1 is Code.
    writeLE<std::int32_t>(&idx[41], 1);
    idx[49] = ixPrimary;
    // Record 1 has code "00" and record 0 has "02", so the ascending order is 1, 0.
    writeLE<std::int32_t>(&idx[50], 1);
    writeLE<std::int32_t>(&idx[54], 0);
    return idx;
}

TEST_F(TableFilesTest, ShortLayoutTableIsReadAndKeepsItsLayoutWhenChanged) {
    files->put("Categories.dat", shortLayoutTable());
    files->put("Categories.idx", shortLayoutIndex());
    EXPECT_EQ(readRows("Categories", "Code"),
              (std::vector<Row>{row({"None", "00"}), row({"Work", "02"})}));

    TLegacyTable table;
    bind(table, "Categories");
    table.SetIndexFieldNames("Code");
    // Ordered by Code, the table opens on "None", the second record in the file. The edit below
    // therefore changes the bytes at 181.
    table.Open();
    table.Edit();
    table.FieldByName("Label").SetAsString("Nothing");
    table.Post();
    table.Close();

    auto& dat = bytes("Categories.dat");
    // Size, version and field offsets stay those of the short layout: writing a record must not
    // convert the file. One post moves the state from 7 to 8.
    EXPECT_EQ(dat.size(), 120u + 2 * 61);
    EXPECT_EQ(readLE<double>(&dat[40]), 3.0);
    EXPECT_EQ(intAt("Categories.dat", 52), 8);
    EXPECT_EQ(textAt(dat, 181), "Nothing");
    // Label is not part of the index, so the order stays as it was and the index file may differ
    // from its original in the state alone.
    auto expectedIdx = shortLayoutIndex();
    writeLE<std::int32_t>(&expectedIdx[0], 8);
    EXPECT_EQ(bytes("Categories.idx"), expectedIdx);
}

TEST_F(TableFilesTest, FileLongerThanItsRecordsIsCutWhenOpened) {
    createTable("Categories", {{"Label", ftString, 25}, {"Code", ftString, 2}});
    insertRows("Categories", {row({"None", "00"})});
    db.Close();
    const std::size_t size = bytes("Categories.dat").size();
    // The 100 extra bytes are more than one 61-byte record, so they could pass for another row if
    // the length of the file decided. The count in the header does, and opening cuts the rest off.
    bytes("Categories.dat").resize(size + 100, 0xEE);
    EXPECT_EQ(readRows("Categories"), std::vector<Row>{row({"None", "00"})});
    EXPECT_EQ(bytes("Categories.dat").size(), size);
}

// Reads of one file stop where a damaged page begins, as the container's reads do.
class DamagedFiles : public ForwardingFiles {
public:
    // The damaged range includes its first offset and excludes its last.
    DamagedFiles(std::shared_ptr<InnerFileSystem> inner, std::string name, std::uint64_t from,
                 std::uint64_t to)
        : ForwardingFiles(std::move(inner)), name_(std::move(name)), from_(from), to_(to) {}
    // Files with another name are passed on as they are. Creating a file is not overridden, so a
    // newly created one has no damage either.
    std::unique_ptr<InnerFile> open(const std::string& name, bool writable) override {
        auto file = ForwardingFiles::open(name, writable);
        return name == name_ ? std::make_unique<Damaged>(std::move(file), from_, to_)
                             : std::move(file);
    }

private:
    class Damaged : public InnerFile {
    public:
        Damaged(std::unique_ptr<InnerFile> file, std::uint64_t from, std::uint64_t to)
            : file_(std::move(file)), from_(from), to_(to) {}
        std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
            // A read that starts inside the range gets nothing; one that starts at its end or
            // later is unaffected.
            if (offset >= from_ && offset < to_) {
                return 0;
            }
            // A read that runs into the range is shortened to the part before it. With damage from
            // 300, a read of 500 bytes at 0 returns at most 300.
            if (offset < from_ && offset + count > from_) {
                count = from_ - offset;
            }
            return file_->readAt(offset, buffer, count);
        }
        void writeAt(std::uint64_t offset, const void* data, std::size_t count) override {
            file_->writeAt(offset, data, count);
        }
        // The full size is still reported, so the damage cannot be noticed from the length of the
        // file, but only from a read that returns too little.
        std::uint64_t size() override { return file_->size(); }
        void setSize(std::uint64_t size) override { file_->setSize(size); }
        bool writable() const override { return file_->writable(); }

    private:
        std::unique_ptr<InnerFile> file_;
        std::uint64_t from_, to_;
    };
    std::string name_;
    std::uint64_t from_, to_;
};

TEST_F(TableFilesTest, DamagedPagesFailHeadersAndRecordsAlike) {
    createTable("Passwords", kOlderPasswordFields);
    insertRows("Passwords", {row({"a", "1"}), row({"b", "2"}), row({"c", "3"})});
    db.Close();
    const std::uint64_t H = 284 + 5 * 267;
    struct Case {
        std::string file;
        std::uint64_t from, to;
        std::string outcome;
    };
    const Case cases[] = {
        {"Passwords.dat", H + 882, H + std::size_t{2} * 882,
         "TLegacyDataManager.ReadRecords - table \"Passwords\" is damaged: record 2 cannot be "
         "read."},
        {"Passwords.dat", 300, 400, kStreamReadError},
        {"Passwords.idx", 100, 200, kStreamReadError},
    };
    for (const auto& c : cases) {
        auto damaged = std::make_shared<DamagedFiles>(files, c.file, c.from, c.to);
        TLegacyDatabase broken(std::make_shared<FixedStore>(damaged));
        broken.SetDatabaseName("Broken");
        TLegacyTable table;
        table.SetDatabaseName("Broken");
        table.SetTableName("Passwords");
        std::string outcome;
        try {
            table.Open();
            for (table.First(); !table.Eof(); table.Next()) {
                outcome += table.Fields(0).AsString() + "|" + table.Fields(1).AsString() + " ";
            }
        } catch (const ELegacyTableError& e) {
            outcome = e.Message();
        }
        EXPECT_EQ(outcome, c.outcome) << c.file << " " << c.from;
    }
}

// The first two doubles are written at offsets 40 and 268, where the short and the long layout
// keep their version. The last two fields are the expected result.
struct VersionCase {
    const char* what;
    double at40;
    double at268;
    std::size_t fileSize;
    double version;
    HeaderLayout layout;
};

TEST(TableVersionTest, VersionAndLayoutAreRecognised) {
    // Where neither offset gives an acceptable version, the result is 2.1 in the short layout. The
    // bounds are tested from outside: 1.11 is too low, 4.501 too high, and a file of exactly 272
    // bytes too short for the long layout. A value of 3.0 at offset 268 is not accepted either.
    const VersionCase cases[] = {
        {"short layout", 3.0, 0, 1000, 3.0, HeaderLayout::Short},
        {"4.5 at offset 40 is short", 4.5, 0, 1000, 4.5, HeaderLayout::Short},
        {"long layout", 0, 4.5, 1000, 4.5, HeaderLayout::Long},
        {"1.11 is not above 1.11", 1.11, 0, 1000, 2.1, HeaderLayout::Short},
        {"long version needs more than 272 bytes", 0, 4.5, 272, 2.1, HeaderLayout::Short},
        {"4.501 at 40 is not a version", 4.501, 4.5, 1000, 4.5, HeaderLayout::Long},
        {"nothing recognisable", 7.0, 3.0, 1000, 2.1, HeaderLayout::Short},
    };
    for (const auto& c : cases) {
        // The buffer has 284 zeroed bytes in each case; the file size is passed as a separate
        // number, so the length rule is tested without shortening the buffer.
        unsigned char start[284] = {};
        writeLE<double>(start + 40, c.at40);
        writeLE<double>(start + 268, c.at268);
        double version = 0;
        HeaderLayout layout{};
        recogniseVersion(start, sizeof start, c.fileSize, version, layout);
        EXPECT_EQ(version, c.version) << c.what;
        EXPECT_EQ(layout, c.layout) << c.what;
    }
}

TEST_F(TableFilesTest, UnreadableVersionsAreRefusedWithTheirMessages) {
    struct Case {
        double version;
        bool readOnly;
        const char* message;
    };
    // 4.5005 is below the 4.501 limit, so it is recognised as a version, yet it is newer than
    // 4.50; with two decimals both print alike. The two cases of 2.0 differ in the read-only flag
    // alone, which shows that it is checked before the age of the table.
    const Case cases[] = {
        {4.5005, false,
         "Error in TLegacyDataManager.OpenTable - Invalid db engine version in file "
         "Categories.dat (version = 4.50, internalCurrentVersion = 4.50) !"},
        {2.0, true,
         "Error in TLegacyDataManager.ConvertToCurrentTable - table is in ReadOnly mode!"},
        {2.0, false,
         "Error in TLegacyDataManager.ConvertToCurrentTable - tables older than version 2.199 "
         "cannot be converted."},
    };
    for (const auto& c : cases) {
        auto dat = shortLayoutTable();
        // Overwrites the 3.0 of the short layout, leaving the rest of the table valid, so the
        // version is the reason for the refusal.
        writeLE<double>(&dat[40], c.version);
        files->put("Categories.dat", dat);
        files->setReadOnly(c.readOnly);
        TLegacyTable table;
        bind(table, "Categories");
        try {
            table.Open();
            ADD_FAILURE() << c.version;
        } catch (const ELegacyTableError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // Cleared again so that the next case puts its file while the inner files are writable.
        files->setReadOnly(false);
    }
}

} // namespace
} // namespace korvane::legacy::test
