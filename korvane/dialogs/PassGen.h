#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "korvane/dialogs/RandomSource.h"
#include "korvane/dialogs/StrengthMeter.h"
#include "platform/ui/DialogFrame.h"
#include "platform/ui/UpDown.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace korvane {

// The password generator: a random password from the chosen kinds of characters and a
// length range. The opener sets the caption of PassOKLnk, shows the window modally and on
// OK takes the text of PasswordTxt.
class TPassGenFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    explicit TPassGenFrm(QWidget* owner);

    QLineEdit* MinimumTxt;
    ui::TUpDown* MinimumUd;
    QLineEdit* MaximumTxt;
    ui::TUpDown* MaximumUd;
    QCheckBox *LowerCaseCb, *UpperCaseCb, *NumbersCb, *PunctuationCb;
    TMyLinkLabel* GenerateLnk;
    QLineEdit* PasswordTxt;
    // The password's strength as the estimator rates it, and beside it the entropy its kinds
    // of characters and its length give a password drawn at random.
    TStrengthMeter* PasswordStrengthMtr;
    QLabel* ClassEntropyLbl;
    TMyLinkLabel *PassOKLnk, *CancelLnk;

    // Where the draws come from: the system's generator unless a test replaces it.
    RandomSource* Random = &systemRandom();

    void GenerateLnkClick();
    // The checks of the length boxes when they lose the focus.
    void MinimumTxtExit();
    void MaximumTxtExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PasswordTxtChange();
};

} // namespace korvane
