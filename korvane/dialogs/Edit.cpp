/*
 * Runs the form for one site's record, with its text boxes, category list, password strength meter
 * and links. PasswordEd holds the password that is checked on saving, while PlainTextEd lies over
 * it and takes its place when the user types there; the event filter copies the text across and
 * wipes the twin when the focus leaves. Edits go through BoxChange, which marks the form as
 * changed and sets the state of the OK link. OKLnkClick first ends a clear-text edit, then checks
 * the required fields and SaveAllowed, and closes with mrOk only if both pass.
 */
#include "korvane/dialogs/Edit.h"

#include "korvane/data/CategoryQ.h"
#include "korvane/dialogs/FieldRoom.h"
#include "korvane/dialogs/PassGen.h"
#include "platform/os/CodePage.h"
#include "platform/os/ScopeGuard.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <algorithm>
#include <utility>

namespace korvane {
namespace {

// The text is escaped because the label reads it as rich text, where & or < would count as markup.
// adjustSize matters to roomLabel, which starts where the caption ends.
QLabel* caption(const QString& text, bool required, QWidget* parent, int x, int y) {
    auto* made = new QLabel(parent);
    made->setTextFormat(Qt::RichText);
    made->setText(
        text.toHtmlEscaped() +
        (required
             ? QString(" <span style=\"color:%1\">*</span>").arg(ui::requiredMarkColor().name())
             : QString()));
    made->move(x, y);
    made->adjustSize();
    return made;
}

QLineEdit* edit(const char* name, QWidget* parent, int x, int y, int width) {
    auto* made = new QLineEdit(parent);
    made->setObjectName(name);
    made->setGeometry(x, y, width, 21);
    return made;
}

// The room left in box, right-aligned above it on the line of its caption.
QLabel* roomLabel(const char* name, const QLineEdit* box, const QLabel* caption) {
    auto* made = new QLabel(box->parentWidget());
    made->setObjectName(name);
    made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // right() is the last pixel inside a rectangle, x + width - 1. A box at 10 with width 226 ends
    // at 235; if its caption ends at 139, this label starts at 145 and is 90 wide.
    const int left = caption->geometry().right() + 6;
    made->setGeometry(left, caption->y(), box->geometry().right() - left, caption->height());
    return made;
}

} // namespace

TEditFrm::TEditFrm(TCategoryQMod& categories, QWidget* owner)
    : TDialogFrame(owner), categories_(categories) {
    setObjectName("EditFrm");
    setWindowTitle("Site Editor");
    setFixedSize(358, 274);
    QWidget* body = MainPnl;

    QLabel* siteCaption = caption("Site (short description)", true, body, 10, 6);
    SiteEd = edit("SiteEd", body, 10, 21, 226);
    QLabel* userCaption = caption("User Name", true, body, 10, 48);
    UserNameEd = edit("UserNameEd", body, 10, 63, 226);
    QLabel* passwordCaption = caption("Password", true, body, 10, 90);
    PasswordEd = edit("PasswordEd", body, 10, 105, 226);
    PasswordEd->setEchoMode(QLineEdit::Password);
    QLabel* noteCaption = caption("Note", false, body, 10, 132);
    NoteEd = edit("NoteEd", body, 10, 147, 332);
    QLabel* urlCaption = caption("URL", false, body, 10, 174);
    URLEd = edit("URLEd", body, 10, 189, 332);
    QLabel* categoryCaption = caption("Category:", false, body, 10, 212);
    // Pick-only: a list of the categories, nothing typed.
    CategoryCb = new QComboBox(body);
    CategoryCb->setObjectName("CategoryCb");
    CategoryCb->setGeometry(66, 208, 170, 22);
    PlainTextEd = edit("PlainTextEd", body, 10, 105, 226);
    PlainTextEd->setGeometry(PasswordEd->geometry());
    PlainTextEd->hide();
    // The boxes hold no more than the record's fields: a longer text would be cut when
    // stored, and a cut password is a wrong password.
    // Each room label on the line of its box's caption, in the order of fields().
    const std::pair<const char*, QLabel*> roomLabels[] = {{"SiteRoomLbl", siteCaption},
                                                          {"UserNameRoomLbl", userCaption},
                                                          {"PasswordRoomLbl", passwordCaption},
                                                          {"NoteRoomLbl", noteCaption},
                                                          {"URLRoomLbl", urlCaption}};
    const std::vector<Field> all = fields();
    // The index joins the two lists, so a field added to fields() needs its room label at the same
    // place in roomLabels.
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::vector<QLineEdit*> boxes{all[i].box};
        // Both password boxes share one limit and one room label, as either may hold the current
        // text.
        if (all[i].box == PasswordEd)
            boxes.push_back(PlainTextEd);
        new TFieldRoom(boxes, all[i].width, all[i].name,
                       roomLabel(roomLabels[i].first, all[i].box, roomLabels[i].second));
    }
    const std::pair<QLabel*, QWidget*> named[] = {
        {siteCaption, SiteEd}, {userCaption, UserNameEd}, {passwordCaption, PasswordEd},
        {noteCaption, NoteEd}, {urlCaption, URLEd},       {categoryCaption, CategoryCb}};
    const char* const names[] = {"Site (short description), required",
                                 "User Name, required",
                                 "Password, required",
                                 "Note",
                                 "URL",
                                 "Category"};
    for (std::size_t i = 0; i < std::size(named); ++i)
        ui::nameBy(*named[i].first, *named[i].second, names[i]);
    // The clear-text twin stands in for the password box: the same name, and to assistive
    // technology a password all the same.
    PlainTextEd->setAccessibleName(PasswordEd->accessibleName());
    for (QLineEdit* secret : {PasswordEd, PlainTextEd})
        ui::markSecret(*secret);
    auto* required = new QLabel(body);
    required->setTextFormat(Qt::RichText);
    required->setText(QString("<span style=\"color:%1\">*</span> Required field")
                          .arg(ui::requiredMarkColor().name()));
    required->move(248, 108);
    required->adjustSize();

