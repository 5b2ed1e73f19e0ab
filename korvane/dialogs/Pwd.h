#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "korvane/dialogs/StrengthMeter.h"
#include "platform/ui/DialogFrame.h"

#include <QLineEdit>

namespace korvane {

// Asks for a new master password twice. It only collects and compares the two entries;
// the main window changes the database's password after an OK result. Made once and
// reused: every showing starts with both boxes empty.
class TPasswordFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    explicit TPasswordFrm(QWidget* owner = nullptr);

    QLineEdit* NewPasswordEd;
    QLineEdit* ConfirmPasswordEd;
    // The new password's strength, under its box.
    TStrengthMeter* NewPasswordStrengthMtr;
    TMyLinkLabel* ChangeLnk;
    TMyLinkLabel* CancelLnk;

    // "Change Password" is enabled exactly when both boxes hold the same non-empty text.
    void UpdateChangeLnk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ChangeLnkClick();
};

} // namespace korvane
