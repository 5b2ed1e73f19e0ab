#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace korvane {

// Both database formats store integers little-endian at unaligned offsets.
template <typename T> T readLE(const void* at) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, at, sizeof(T));
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian host assumed");
    return value;
}

template <typename T> void writeLE(void* at, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(at, &value, sizeof(T));
}

} // namespace korvane
