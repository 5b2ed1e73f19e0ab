/*
 * Checks the byte locks of File between real processes. The test process holds one File while a
 * forked LockingChild opens the same path and tries the same bytes on command. Each order waits
 * for its answer, or for the child's end, so the steps of both processes run in a fixed sequence
 * without sleeps. The file has to exist before a child is made, since the child only opens it.
 */
#include "platform/os/File.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane {
namespace {

// A child process with its own open of the file, taking orders over a pipe:
// 'L' lock the byte, 'U' unlock it, 'Q' quit (locks die with the process).
class LockingChild {
public:
    LockingChild(const std::string& path, uint64_t position,
                 FileAccess access = FileAccess::ReadWrite) {
        // One pipe for each direction, both made before the fork so that the two processes share
        // them.
        if (pipe(orders_) != 0 || pipe(answers_) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            // Opened after the fork, so the child has an open of its own and its locks compete
            // with the parent's. The child never leaves this block: _exit ends it without running
            // the destructors and test code it copied from the parent.
            File f = File::open(path, access, FileShare::Shared);
            char order;
            while (read(orders_[0], &order, 1) == 1) {
                char answer = 'y';
                if (order == 'L')
                    answer = f.tryLockByte(position) ? 'y' : 'n';
                else if (order == 'U')
                    f.unlockByte(position);
                else
                    _exit(0);
                if (write(answers_[1], &answer, 1) != 1)
                    _exit(1);
            }
            _exit(0);
        }
    }
    // send('Q') reaps the child; a second wait would wait for any other child.
    ~LockingChild() {
        if (pid_ > 0)
            send('Q');
    }
    // True means the child answered 'y'; a refused lock and a broken pipe both give false. 'Q' has
    // no answer, so the wait for the process takes its place, and once it returns the child's
    // locks are gone. Setting pid_ to -1 keeps the destructor from quitting the child twice.
    bool send(char order) {
        char answer = 0;
        if (write(orders_[1], &order, 1) != 1)
            return false;
        if (order == 'Q') {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return true;
        }
        return read(answers_[0], &answer, 1) == 1 && answer == 'y';
    }

private:
    int orders_[2]{};
    int answers_[2]{};
    pid_t pid_ = -1;
};

TEST(ByteLock, ExcludesOtherProcessUntilUnlockOrExit) {
    test::TempDir dir;
    std::string path = dir.file("db");
    File mine = File::create(path, FileShare::Shared);
    mine.writeAt("0123456789", 10, 0);

    LockingChild child(path, 3);
    ASSERT_TRUE(child.send('L'));
    EXPECT_TRUE(mine.isByteLockedByOther(3));
    EXPECT_FALSE(mine.tryLockByte(3));
    EXPECT_FALSE(mine.lockByte(3, RetryPolicy{3, std::chrono::milliseconds(1)}));
    // Neighbouring bytes are separate locks.
    EXPECT_TRUE(mine.tryLockByte(4));

    ASSERT_TRUE(child.send('U'));
    EXPECT_FALSE(mine.isByteLockedByOther(3));
    EXPECT_TRUE(mine.tryLockByte(3));
    EXPECT_FALSE(child.send('L'));
    mine.unlockByte(3);

    ASSERT_TRUE(child.send('L'));
    EXPECT_FALSE(mine.tryLockByte(3));
    // The child quits without unlocking, so only its exit can have freed byte 3.
    child.send('Q');
    EXPECT_TRUE(mine.tryLockByte(3));
}

TEST(ByteLock, RangeIsTakenWholeOrNotAtAll) {
    test::TempDir dir;
    std::string path = dir.file("db");
    File mine = File::create(path, FileShare::Shared);
    mine.writeAt("0123456789", 10, 0);
    LockingChild holderOf3(path, 3);
    ASSERT_TRUE(holderOf3.send('L'));

    struct Case {
        uint64_t position, count;
        // Byte 3 is held by the child. 0+3 covers bytes 0 to 2 and 4+6 covers 4 to 9, so both pass
        // just beside it; 2+2 covers 2 and 3 and must fail.
        bool taken;
    } cases[] = {{0, 3, true}, {4, 6, true}, {3, 1, false}, {0, 10, false}, {2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "+" << c.count);
        EXPECT_EQ(mine.tryLockBytes(c.position, c.count), c.taken);
        if (c.taken)
            mine.unlockBytes(c.position, c.count);
        // Taken or not, nothing of the range stays held.
        LockingChild other(path, c.position == 3 ? 4 : c.position);
        // Tries the first byte of the range, or byte 4 when the range starts at the held byte 3.
        // After the refused 2+2, byte 2 must be free: a partial lock would show here.
        EXPECT_TRUE(other.send('L'));
    }

    // A range held keeps others off every byte of it until unlocked.
    ASSERT_TRUE(mine.tryLockBytes(5, 3));
    // Bytes 5 to 7 are held, so 7 is the last of them; a range one byte short would let this child
    // in.
    LockingChild holderOf7(path, 7);
    EXPECT_FALSE(holderOf7.send('L'));
    mine.unlockBytes(5, 3);
    EXPECT_TRUE(holderOf7.send('L'));
}

TEST(ByteLock, ReadersShareTheByteAndKeepWritersOut) {
    test::TempDir dir;
    std::string path = dir.file("db");
    // This writable File is a temporary and closes with the statement, leaving only the readers
    // and the writer below.
    File::create(path, FileShare::Shared).writeAt("0123456789", 10, 0);
    File reader = File::open(path, FileAccess::Read, FileShare::Shared);
    ASSERT_TRUE(reader.tryLockByte(3));

    // The access of the open decides the kind of lock: files opened for reading share the byte,
    // one opened for writing needs it alone.
    LockingChild otherReader(path, 3, FileAccess::Read);
    LockingChild writer(path, 3);
    EXPECT_TRUE(otherReader.send('L'));
    EXPECT_FALSE(writer.send('L'));
    reader.unlockByte(3);
    EXPECT_FALSE(writer.send('L')) << "the other reader still holds it";
    ASSERT_TRUE(otherReader.send('U'));
    EXPECT_TRUE(writer.send('L'));
    EXPECT_FALSE(reader.tryLockByte(3));
}

// Classic POSIX record locks of a process vanish when it closes any descriptor of the file. The
// second File here is opened and closed at once, and the first one's lock must still keep the
// child out.
TEST(ByteLock, SurvivesAnotherDescriptorOfTheSameFileClosing) {
    test::TempDir dir;
    std::string path = dir.file("db");
    File holder = File::create(path, FileShare::Shared);
    ASSERT_TRUE(holder.tryLockByte(0));
    { File::open(path, FileAccess::Read, FileShare::Shared); }

    LockingChild child(path, 0);
    EXPECT_FALSE(child.send('L'));
}

} // namespace
} // namespace korvane
