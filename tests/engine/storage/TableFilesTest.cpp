/*
 * Checks how table definitions become bytes and back, and how tables are created, found, renamed
 * and deleted in a database file. The first two tests work on byte vectors alone and need no
 * database. The others share a fixture that builds a database in memory and hands them a file and
 * a session. Where a test reopens between a change and its check, the result must come from what
 * was stored, not from objects the earlier session held. The last test goes below tables, to the
 * chain of pages that holds one internal file.
 */
#include "engine/storage/TableFiles.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/IntegrityCheck.h"
#include "engine/storage/InternalFile.h"
#include "tests/engine/storage/TestDatabase.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using korvane::test::MemoryFileSystem;
constexpr char kPath[] = "/db/Data.abs";

// Object ids and root pages are left unset here, because CreateTable is expected to fill in the
// ids. The constraint is tied to its index by name: its ownerName repeats the index name
// Label_ndx, so the two must change together.
TABSTableDefinitions categoriesTable() {
    TABSTableDefinitions defs;
    defs.fields = {stringField("Label", 25), stringField("Code", 2)};
    TABSIndexDef index;
    index.name = "Label_ndx";
    index.unique = true;
    index.columns = {{"Label", false, true, 20}};
    defs.indexes = {index};
    TABSConstraintDef unique;
    unique.type = TABSConstraintType::ctUnique;
    unique.name = "C_Unique$Label";
    unique.tableName = "Categories";
    unique.ownerName = "Label_ndx";
    unique.columns = {{-1, "Label"}};
    defs.constraints = {unique};
    return defs;
}

TEST(TableDefinitionsTest, StreamHasTheFileLayout) {
    TABSTableDefinitions defs;
    TABSFieldDefinition code = stringField("Code", 2);
    code.objectId = 5;
    defs.fields = {code};
    TABSIndexDef index;
    index.name = "Ix";
    index.objectId = 6;
    index.unique = true;
    index.rootPageNo = 9;
    index.columns = {{"Code", true, false, 20}};
    // Differs from the first index only in being temporary. The expected bytes count one stored
    // index, so toStream must leave this one out.
    TABSIndexDef temporary = index;
    temporary.temporary = true;
    defs.indexes = {index, temporary};
    TABSConstraintDef notNull;
    notNull.type = TABSConstraintType::ctNotNull;
    notNull.name = "NN";
    notNull.objectId = 7;
    notNull.schemaId = 0;
    notNull.tableId = 4;
    notNull.ownerId = 5;
    notNull.tableName = "T";
    notNull.ownerName = "Code";
    defs.constraints = {notNull};
    defs.recordPageIndexRootPageNo = 8;

    // Integers are little-endian, so page 9 is 9, 0, 0, 0. The constraint's owner names carry two
    // lengths: a byte count for the whole string, then the string with its own length byte. "T"
    // becomes 2, 1, 'T' and "Code" becomes 5, 4 and its four letters. The BLOB-page root was never
    // set, so its default of -1 is written as four 0xFF bytes.
    const std::vector<uint8_t> expected = {
        1, 0,   0,   0,                              // one field
        4, 'C', 'o', 'd', 'e',  5,    0,    0,    0, // name, id
        2, 2,   2,   0,   0,    0,                   // varchar, string, size 2
        1, 0,   0,   0,   0,    0,    0,    0,    0,   0,   0,   0, 0, 0, 0, 0, // step 1, initial 0
        0, 0,   0,   0,   0,    0,    0,    0,    0,   0,   0,   0, 0, 0, 0, 0, // minimum, maximum
        0,                                                                      // no wrap
        0, 1,                                                       // default: no type, null
        1, 0,   0,   0,                                             // one stored index
        2, 'I', 'x', 6,   0,    0,    0,    0,    1,   0,           // name, id, B-tree, unique
        1, 0,   0,   0,   9,    0,    0,    0,                      // one column, root page 9
        4, 'C', 'o', 'd', 'e',  1,    0,    20,   0,   0,   0,      // column: descending, 20 bytes
        1, 0,   0,   0,                                             // one constraint
        3, 2,   'N', 'N', 7,    0,    0,    0,                      // not null, name, id
        0, 0,   0,   0,   4,    0,    0,    0,    5,   0,   0,   0, // schema, table, column ids
        1, 0,   2,   1,   'T',  5,    4,    'C',  'o', 'd', 'e',    // names, each sized by a byte
        8, 0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, // record-page and BLOB-page roots
    };
    EXPECT_EQ(defs.toStream(), expected);
    defs.indexes.pop_back();
    TABSTableDefinitions back = TABSTableDefinitions::fromStream(expected);
    EXPECT_EQ(back.fields, defs.fields);
    EXPECT_EQ(back.constraints, defs.constraints);
    ASSERT_EQ(back.indexes.size(), 1u);
    EXPECT_EQ(back.indexes[0].rootPageNo, 9);
    EXPECT_TRUE(back.indexes[0].columns[0].descending);
    EXPECT_EQ(back.recordPageIndexRootPageNo, 8);
}

