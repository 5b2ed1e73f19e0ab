/*
 * Turns a signal into an ordinary call in the event loop by way of a pipe. The signal handler
 * writes one byte, the socket notifier on the read end wakes the loop, and received() empties the
 * pipe and runs the callback. The handler reaches the pipe through a file-level variable, which is
 * why only one instance can be live.
 */
#include "platform/ui/TerminationSignals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvane::ui {
namespace {

// The write end of the live instance's pipe: all a signal handler may touch.
volatile sig_atomic_t writeEnd = -1;
struct sigaction previousTerm, previousInt;

// Only async-signal-safe calls are allowed here, and write() is one. The pipe does not block: when
// it is full the byte is dropped, which loses nothing because the waiting bytes already wake the
// loop.
void onSignal(int number) {
    const char byte = static_cast<char>(number);
    if (writeEnd >= 0) [[maybe_unused]]
        ssize_t written = ::write(writeEnd, &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The pipe and notifier are ready before the handlers are installed, so the first signal
    // already has somewhere to go.
    writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { received(); });
    struct sigaction action {};
    action.sa_handler = ui::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
}

TerminationSignals::~TerminationSignals() {
    // A failed pipe2() leaves -1 here, and then no handler was installed that would need
    // restoring.
    if (pipe_[0] < 0)
        return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    // By now the old handlers are back, so nothing writes to the pipe any more. The notifier goes
    // before the descriptor it watches is closed.
    writeEnd = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationSignals::received() {
    char bytes[16];
    // Bytes left behind would make the notifier fire again. Several signals that arrive together
    // therefore give one callback.
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    if (onSignal_)
        onSignal_();
}

} // namespace korvane::ui
