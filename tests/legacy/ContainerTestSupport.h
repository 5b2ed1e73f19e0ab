/*
 * Moves whole byte buffers between tests, disk files and containers, and makes the data to fill
 * them. Functions are inline so that several test sources can include the header.
 */
#pragma once

#include "legacy/SingleFileSystem.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::legacy::test {

using Bytes = std::vector<uint8_t>;

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty result.
inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Adding i >> 8 keeps blocks of 256 bytes from being equal, since i * 31 alone repeats at that
// distance. With seed 1 the data starts 1, 32, 63.
inline Bytes pattern(size_t size, uint8_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(seed + i * 31 + (i >> 8));
    return data;
}

// Replaces a closed file of that name and throws when creation or writing falls short, so a broken
// setup stops the test.
inline void putFile(TSingleFileSystem& fs, const std::string& name, const Bytes& data) {
    int h = fs.FileCreate(name);
    if (h < 0)
        throw std::runtime_error("cannot create " + name);
    if (fs.FileWrite(h, data.data(), int64_t(data.size())) != int64_t(data.size()))
        throw std::runtime_error("cannot write " + name);
    fs.FileClose(h);
}

// A file that cannot be opened gives the same empty result as an empty file.
inline Bytes getFile(TSingleFileSystem& fs, const std::string& name) {
    int h = fs.FileOpen(name, fmSharedReadOnly);
    if (h < 0)
        return {};
    Bytes data(size_t(fs.FileGetSize(h)));
    data.resize(size_t(fs.FileRead(h, data.data(), int64_t(data.size()))));
    fs.FileClose(h);
    return data;
}

// Where page n of a container without a stub begins in its file.
inline size_t pageAt(int32_t n, int32_t pageSize) {
    // Page 1 of 4096 bytes begins at 4376. Both factors are widened before multiplying, so large
    // page numbers do not overflow 32 bits.
    return 280 + size_t(n) * size_t(pageSize);
}

} // namespace korvane::legacy::test
