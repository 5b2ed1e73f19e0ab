#pragma once

#include <cstddef>

namespace korvane::engine {

// A ShortString field: a length byte, then up to this many bytes of ANSI text.
constexpr size_t kShortStringLongest = 255;
// The whole field when it has a fixed width: the length byte and room for the longest text.
constexpr size_t kShortStringWidth = 1 + kShortStringLongest;

} // namespace korvane::engine
