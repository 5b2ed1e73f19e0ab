/*
 * Lets the user generate a password from length limits and kinds of characters, or type one, and
 * judges it as it changes. Both ways end in PasswordTxt, whose change signal updates the strength
 * meter, the bit count and the OK link, so new code that sets the box needs no further call. The
 * two length boxes are checked when the focus leaves them, through the event filter, and read
 * again when a password is generated.
 */
#include "korvane/dialogs/PassGen.h"

#include "korvane/dialogs/PasswordRules.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"

#include <QFocusEvent>
#include <QLabel>
#include <cmath>
#include <optional>

namespace korvane {
namespace {

// These labels are in no layout, so adjustSize is what fits each one to its text.
QLabel* label(const QString& text, QWidget* parent, int x, int y) {
    auto* made = new QLabel(text, parent);
    made->move(x, y);
    made->adjustSize();
    return made;
}

template <class Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The box as an integer, or the conversion failure's message shown and nothing.
std::optional<int> boxValue(const QLineEdit& box) {
    // Blanks around the number are accepted, so " 12 " gives 12. An empty box, "8.5" or a number
    // too large for an int fails, and the message quotes the text as typed. Callers only have to
    // stop on an empty result.
    bool ok = false;
    const int value = box.text().trimmed().toInt(&ok);
    if (ok)
        return value;
    ui::services().showError("'" + box.text() + "' is not a valid integer value");
    return std::nullopt;
}

} // namespace

TPassGenFrm::TPassGenFrm(QWidget* owner) : TDialogFrame(owner) {
    setObjectName("PassGenFrm");
    setWindowTitle("Password Generator");
    setFixedSize(386, 257);
    QWidget* body = MainPnl;

    label("Password Length (1 - 24):", body, 12, 8);
    QLabel* const minimumCaption = label("Minimum:", body, 24, 33);
    MinimumTxt = named(new QLineEdit(body), "MinimumTxt");
    MinimumTxt->setGeometry(80, 29, 36, 21);
    MinimumUd = named(new ui::TUpDown(*MinimumTxt, 0, 100, 8, body), "MinimumUd");
    MinimumUd->setGeometry(116, 29, 16, 21);
    QLabel* const maximumCaption = label("Maximum:", body, 160, 33);
    MaximumTxt = named(new QLineEdit(body), "MaximumTxt");
    MaximumTxt->setGeometry(218, 29, 36, 21);
    MaximumUd = named(new ui::TUpDown(*MaximumTxt, 0, 100, 8, body), "MaximumUd");
    MaximumUd->setGeometry(254, 29, 16, 21);
    // Sends the boxes' focus events through eventFilter, where leaving one starts its check.
    for (QLineEdit* box : {MinimumTxt, MaximumTxt})
        box->installEventFilter(this);

    const struct {
        QCheckBox** box;
        const char* name;
        const char* text;
        bool checked;
    } checks[] = {
        {&LowerCaseCb, "LowerCaseCb", "Include Lower Case Letters (a, b, c, d, etc.)", true},
        {&UpperCaseCb, "UpperCaseCb", "Include 1 or More Upper Case Letters (A, B, C, D, etc.)",
         false},
        {&NumbersCb, "NumbersCb", "Include 1 or More Numbers (1, 2, 3, 4, etc.)", false},
        {&PunctuationCb, "PunctuationCb",
         "Include 1 or More Punctuation Characters (@, $, *, -, ~, etc.)", false},
    };
    // The four boxes land at 60, 82, 104 and 126. The last ends at 145, just above the Generate
    // link at 152.
    int y = 60;
    for (const auto& check : checks) {
        *check.box = named(new QCheckBox(check.text, body), check.name);
        (*check.box)->setChecked(check.checked);
        (*check.box)->setGeometry(12, y, 360, 19);
        y += 22;
    }

    GenerateLnk = new TMyLinkLabel("GenerateLnk", "Generate Password", body);
    QLabel* const passwordCaption = label("Password:", body, 12, 184);
    PasswordTxt = named(new QLineEdit(body), "PasswordTxt");
    ui::nameBy(*minimumCaption, *MinimumTxt, "Minimum length");
    ui::nameBy(*maximumCaption, *MaximumTxt, "Maximum length");
    ui::nameBy(*passwordCaption, *PasswordTxt, "Password");
    ui::markSecret(*PasswordTxt);
    PasswordTxt->setGeometry(70, 180, 296, 21);
    PassOKLnk = new TMyLinkLabel("PassOKLnk", QString(), body);
    CancelLnk = new TMyLinkLabel("CancelLnk", "Cancel", body);
    for (TMyLinkLabel* link : {GenerateLnk, PassOKLnk, CancelLnk})
        link->setCommonFonts();
    GenerateLnk->setGeometry(12, 152, 200, 16);
    PassOKLnk->setGeometry(12, 212, 260, 16);
    CancelLnk->setGeometry(316, 212, 50, 16);

    // The OK and Cancel links stand at 212, where the meter would cover them. The password box
    // ends at 200, the meter takes 204 to 217 and the label 221 to 234, all within the 36 pixels
    // asked for.
    makeRoomUnder(*PasswordTxt, 36, *this);
    PasswordStrengthMtr = new TStrengthMeter("PasswordStrengthMtr", body);
    PasswordStrengthMtr->setGeometry(70, PasswordTxt->geometry().bottom() + 4, 296, 14);
    ClassEntropyLbl = named(new QLabel(body), "ClassEntropyLbl");
    ClassEntropyLbl->setGeometry(70, PasswordStrengthMtr->geometry().bottom() + 4, 296, 14);

    setKeyLinks(PassOKLnk, {CancelLnk});
    GenerateLnk->OnClick = [this](QObject*) { GenerateLnkClick(); };
    PassOKLnk->OnClick = [this](QObject*) { done(ui::mrOk); };
    CancelLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };
    connect(PasswordTxt, &QLineEdit::textChanged, this,
            ui::guarded([this] { PasswordTxtChange(); }));
    // Connecting does not report the present text, so the handler is run once by hand: the box is
    // empty, and the OK link starts disabled with no bit count shown.
    PasswordTxtChange();
}

