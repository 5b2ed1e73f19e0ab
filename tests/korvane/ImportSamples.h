#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace korvane {

// The bytes of a sample file in tests/korvane/import, as browsers and password managers
// export them.
inline std::string importSample(const std::string& name) {
    std::ifstream in(std::string(KORVANE_IMPORT_SAMPLES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace korvane
