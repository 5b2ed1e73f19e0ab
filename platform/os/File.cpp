/*
 * Wraps a Linux file descriptor in an owning object with positioned reads and writes, so no call
 * depends on a current file position. create and open get a descriptor, take the whole-file share
 * lock and only then hand it to a File, which closes it when destroyed. Until that hand-over, each
 * failing step has to close the descriptor itself. Byte locks are a second, separate mechanism on
 * the same descriptor. System errors end in fail, which throws EOSError with the errno value.
 */
#include "File.h"

#include "Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace korvane {
namespace {

// The default reads errno at the call, so a caller that makes another system call first, such as
// close, must save errno and pass it.
[[noreturn]] void fail(const std::string& what, const std::string& path, int err = errno) {
    throw EOSError(what + " '" + path + "': " + systemErrorMessage(err), err);
}

// Every file the programs create holds secrets (vault, journal, copies): owner only.
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;

int openOrFail(const std::string& path, int flags) {
    // The mode counts only when O_CREAT makes a new file. O_CLOEXEC keeps the descriptor from
    // programs started later, which would otherwise hold its locks on after this process closes
    // it.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, kPrivateMode);
    if (fd < 0)
        fail("Cannot open file", path);
    return fd;
}

// Stands in for the Windows share mode: a second exclusive open, or any open beside an
// exclusive one, is refused as a sharing violation.
void applyShareMode(int fd, FileShare share, const std::string& path) {
    if (share == FileShare::Unlocked)
        return;
    // LOCK_NB makes a conflict fail at once instead of waiting for the other holder.
    int op = (share == FileShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (::flock(fd, op) != 0) {
        int err = errno;
        ::close(fd);
        // A conflict is reported as EBUSY, so callers can tell a file in use from other failures.
        fail("File is in use", path, err == EWOULDBLOCK ? EBUSY : err);
    }
}

// The zeroed struct matters: open-file-description locks require l_pid to be 0. A length of 0
// would mean up to the end of the file, so 1 is set explicitly.
struct flock byteLock(short type, uint64_t position) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(position);
    lock.l_len = 1;
    return lock;
}

} // namespace

File::File(int fd, std::string path, FileAccess access)
    : fd_(fd), path_(std::move(path)), access_(access) {}

File::~File() {
    close();
}

// The source is left with -1, so its destructor closes nothing.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), access_(other.access_) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        access_ = other.access_;
    }
    return *this;
}

File File::create(const std::string& path, FileShare share, unsigned mode) {
    // Share mode is checked before truncating so an open file is not emptied under its user.
    int fd = openOrFail(path, O_RDWR | O_CREAT);
    applyShareMode(fd, share, path);
    // A file replaced keeps its old mode through open(); the new contents are private too.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || ::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        fail("Cannot create file", path, err);
    }
    return File(fd, path, FileAccess::ReadWrite);
}

File File::open(const std::string& path, FileAccess access, FileShare share) {
    int fd = openOrFail(path, access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY);
    applyShareMode(fd, share, path);
    return File(fd, path, access);
}

void File::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

size_t File::readAt(void* buffer, size_t count, uint64_t offset) const {
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // pread may return less than asked. For 100 bytes with 60 delivered, the next turn asks for 40
    // at offset + 60; a return of 0 is the end of the file, and 60 is the result.
    while (done < count) {
        ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot read file", path_);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t File::readRunAt(const std::vector<std::span<uint8_t>>& parts, uint64_t offset) const {
    size_t done = 0;
    for (size_t first = 0; first < parts.size();) {
        // One call takes at most IOV_MAX buffers: with a limit of 1024, 2500 parts go in runs of
        // 1024, 1024 and 452.
        const size_t count = std::min<size_t>(parts.size() - first, IOV_MAX);
        std::vector<iovec> run(count);
        size_t bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            run[i] = {parts[first + i].data(), parts[first + i].size()};
            bytes += parts[first + i].size();
        }
        ssize_t n = ::preadv(fd_, run.data(), static_cast<int>(count), static_cast<off_t>(offset));
        if (n < 0 && errno != EINTR)
            fail("Cannot read file", path_);
        // Cut short (or interrupted): the rest of this run part by part, up to the file's end.
        size_t got = n > 0 ? static_cast<size_t>(n) : 0;
        // at is where part i begins within the run, and got how much of the run is filled. With
        // three parts of 100 and got 150, part 0 is passed over, part 1 is read from its byte 50,
        // and part 2 whole.
        for (size_t i = 0, at = 0; i < count && got < bytes; at += run[i].iov_len, ++i)
            if (at + run[i].iov_len > got) {
                const size_t skip = got - at;
                const size_t read = readAt(static_cast<uint8_t*>(run[i].iov_base) + skip,
                                           run[i].iov_len - skip, offset + got);
                got += read;
                // readAt comes back short only at the end of the file, so the total is final:
                // earlier runs plus what this one got.
                if (read < run[i].iov_len - skip)
                    return done + got;
            }
        done += bytes;
        offset += bytes;
        first += count;
    }
    return done;
}