TEST(TableDefinitionsTest, EveryKindRoundTripsAndDamageIsReported) {
    TABSTableDefinitions defs = categoriesTable();
    TABSFieldDefinition blob;
    blob.name = "Picture";
    blob.baseType = TABSBaseFieldType::bftBlob;
    blob.advancedType = TABSAdvancedFieldType::aftBlob;
    blob.blobCompressionAlgorithm = 1;
    blob.blobCompressionLevel = 6;
    blob.blobBlockSize = 65536;
    blob.defaultValue = {TABSBaseFieldType::bftBlob, false, {1, 2, 3}};
    defs.fields.push_back(blob);
    TABSConstraintDef check;
    check.type = TABSConstraintType::ctCheck;
    check.name = "Range";
    check.ownerName = "Code";
    check.minValue = {TABSBaseFieldType::bftVarchar, false, {'0', '0'}};
    check.maxValue = {TABSBaseFieldType::bftVarchar, false, {'9', '9'}};
    // Copied from the unique constraint and given a second column, so a list of more than one
    // column, with both a real id and -1, goes through the round trip.
    TABSConstraintDef primary = defs.constraints[0];
    primary.type = TABSConstraintType::ctPrimaryKey;
    primary.columns.push_back({12, "Code"});
    defs.constraints.push_back(check);
    defs.constraints.push_back(primary);
    defs.blobPageIndexRootPageNo = 44;

    std::vector<uint8_t> stream = defs.toStream();
    TABSTableDefinitions back = TABSTableDefinitions::fromStream(stream);
    EXPECT_EQ(back.fields, defs.fields);
    EXPECT_EQ(back.constraints, defs.constraints);
    EXPECT_EQ(back.blobPageIndexRootPageNo, 44);

    // The cuts give an empty stream, one that ends inside the four-byte field count, one cut
    // midway and one that lacks only its last byte. That byte is the high byte of the BLOB-page
    // root, 44, 0, 0, 0, so it is zero: a reader that filled gaps with zeros would still return
    // 44, and only a length check reports the damage.
    for (size_t cut : {size_t{0}, size_t{3}, stream.size() / 2, stream.size() - 1}) {
        std::vector<uint8_t> damaged(stream.begin(), stream.begin() + cut);
        EXPECT_EQ(nativeErrorOf([&] { TABSTableDefinitions::fromStream(damaged); }),
                  nativeError::DecompressionError)
            << cut;
    }
}

class TableFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        createDatabase(fs, kPath);
        reopen();
    }
    // The session comes from the file, so it is dropped before the file it belongs to is replaced.
    // The first call, from SetUp, finds both pointers empty.
    void reopen() {
        session.reset();
        file = openDatabase(fs, kPath);
        session = file->Connect();
    }
    void expectSound() {
        auto problems = CheckIntegrity(*file);
        // The message is built only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
    }

    // Members are destroyed in reverse order: the session first, then the file, then the file
    // system beneath them. Keep this order of declaration.
    MemoryFileSystem fs;
    std::unique_ptr<TABSDatabaseFile> file;
    std::unique_ptr<StorageSession> session;
};

