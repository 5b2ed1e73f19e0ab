// The guard every command of the main window passes first.
#include "korvane/Main.h"

namespace korvane {

bool TMainFrm::CheckAvailability() {
    if (AModalFormVisible)
        return false;
    if (ViewFormVisible)
        CloseViewForm();
    return true;
}

} // namespace korvane
