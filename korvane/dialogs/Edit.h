#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "korvane/dialogs/StrengthMeter.h"
#include "platform/ui/DialogFrame.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

class TCategoryQMod;

// The site editor. The caller sets the caption, the five boxes and CategoryCode, shows
// the window modally and on OK reads the boxes (the password from PasswordEd) and
// CategoryCode back. OK needs the site, the user name and the password; the password is
// edited and shown in clear in PlainTextEd, which lies over the masked PasswordEd.
class TEditFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    // categories lists the categories for the category box at every showing.
    TEditFrm(TCategoryQMod& categories, QWidget* owner);

    QLineEdit *SiteEd, *UserNameEd, *PasswordEd, *NoteEd, *URLEd, *PlainTextEd;
    QComboBox* CategoryCb;
    TMyLinkLabel *OKLnk, *CancelLnk, *PassGenLnk, *RevealLnk;
    // The strength of the password in the boxes, under them.
    TStrengthMeter* PasswordStrengthMtr;

    // On entry the category to preselect; after OK the chosen one.
    const std::string& CategoryCode() const { return FCategoryCode; }
    void SetCategoryCode(const std::string& code) { FCategoryCode = code; }
    // The codes of the category box's items, in the box's order.
    const std::vector<std::string>& CategoryCodes() const { return FCategoryCodes; }
    bool DataChanged() const { return FDataChanged; }

    // Selects the box's item of code (a choice of the user's); false when no item has it.
    bool SelectCategory(const std::string& code);
    // Whether another site already has this description: the editor stays open then, with
    // everything as typed. Unset: no site counts as taken.
    std::function<bool(const QString& site)> SiteTaken;
    // The next showing follows a save the database refused: the boxes keep what was typed
    // and count as changed, so that the same values can be saved again.
    void SetShownAgain(bool again) { shownAgain_ = again; }

    void OKLnkClick();
    void PassGenLnkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A box of a record field, its name for messages and the field's width in characters.
    struct Field {
        QLineEdit* box = nullptr;
        const char* name = "";
        int width = 0;
    };
    std::vector<Field> fields() const;

    void FormShow();
    void LoadCategories();
    void BoxChange();
    void UpdateOKLnk();
    // Whether the boxes can be saved as they are; if not, tells the user why and puts the
    // focus in the box at fault.
    bool SaveAllowed();
    void RevealLnkMouseDown();
    void RevealLnkMouseUp();

    TCategoryQMod& categories_;
    std::string FCategoryCode;
    std::vector<std::string> FCategoryCodes;
    bool FDataChanged = false;
    bool shownAgain_ = false;
};

} // namespace korvane
