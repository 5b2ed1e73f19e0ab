// The login panel: create, log in, log out, the three-failure rule, Disconnect and ReConnect.
#include "korvane/Main.h"
#include "korvane/TimedExit.h"
#include "korvane/data/DataModules.h"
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
    Backup = false;
    if (modules_.DataMod.Connected())
        logout();
    else
        login();
}

void TMainFrm::logout() {
    modules_.DataMod.Close();
    ActionLabelLinks->SetActionCaption("LoginAc", "&Log In");
    LoginEd->setEnabled(true);
    LoginEd->clear();
    LoginEd->setFocus();
    LoginBtn->setDefault(true);

    SavedClientHeight = ClientHeight();
    SavedClientWidth = ClientWidth();
    OpenMode = false;
    // The dialog border first: the full window's smallest size must not hold the panel.
    SetFixedBorder(true);
    SetClientSize(511, 55);

    SiteDBGrid->hide();
    SitePageControl->hide();
    LocationPnl->hide();
}

void TMainFrm::login() {
    std::string password = LoginEd->text().toStdString();
    if (modules_.DataMod.Exists()) {
        modules_.DataMod.SetPassword(password);
    } else {
        modules_.DataMod.CreateDatabase();
        modules_.DataMod.ChangePassword(password);
        IntroLbl->setText("Enter your master password and click on Login.");
        for (QMenu* menu : {Password1, Tools1, Categories1})
            menu->setEnabled(true);
    }
    std::fill(password.begin(), password.end(), '\0');

    try {
        modules_.DataMod.Open();
    } catch (const std::exception&) {
        failLogin();
        return;
    }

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
}

void TMainFrm::failLogin() {
    ++LoginTries;
    if (LoginTries > 2) {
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
    LoginEd->clear();
    LoginEd->setFocus();
}

void TMainFrm::Tools1Click() {
    Disconnect1->setText(modules_.DataMod.Connected() ? "Disconnect" : "ReConnect");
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
