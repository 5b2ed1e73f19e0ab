// Automatic backups: a copy of the vault and its settings before every change that replaces
// the whole vault, and at the first login of each day.
#include "korvane/Main.h"
#include "platform/ui/UiServices.h"

#include <QTimer>

namespace korvane {

void TMainFrm::finishDailyCopy() {
    try {
        session_.finishDailyCopy();
    } catch (const std::exception& error) {
        ui::services().showError(QString::fromStdString(error.what()));
    }
}

bool TMainFrm::BackUpBeforeWholeVaultChange(const QString& change, const QString& spare) {
    finishDailyCopy();
    const std::optional<std::string> failure =
        session_.backUpBefore(change.toStdString(), spare.toStdString());
    return !failure ||
           ui::services().confirm(QString::fromStdString(*failure) + "\n\nGo on with the " +
                                  change + " without a backup?");
}

// The login goes on whatever happens here: a failed copy is reported, and a day's copy is
// tried again at the next login.
void TMainFrm::BackUpAtFirstLoginOfDay() {
    try {
        // The login waits for the copy only: the check follows once the site list is shown,
        // or before another copy is begun.
        if (session_.beginDailyCopy())
            QTimer::singleShot(0, this, [this] { finishDailyCopy(); });
    } catch (const std::exception& error) {
        ui::services().showError(QString::fromStdString(error.what()));
    }
}

} // namespace korvane
