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
    ConfirmPasswordEd = new QLineEdit(MainPnl);
    ConfirmPasswordEd->setObjectName("ConfirmPasswordEd");
    ConfirmPasswordEd->setEchoMode(QLineEdit::Password);
    ui::nameBy(*text, *ConfirmPasswordEd, "Master password again");
    ui::markSecret(*ConfirmPasswordEd);
    body->addWidget(ConfirmPasswordEd);

    auto* links = new QHBoxLayout;
    CreateLnk = new TMyLinkLabel("CreateLnk", "Create Database", MainPnl);
    CancelLnk = new TMyLinkLabel("CancelLnk", "Cancel", MainPnl);
    for (TMyLinkLabel* link : {CreateLnk, CancelLnk})
        link->setCommonFonts();
    links->addWidget(CreateLnk);
    links->addStretch();
    links->addWidget(CancelLnk);
    body->addSpacing(3);
    body->addLayout(links);
    connect(ConfirmPasswordEd, &QLineEdit::textChanged, this,
            [this](const QString& typed) { CreateLnk->setEnabled(!typed.isEmpty()); });
    CreateLnk->OnClick = [this](QObject*) { done(ui::mrOk); };
    CancelLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };
    setKeyLinks(CreateLnk, {CancelLnk});
    setFixedSize(260, sizeHint().height());
}

void TConfirmPasswordFrm::showEvent(QShowEvent* event) {
    ui::TDialogFrame::showEvent(event);
    ConfirmPasswordEd->clear();
    CreateLnk->setEnabled(false);
    ui::centreOnOwner(*this, parentWidget());
    ConfirmPasswordEd->setFocus();
}

} // namespace korvane
