/*
 * Makes the private copy in its constructor and deletes it in its destructor. The original is
 * opened first, so a missing or unreadable one fails before a temporary file exists; copyAll then
 * moves the bytes through a 64 KB buffer. Its errno result becomes the exception.
 */
#include "PrivateCopy.h"

#include "Exception.h"
#include "Files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

// 0 when all of source reached target, else the errno of the failing call.
int copyAll(int source, int target) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        // write may take fewer bytes than offered: with 65536 read and 40000 written, the next
        // turn offers the remaining 25536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(target, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += put;
        }
    }
}

} // namespace

PrivateCopy::PrivateCopy(const std::string& original) {
    const int source = ::open(original.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        const int err = errno;
        throw EOSError("Cannot open file '" + original + "': " + systemErrorMessage(err), err);
    }
    path_ = tempFolder() + std::filesystem::path(original).filename().string() + ".XXXXXX";
    // mkostemp overwrites the X's inside path_ itself, which then holds the real name.
    const int target = ::mkostemp(path_.data(), O_CLOEXEC); // made 0600
    int err = target < 0 ? errno : copyAll(source, target);
    ::close(source);
    if (target >= 0 && ::close(target) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        // No destructor runs after a constructor throws, so the half-made copy is removed here.
        if (target >= 0)
            ::unlink(path_.c_str());
        throw EOSError("Cannot copy '" + original + "': " + systemErrorMessage(err), err);
    }
}

PrivateCopy::~PrivateCopy() {
    ::unlink(path_.c_str());
}

} // namespace korvane
