#include "platform/ui/UiServices.h"

#include "platform/ui/QtUiServices.h"

namespace korvane::ui {
namespace {

UiServices*& current() {
    static QtUiServices qtServices;
    static UiServices* installed = &qtServices;
    return installed;
}

} // namespace

UiServices& services() {
    return *current();
}

ScopedUiServices::ScopedUiServices(UiServices& replacement) : previous_(current()) {
    current() = &replacement;
}

ScopedUiServices::~ScopedUiServices() {
    current() = previous_;
}

} // namespace korvane::ui
