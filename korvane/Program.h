#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace korvane {

class Connection;

// The program block: hands the start over to a running copy of the same program folder,
// or makes the data modules (makeDatabase), builds the windows over them and runs the
// message loop. Gives the exit code.
int runKorvane(const QString& programFolder,
               const std::function<std::unique_ptr<Connection>()>& makeDatabase);

} // namespace korvane
