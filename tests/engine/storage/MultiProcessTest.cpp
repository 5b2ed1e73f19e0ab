/*
 * Checks how several processes share one database file: who gets write access, which locks block
 * whom, and how a commit cut short by a dying process is undone. The fixture creates a real file
 * in a temporary folder; a test then holds a lock, a session or an open file in the parent and
 * forks children that open the same path. A child hands back nothing but its exit code, so results
 * and native errors are folded into one small number.
 */
#include "engine/errors/NativeErrors.h"
#include "engine/storage/IntegrityCheck.h"
#include "engine/storage/InternalFile.h"
#include "engine/storage/TableFiles.h"
#include "tests/engine/storage/TestDatabase.h"
#include "tests/support/PassThroughFileSystem.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::engine {
namespace {

// Runs body in a child process and returns its exit code; the child never returns into
// the test framework.
int inChild(const std::function<int()>& body) {
    // The child is a copy of the parent, so body may read the test's locals by reference, but what
    // it writes to them never reaches the parent.
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            // 98 differs from the 0, 1 and 3 the bodies use themselves, so an unexpected exception
            // is not taken for a result.
            code = 98;
        }
        // Leaves without running the static destructors and exit handlers inherited from the
        // parent, or flushing its buffered output a second time. The locals of body are already
        // gone by now, so its files are closed.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which no exit code can equal, so the comparison in the
    // test fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The native error the action raises, as a child process's exit code can carry it (its low
// byte); 0 for none.
int errorExitCode(const std::function<void()>& action) {
    // An exit status keeps eight bits: 20090 comes back as 20090 % 256 = 122. Expected codes have
    // to be reduced the same way before they are compared.
    return static_cast<int>(nativeErrorOf(action) % 256);
}

// The real file system, except that the process dies at the n-th write to the database.
class DyingFileSystem : public korvane::test::PassThroughFileSystem {
public:
    DyingFileSystem(std::string database, int dieAtWrite)
        : database_(std::move(database)), dieAt_(dieAtWrite) {}
    std::unique_ptr<FileHandle> open(const std::string& path, FileAccess access,
                                     FileShare share) override {
        auto file = osFileSystem().open(path, access, share);
        // The journal and other files get plain handles, so their writes do not move the count.
        if (path != database_)
            return file;
        // The handle keeps a reference to this object, which therefore has to outlive the database
        // file using it; the tests declare it first.
        return std::make_unique<Dying>(std::move(file), *this);
    }

private:
    struct Dying : FileHandle {
        Dying(std::unique_ptr<FileHandle> file, DyingFileSystem& owner)
            : inner(std::move(file)), fs(owner) {}
        size_t readAt(void* b, size_t n, uint64_t o) override { return inner->readAt(b, n, o); }
        void writeAt(const void* b, size_t n, uint64_t o) override {
            // The process ends before the write is passed on: with dieAt_ 2 exactly one write has
            // reached the file. No destructor runs, so the dying process can neither undo its
            // commit nor remove its journal.
            if (++fs.writes_ == fs.dieAt_)
                _exit(3);
            inner->writeAt(b, n, o);
        }
        uint64_t size() override { return inner->size(); }
        void resize(uint64_t s) override { inner->resize(s); }
        void sync() override { inner->sync(); }
        bool tryLockByte(uint64_t p) override { return inner->tryLockByte(p); }
        bool lockByte(uint64_t p, const RetryPolicy& r) override { return inner->lockByte(p, r); }
        void unlockByte(uint64_t p) override { inner->unlockByte(p); }
        bool isByteLockedByOther(uint64_t p) override { return inner->isByteLockedByOther(p); }
        std::unique_ptr<FileHandle> inner;
        DyingFileSystem& fs;
    };
    std::string database_;
    int dieAt_;
    int writes_ = 0;
};

class MultiProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDatabaseRequest request;
        request.fileName = path;
        request.password = SecretString("Master");
        TABSDatabaseFile::CreateDatabase(request);
    }
    OpenDatabaseRequest request(bool exclusive = false) {
        OpenDatabaseRequest r;
        r.fileName = path;
        r.password = SecretString("Master");
        r.exclusive = exclusive;
        r.lockRetry = RetryPolicy{3, std::chrono::milliseconds(1)};
        return r;
    }
    TABSTableDefinitions oneField() {
        TABSTableDefinitions defs;
        defs.fields = {stringField("Site", 255)};
        return defs;
    }

    test::TempDir folder;
    std::string path = folder.file("Data.abs");
};

TEST_F(MultiProcessTest, SecondProcessConnectsReadOnlyWhileTheFirstHoldsTheFile) {
    auto readOnlyInChild = [&] {
        return inChild([&] {
            TABSDatabaseFile file;
            file.Open(request());
            auto session = file.Connect();
            return session->readOnly() ? 1 : 0;
        });
    };
    {
        TABSDatabaseFile file;
        file.Open(request());
        auto first = file.Connect();
        auto second = file.Connect();
        EXPECT_FALSE(second->readOnly());
        // The connection that took the lock goes, while second keeps the file in use; the child
        // must still be turned down to read-only.
        first.reset();
        EXPECT_EQ(readOnlyInChild(), 1) << "the lock outlives the connection that took it";
    }
    EXPECT_EQ(readOnlyInChild(), 0);
}

