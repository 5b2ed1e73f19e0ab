/*
 * Shows a small window with one password box and reports the user's choice through done, as mrOk
 * or mrCancel. The box's text decides whether the Create link is enabled. Nothing here compares
 * the entry with the first one; it stays in the box for the caller to read.
 */
#include "korvane/dialogs/ConfirmPwd.h"

#include "platform/ui/Accessible.h"
#include "platform/ui/ModalResult.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

TConfirmPasswordFrm::TConfirmPasswordFrm(QWidget* owner) : ui::TDialogFrame(owner) {
    setObjectName("ConfirmPasswordFrm");
    setWindowTitle("Confirm Master Password");

    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(6, 4, 6, 4);
    body->setSpacing(3);
    auto* text = new QLabel("Type the master password of the new database again:", MainPnl);
    text->setWordWrap(true);
    body->addWidget(text);
    ConfirmPasswordEd =
        ui::passwordEdit("ConfirmPasswordEd", *text, MainPnl, "Master password again");
    body->addWidget(ConfirmPasswordEd);

    CreateLnk = new TMyLinkLabel("CreateLnk", "Create Database", MainPnl);
    CancelLnk = new TMyLinkLabel("CancelLnk", "Cancel", MainPnl);
    body->addSpacing(3);
    body->addLayout(linkStrip({CreateLnk}, CancelLnk));
    connect(ConfirmPasswordEd, &QLineEdit::textChanged, this,
            [this](const QString& typed) { CreateLnk->setEnabled(!typed.isEmpty()); });
    CreateLnk->OnClick = [this](QObject*) { done(ui::mrOk); };
    CancelLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };
    setKeyLinks(CreateLnk, {CancelLnk});
    // Set last, when all the rows are in the layout, so that the height fits them.
    setFixedSize(260, sizeHint().height());
}

void TConfirmPasswordFrm::showEvent(QShowEvent* event) {
    ui::TDialogFrame::showEvent(event);
    ConfirmPasswordEd->clear();
    // clear emits textChanged only if there was text to remove, so at a first showing the link
    // would otherwise stay enabled.
    CreateLnk->setEnabled(false);
    ui::centreOnOwner(*this, parentWidget());
    ConfirmPasswordEd->setFocus();
}

} // namespace korvane
