#pragma once

#include <QString>

namespace korvane {

class Connection;

// The program block: hands the start over to a running copy of the same program folder,
// or builds the windows over database and runs the message loop. Gives the exit code.
int runKorvane(const QString& programFolder, Connection& database);

} // namespace korvane
