#pragma once

namespace korvane {

// Holds AModalFormVisible set while a command owns the user's attention, and clears it on
// every way out, also when an error ends the command.
class ModalFormScope {
public:
    explicit ModalFormScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~ModalFormScope() { flag_ = false; }
    ModalFormScope(const ModalFormScope&) = delete;
    ModalFormScope& operator=(const ModalFormScope&) = delete;

private:
    bool& flag_;
};

} // namespace korvane
