#pragma once

namespace korvane::ui {

// Results of modal forms and message boxes. A form closed without a result (the window
// manager's close) gives mrCancel.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
};

} // namespace korvane::ui
