// The login panel: create, log in, log out, the three-failure rule, Disconnect and ReConnect.
#include "korvane/Main.h"
#include "korvane/TimedExit.h"
#include "korvane/data/Connection.h"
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
    if (database_.Connected())
        logout();
    else
        login();
}

void TMainFrm::logout() {
    database_.Close();
    ActionLabelLinks->SetActionCaption("LoginAc", "&Log In");
    LoginEd->setEnabled(true);
    LoginEd->clear();
    LoginEd->setFocus();
    LoginBtn->setDefault(true);

    SavedClientHeight = ClientHeight();
    SavedClientWidth = ClientWidth();
    OpenMode = false;
    SetClientSize(511, 55);

    SiteDBGrid->hide();
    SitePageControl->hide();
    Panel3->hide();
    Panel1->setFixedHeight(75);
    SetFixedBorder(true);
    LocationPnl->hide();
}

void TMainFrm::login() {
    std::string password = LoginEd->text().toStdString();
    if (database_.Exists()) {
        database_.SetPassword(password);
    } else {
        database_.CreateDatabase();
        database_.ChangePassword(password);
        IntroLbl->setText("Enter your master password and click on Login.");
        for (QMenu* menu : {Password1, Tools1, Categories1})
            menu->setEnabled(true);
    }
    std::fill(password.begin(), password.end(), '\0');

    try {
        database_.Open();
    } catch (const std::exception&) {
        failLogin();
        return;
    }

    database_.SetUpSchema();
    Panel1->setFixedHeight(57);
    Panel3->show();
    Panel3->raise();

    SitePageControl->show();
    SiteDBGrid->show();
    SetFixedBorder(false);
    SetClientSize(SavedClientWidth, SavedClientHeight);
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
        ExitExecute();
    }
    ui::services().showError("Invalid Password!");
    LoginEd->clear();
    LoginEd->setFocus();
}

void TMainFrm::Tools1Click() {
    Disconnect1->setText(database_.Connected() ? "Disconnect" : "ReConnect");
}

void TMainFrm::Disconnect1Click() {
    if (database_.Connected()) {
        AModalFormVisible = true;
        TemporaryShutdown = true;
        SavedClientHeight = ClientHeight();
        SavedClientWidth = ClientWidth();
        Panel3->hide();
        Panel2->show();
        Panel2->raise();
        SetFixedBorder(true);
        SetClientSize(294, 52);
        Panel2->setGeometry(centralWidget()->rect());
        LocationPnl->hide();
        database_.Close();
        // With the site list closed only Disconnect stays usable.
        Tools1->setEnabled(true);
        Categories1->setEnabled(false);
        for (QAction* item : {Backup1, Restore1})
            item->setEnabled(false);
        ActionLabelLinks->SetMultipleActionEnabled({"ExportAc", "LoginAc"}, false);
    } else {
        database_.Open();
        // The site list is open again: its commands are back.
        Categories1->setEnabled(true);
        for (QAction* item : {Backup1, Restore1})
            item->setEnabled(true);
        ActionLabelLinks->SetMultipleActionEnabled({"ExportAc", "LoginAc"}, true);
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
