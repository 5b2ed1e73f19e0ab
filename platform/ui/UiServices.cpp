/*
 * Keeps the one pointer through which windows reach the services in force, and holds the helpers
 * that do not depend on which implementation that is. A ScopedUiServices swaps the pointer and
 * puts it back.
 */
#include "platform/ui/UiServices.h"

#include "platform/ui/QtUiServices.h"

#include <QMimeData>
#include <QRegularExpression>

namespace korvane::ui {

// "*.csv" gives "csv"; "*.*", "*.tar.gz" and "*.txt *.csv" do not match and give an empty suffix.
QString suffixOf(const FileFilter& filter) {
    static const QRegularExpression single("^\\*\\.([A-Za-z0-9]+)$");
    const QRegularExpressionMatch match = single.match(filter.pattern);
    return match.hasMatch() ? match.captured(1) : QString();
}
namespace {

// Returns the pointer by reference so that the scoped replacement can assign it. Both statics are
// made on first use, the Qt services before the pointer to them.
UiServices*& current() {
    static QtUiServices qtServices;
    static UiServices* installed = &qtServices;
    return installed;
}

} // namespace

std::unique_ptr<QMimeData> secretTextMimeData(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

void UiServices::setClipboardSecret(const QString& text) {
    setClipboardData(secretTextMimeData(text));
}

UiServices& services() {
    return *current();
}

ScopedUiServices::ScopedUiServices(UiServices& replacement) : previous_(current()) {
    // The replacement is not owned and must outlive this object. Nested scopes have to end in
    // reverse order, since each restores the pointer it found.
    current() = &replacement;
}

ScopedUiServices::~ScopedUiServices() {
    current() = previous_;
}

} // namespace korvane::ui