void TPassGenFrm::PasswordTxtChange() {
    const QString password = PasswordTxt->text();
    // A password of blanks alone cannot be accepted. The trimming is just for this test; the
    // strength is measured on the text as it stands.
    PassOKLnk->setEnabled(!password.trimmed().isEmpty());
    PasswordStrengthMtr->ShowStrength(password);
    // The UTF-8 copy is a temporary that lives to the end of this statement, long enough for the
    // view passed on. The bits are rounded to the nearest whole number, so 47.6 shows as 48.
    const long classBits = std::lround(ClassEntropyBits(ui::secretUtf8(password).view()));
    ClassEntropyLbl->setText(password.isEmpty() ? QString()
                                                : "Its kinds of characters and length: " +
                                                      QString::number(classBits) + " bits");
}

// Stops at the first box that cannot be read, so the user gets one message at a time and the
// password already in the box stays.
void TPassGenFrm::GenerateLnkClick() {
    const std::optional<int> minimum = boxValue(*MinimumTxt);
    if (!minimum)
        return;
    const std::optional<int> maximum = boxValue(*MaximumTxt);
    if (!maximum)
        return;
    PasswordSettings settings;
    settings.Minimum = *minimum;
    settings.Maximum = *maximum;
    settings.LowerCase = LowerCaseCb->isChecked();
    settings.UpperCase = UpperCaseCb->isChecked();
    settings.Numbers = NumbersCb->isChecked();
    settings.Punctuation = PunctuationCb->isChecked();
    // Random is dereferenced here, so it must be set before the link can be clicked. This method
    // checks only that the lengths are integers; a refusal by GeneratePassword comes back as text
    // in Error.
    GeneratedPassword generated = GeneratePassword(settings, *Random);
    if (!generated.Error.empty()) {
        ui::services().showError(QString::fromStdString(generated.Error));
        return;
    }
    // The password made before goes.
    ui::wipeSecret(*PasswordTxt);
    // Setting the text fires textChanged, which brings the meter, the bit count and the OK link up
    // to date.
    PasswordTxt->setText(ui::secretQString(generated.Password));
}

// A good number goes to the up-down control and the focus moves on. The other two branches set a
// usable position and fall through to setFocus, which brings the user back to the box.
void TPassGenFrm::MaximumTxtExit() {
    const std::optional<int> value = boxValue(*MaximumTxt);
    if (!value) {
        // Unreadable text gives no new number, so the control's present position is set again.
        MaximumUd->SetPosition(MaximumUd->Position());
    } else if (*value > MaxLength) {
        ui::services().showError("Number is greater than the maximum size.");
        MaximumUd->SetPosition(MaxLength);
    } else {
        MaximumUd->SetPosition(*value);
        return;
    }
    MaximumTxt->setFocus();
}

// The counterpart of MaximumTxtExit, testing the lower limit: with a MinLength of 1, an entered 0
// would be reported and replaced by 1.
void TPassGenFrm::MinimumTxtExit() {
    const std::optional<int> value = boxValue(*MinimumTxt);
    if (!value) {
        MinimumUd->SetPosition(MinimumUd->Position());
    } else if (*value < MinLength) {
        ui::services().showError("Number is less than the minimum size.");
        MinimumUd->SetPosition(MinLength);
    } else {
        MinimumUd->SetPosition(*value);
        return;
    }
    MinimumTxt->setFocus();
}

bool TPassGenFrm::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the window is not leaving the box.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
        // The check runs through runHandler and the event then goes on to the base, so the filter
        // itself does not swallow the box's loss of focus.
        if (watched == MinimumTxt)
            ui::runHandler([this] { MinimumTxtExit(); });
        else if (watched == MaximumTxt)
            ui::runHandler([this] { MaximumTxtExit(); });
    }
    return TDialogFrame::eventFilter(watched, event);
}

} // namespace korvane
