#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace korvane::ui {

// SIGTERM and SIGINT (the session ending, a kill, Ctrl+C in a terminal) run onSignal in the
// event loop instead of ending the process on the spot, so that a program can end as its
// own Exit does: settings written, its socket removed. While it lives; the earlier handlers
// come back after it. One at a time in a process.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void received();

    std::function<void()> onSignal_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace korvane::ui
