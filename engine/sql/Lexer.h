#pragma once

#include "engine/sql/Token.h"
#include "engine/sql/Value.h"

#include <string>
#include <vector>

namespace korvane::engine::sql {

// Splits an SQL text into its commands at each ";" outside quotes and comments, and each
// command into tokens. Comments ("--" to the end of the line, "/*" to "*/") and white space
// only separate tokens. Parameters are bound while tokenising: ":Name" takes the value of the
// parameter of that name (without case), the n-th "?" the n-th parameter; a parameter the
// list lacks raises 30358. Commands without tokens are dropped, so the result may be empty.
std::vector<TSQLCommand> tokenize(const std::string& text, const ParamList& params);

// The parameters a text asks for, in order of first appearance and each once (names compared
// without case): ":Name" markers outside quotes and comments, and "Param<n>" for the n-th "?".
// A query builds its parameter list from them when its text is set; this never fails.
std::vector<std::string> parameterNames(const std::string& text);

} // namespace korvane::engine::sql