void File::writeAt(const void* buffer, size_t count, uint64_t offset) {
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write file", path_);
        }
        done += static_cast<size_t>(n);
    }
}

void File::writeRunAt(const std::vector<std::span<const uint8_t>>& parts, uint64_t offset) {
    for (size_t first = 0; first < parts.size();) {
        const size_t count = std::min<size_t>(parts.size() - first, IOV_MAX);
        std::vector<iovec> run(count);
        size_t bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            // iovec has no const form; pwritev only reads from the buffers.
            run[i] = {const_cast<uint8_t*>(parts[first + i].data()), parts[first + i].size()};
            bytes += parts[first + i].size();
        }
        ssize_t n = ::pwritev(fd_, run.data(), static_cast<int>(count), static_cast<off_t>(offset));
        if (n < 0 && errno != EINTR)
            fail("Cannot write file", path_);
        // Cut short (or interrupted): the rest of this run part by part.
        size_t done = n > 0 ? static_cast<size_t>(n) : 0;
        // The same walk as in readRunAt, but writeAt either writes everything or throws, so done
        // can move straight to the end of the part.
        for (size_t i = 0, at = 0; i < count && done < bytes; at += run[i].iov_len, ++i)
            if (at + run[i].iov_len > done) {
                const size_t skip = done - at;
                writeAt(static_cast<const uint8_t*>(run[i].iov_base) + skip, run[i].iov_len - skip,
                        offset + done);
                done = at + run[i].iov_len;
            }
        offset += bytes;
        first += count;
    }
}

uint64_t File::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail("Cannot get size of file", path_);
    return static_cast<uint64_t>(st.st_size);
}

// An inode number is unique only within its device, so both are kept. The time is joined into
// nanoseconds: 2 s and 5 ns give 2,000,000,005.
FileStamp fileStampFrom(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

FileStamp File::stamp() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail("Cannot get the state of file", path_);
    return fileStampFrom(st);
}

void File::resize(uint64_t size) {
    // Growing the file adds bytes that read as zero; shrinking it drops what lies beyond the new
    // size.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        fail("Cannot set size of file", path_);
}

// The times of last access and change are left to the system: a commit need not wait for
// them.
void File::sync() {
    if (::fdatasync(fd_) != 0)
        fail("Cannot flush file", path_);
}

bool File::tryLockByte(uint64_t position) {
    struct flock lock = byteLock(access_ == FileAccess::Read ? F_RDLCK : F_WRLCK, position);
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0)
        return true;
    // Either value can mean that another holder has the byte, an ordinary answer here; other
    // errors throw.
    if (errno == EAGAIN || errno == EACCES)
        return false;
    fail("Cannot lock byte of file", path_);
}

// Sleeps between tries but not after the last: the default 4500 tries make 4499 pauses of 20 ms,
// about 90 seconds. With no tries allowed it returns false without touching the byte, and an error
// other than a conflict ends the wait by throwing.
bool File::lockByte(uint64_t position, const RetryPolicy& policy) {
    for (int attempt = 0; attempt < policy.tries; ++attempt) {
        if (tryLockByte(position))
            return true;
        if (attempt + 1 < policy.tries)
            std::this_thread::sleep_for(policy.pause);
    }
    return false;
}

void File::unlockByte(uint64_t position) {
    struct flock lock = byteLock(F_UNLCK, position);
    if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0)
        fail("Cannot unlock byte of file", path_);
}

bool File::isByteLockedByOther(uint64_t position) const {
    // Asks about a write lock because that conflicts with shared and exclusive locks alike.
    // Nothing is taken: the system overwrites the struct with a conflicting lock, or sets its type
    // to F_UNLCK when there is none. The answer may be out of date as soon as it is returned.
    struct flock lock = byteLock(F_WRLCK, position);
    if (::fcntl(fd_, F_OFD_GETLK, &lock) != 0)
        fail("Cannot test lock of file", path_);
    return lock.l_type != F_UNLCK;
}

} // namespace korvane
