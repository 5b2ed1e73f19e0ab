// The site commands of the main window and the guard rules that every command follows.
#include "korvane/Main.h"
#include "korvane/ModalFormScope.h"
#include "korvane/SiteAddress.h"
#include "korvane/SiteLocate.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/Edit.h"
#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PassGen.h"
#include "korvane/dialogs/ViewSite.h"
#include "platform/os/ScopeGuard.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"

#include <QRegularExpression>

namespace korvane {

namespace {

// Runs the commands on a site: add, edit, delete, copy a field, open its address, show it, and
// generate a password. createSiteCommands ties the actions to their handlers; those that open a
// dialog or window run inside runGuarded, while copying and opening an address read the row of
// ActiveDataSet directly. Adding and editing share EditFrm and the loop in editUntilStored, where
// postEditor writes the boxes to the password table. Adding, editing and deleting end by closing
// that table and calling RefreshSiteLists.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

void TMainFrm::createSiteCommands() {
    EditFrm = new TEditFrm(modules_.CategoryQMod, this);
    ViewSiteFrm = new TViewSiteFrm(this);
    // Keeps ViewFormVisible in step with the window, so that GoToSiteExecute knows whether there
    // is one to close.
    ViewSiteFrm->VisibleChanged = [this](bool visible) { ViewFormVisible = visible; };
    const std::pair<ui::TAction*, void (TMainFrm::*)(QObject*)> handlers[] = {
        {AddAc, &TMainFrm::NewSiteExecute},
        {ModAc, &TMainFrm::EditSiteExecute},
        {DelAc, &TMainFrm::DeleteSiteExecute},
        {UserCpy, &TMainFrm::CopyUserNameExecute},
        {PassCpy, &TMainFrm::CopyPasswordExecute},
        {URLCpy, &TMainFrm::CopyURLExecute},
        {GoToAc, &TMainFrm::GoToSiteExecute},
        {ViewAc, &TMainFrm::ViewSiteInformationExecute},
        {GenPassAc, &TMainFrm::GeneratePasswordExecute},
    };
    // The table is gone once this method returns, so each closure takes its own copy of the member
    // pointer.
    for (const auto& [action, handler] : handlers)
        action->OnExecute = [this, handler](QObject* sender) { (this->*handler)(sender); };
}

void TMainFrm::CloseViewForm() {
    ViewSiteFrm->close();
}

// Popups are closed before the availability check, so they go even when the command is then
// refused. With modal set, the scope object lives until the command returns or throws, so the flag
// it holds covers the whole dialog; PopupMenu1Popup reads that flag.
void TMainFrm::runGuarded(bool closePopups, bool modal, const std::function<void()>& command) {
    if (closePopups)
        ActionLabelLinks->ClosePopups();
    if (!CheckAvailability())
        return;
    if (!modal) {
        command();
        return;
    }
    ModalFormScope held(AModalFormVisible);
    command();
}

// Moves the password table to the site of the grid's row, so that a later Edit or Delete works on
// that one. Callers set the index to Site first, because the key searched for is a site name. On
// false the user has already been told.
bool TMainFrm::findCurrentSite() {
    TPasswordMod& passwords = modules_.PasswordMod;
    passwords.Open();
    if (passwords.FindKey(ADSFieldStr("Site")))
        return true;
    ui::services().showError("Password table out of sync");
    return false;
}

// A row that carries the original name is the site being edited and does not count. With original
// "Bank", typing "Bank" finds its own row and gives false, while typing "Mail" when such a row
// exists gives true. For a new site original is empty.
bool TMainFrm::siteNameTaken(const QString& site, const std::string& original) {
    TRunTimeMod& query = modules_.RunTimeMod;
    query.SetSQLText("Select Site from Passwords where Site = :Site");
    query.Params().ParamByName("Site").SetAsString(site.toStdString());
    bool taken = false;
    const auto close = atScopeExit([&query] { query.Close(); });
    query.Open();
    for (; !query.Eof() && !taken; query.Next())
        taken = query.Fields(0).AsString() != original;
    return taken;
}

// Expects the table in insert or edit state, which editUntilStored brings about through start just
// before. On false the message has been shown.
bool TMainFrm::postEditor() {
    TPasswordMod& passwords = modules_.PasswordMod;
    try {
        passwords.SetSite(EditFrm->SiteEd->text().toStdString());
        passwords.SetUserName(EditFrm->UserNameEd->text().toStdString());
        passwords.SetPassword(ui::secretUtf8(EditFrm->PasswordEd->text()));
        passwords.SetNote(EditFrm->NoteEd->text().toStdString());
        passwords.SetURL(EditFrm->URLEd->text().toStdString());
        passwords.SetCategory(EditFrm->CategoryCode());
        passwords.Post();
    } catch (const std::exception& error) {
        // Nothing of this row is written; the table browses again.
        passwords.Cancel();
        // The cancel set the commands from the all-sites row; the grid may show another list.
        if (ActiveDataSet)
            QueryAfterScroll(*ActiveDataSet);
        ui::showException(error);
        return false;
    }
    // Wiped only after the row is stored: after a failure the editor comes up again and still
    // needs the password.
    ui::wipeSecret(*EditFrm->PasswordEd);
    return true;
}

// Returns true once the row is stored and false when the dialog ends with anything but OK. start
// is called only after OK and the check of the vault on disk, so the table is not in edit state
// while the user types.
bool TMainFrm::editUntilStored(const std::string& original, const std::function<void()>& start) {
    EditFrm->SiteTaken = [this, original](const QString& site) {
        return siteNameTaken(site, original);
    };
    // A round that does not store goes back to the same dialog with its text intact. For example,
    // a reloaded vault and the answer No lead to a second round; OK with the vault unchanged then
    // runs start, posts and returns true.
    for (;;) {
        if (ui::services().showModal(*EditFrm) != ui::mrOk) {
            ui::wipeSecret(*EditFrm->PasswordEd);
            return false;
        }
        // The vault may have changed on disk while the editor was up: the change in hand
        // goes into the vault as it is now, or stays in the editor.
        const VaultOnDisk onDisk = CheckVaultOnDisk(false);
        if (onDisk == VaultOnDisk::Unavailable) {
            ui::services().showError(vaultUnavailable_ + "\n\nYour change is kept in the editor.");
            EditFrm->SetShownAgain(true);
            continue;
        }
        if (onDisk == VaultOnDisk::Reloaded &&
            !ui::services().confirm("Your vault file was changed by another program while you "
                                    "were editing, and has been loaded again.\n\nApply your "
                                    "change to the vault as it is now? No keeps it in the "
                                    "editor.")) {
            EditFrm->SetShownAgain(true);
            continue;
        }
        start();
        if (postEditor())
            return true;
        EditFrm->SetShownAgain(true);
    }
}

void TMainFrm::NewSiteExecute(QObject*) {
    runGuarded(true, true, [this] {
        // Remembered for the end: a new site filed under another category than the tab shown is
        // not in that tab's list, and the selection then goes back to this row.
        const std::string previous = ADSFieldStr("Site");
        if (!VaultChangeable())
            return;
        TPasswordMod& passwords = modules_.PasswordMod;
        passwords.Open();
        EditFrm->setWindowTitle("New Item");
        for (QLineEdit* box : {EditFrm->SiteEd, EditFrm->UserNameEd, EditFrm->PasswordEd,
                               EditFrm->NoteEd, EditFrm->URLEd})
            box->clear();
        EditFrm->SetCategoryCode(CurrentCategoryCode());
        // A vault loaded again meanwhile has its tables closed.
        const bool stored = editUntilStored({}, [&passwords] {
            passwords.Open();
            passwords.Insert();
        });
        if (!stored)
            return;
        const std::string site = EditFrm->SiteEd->text().toStdString();
        passwords.Close();
        RefreshSiteLists();
        if (!LocateSite(*ActiveDataSet, site))
            LocateSite(*ActiveDataSet, previous);
    });
}

void TMainFrm::EditSiteExecute(QObject*) {
    runGuarded(true, true, [this] {
        if (!VaultChangeable())
            return;
        TPasswordMod& passwords = modules_.PasswordMod;
        passwords.SetIndexFieldNames("Site");
        if (!findCurrentSite())
            return;
        EditFrm->setWindowTitle("Modify " + text(passwords.Site()));
        EditFrm->SiteEd->setText(text(passwords.Site()));
        EditFrm->UserNameEd->setText(text(passwords.UserName()));
        EditFrm->PasswordEd->setText(ui::secretQString(passwords.Password()));
        EditFrm->NoteEd->setText(text(passwords.Note()));
        EditFrm->URLEd->setText(text(passwords.URL()));
        EditFrm->SetCategoryCode(passwords.Category());
        const std::string original = passwords.Site();
        const bool stored = editUntilStored(original, [this, &passwords, original] {
            // In a vault loaded again meanwhile the site is looked up anew; gone from it,
            // it comes back as edited.
            if (!passwords.Active()) {
                passwords.Open();
                if (!passwords.FindKey(original)) {
                    passwords.Insert();
                    // The name as typed, not the old one: after renaming "Bank" to "Bank 2",
                    // RefreshSiteLists must look for "Bank 2" to keep the row selected.
                    CurrentSiteEdited = EditFrm->SiteEd->text();
                    return;
                }
            }
            passwords.Edit();
            CurrentSiteEdited = EditFrm->SiteEd->text();
        });
        if (!stored) {
            // Left set, the name would make a later refresh look for a site that was not stored.
            CurrentSiteEdited.clear();
            return;
        }
        passwords.Close();
        RefreshSiteLists();
    });
}

void TMainFrm::DeleteSiteExecute(QObject*) {
    runGuarded(true, true, [this] {
        if (!VaultChangeable())
            return;
        TPasswordMod& passwords = modules_.PasswordMod;
        passwords.SetIndexFieldNames("Site");
        if (!findCurrentSite())
            return;
        const std::string site = passwords.Site();
        if (!ui::services().confirmDelete("Are you sure you want to delete " + text(site) + "?"))
            return;
        // Changed on disk while the question was up: asked again of the vault as it is now.
        switch (CheckVaultOnDisk(false)) {
        case VaultOnDisk::Unchanged:
            break;
        case VaultOnDisk::Unavailable:
            ui::services().showError(vaultUnavailable_ + "\n\n" + text(site) + " was not deleted.");
            return;
        case VaultOnDisk::Reloaded:
            // The reload closed the table, so the site is found again by name; without FindKey,
            // Delete would take whichever row the table opened on.
            passwords.Open();
            if (!passwords.FindKey(site)) {
                ui::services().showInformation(
                    "Your vault file was changed by another program and has been loaded "
                    "again; " +
                    text(site) + " is no longer in it.");
                return;
            }
            if (!ui::services().confirm("Your vault file was changed by another program and "
                                        "has been loaded again.\n\nDelete " +
                                        text(site) + " from the vault as it is now?"))
                return;
            break;
        }
        passwords.Delete();
        passwords.Close();
        RefreshSiteLists();
    });
}

void TMainFrm::CopyUserNameExecute(QObject*) {
    ActionLabelLinks->ClosePopups();
    ClipboardClearer->put(text(ADSFieldStr("UserName")), false);
}

void TMainFrm::CopyPasswordExecute(QObject*) {
    ActionLabelLinks->ClosePopups();
    QString copied = ui::secretQString(ADSPassword());
    ClipboardClearer->put(copied, true);
    ui::releaseSecret(copied);
}

void TMainFrm::CopyURLExecute(QObject*) {
    ActionLabelLinks->ClosePopups();
    ClipboardClearer->put(text(ADSFieldStr("URL")), false);
}

// An empty URL ends the command silently; an address that webAddress does not accept and a failed
// shellOpen end it with a message. Only a successful start minimises the window.
void TMainFrm::GoToSiteExecute(QObject*) {
    ActionLabelLinks->ClosePopups();
    if (ViewFormVisible)
        CloseViewForm();
    const QString url = text(ADSFieldStr("URL"));
    if (url.isEmpty())
        return;
    const std::optional<QUrl> address = webAddress(url);
    if (!address) {
        ReportShellError("Korvane opens only web and mail addresses (http, https, ftp, "
                         "mailto), not files or programs.",
                         url);
        return;
    }
    if (!ui::services().shellOpen(address->toString(QUrl::FullyEncoded))) {
        ReportShellError("No program could open the address.", url);
        return;
    }
    // Adds the minimised state and leaves others, such as maximised, in place. For a visible
    // window the change arrives in changeEvent, which leads to AppMinimized.
    if (!isMinimized())
        setWindowState(windowState() | Qt::WindowMinimized);
}

void TMainFrm::ReportShellError(const QString& Reason, const QString& Url) {
    // A colon before digits ("localhost:8080") starts a port, not a scheme.
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9])");
    if (scheme.match(Url.trimmed()).hasMatch())
        ui::services().showError(Reason);
    else
        ui::services().showError(Reason +
                                 "\nSuggestion: Perhaps you forgot to put \"http:\" in your URL.");
}

