#pragma once

#include "engine/sql/Executor.h"
#include "engine/sql/SqlTable.h"
#include "engine/sql/Statement.h"
#include "engine/sql/Value.h"

#include <string>
#include <vector>

namespace korvane::engine::sql {

// An SQL text tokenised and parsed once, to be run many times with the parameter values of
// each run. Every command is parsed up front, so a syntax error anywhere in the text shows
// when preparing, before anything runs.
class PreparedSql {
public:
    // params names the parameters the text may use (their values do not matter here); a
    // marker the list lacks raises 30358, a blank text the blank-command error.
    PreparedSql(const std::string& text, const ParamList& params);

    // Runs the commands in order like runSql, with the values params holds now, matched to
    // the markers by the names given when preparing.
    StatementOutcome run(SqlCatalog& catalog, const ParamList& params,
                         const ExecutorOptions& options = {}) const;

private:
    std::vector<std::string> parameterNames_;
    std::vector<Statement> statements_;
};

} // namespace korvane::engine::sql
