/*
 * Shows the categories in a grid and returns the picked one as a code and a label. FormShow opens
 * the query for each showing, the grid reads it through CategorySrc, and done closes it again. The
 * click handler copies the current row's label and looks its code up in categories_.
 */
#include "korvane/dialogs/SelCat.h"

#include "korvane/NameValuePairs.h"
#include "korvane/data/CategoryQ.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"

#include <QVBoxLayout>

namespace korvane {

TSelCatFrm::TSelCatFrm(TCategoryQMod& categoryQuery, const TNameValuePairs& categories,
                       QWidget* parent)
    : ui::TDialogFrame(parent), categoryQuery_(categoryQuery), categories_(categories) {
    setObjectName("SelCatFrm");
    setWindowTitle("Select a New Category");
    setFixedSize(233, 277);

    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(6, 6, 6, 6);
    body->setSpacing(4);
    CategoryDBGrid = new ui::TDBGrid(MainPnl);
    CategoryDBGrid->setObjectName("CategoryDBGrid");
    CategoryDBGrid->SetColumns({{"LabelText", "Categories", 34}});
    CategoryDBGrid->setAccessibleName("Categories");
    CategoryDBGrid->SetDataSource(&CategorySrc);
    body->addWidget(CategoryDBGrid, 1);

    NewCategoryLnk = new TMyLinkLabel("NewCategoryLnk", "NewCategory", MainPnl);
    CancelLnk = new TMyLinkLabel("CancelLnk", "Cancel", MainPnl);
    body->addLayout(linkStrip({NewCategoryLnk}, CancelLnk));

    setKeyLinks(NewCategoryLnk, {CancelLnk});
    NewCategoryLnk->OnClick = [this](QObject*) { NewCategoryLnkClick(); };
    CancelLnk->OnClick = [this](QObject*) { CancelLnkClick(); };
    CategorySrc.SetDataSet(&categoryQuery_.DataSet());
}

TSelCatFrm::~TSelCatFrm() {
    // The grid outlives the window's own members.
    CategoryDBGrid->SetDataSource(nullptr);
}

void TSelCatFrm::showEvent(QShowEvent* event) {
    ui::TDialogFrame::showEvent(event);
    ui::runHandler([this] { FormShow(); });
}

void TSelCatFrm::FormShow() {
    // Reopened, so that the list holds the latest changes and starts at its first row.
    if (categoryQuery_.Active())
        categoryQuery_.Close();
    categoryQuery_.Open();
    // A cancelled showing thus leaves both empty, with nothing kept from an earlier choice.
    FNewCode.clear();
    FNewValue.clear();
    CategoryDBGrid->setFocus();
}

void TSelCatFrm::NewCategoryLnkClick() {
    // An empty list has no row to take, so the window stays open.
    if (categoryQuery_.DataSet().RecordCount() == 0)
        return;
    // Read before done, which closes the query this row belongs to.
    FNewValue = categoryQuery_.LabelTxt();
    FNewCode = FNewValue == "All Sites" ? "00" : categories_.GetName(FNewValue);
    done(ui::mrOk);
}

void TSelCatFrm::CancelLnkClick() {
    done(ui::mrCancel);
}

// Both links end the window through here, so OK and Cancel alike close what FormShow opened.
void TSelCatFrm::done(int result) {
    // The query is opened for the list alone.
    categoryQuery_.Close();
    ui::TDialogFrame::done(result);
}

} // namespace korvane
