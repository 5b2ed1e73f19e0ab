#include "korvane/ClipboardClearer.h"

#include "platform/ui/UiServices.h"

#include <QCryptographicHash>

namespace korvane {
namespace {

QByteArray digestOf(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

TClipboardClearer::TClipboardClearer(QObject* parent) : QObject(parent) {
    timer_.setInterval(std::chrono::seconds(1));
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void TClipboardClearer::put(const QString& text, bool secret) {
    if (secret)
        ui::services().setClipboardSecret(text);
    else
        ui::services().setClipboardText(text);
    digest_ = digestOf(text);
    deadline_ = clock_() + kClearAfter;
    timer_.start();
    if (OnCountDown)
        OnCountDown(secondsLeft());
}

int TClipboardClearer::secondsLeft() const {
    if (!pending())
        return 0;
    const auto left = deadline_ - clock_();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // A part of a second counts as one: the copy is still there.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

void TClipboardClearer::tick() {
    if (!pending())
        return;
    if (secondsLeft() > 0) {
        if (OnCountDown)
            OnCountDown(secondsLeft());
        return;
    }
    clearNow();
}

void TClipboardClearer::clearNow() {
    if (!pending())
        return;
    if (digestOf(ui::services().clipboardText()) == digest_)
        ui::services().setClipboardText(QString());
    finish();
}

void TClipboardClearer::finish() {
    digest_.clear();
    timer_.stop();
    if (OnCountDown)
        OnCountDown(0);
}

} // namespace korvane
