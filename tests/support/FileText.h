#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace korvane::test {

// Replaces the file's contents with text, byte for byte.
inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The file's bytes; empty when it cannot be read.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace korvane::test
