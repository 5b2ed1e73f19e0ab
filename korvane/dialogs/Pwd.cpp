#include "korvane/dialogs/Pwd.h"

#include "platform/os/CodePage.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

TPasswordFrm::TPasswordFrm(QWidget* owner) : ui::TDialogFrame(owner) {
    setObjectName("PasswordFrm");
    setWindowTitle("Change Password");

    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(6, 2, 6, 2);
    body->setSpacing(1);
    auto passwordBox = [this, body](const char* name, const char* caption) {
        auto* label = new QLabel(caption, MainPnl);
        body->addWidget(label);
        QLineEdit* edit = ui::passwordEdit(name, *label, MainPnl);
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateChangeLnk(); });
        body->addWidget(edit);
        return edit;
    };
    NewPasswordEd = passwordBox("NewPasswordEd", "New Master Password");
    NewPasswordStrengthMtr = new TStrengthMeter("NewPasswordStrengthMtr", MainPnl);
    body->addWidget(NewPasswordStrengthMtr);
    connect(NewPasswordEd, &QLineEdit::textChanged, NewPasswordStrengthMtr,
            &TStrengthMeter::ShowStrength);
    ConfirmPasswordEd = passwordBox("ConfirmPasswordEd", "Confirm Password");

    ChangeLnk = new TMyLinkLabel("ChangeLnk", "Change Password", MainPnl);
    CancelLnk = new TMyLinkLabel("CancelLnk", "Cancel", MainPnl);
    QHBoxLayout* links = linkStrip({ChangeLnk}, CancelLnk);
    links->setSpacing(12);
    body->addSpacing(3);
    body->addLayout(links);
    setKeyLinks(ChangeLnk, {CancelLnk});
    ChangeLnk->OnClick = [this](QObject*) { ChangeLnkClick(); };
    CancelLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };

    // The given size, unless this desktop's fonts need more room for the two links.
    setFixedSize(std::max(153, sizeHint().width()), std::max(121, sizeHint().height()));
}

void TPasswordFrm::showEvent(QShowEvent* event) {
    ui::TDialogFrame::showEvent(event);
    // Wherever the owner is now, or was dragged to.
    ui::centreOnOwner(*this, parentWidget());
    FormShow();
}

void TPasswordFrm::FormShow() {
    NewPasswordEd->clear();
    ConfirmPasswordEd->clear();
    // Clearing a box that is already empty sends no textChanged, so on the first showing only this
    // call disables the link.
    UpdateChangeLnk();
    NewPasswordEd->setFocus();
}

void TPasswordFrm::UpdateChangeLnk() {
    const QString typed = NewPasswordEd->text();
    // The comparison is exact: "Abc" and "abc" differ, and so do entries that differ by a trailing
    // space.
    ChangeLnk->setEnabled(!typed.isEmpty() && typed == ConfirmPasswordEd->text());
}

// The vault keeps its password in the code page: a character it cannot hold would be
// stored as another, so the vault would open with passwords the user never chose.
void TPasswordFrm::ChangeLnkClick() {
    const auto outside = uncodableCharacter(ui::secretUtf8(NewPasswordEd->text()).view());
    if (outside) {
        ui::services().showError("The master password cannot contain the character " +
                                 QString::fromStdString(*outside) +
                                 ". Use letters, digits and signs of Western European "
                                 "languages. Your master password was not changed.");
        NewPasswordEd->setFocus();
        return;
    }
    // The vault's key is one digest of this password, with nothing to slow a guesser down.
    if (NewPasswordStrengthMtr->Strength().score == 0 &&
        !ui::services().confirm("This master password is very weak: it could be guessed in "
                                "few tries, and whoever guesses it reads every password in "
                                "your vault.\n\nUse this weak password anyway?")) {
        NewPasswordEd->setFocus();
        return;
    }
    done(ui::mrOk);
}

} // namespace korvane
