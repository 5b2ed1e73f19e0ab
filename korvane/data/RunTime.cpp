/*
 * Ties the query to its database; callers supply the statement before running it.
 */
#include "korvane/data/RunTime.h"

namespace korvane {

TRunTimeMod::TRunTimeMod() {
    ABSRunTimeQry.SetDatabaseName("ABSData");
}

} // namespace korvane