TEST_F(TableFilesTest, CreatedTableReadsBackAfterReopenAndIsFoundWithoutCase) {
    TABSTableListItem created = CreateTable(
        *file, *session, "Categories", categoriesTable(),
        [](PageStore& store, int32_t tableId, TABSTableDefinitions& defs) {
            // The callback gets the new table's id and may still change the definitions. Root
            // pages set here must be found again after the reopen, which shows that it runs before
            // the definitions are stored.
            defs.recordPageIndexRootPageNo = store.addPage(PageType::TableIndex, tableId)->pageNo();
            defs.indexes[0].rootPageNo = store.addPage(PageType::TableIndex, tableId)->pageNo();
        });
    reopen();
    TABSTableListItem found = FindTable(*file, *session, "CATEGORIES");
    EXPECT_EQ(found.tableName, "Categories");
    EXPECT_EQ(found.tableId, created.tableId);
    TABSTableDefinitions defs = ReadTableDefinitions(*session, found);
    ASSERT_EQ(defs.fields.size(), 2u);
    EXPECT_EQ(defs.fields[1].name, "Code");
    EXPECT_NE(defs.fields[0].objectId, -1);
    EXPECT_NE(defs.fields[0].objectId, defs.fields[1].objectId);
    EXPECT_EQ(session->getPage(defs.recordPageIndexRootPageNo, PageType::TableIndex)->objectId(),
              created.tableId);
    EXPECT_EQ(defs.indexes[0].name, "Label_ndx");
    EXPECT_NE(defs.indexes[0].rootPageNo, -1);
    EXPECT_EQ(ReadTableCounters(*session, found), TABSTableCounters());
    auto first = session->getPage(found.metaDataFilePageNo, PageType::TableMetaData);
    // The header of an internal file takes ten bytes, so index 9 is its last one.
    EXPECT_EQ(first->data()[9], 1) << "definitions are stored zlib-compressed";
    auto locks =
        TABSInternalDBTransactedAccessFile(*session, found.locksFilePageNo, PageType::TableLocks);
    // The 500 matches the connection count that createDatabase passes, which makes 6000 bytes.
    // Changing it there changes this size too.
    EXPECT_EQ(locks.Read().size(), 500u * 12);
    expectSound();
}

TEST_F(TableFilesTest, CatalogueErrors) {
    CreateTable(*file, *session, "Passwords", categoriesTable());
    // The cases run in order on one database, so a table made by one is still there for the next.
    // A missing table gives TableNotFound when looked up, but TableNotExists when deleted or
    // renamed.
    struct Case {
        const char* what;
        std::function<void()> action;
        uint32_t code;
    } cases[] = {
        {"duplicate", [&] { CreateTable(*file, *session, "PASSWORDS", categoriesTable()); },
         nativeError::TableAlreadyExists},
        {"no fields", [&] { CreateTable(*file, *session, "Empty", {}); },
         nativeError::NoFieldsSpecified},
        {"find missing", [&] { FindTable(*file, *session, "Missing"); },
         nativeError::TableNotFound},
        {"delete missing", [&] { DeleteTable(*file, *session, "Missing"); },
         nativeError::TableNotExists},
        {"rename missing", [&] { RenameTable(*file, *session, "Missing", "Other"); },
         nativeError::TableNotExists},
        {"rename onto another",
         [&] {
             // This creation succeeds and only the rename after it fails, which is why Other
             // appears in the final list. The target differs from Passwords in case alone and
             // still counts as taken.
             CreateTable(*file, *session, "Other", categoriesTable());
             RenameTable(*file, *session, "Other", "passwords");
         },
         nativeError::TableAlreadyExists},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nativeErrorOf(c.action), c.code) << c.what;
    TABSTableListFile list(*session, file->tableListPageNo());
    // Tables are listed in order of creation, not by name. Empty is absent, so the refused
    // creation left no entry.
    EXPECT_EQ(list.GetTablesList(), (std::vector<std::string>{"Passwords", "Other"}));
    expectSound();
}

