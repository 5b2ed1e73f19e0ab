// The guard every command of the main window passes first.
#include "korvane/Main.h"

namespace korvane {

bool TMainFrm::CheckAvailability() {
    return !AModalFormVisible;
}

} // namespace korvane