// Not modal, so AModalFormVisible is left alone. The window stays on top only when the navigator
// sent the command and NavStayOnTop is set. It is filled before show, so the previous site does
// not appear first.
void TMainFrm::ViewSiteInformationExecute(QObject* Sender) {
    runGuarded(true, false, [this, Sender] {
        ViewSiteFrm->SetStayOnTop(Sender && Sender == NavFrm.get() && NavStayOnTop);
        FillSiteInformation();
        ViewSiteFrm->show();
        // Enter and Esc close it: it takes the keyboard.
        ViewSiteFrm->raise();
        ViewSiteFrm->activateWindow();
    });
}

void TMainFrm::FillSiteInformation() {
    ViewSiteFrm->SetSite(ADSFieldStr("Site"));
    ViewSiteFrm->SetUserName(ADSFieldStr("UserName"));
    ViewSiteFrm->SetNote(ADSFieldStr("Note"));
    ViewSiteFrm->SetURL(ADSFieldStr("URL"));
    ViewSiteFrm->SetPassword(ADSPassword());
    ViewSiteFrm->SetCategory(CategoriesNvp().GetValue(ADSFieldStr("Category")));
}

void TMainFrm::GeneratePasswordExecute(QObject*) {
    runGuarded(true, true, [this] {
        TPassGenFrm generator(this);
        generator.PassOKLnk->setCaption("Copy Password to Clipboard");
        if (ui::services().showModal(generator) == ui::mrOk)
            ClipboardClearer->put(generator.PasswordTxt->text(), true);
        ui::wipeSecret(*generator.PasswordTxt);
    });
}

} // namespace korvane