TEST_F(TableFilesTest, DeleteFreesEveryPageAndRenameKeepsTheFiles) {
    // Both numbers are taken before any table exists, as the baseline for the checks after the
    // last deletion.
    int32_t totalBefore = file->pageManager().header().totalPageCount;
    int32_t lastBefore = file->pageManager().header().lastUsedPageNo;
    CreateTable(*file, *session, "Alpha", categoriesTable());
    TABSTableListItem beta = CreateTable(*file, *session, "Beta", categoriesTable());
    RenameTable(*file, *session, "alpha", "Gamma");
    DeleteTable(*file, *session, "Gamma");
    reopen();
    TABSTableListFile list(*session, file->tableListPageNo());
    EXPECT_EQ(list.GetTablesList(), std::vector<std::string>{"Beta"});
    // Beta's metadata must still start on the same page after its neighbour was renamed and
    // deleted.
    EXPECT_EQ(FindTable(*file, *session, "beta").metaDataFilePageNo, beta.metaDataFilePageNo);
    DeleteTable(*file, *session, "Beta");
    reopen();
    EXPECT_EQ(file->pageManager().header().lastUsedPageNo, lastBefore);
    // Freed pages may stay in the file for reuse, so the total need not fall back to its old
    // value, while the last used page must.
    EXPECT_GE(file->pageManager().header().totalPageCount, totalBefore);
    expectSound();
}

TEST_F(TableFilesTest, FailedCreateLeavesNothingBehind) {
    int32_t lastBefore = file->pageManager().freeSpace().lastUsedPageNo();
    EXPECT_THROW(CreateTable(*file, *session, "Broken", categoriesTable(),
                             [](PageStore&, int32_t, TABSTableDefinitions&) {
                                 // Stands for a failure partway through creation. The exception
                                 // must reach the caller of CreateTable unchanged in type.
                                 throw EABSException(1, "index build failed");
                             }),
                 EABSException);
    // Checked before the reopen, so the pages must already be released in the running page
    // manager. The check after the reopen covers the stored table list.
    EXPECT_EQ(file->pageManager().freeSpace().lastUsedPageNo(), lastBefore);
    reopen();
    EXPECT_FALSE(TABSTableListFile(*session, file->tableListPageNo()).TableExists("Broken"));
    expectSound();
}

TEST_F(TableFilesTest, InternalFileGrowsShrinksAndReportsAShortChain) {
    int32_t first =
        TABSInternalDBTransactedAccessFile::Create(*session, PageType::TableMetaData, 1);
    TABSInternalDBTransactedAccessFile internal(*session, first, PageType::TableMetaData);
    // One page holds 4056 bytes of the chain, so this content alone would fill exactly three
    // pages. With the header it is 12168 + 10 = 12178 bytes, ten more than three pages hold.
    std::vector<uint8_t> big(size_t{3} * 4056, 0x5A);
    internal.Write(big);
    EXPECT_EQ(internal.PageNumbers().size(), 4u)
        << "10 header bytes push the content onto a fourth page";
    EXPECT_EQ(internal.Read(), big);
    // Writing less must also release the pages no longer needed, leaving the first page as the
    // whole chain.
    internal.Write({1, 2, 3});
    EXPECT_EQ(internal.PageNumbers().size(), 1u);
    EXPECT_EQ(internal.Read(), (std::vector<uint8_t>{1, 2, 3}));
    // Overwrites the content size, which the header keeps in four bytes from offset 1. A size of
    // 5000 needs two pages, but the chain now has one, so Read must report the missing page
    // instead of returning short content.
    writeLE<int32_t>(session->editPage(first, PageType::TableMetaData)->writableData() + 1, 5000);
    EXPECT_EQ(nativeErrorOf([&] { internal.Read(); }), nativeError::ChainEndsEarly);
}

} // namespace
} // namespace korvane::engine
