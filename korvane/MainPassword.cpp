// "&Change Korvane Password...": logs out, re-encrypts the vault under the new password and
// logs in again.
#include "korvane/Main.h"
#include "korvane/ModalFormScope.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/Pwd.h"
#include "platform/os/Secret.h"
#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"

#include <QScopeGuard>

namespace korvane {

// A failed change must not look like a wrong password: the vault keeps its old password,
// the user is told so and is logged in again with it, and no failed attempt is counted.
void TMainFrm::NewPasswordBtnClick() {
    if (!CheckAvailability() || !VaultChangeable())
        return;
    ModalFormScope modal(AModalFormVisible);
    if (ui::services().showModal(*PasswordFrm) != ui::mrOk)
        return;
    // The box's text, wiped on every way out; the boxes keep nothing.
    QString newPassword = PasswordFrm->NewPasswordEd->text();
    const auto wipeNewPassword = qScopeGuard([&newPassword] { ui::releaseSecret(newPassword); });
    PasswordFrm->NewPasswordEd->clear();
    ui::wipeSecret(*PasswordFrm->ConfirmPasswordEd);
    // The vault may have been replaced while the dialog was up: the new password is for the
    // vault as it is now, so the user is asked again about that one.
    switch (CheckVaultOnDisk(false)) {
    case VaultOnDisk::Unchanged:
        break;
    case VaultOnDisk::Unavailable:
        ui::services().showError(vaultUnavailable_ + "\n\nYour master password was not changed.");
        return;
    case VaultOnDisk::Reloaded:
        if (!ui::services().confirm("Your vault file was changed by another program and has "
                                    "been loaded again.\n\nChange the master password of the "
                                    "vault as it is now?"))
            return;
        break;
    }
    if (!BackUpBeforeWholeVaultChange("password change"))
        return;
    const SecretString oldPassword(modules_.DataMod.Password());

    LoginBtnClick();
    // Logging out wipes the kept password; the change opens the vault with the old one.
    const QString failure = QString::fromStdString(
        session_.changePassword(oldPassword.view(), ui::secretUtf8(newPassword).view()));

    LoginEd->setText(failure.isEmpty() ? newPassword
                                       : QString::fromUtf8(oldPassword.view().data(),
                                                           qsizetype(oldPassword.size())));
    LoginBtnClick();
    if (!failure.isEmpty())
        ui::services().showError("Your master password was not changed: " + failure +
                                 ". Your vault is open again with your old master password.");
}

} // namespace korvane
