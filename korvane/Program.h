#pragma once

#include <QString>

namespace korvane {

// The program block: hands the start over to a running copy of the same program folder,
// or makes the data modules, builds the windows over them and runs the message loop.
// Gives the exit code.
int runKorvane(const QString& programFolder);

} // namespace korvane