TEST_F(MultiProcessTest, SingleUserConnectMeetingABytePeerHeldFallsBackOrRefuses) {
    TABSDatabaseFile holder;
    holder.Open(request());
    // Position in the file of the first session byte: the start of the page, past the page header
    // and the header of the internal file stored in it. With kDefaultMaxConnections bytes, the
    // last one is at area + kDefaultMaxConnections - 1.
    const uint64_t area = holder.pageManager().layout().pageOffset(holder.activeSessionsPageNo()) +
                          kPageHeaderSize + kInternalFileHeaderSize;
    struct Case {
        const char* what;
        uint64_t position;
        int result; // 1 read-only, else the native error
    } cases[] = {
        {"first byte: a single-user peer", area, 1},
        {"a later byte: a multi-user peer", area + 7,
         static_cast<int>(nativeError::MixedUserModes % 256)},
        {"last byte", area + TABSDatabaseFile::kDefaultMaxConnections - 1,
         static_cast<int>(nativeError::MixedUserModes % 256)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(holder.pageManager().LockByte(c.position));
        int result = inChild([&] {
            int code = 0;
            int error = errorExitCode([&] {
                TABSDatabaseFile file;
                file.Open(request());
                code = file.Connect()->readOnly() ? 1 : 0;
            });
            // A raised error wins over code. A connection with write access would give 0, which
            // none of the cases expects.
            return error ? error : code;
        });
        EXPECT_EQ(result, c.result) << c.what;
        holder.pageManager().UnlockByte(c.position);
    }
    // Nothing stays taken by a refused connect: a later one gets the whole area.
    EXPECT_EQ(inChild([&] {
                  TABSDatabaseFile file;
                  file.Open(request());
                  return file.Connect()->readOnly() ? 1 : 0;
              }),
              0);
}

TEST_F(MultiProcessTest, ExclusiveOpenKeepsOthersOut) {
    TABSDatabaseFile file;
    file.Open(request(true));
    // An ordinary request is enough to fail here, and it fails in Open, before any Connect.
    EXPECT_EQ(inChild([&] { return errorExitCode([&] { TABSDatabaseFile().Open(request()); }); }),
              static_cast<int>(nativeError::CannotOpenFile % 256));
}

TEST_F(MultiProcessTest, LocksHeldElsewhereGiveTheirErrorsAfterTheRetries) {
    TABSDatabaseFile file;
    file.Open(request());
    const FileLayout& layout = file.pageManager().layout();
    struct Case {
        const char* what;
        uint64_t position;
        std::function<void(TABSDatabaseFile&, StorageSession&)> action;
        uint32_t code;
    } cases[] = {
        {"header, taken by open and commit", layout.headerLockPosition(),
         [](TABSDatabaseFile&, StorageSession&) {}, nativeError::DatabaseLocked},
        {"object id", layout.objectIdOffset(),
         [](TABSDatabaseFile&, StorageSession& s) { s.GetNextObjectID(); },
         nativeError::ObjectIdLocked},
        {"create table", layout.tablesLockPosition(),
         [this](TABSDatabaseFile& f, StorageSession& s) { CreateTable(f, s, "T", oneField()); },
         nativeError::TablesLocked},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(file.pageManager().LockByte(c.position));
        int result = inChild([&] {
            return errorExitCode([&] {
                TABSDatabaseFile other;
                other.Open(request());
                // Made directly on the page manager, without Connect. In the header case the
                // action is empty, because Open itself already needs the held byte; in the other
                // two Open succeeds and the action meets the lock.
                StorageSession session(other.pageManager());
                c.action(other, session);
            });
        });
        EXPECT_EQ(result, static_cast<int>(c.code % 256)) << c.what;
        file.pageManager().UnlockByte(c.position);
    }
}

TEST_F(MultiProcessTest, JournalOfALiveWriterIsLeftAlone) {
    TABSDatabaseFile writer;
    writer.Open(request());
    uint64_t headerLock = writer.pageManager().layout().headerLockPosition();
    ASSERT_TRUE(writer.pageManager().LockByte(headerLock));
    // A journal still being written, as a committing writer has it.
    osFileSystem().create(path + "-journal", FileShare::Shared)->writeAt("KVROLL", 6, 0);
    auto openInChild = [&] {
        return inChild([&] { return errorExitCode([&] { TABSDatabaseFile().Open(request()); }); });
    };
    // With the header locked, the child may not judge the journal at all: it gives up with the
    // lock's error and leaves the file there.
    EXPECT_EQ(openInChild(), static_cast<int>(nativeError::DatabaseLocked % 256));
    EXPECT_TRUE(osFileSystem().exists(path + "-journal"));
    writer.pageManager().UnlockByte(headerLock);
    EXPECT_EQ(openInChild(), 0);
    // Never synced, so never applied: left for the next commit to overwrite.
    EXPECT_TRUE(osFileSystem().exists(path + "-journal"));
}

TEST_F(MultiProcessTest, ReaderWithReadAccessHoldsTheHeaderAgainstWriters) {
    TABSDatabaseFile reader;
    OpenDatabaseRequest readOnly = request();
    readOnly.readOnly = true;
    reader.Open(readOnly);
    auto createInChild = [&] {
        return inChild([&] {
            return errorExitCode([&] {
                TABSDatabaseFile writer;
                writer.Open(request());
                auto session = writer.Connect();
                CreateTable(writer, *session, "T", oneField());
            });
        });
    };
    // A file opened for reading can still take the header lock, and that alone has to stop a
    // writer in another process.
    reader.pageManager().lockHeader();
    EXPECT_EQ(createInChild(), static_cast<int>(nativeError::DatabaseLocked % 256));
    reader.pageManager().unlockHeader();
    EXPECT_EQ(createInChild(), 0);
}

TEST_F(MultiProcessTest, ChangesMadeAcrossAnotherProcessesCommitAreRefused) {
    TABSDatabaseFile file;
    file.Open(request());
    // Both processes connect with true, as a plain Connect here would leave the child with a
    // read-only session.
    auto session = file.Connect(true);
    PagePtr list = session->editPage(file.tableListPageNo(), PageType::TableList);
    list->writableData()[70] = 5;
    list->markDirty();
    ASSERT_EQ(inChild([&] {
                  return errorExitCode([&] {
                      TABSDatabaseFile other;
                      other.Open(request());
                      auto theirs = other.Connect(true);
                      CreateTable(other, *theirs, "Categories", oneField());
                  });
              }),
              0);
    // The pending change rests on a table list that the child has since replaced; writing it would
    // overwrite the child's table, so the commit is refused.
    EXPECT_EQ(errorExitCode([&] { session->ApplyChanges(); }),
              static_cast<int>(nativeError::ChangedByOtherProcess % 256));
    // Drops the stale edit, so that the list read after catching up is the child's and not this
    // session's own copy.
    session->CancelChanges();
    EXPECT_TRUE(session->Resynchronise());
    EXPECT_EQ(TABSTableListFile(*session, file.tableListPageNo()).GetTablesList(),
              std::vector<std::string>{"Categories"});
    auto problems = CheckIntegrity(file);
    // The message after << is only evaluated when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(MultiProcessTest, WriterThatDiesMidCommitIsRolledBackByTheNextOpen) {
    {
        TABSDatabaseFile file;
        file.Open(request());
        auto session = file.Connect();
        CreateTable(file, *session, "Passwords", oneField());
    }
    // Writes of a commit to the database: header marked, pages, header complete.
    for (int dieAt : {1, 2, 4}) {
        SCOPED_TRACE(dieAt);
        int result = inChild([&] {
            // Dying at write n leaves n - 1 writes in the file: none for 1, the header mark alone
            // for 2, three writes for 4.
            DyingFileSystem dying(path, dieAt);
            TABSDatabaseFile file(dying);
            file.Open(request());
            auto session = file.Connect();
            CreateTable(file, *session, "Categories", oneField());
            return 0;
        });
        ASSERT_EQ(result, 3);
        ASSERT_TRUE(osFileSystem().exists(path + "-journal"));
        TABSDatabaseFile file;
        // This plain open does the rollback. It leaves the database as it was before the child, so
        // the next round starts from the same state.
        file.Open(request());
        EXPECT_FALSE(file.repairNeeded());
        auto session = file.Connect();
        EXPECT_EQ(TABSTableListFile(*session, file.tableListPageNo()).GetTablesList(),
                  std::vector<std::string>{"Passwords"});
        auto problems = CheckIntegrity(file);
        EXPECT_TRUE(problems.empty()) << problems.front();
        EXPECT_FALSE(osFileSystem().exists(path + "-journal"));
    }
}

TEST_F(MultiProcessTest, WriterThatDiesMidCommitIsRolledBackByAProcessThatHasTheFileOpen) {
    TABSDatabaseFile survivor;
    survivor.Open(request());
    // No Connect here: it would hold the session lock and leave the child read-only, unable to
    // create its table.
    StorageSession session(survivor.pageManager());
    ASSERT_EQ(inChild([&] {
                  DyingFileSystem dying(path, 2);
                  TABSDatabaseFile file(dying);
                  file.Open(request());
                  auto theirs = file.Connect();
                  CreateTable(file, *theirs, "Categories", oneField());
                  return 0;
              }),
              3);
    ASSERT_TRUE(osFileSystem().exists(path + "-journal"));
    // No new open takes place, so catching up has to find the journal and roll it back. It reports
    // no change because the contents are again those the survivor knows.
    EXPECT_FALSE(session.Resynchronise()) << "the file is back where this process saw it";
    EXPECT_FALSE(osFileSystem().exists(path + "-journal"));
    EXPECT_TRUE(TABSTableListFile(session, survivor.tableListPageNo()).GetTablesList().empty());
    auto problems = CheckIntegrity(survivor);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

} // namespace
} // namespace korvane::engine