    OKLnk = new TMyLinkLabel("OKLnk", "Save Changes and Exit", body);
    CancelLnk = new TMyLinkLabel("CancelLnk", "Cancel", body);
    PassGenLnk = new TMyLinkLabel("PassGenLnk", "Generate a Password for the Site", body);
    RevealLnk = new TMyLinkLabel("RevealLnk", "Show Password", body);
    for (TMyLinkLabel* link : {OKLnk, CancelLnk, PassGenLnk, RevealLnk})
        link->setCommonFonts();
    PassGenLnk->setWordWrap(true);
    PassGenLnk->setGeometry(248, 21, 81, 43);
    RevealLnk->setGeometry(248, 88, 104, 16);
    // Room for the bold hover font.
    OKLnk->setGeometry(10, 234, 180, 16);
    CancelLnk->setGeometry(248, 234, 90, 16);

    // The meter needs a gap of 4 pixels and a height of 14, together 18. Under a box that covers
    // 105 to 125 it takes 129 to 142, while the note caption was placed at 132, so the room has to
    // be made first.
    makeRoomUnder(*PasswordEd, 18, *this);
    PasswordStrengthMtr = new TStrengthMeter("PasswordStrengthMtr", body);
    PasswordStrengthMtr->setGeometry(10, PasswordEd->geometry().bottom() + 4, 226, 14);
    for (QLineEdit* box : {PasswordEd, PlainTextEd})
        connect(box, &QLineEdit::textChanged, PasswordStrengthMtr, &TStrengthMeter::ShowStrength);

    // Reading order. The clear-text twin follows the password box it stands in for, so Tab
    // from it goes on to the note; while it is shown the masked box is left out (see
    // showClearText), so Shift+Tab from it goes back to the user name.
    QWidget* const order[] = {SiteEd,     UserNameEd, PasswordEd, PlainTextEd, NoteEd,   URLEd,
                              CategoryCb, RevealLnk,  PassGenLnk, OKLnk,       CancelLnk};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    for (QLineEdit* box : {SiteEd, UserNameEd, PasswordEd, PlainTextEd, NoteEd, URLEd})
        connect(box, &QLineEdit::textChanged, this, ui::guarded([this] { BoxChange(); }));
    // activated fires only when the user picks an entry, so filling the list or selecting by
    // program does not mark the form as changed.
    connect(CategoryCb, &QComboBox::activated, this, ui::guarded([this] { BoxChange(); }));
    PasswordEd->installEventFilter(this);
    PlainTextEd->installEventFilter(this);

