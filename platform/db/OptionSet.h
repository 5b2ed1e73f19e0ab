#pragma once

#include <cstdint>
#include <initializer_list>

namespace korvane::db {

// A set of options of one enumeration whose values are bit numbers.
template <typename Option> class OptionSet {
public:
    OptionSet() = default;
    OptionSet(std::initializer_list<Option> options) {
        for (Option option : options)
            bits_ |= bit(option);
    }
    bool Contains(Option option) const { return (bits_ & bit(option)) != 0; }
    OptionSet& Include(Option option) {
        bits_ |= bit(option);
        return *this;
    }
    uint32_t Bits() const { return bits_; }
    bool operator==(const OptionSet&) const = default;

private:
    static uint32_t bit(Option option) { return 1u << static_cast<uint32_t>(option); }
    uint32_t bits_ = 0;
};

} // namespace korvane::db
