/*
 * Runs the dialog that adds, renames and deletes categories through a table shared with other
 * code. FormShow filters and opens the table, the data source carries the current row to the grid
 * and the edit box, and done closes the table and takes the filter off. The table's state decides
 * which links are enabled (SetControlStates), while FEditing says whether the list is locked
 * (SetEditing). Events of the table and the data source set the lock when writing starts and
 * release it on cancel; saving releases it itself. Checks against the stored rows go through the
 * separate run-time query.
 */
#include "korvane/dialogs/CategoryEdit.h"

#include "korvane/data/DataModules.h"
#include "korvane/dialogs/CategoryRules.h"
#include "platform/os/ScopeGuard.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/UiServices.h"

#include <QFocusEvent>
#include <QVBoxLayout>

namespace korvane {

namespace {

struct StoredCategory {
    std::string code, label;
};

// Every category, "None" among them, read through the run-time query.
std::vector<StoredCategory> readStoredCategories(TRunTimeMod& runTime) {
    // The query object is also used by DeleteLnkClick, so its text is set anew for each use and
    // the result is closed before returning, also when reading a row throws.
    runTime.SetSQLText("Select Code, Label from Categories");
    std::vector<StoredCategory> categories;
    runTime.Open();
    const auto close = atScopeExit([&runTime] { runTime.Close(); });
    for (; !runTime.Eof(); runTime.Next())
        categories.push_back({runTime.Fields(0).AsString(), runTime.Fields(1).AsString()});
    return categories;
}

std::vector<std::string> codesOf(const std::vector<StoredCategory>& categories) {
    std::vector<std::string> codes;
    codes.reserve(categories.size());
    for (const StoredCategory& category : categories)
        codes.push_back(category.code);
    return codes;
}

TMyLinkLabel* link(const char* name, const QString& caption, QWidget* parent) {
    auto* label = new TMyLinkLabel(name, caption, parent);
    label->setCommonFonts();
    return label;
}

} // namespace

TCategoryEditFrm::TCategoryEditFrm(TDataModules& modules, QWidget* parent)
    : ui::TDialogFrame(parent), modules_(modules) {
    setObjectName("CategoryEditFrm");
    setWindowTitle("Category Editor");
    setFixedSize(229, 347);

    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(6, 6, 6, 6);
    body->setSpacing(4);
    CategoryDBGrid = new ui::TDBGrid(MainPnl);
    CategoryDBGrid->setObjectName("CategoryDBGrid");
    CategoryDBGrid->SetColumns({{"Label", "Categories", 34}});
    CategoryDBGrid->setAccessibleName("Categories");
    body->addWidget(CategoryDBGrid, 1);

    // One link a line: both on one would be cut in the narrow window.
    auto* strip = new QVBoxLayout;
    strip->setSpacing(2);
    NewLnk = link("NewLnk", "Add a new category", MainPnl);
    DeleteLnk = link("DeleteLnk", "Delete this category", MainPnl);
    strip->addWidget(NewLnk);
    strip->addWidget(DeleteLnk);
    body->addLayout(strip);

    EditPnl = new QWidget(MainPnl);
    EditPnl->setObjectName("EditPnl");
    // Keeping its space while hidden stops the links below from moving when the panel appears.
    QSizePolicy keepPlace = EditPnl->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    EditPnl->setSizePolicy(keepPlace);
    auto* edit = new QVBoxLayout(EditPnl);
    edit->setContentsMargins(0, 4, 0, 4);
    edit->setSpacing(2);
    EditLbl = new QLabel("Edit Category Here:", EditPnl);
    EditLbl->setObjectName("EditLbl");
    LabelEd = new ui::TDBEdit(EditPnl);
    LabelEd->setObjectName("LabelEd");
    LabelEd->SetDataField("Label");
    ui::nameBy(*EditLbl, *LabelEd, "Category label");
    edit->addWidget(EditLbl);
    edit->addWidget(LabelEd);
    EditPnl->hide();
    body->addWidget(EditPnl);

    SaveLnk = link("SaveLnk", "Save changes to this category", MainPnl);
    CancelLnk = link("CancelLnk", "Cancel changes to this category ", MainPnl);
    CloseLnk = link("CloseLnk", "Close Category Editor", MainPnl);
    for (TMyLinkLabel* label : {SaveLnk, CancelLnk, CloseLnk})
        body->addWidget(label);
    SaveLnk->setEnabled(false);
    CancelLnk->setEnabled(false);

    setKeyLinks(SaveLnk, {CancelLnk, CloseLnk});
    NewLnk->OnClick = [this](QObject*) { NewLnkClick(); };
    DeleteLnk->OnClick = [this](QObject*) { DeleteLnkClick(); };
    SaveLnk->OnClick = [this](QObject*) { SaveLnkClick(); };
    CancelLnk->OnClick = [this](QObject*) { CancelLnkClick(); };
    CloseLnk->OnClick = [this](QObject*) { CloseLnkClick(); };
    connect(LabelEd, &QLineEdit::textChanged, this, ui::guarded([this] { LabelEdChange(); }));
    LabelEd->installEventFilter(this);

    TCategoryTMod& table = modules_.CategoryTMod;
    CategorySrc.SetDataSet(&table.DataSet());
    // Typing into the box of an empty list starts an addition without "Add": it is locked
    // all the same.
    CategorySrc.OnStateChange = [this](db::TDataSource&) {
        // Only the lock is set here; it is released by cancelling, by saving or at the next
        // showing.
        if (inEditOrInsert() && !FEditing)
            SetEditing(true);
    };
    // These handlers capture this window but are stored in the table, which outlives it, so the
    // destructor has to clear them.
    table.CategoryTblAfterEdit = [this](db::TDataSet& dataSet) { CategoryTblAfterEdit(dataSet); };
    table.CategoryTblAfterCancel = [this](db::TDataSet& dataSet) {
        CategoryTblAfterCancel(dataSet);
    };
}

TCategoryEditFrm::~TCategoryEditFrm() {
    LabelEd->removeEventFilter(this);
    modules_.CategoryTMod.CategoryTblAfterEdit = nullptr;
    modules_.CategoryTMod.CategoryTblAfterCancel = nullptr;
    // The controls outlive the window's own members.
    CategoryDBGrid->SetDataSource(nullptr);
    LabelEd->SetDataSource(nullptr);
}

void TCategoryEditFrm::showEvent(QShowEvent* event) {
    ui::TDialogFrame::showEvent(event);
    ui::runHandler([this] { FormShow(); });
}

void TCategoryEditFrm::FormShow() {
    CategoryDBGrid->SetDataSource(&CategorySrc);
    LabelEd->SetDataSource(&CategorySrc);
    FCategoryChanged = false;
    SetEditing(false);
    TCategoryTMod& table = modules_.CategoryTMod;
    // An open table is closed first so that the filter is in place when the rows are read.
    if (table.Active())
        table.Close();
    // "None" is no category of its own to edit.
    table.SetFilter("Label <> 'None'");
    table.SetFiltered(true);
    table.Open();
    // Opening the table can change the box's text and so show the panel through LabelEdChange.
    // This line comes after Open to hide the panel again when no label was loaded, as with an
    // empty list.
    EditPnl->setVisible(!LabelEd->text().isEmpty());
    SetControlStates();
    CategoryDBGrid->setFocus();
}

bool TCategoryEditFrm::inEditOrInsert() const {
    const db::TDataSetState state = modules_.CategoryTMod.State();
    return state == db::TDataSetState::dsEdit || state == db::TDataSetState::dsInsert;
}

// Reads the table's state as it is now, so it has to be called after each step that may change
// that state. Save needs text in the box as well. Close is the opposite of Cancel, and done relies
// on it to refuse closing.
void TCategoryEditFrm::SetControlStates() {
    const bool writing = inEditOrInsert();
    NewLnk->setEnabled(!writing);
    // There is nothing to delete in an empty list.
    DeleteLnk->setEnabled(!writing && modules_.CategoryTMod.Active() &&
                          modules_.CategoryTMod.DataSet().RecordCount() > 0);
    SaveLnk->setEnabled(writing && !LabelEd->text().isEmpty());
    CancelLnk->setEnabled(writing);
    CloseLnk->setEnabled(!CancelLnk->isEnabled());
}

void TCategoryEditFrm::SetEditing(bool editing) {
    FEditing = editing;
    CategoryDBGrid->setEnabled(!editing);
    QPalette colours = CategoryDBGrid->palette();
    colours.setColor(QPalette::Text, editing ? ui::clActiveCaption() : ui::clWindowText());
    CategoryDBGrid->setPalette(colours);
}

void TCategoryEditFrm::LabelEdChange() {
    EditPnl->show();
    SetControlStates();
}

void TCategoryEditFrm::CategoryTblAfterEdit(db::TDataSet&) {
    SetEditing(true);
}

void TCategoryEditFrm::CategoryTblAfterCancel(db::TDataSet&) {
    SetEditing(false);
}

void TCategoryEditFrm::NewLnkClick() {
    // Better said now than after the label is typed.
    if (!NextCategoryCode(codesOf(readStoredCategories(modules_.RunTimeMod)))) {
        ui::services().showError(NoCategoryCodeLeft);
        return;
    }
    // The panel is shown first because a hidden box cannot take the focus.
    EditPnl->show();
    LabelEd->setFocus();
    modules_.CategoryTMod.Insert();
    // Locked as during a rename: moving to another row would store the new one without
    // its code.
    SetEditing(true);
    SetControlStates();
}

void TCategoryEditFrm::SaveLnkClick() {
    if (!inEditOrInsert())
        return;
    TCategoryTMod& table = modules_.CategoryTMod;
    const bool inserting = table.State() == db::TDataSetState::dsInsert;
    // The row's own stored label must not count as a duplicate: renaming "Bank" to "bank" passes
    // because the row with the same code is left out. A new row has no code yet and is compared
    // with every stored label.
    const std::string ownCode = inserting ? std::string() : table.Code();
    const std::vector<StoredCategory> stored = readStoredCategories(modules_.RunTimeMod);
    QStringList otherLabels;
    for (const StoredCategory& category : stored)
        if (inserting || category.code != ownCode)
            otherLabels << QString::fromStdString(category.label);
    // What is checked is what would be stored.
    const QString problem =
        CategoryLabelProblem(QString::fromStdString(table.LabelTxt()), otherLabels);
    if (!problem.isEmpty()) {
        // The table stays in its edit state and the list stays locked, so the text can be
        // corrected or the change cancelled.
        ui::services().showError(problem);
        LabelEd->setFocus();
        return;
    }
    if (inserting) {
        // Worked out from the codes just read, not from the check made when the addition began, as
        // the stored codes may have changed since.
        const std::optional<std::string> code = NextCategoryCode(codesOf(stored));
        if (!code) {
            ui::services().showError(NoCategoryCodeLeft);
            return;
        }
        table.SetCode(*code);
    }
    // If posting throws, the lines below are skipped: the list stays locked and no change is
    // recorded.
    table.Post();
    SetEditing(false);
    SetControlStates();
    FCategoryChanged = true;
}

void TCategoryEditFrm::CancelLnkClick() {
    // The table's after-cancel event unlocks the list.
    if (inEditOrInsert())
        modules_.CategoryTMod.Cancel();
    SetControlStates();
}

// A category is deleted only when no row of passwords refers to its code. The count comes before
// the question, so the user is not asked about a category that is in use.
void TCategoryEditFrm::DeleteLnkClick() {
    TCategoryTMod& table = modules_.CategoryTMod;
    TRunTimeMod& runTime = modules_.RunTimeMod;
    runTime.SetSQLText("Select * from passwords where Category = :Code");
    runTime.Params().ParamByName("Code").SetAsString(table.Code());
    int sites = 0;
    runTime.Open();
    {
        // The inner block closes the query before a message or a question waits for the user.
        const auto close = atScopeExit([&runTime] { runTime.Close(); });
        sites = runTime.RecordCount();
    }
    if (sites > 0) {
        ui::services().showError("Category is being used. Cannot delete it.");
    } else if (ui::services().confirmDelete("Are you sure you want to delete " +
                                            QString::fromStdString(table.LabelTxt()) + "?")) {
        table.Delete();
        FCategoryChanged = true;
    }
    SetControlStates();
}

void TCategoryEditFrm::CloseLnkClick() {
    close();
}

// CloseLnk doubles as the gate: it is disabled while a row is being written, so a request to close
// then does nothing. Its state dates from the last SetControlStates, so the table itself is asked
// again and an unfinished row is cancelled before the table is closed.
void TCategoryEditFrm::done(int result) {
    if (!CloseLnk->isEnabled())
        return;
    TCategoryTMod& table = modules_.CategoryTMod;
    if (inEditOrInsert())
        table.Cancel();
    table.Close();
    // Others read the table unfiltered.
    table.SetFiltered(false);
    SetControlStates();
    ui::TDialogFrame::done(result);
}

bool TCategoryEditFrm::eventFilter(QObject* watched, QEvent* event) {
    // A rename or an addition is left only through Save or Cancel (links take no focus).
    if (watched == LabelEd && event->type() == QEvent::FocusOut && FEditing) {
        // Switching to another window or opening a popup such as a context menu may take the focus
        // for a while. For other reasons it is set back through the event queue, because the focus
        // change is still under way while this event is handled.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(
                LabelEd, [this] { LabelEd->setFocus(); }, Qt::QueuedConnection);
    }
    return ui::TDialogFrame::eventFilter(watched, event);
}

} // namespace korvane
