#include "korvane/ClipboardClearer.h"

#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"

#include <QCryptographicHash>

namespace korvane {
namespace {

QByteArray digestOf(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
    ui::wipeSecret(utf8);
    return digest;
}

} // namespace

TClipboardClearer::TClipboardClearer(QObject* parent) : QObject(parent) {
    timer_.setInterval(std::chrono::seconds(1));
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void TClipboardClearer::put(const QString& text, bool secret) {
    // The clipboard gets a copy of its own, shared with no box: it is wiped in place when
    // cleared.
    const QString copy(text.constData(), text.size());
    if (secret)
        ui::services().setClipboardSecret(copy);
    else
        ui::services().setClipboardText(copy);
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
    QString held = ui::services().clipboardText();
    if (digestOf(held) == digest_)
        ui::services().setClipboardText(QString());
    // Read back where Korvane put it, the text is the clipboard's own: once the clipboard
    // has let it go, this is its last holder.
    ui::releaseSecret(held);
    finish();
}

void TClipboardClearer::finish() {
    digest_.clear();
    timer_.stop();
    if (OnCountDown)
        OnCountDown(0);
}

} // namespace korvane
