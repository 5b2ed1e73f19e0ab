// The login panel: create, log in, log out, the three-failure rule, Disconnect and ReConnect.
#include "korvane/Main.h"
#include "korvane/TimedExit.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/ConfirmPwd.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"

#include <QMenuBar>

namespace korvane {

void TMainFrm::LoginEdChange() {
    ActionLabelLinks->SetActionEnabled("LoginAc", !LoginEd->text().isEmpty());
}

void TMainFrm::LoginBtnClick() {
    ActionLabelLinks->ClosePopups();
    if (VersionBtn->text() != "About")
        VersionBtnClick();
    if (modules_.DataMod.Connected())
        logout();
    else
        login();
}

void TMainFrm::logout() {
    ClipboardClearer->clearNow();
    CloseViewForm();
    vaultUnavailable_.clear();
    session_.logOut();
    ActionLabelLinks->SetActionCaption("LoginAc", "&Log In");
    LoginEd->setEnabled(true);
    ui::wipeSecret(*LoginEd);
    // Emptying an empty box tells nobody: the button follows the box all the same.
    LoginEdChange();
    LoginEd->setFocus();
    LoginBtn->setDefault(true);

    SavedClientHeight = ClientHeight();
    SavedClientWidth = ClientWidth();
    OpenMode = false;
    // The dialog border first: the full window's smallest size must not hold the panel.
    SetFixedBorder(true);
    SetClientSize(511, LoginClientHeight());

    SiteDBGrid->hide();
    SitePageControl->hide();
    LocationPnl->hide();
}

void TMainFrm::login() {
    // Taken in a statement of its own: the box's text, still shared with a temporary, would
    // not be wiped by a failed try's emptying of the box.
    const SecretString password = ui::secretUtf8(LoginEd->text());
    if (!connectDatabase(password.view()))
        return;
    // The engine keeps the password for ReConnect; the box has no more use for it.
    ui::wipeSecret(*LoginEd);

    modules_.SetUpSchema();
    RefreshSiteLists();

    SitePageControl->show();
    SiteDBGrid->show();
    SetFixedBorder(false);
    SetClientSize(SavedClientWidth, SavedClientHeight);
    keepOnScreen();
    OpenMode = true;
    if (isVisible())
        SiteDBGrid->setFocus();

    ActionLabelLinks->SetActionCaption("LoginAc", "&Logout");
    LoginEd->setEnabled(false);
    LoginBtn->setDefault(false);
    if (Loc1->isChecked())
        LocationPnl->show();
    BackUpAtFirstLoginOfDay();
    OfferConflictCopies();
}

// Creates the vault on first start or hands the password to the existing one, and connects;
// false when the login stops here (its message has been shown).
bool TMainFrm::connectDatabase(std::string_view password) {
    if (!modules_.DataMod.Exists()) {
        if (!createDatabase(password))
            return false;
        IntroLbl->setText("Enter your master password and click on Login.");
        for (QMenu* menu : {Password1, Tools1, Categories1})
            menu->setEnabled(true);
    }
    const VaultSession::Login result = session_.logIn(password);
    switch (result.result) {
    case VaultSession::LoginResult::LoggedIn:
        break;
    case VaultSession::LoginResult::WrongPassword:
    case VaultSession::LoginResult::NoTriesLeft:
        failLogin(result.result == VaultSession::LoginResult::NoTriesLeft);
        return false;
    case VaultSession::LoginResult::Refused:
        refuseLogin(result.message);
        return false;
    }
    return session_.encrypted() || offerEncryption(password);
}

// A plain Data.abs (made with an empty password, by an older build or by hand) opens under any
// password and can be read by anyone who can read the file. The user is told, and on Yes the
// vault is rewritten encrypted under the password just typed; on No it is used as it is.
bool TMainFrm::offerEncryption(std::string_view password) {
    if (password.empty()) {
        modules_.DataMod.Close();
        ui::services().showError("The database file is not encrypted. Type a master password and "
                                 "log in to encrypt it under that password.");
        return false;
    }
    if (!ui::services().confirm("The database file is not encrypted: anyone who can read the "
                                "file can read your passwords.\n\nEncrypt it now under the "
                                "password you typed?"))
        return true;
    if (!session_.encryptUnder(password)) {
        ui::services().showError("The database file could not be encrypted; it is unchanged.");
        return false;
    }
    return true;
}

// The new vault is encrypted under the master password from its first byte, so no plain file
// exists even for a moment. A password no vault can have is refused before any file exists:
// an empty one would leave the vault unencrypted, and one with characters outside the code
// page cannot be stored (the engine names the character).
bool TMainFrm::createDatabase(std::string_view password) {
    if (const std::string refusal = VaultSession::refusalOfNewPassword(password);
        !refusal.empty()) {
        ui::services().showError(QString::fromStdString(refusal));
        return false;
    }
    if (!confirmNewPassword(password))
        return false;
    if (const std::string refusal = session_.createVault(password); !refusal.empty()) {
        ui::services().showError(QString::fromStdString(refusal));
        ui::wipeSecret(*LoginEd);
        LoginEd->setFocus();
        return false;
    }
    return true;
}

// Nothing is created until the password has been typed a second time, the same.
bool TMainFrm::confirmNewPassword(std::string_view password) {
    TConfirmPasswordFrm confirm(this);
    const bool confirmed = ui::services().showModal(confirm) == ui::mrOk;
    const bool same = ui::secretUtf8(confirm.ConfirmPasswordEd->text()).view() == password;
    ui::wipeSecret(*confirm.ConfirmPasswordEd);
    if (confirmed && same)
        return true;
    if (confirmed)
        ui::services().showError("The two passwords are not the same, so no database was "
                                 "created. Type the master password, click on Create Database "
                                 "and type it again.");
    ui::wipeSecret(*LoginEd);
    LoginEd->setFocus();
    return false;
}

// Only a wrong password is a strike. A damaged file, a lock held elsewhere or a failing disk
// is no fault of the password: the engine's message says what is wrong, the file stays as it
// is (opening writes nothing before the password is checked), and the user may try again.
void TMainFrm::refuseLogin(const std::string& reason) {
    ui::services().showError(QString::fromStdString(reason));
    ui::wipeSecret(*LoginEd);
    LoginEd->setFocus();
}

void TMainFrm::failLogin(bool lastTry) {
    ui::wipeSecret(*LoginEd);
    if (lastTry) {
        {
            TTimedExitFrm timedExit(this);
            ui::services().showModal(timedExit);
        }
        // The timed-exit window has said it; a box here would hold the ending program
        // until someone pressed OK.
        ExitExecute();
        return;
    }
    ui::services().showError("Invalid Password!");
    LoginEd->setFocus();
}

void TMainFrm::Tools1Click() {
    Disconnect1->setText(modules_.DataMod.Connected() ? "&Disconnect" : "Re&Connect");
}

void TMainFrm::Disconnect1Click() {
    if (modules_.DataMod.Connected()) {
        AModalFormVisible = true;
        TemporaryShutdown = true;
        SavedClientHeight = ClientHeight();
        SavedClientWidth = ClientWidth();
        Panel3->hide();
        Panel2->show();
        Panel2->raise();
        SetFixedBorder(true);
        // 294 wide at the least, and wide enough for the whole menu bar.
        SetClientSize(DisconnectedClientWidth(), 52);
        Panel2->setGeometry(centralWidget()->rect());
        LocationPnl->hide();
        // Closing the site list leaves only Disconnect usable (AllSitesQryAfterClose).
        modules_.DataMod.Close();
    } else {
        modules_.DataMod.Open();
        RefreshSiteLists();
        Panel3->show();
        Panel2->hide();
        SetClientSize(SavedClientWidth, SavedClientHeight);
        SetFixedBorder(false);
        SetClientSize(SavedClientWidth, SavedClientHeight);
        TemporaryShutdown = false;
        if (Loc1->isChecked())
            LocationPnl->show();
        AModalFormVisible = false;
    }
}

} // namespace korvane