    setKeyLinks(OKLnk, {CancelLnk});
    OKLnk->OnClick = [this](QObject*) { OKLnkClick(); };
    CancelLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };
    PassGenLnk->OnClick = [this](QObject*) { PassGenLnkClick(); };
    RevealLnk->OnMouseDown = [this](QObject*, Qt::MouseButton, ui::TShiftState, QPoint) {
        RevealLnkMouseDown();
    };
    RevealLnk->OnMouseUp = [this](QObject*, Qt::MouseButton, ui::TShiftState, QPoint) {
        RevealLnkMouseUp();
    };
}

void TEditFrm::showEvent(QShowEvent* event) {
    TDialogFrame::showEvent(event);
    ui::runHandler([this] { FormShow(); });
}

void TEditFrm::FormShow() {
    // The clear text of an earlier showing is gone.
    PlainTextEd->hide();
    ui::wipeSecret(*PlainTextEd);
    // Comes after the wipe, whose text change could set FDataChanged through BoxChange.
    // shownAgain_ is used up here: if it was set, the form counts as changed from the start, for
    // this one showing.
    FDataChanged = std::exchange(shownAgain_, false);
    LoadCategories();
    // A list index stands for the code at the same index: with the codes 01, 02, 03 and
    // FCategoryCode 03, the index is 2. A code not found gives -1, which means no selection.
    const auto found = std::find(FCategoryCodes.begin(), FCategoryCodes.end(), FCategoryCode);
    CategoryCb->setCurrentIndex(
        found == FCategoryCodes.end() ? -1 : static_cast<int>(found - FCategoryCodes.begin()));
    UpdateOKLnk();
    SiteEd->setFocus();
}

void TEditFrm::LoadCategories() {
    if (categories_.Active())
        categories_.Close();
    CategoryCb->clear();
    FCategoryCodes.clear();
    // Set up before Open, so the query is closed even if opening it or reading a row throws.
    const auto close = atScopeExit([this] { categories_.Close(); });
    categories_.Open();
    for (; !categories_.Eof(); categories_.Next()) {
        // Item and code are added together in the same order; the lookups by index in the other
        // methods depend on it.
        CategoryCb->addItem(QString::fromStdString(categories_.LabelTxt()));
        FCategoryCodes.push_back(categories_.Code());
    }
}

// Searches the codes LoadCategories has read, so the list has to be loaded first. An unknown code
// leaves the selection as it was. BoxChange is called directly because selecting by program does
// not fire activated.
bool TEditFrm::SelectCategory(const std::string& code) {
    const auto found = std::find(FCategoryCodes.begin(), FCategoryCodes.end(), code);
    if (found == FCategoryCodes.end())
        return false;
    CategoryCb->setCurrentIndex(static_cast<int>(found - FCategoryCodes.begin()));
    BoxChange();
    return true;
}

// The widths serve twice: TFieldRoom gets them for the boxes, and SaveAllowed tests them before
// saving. The password is listed as PasswordEd alone, so that box must be up to date before the
// checks run.
std::vector<TEditFrm::Field> TEditFrm::fields() const {
    return {{SiteEd, "site description", 255},
            {UserNameEd, "user name", 40},
            {PasswordEd, "password", 40},
            {NoteEd, "note", 255},
            {URLEd, "URL", 255}};
}

void TEditFrm::BoxChange() {
    FDataChanged = true;
    UpdateOKLnk();
}

// Text in either password box will do, because while the twin is being typed in, PasswordEd still
// holds the earlier text, which may be empty.
void TEditFrm::UpdateOKLnk() {
    OKLnk->setEnabled(!SiteEd->text().isEmpty() && !UserNameEd->text().isEmpty() &&
                      (!PasswordEd->text().isEmpty() || !PlainTextEd->text().isEmpty()) &&
                      FDataChanged);
}

void TEditFrm::OKLnkClick() {
    // A link takes no focus: moving it back is what ends an edit in the clear-text box.
    focusPreviousChild();
    // By now eventFilter has copied an unfinished clear-text edit into PasswordEd, the only
    // password box the checks below read.
    QString missing;
    const std::pair<QLineEdit*, const char*> required[] = {
        {SiteEd, "Site"}, {UserNameEd, "User Name"}, {PasswordEd, "Password"}};
    for (const auto& [box, name] : required)
        if (box->text().isEmpty())
            missing += QString("  - ") + name + "\n\r";
    if (!missing.isEmpty()) {
        ui::services().showError("The following field(s) must be completed: \n\r" + missing);
        return;
    }
    // What the database would refuse is said before the window closes, so nothing typed is
    // lost.
    if (!SaveAllowed())
        return;
    // Without a selection (a code no category has) the site keeps the code it came with.
    const int chosen = CategoryCb->currentIndex();
    if (chosen >= 0)
        FCategoryCode = FCategoryCodes[chosen];
    done(ui::mrOk);
}

