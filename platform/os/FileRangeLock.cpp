// Locks on a run of bytes in one system call: taking hundreds of single-byte locks one by
// one costs a call each.
#include "platform/os/Exception.h"
#include "platform/os/File.h"

#include <cerrno>
#include <fcntl.h>

namespace korvane {
namespace {

struct flock rangeLock(short type, uint64_t position, uint64_t count) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(position);
    lock.l_len = static_cast<off_t>(count);
    return lock;
}

} // namespace

bool File::tryLockBytes(uint64_t position, uint64_t count) {
    struct flock lock = rangeLock(F_WRLCK, position, count);
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw EOSError("Cannot lock bytes of file '" + path_ + "': " + systemErrorMessage(errno),
                   errno);
}

void File::unlockBytes(uint64_t position, uint64_t count) {
    struct flock lock = rangeLock(F_UNLCK, position, count);
    if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0)
        throw EOSError("Cannot unlock bytes of file '" + path_ + "': " + systemErrorMessage(errno),
                       errno);
}

} // namespace korvane
