#include "tests/support/MemoryScan.h"

#include "platform/os/Secret.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace korvane::test {
namespace {

// Says where a copy was found: with AddressSanitizer, the heap block and the code that
// made and freed it.
void describe(uint64_t address, const std::string& mapping) {
    std::fprintf(stderr, "copy at %#llx in %s\n", static_cast<unsigned long long>(address),
                 mapping.c_str());
#if defined(__SANITIZE_ADDRESS__)
    __asan_describe_address(reinterpret_cast<void*>(address));
#endif
}

// A freed block's first bytes hold the sanitizer's record of the free, and a string's heap
// text begins its block: a needle is sought from past those bytes on, which finds that copy
// too and every whole one once, when what is left holds enough characters (text, not the
// zeros of UTF-16) to be told from other memory. Otherwise it is sought whole.
constexpr size_t kOverwrittenOnFree = 8;
constexpr std::ptrdiff_t kCharactersToTellApart = 8;

std::string_view soughtPart(const std::string& needle) {
    const std::string_view whole(needle);
    if (needle.size() <= kOverwrittenOnFree)
        return whole;
    const std::string_view tail = whole.substr(kOverwrittenOnFree);
    return std::count_if(tail.begin(), tail.end(), [](char c) { return c != '\0'; }) >=
                   kCharactersToTellApart
               ? tail
               : whole;
}

} // namespace

std::vector<int> occurrencesInMemory(const std::vector<std::string>& needles) {
    constexpr uint64_t kChunk = 1 << 20;
    size_t longest = 0;
    for (const std::string& needle : needles)
        longest = std::max(longest, needle.size());
    const bool describing = std::getenv("KORVANE_SCAN_DESCRIBE") != nullptr;
    // A buffer of its own mapping, left out of the scan and wiped after each chunk, so that
    // the scan's copies are not counted.
    const uint64_t bufferSize = kChunk + longest;
    char* buffer = static_cast<char*>(
        ::mmap(nullptr, bufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const auto bufferStart = reinterpret_cast<uint64_t>(buffer);
    std::ifstream maps("/proc/self/maps");
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    std::vector<int> found(needles.size());
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, name;
        fields >> range >> permissions >> offset >> device >> inode >> name;
        if (permissions[0] != 'r' || name == "[vvar]" || name == "[vsyscall]")
            continue;
        const uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        // The sanitizers' shadow maps span terabytes of nothing.
        if (end - start > (uint64_t{1} << 32) || (bufferStart >= start && bufferStart < end))
            continue;
        // In chunks that overlap by less than the longest needle, so that each place counts
        // once.
        for (uint64_t at = start; at < end; at += kChunk) {
            const uint64_t size = std::min<uint64_t>(kChunk + longest - 1, end - at);
            const ssize_t n = ::pread(mem, buffer, size, static_cast<off_t>(at));
            if (n <= 0)
                break;
            const char* const read = buffer + n;
            for (size_t i = 0; i < needles.size(); ++i) {
                const std::string_view sought = soughtPart(needles[i]);
                // The C library's search: the tests' builds are not optimised.
                for (const char* hit = buffer;
                     (hit = static_cast<const char*>(::memmem(hit, static_cast<size_t>(read - hit),
                                                              sought.data(), sought.size())));
                     ++hit) {
                    if (hit - buffer >= static_cast<std::ptrdiff_t>(kChunk))
                        continue;
                    ++found[i];
                    if (describing)
                        describe(at + static_cast<uint64_t>(hit - buffer), line);
                }
            }
            std::memset(buffer, 0, static_cast<size_t>(n));
        }
    }
    ::close(mem);
    ::munmap(buffer, bufferSize);
    return found;
}

void makeCanary(std::string& into, char first, int length, int step) {
    into = "zq";
    for (int i = 0; i < length; ++i)
        into += static_cast<char>(first + i * step);
    into += "-canary";
}

std::vector<std::string> takeAsNeedles(std::vector<std::string>& secrets, bool utf16) {
    std::vector<std::string> needles;
    // Reserved: short strings moved as the vector grew would leave their bytes behind.
    needles.reserve(2 * secrets.size());
    for (std::string& secret : secrets) {
        // Split until the needle is made, so that no other copy is left.
        std::string half1 = secret.substr(0, 4), half2 = secret.substr(4);
        wipeSecret(secret);
        needles.emplace_back(half1);
        needles.back() += half2;
        wipeSecret(half1);
        wipeSecret(half2);
        if (!utf16)
            continue;
        std::string& wide = needles.emplace_back();
        for (const char c : needles[needles.size() - 2]) {
            wide += c;
            wide += '\0';
        }
    }
    return needles;
}

} // namespace korvane::test