// Tests the fields in the order of fields(), then the site name, and stops at the first refusal,
// which shows its reason and moves the focus to the box concerned.
bool TEditFrm::SaveAllowed() {
    auto refuse = [](QLineEdit* box, const QString& reason) {
        ui::services().showError(reason);
        box->setFocus();
        return false;
    };
    // A password of 48 plain letters and digits passes the character test but is refused at the
    // limit of 40, with "The password has 48 characters, but can hold at most 40."
    for (const Field& field : fields()) {
        const QString text = field.box->text();
        const auto outside = uncodableCharacter(ui::secretUtf8(text).view());
        if (outside)
            return refuse(field.box, QString("The ") + field.name +
                                         " cannot contain the character " +
                                         QString::fromStdString(*outside) +
                                         ". Please use only the letters, digits and signs of "
                                         "Western European languages.");
        // Text put there by the program, a generated password, may be longer.
        if (text.size() > field.width)
            return refuse(field.box, QString("The %1 has %2 characters, but can hold at most %3.")
                                         .arg(field.name)
                                         .arg(text.size())
                                         .arg(field.width));
    }
    // SiteTaken is optional; when it is not set, the name is not compared with other sites.
    if (SiteTaken && SiteTaken(SiteEd->text()))
        return refuse(SiteEd, "A site named \"" + SiteEd->text() +
                                  "\" already exists. Please choose another site description.");
    return true;
}

void TEditFrm::PassGenLnkClick() {
    TPassGenFrm generator(this);
    generator.PassOKLnk->setCaption("Copy Password to Site");
    if (ui::services().showModal(generator) == ui::mrOk) {
        ui::copySecret(*generator.PasswordTxt, *PasswordEd);
        // The twin gets the new password as well: if it is open, its old text would otherwise be
        // copied back over PasswordEd when the focus leaves it.
        ui::copySecret(*PasswordEd, *PlainTextEd);
        ui::wipeSecret(*generator.PasswordTxt);
    }
}

void TEditFrm::RevealLnkMouseDown() {
    // With the focus in it, the twin is already readable and may hold newer text than PasswordEd,
    // which the copy would overwrite.
    if (QApplication::focusWidget() == PlainTextEd)
        return;
    ui::copySecret(*PasswordEd, *PlainTextEd);
    PlainTextEd->show();
}

void TEditFrm::RevealLnkMouseUp() {
    // Hiding and wiping here would lose an edit in progress; that edit ends when the focus leaves
    // the twin.
    if (QApplication::focusWidget() == PlainTextEd)
        return;
    PlainTextEd->hide();
    ui::wipeSecret(*PlainTextEd);
}

bool TEditFrm::eventFilter(QObject* watched, QEvent* event) {
    // While the clear-text twin shows, the masked box under it is out of the Tab order: Shift+Tab
    // from the twin would land in the box, which hands the focus straight back.
    if (watched == PlainTextEd && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        PasswordEd->setFocusPolicy(event->type() == QEvent::Show ? Qt::ClickFocus
                                                                 : Qt::StrongFocus);
    // Entering the masked box swaps in the twin: it is filled, then shown, and only then focused,
    // since a hidden widget cannot take the focus.
    if (watched == PasswordEd && event->type() == QEvent::FocusIn) {
        ui::copySecret(*PasswordEd, *PlainTextEd);
        PlainTextEd->show();
        PlainTextEd->setFocus();
    } else if (watched == PlainTextEd && event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // The copy has to come before the wipe, or the typed password would be lost. When the user
        // switches windows or opens a popup such as a context menu, this branch is skipped and the
        // edit goes on in the twin.
        ui::copySecret(*PlainTextEd, *PasswordEd);
        PlainTextEd->hide();
        ui::wipeSecret(*PlainTextEd);
    }
    return TDialogFrame::eventFilter(watched, event);
}

} // namespace korvane
