// The border icons the windows ask the window manager for.
#include "platform/ui/WindowHints.h"

#include "korvane/TimedExit.h"
#include "platform/ui/QtUiServices.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// Bits of the Motif hints: functions, then decorations.
constexpr uint32_t resize = 2, move = 4, minimize = 8, maximize = 16, close = 32;
constexpr uint32_t border = 2, title = 8, menu = 16, minimizeBox = 32, maximizeBox = 64;

TEST(WindowHintsTest, WindowsAskForTheirOwnBorderIconsOnly) {
    TTimedExitFrm exiting(nullptr);
    const auto box = ui::makeMessageBox(ui::MessageKind::Error, "Invalid Password!");
    const struct {
        const char* window;
        Qt::WindowFlags flags;
        uint32_t functions, decorations;
    } cases[] = {
        // No border icons: nothing to close, minimise or maximise it by.
        {"Exiting...", exiting.windowFlags(), move | resize, border | title},
        {"message box", box->windowFlags(), move | resize | close, border | title | menu},
        {"every icon",
         Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
             Qt::WindowCloseButtonHint,
         move | resize | minimize | maximize | close,
         border | title | menu | minimizeBox | maximizeBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const std::array<uint32_t, 5> hints = ui::motifHints(c.flags);
        EXPECT_EQ(hints[0], 3u) << "functions and decorations both given";
        EXPECT_EQ(hints[1], c.functions);
        EXPECT_EQ(hints[2], c.decorations);
    }
}

} // namespace
} // namespace korvane
