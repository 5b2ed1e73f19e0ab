#pragma once

#include <string>

namespace korvane {

// The programs' file version as the four numbers of a file version, "1.0.0.0".
std::string fileVersionText();

} // namespace korvane
