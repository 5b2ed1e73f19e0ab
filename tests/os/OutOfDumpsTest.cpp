#include "platform/os/OutOfDumps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The VmFlags of the mapping that holds address, as /proc/self/smaps lists them.
std::string mappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        const auto dash = line.find('-');
        const auto space = line.find(' ');
        if (dash != std::string::npos && space != std::string::npos && dash < space &&
            line.find_first_not_of("0123456789abcdef") == dash) {
            const auto start = std::stoull(line.substr(0, dash), nullptr, 16);
            const auto end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
            inside = at >= start && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(OutOfDumps, BuffersAreMarkedToBeLeftOutOfCoreDumps) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{65537}}) {
        std::vector<std::uint8_t, OutOfDumpsAllocator<std::uint8_t>> buffer(size, 0xA5);
        const std::string flags = mappingFlags(buffer.data());
        EXPECT_NE(flags.find(" dd"), std::string::npos) << size << ": " << flags;
        EXPECT_EQ(buffer.back(), 0xA5);
    }
    // A plain heap buffer is not marked: the check tells the two apart.
    std::vector<std::uint8_t> plain(100);
    EXPECT_EQ(mappingFlags(plain.data()).find(" dd"), std::string::npos);
}

// A block released is kept for the next request of its size: it must come back wiped and
// still left out of dumps.
TEST(OutOfDumps, AReleasedBlockComesBackWipedAndStillMarked) {
    void* first = allocateOutOfDumps(4096);
    std::memset(first, 0x5C, 4096);
    releaseOutOfDumps(first, 4096);
    auto* again = static_cast<std::uint8_t*>(allocateOutOfDumps(4096));
    ASSERT_EQ(static_cast<void*>(again), first);
    EXPECT_EQ(std::count(again, again + 4096, 0x5C), 0);
    EXPECT_NE(mappingFlags(again).find(" dd"), std::string::npos);
    releaseOutOfDumps(again, 4096);
}

// Blocks are cut from shared mappings: many held at once, of several sizes, must not overlap,
// each keeps what was written into it, and all come back wiped once released.
TEST(OutOfDumps, ManyBlocksHeldAtOnceAreDistinctAndComeBackWiped) {
    struct Held {
        std::uint8_t* data;
        std::size_t size;
        std::uint8_t fill;
    };
    std::vector<Held> held;
    const std::size_t sizes[] = {4096, 8192, 4096, 100, 65537};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            const std::size_t size = sizes[i % std::size(sizes)];
            auto* data = static_cast<std::uint8_t*>(allocateOutOfDumps(size));
            EXPECT_EQ(std::count(data, data + size, 0), static_cast<std::ptrdiff_t>(size))
                << "round " << round << ", block " << i << " was not wiped";
            const auto fill = static_cast<std::uint8_t>(1 + i % 251);
            std::memset(data, fill, size);
            held.push_back({data, size, fill});
        }
        EXPECT_NE(mappingFlags(held.back().data).find(" dd"), std::string::npos);
        for (const Held& block : held) {
            EXPECT_EQ(std::count(block.data, block.data + block.size, block.fill),
                      static_cast<std::ptrdiff_t>(block.size));
            releaseOutOfDumps(block.data, block.size);
        }
        held.clear();
    }
}

} // namespace
} // namespace korvane
