#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "platform/ui/DialogFrame.h"

#include <QLineEdit>

namespace korvane {

// Asks for the master password of a new database a second time, before anything is created:
// a typing mistake in the only entry would lock the user out of everything stored later.
// The main window compares the two entries after an OK result. Every showing starts empty.
class TConfirmPasswordFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    explicit TConfirmPasswordFrm(QWidget* owner = nullptr);

    QLineEdit* ConfirmPasswordEd;
    TMyLinkLabel* CreateLnk;
    TMyLinkLabel* CancelLnk;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace korvane
