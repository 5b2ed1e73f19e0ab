#pragma once

#include <exception>
#include <utility>

namespace korvane {

// Cleanup tied to a scope, in place of a hand-written catch (...) { cleanup; throw; }.
//
//   auto undo = onFailure([&] { table.cancelBatch(); });  // only when an exception leaves
//   auto close = atScopeExit([&] { query.Close(); });      // however the scope is left
//
// A cleanup that fails while an exception is already leaving the scope is dropped: the
// first error is the one to report (a destructor cannot throw a second one). A cleanup that
// fails on a normal exit throws as it would written out.
template <class Cleanup, bool OnlyOnFailure> class ScopeGuard {
public:
    explicit ScopeGuard(Cleanup cleanup)
        : cleanup_(std::move(cleanup)), exceptionsAtStart_(std::uncaught_exceptions()) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    ~ScopeGuard() noexcept(false) {
        if (std::uncaught_exceptions() > exceptionsAtStart_) {
            try {
                cleanup_();
            } catch (...) {
                // The error on its way says more.
            }
        } else if (!OnlyOnFailure) {
            cleanup_();
        }
    }

private:
    Cleanup cleanup_;
    int exceptionsAtStart_;
};

// Runs cleanup when an exception leaves the scope, never on a normal exit.
template <class Cleanup> [[nodiscard]] ScopeGuard<Cleanup, true> onFailure(Cleanup cleanup) {
    return ScopeGuard<Cleanup, true>(std::move(cleanup));
}

// Runs cleanup however the scope is left.
template <class Cleanup> [[nodiscard]] ScopeGuard<Cleanup, false> atScopeExit(Cleanup cleanup) {
    return ScopeGuard<Cleanup, false>(std::move(cleanup));
}

} // namespace korvane
