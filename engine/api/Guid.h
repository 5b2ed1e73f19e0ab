#pragma once

#include <string>

namespace korvane::engine {

// A new random GUID in its text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string newGuidText();

} // namespace korvane::engine
