/*
 * Provides two dialogs for merging another vault into this one: one asks for the other vault's
 * master password, the other lists the sites that differ and lets the user choose a side for each.
 * Neither touches a vault; they only collect input and end with mrOk or mrCancel. In the second,
 * row i of the grid stands for Differences[i], whose Take holds the choice. fill draws the rows
 * from Differences, and the itemChanged handler carries each tick back into it, so the rows can be
 * rebuilt at will without losing a choice.
 */
#include "korvane/dialogs/MergeVault.h"

#include "platform/ui/Accessible.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/SecretText.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

TOtherVaultPasswordFrm::TOtherVaultPasswordFrm(const QString& fileName, QWidget* owner)
    : ui::TDialogFrame(owner) {
    setObjectName("OtherVaultPasswordFrm");
    setWindowTitle("Other Vault's Password");
    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(6, 4, 6, 4);
    auto* caption = new QLabel(fileName + " does not open with your master password. Type its "
                                          "master &password:",
                               MainPnl);
    caption->setWordWrap(true);
    body->addWidget(caption);
    PasswordEd =
        ui::passwordEdit("PasswordEd", *caption, MainPnl, "Master password of the other vault");
    body->addWidget(PasswordEd);
    OpenLnk = new TMyLinkLabel("OpenLnk", "Open", MainPnl);
    CancelLnk = new TMyLinkLabel("CancelLnk", "Cancel", MainPnl);
    body->addLayout(linkStrip({OpenLnk}, CancelLnk));
    // textChanged is raised only by a change, so the link has to start disabled to match the empty
    // field.
    OpenLnk->setEnabled(false);
    connect(PasswordEd, &QLineEdit::textChanged, this,
            [this](const QString& typed) { OpenLnk->setEnabled(!typed.isEmpty()); });
    OpenLnk->OnClick = [this](QObject*) { done(ui::mrOk); };
    CancelLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };
    setKeyLinks(OpenLnk, {CancelLnk});
    // Done last, since the height comes from the size hint of the finished layout.
    setFixedSize(300, sizeHint().height());
}

TMergeVaultFrm::TMergeVaultFrm(std::vector<TMergeDifference> differences, QWidget* owner)
    : ui::TDialogFrame(owner), Differences(std::move(differences)) {
    setObjectName("MergeVaultFrm");
    setWindowTitle("Merge Another Vault");
    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(6, 4, 6, 4);
    auto* caption = new QLabel("Sites that &differ. Ticked ones take the other vault's side: "
                               "added, changed to its values, or deleted when only this vault "
                               "has them.",
                               MainPnl);
    caption->setWordWrap(true);
    body->addWidget(caption);
    // Counts the member because the parameter has already been moved from. Rows and Differences
    // share their index, so the grid must not be sorted or have rows inserted or removed.
    DifferencesGrid = new QTableWidget(static_cast<int>(Differences.size()), 3, MainPnl);
    DifferencesGrid->setObjectName("DifferencesGrid");
    DifferencesGrid->setHorizontalHeaderLabels({"Site", "This vault", "Other vault"});
    DifferencesGrid->horizontalHeader()->setStretchLastSection(true);
    DifferencesGrid->verticalHeader()->hide();
    // Stops typing into the cells only; the tick boxes work through the item flags set in fill.
    DifferencesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control, as in every grid of the program.
    DifferencesGrid->setTabKeyNavigation(false);
    DifferencesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DifferencesGrid->setWordWrap(true);
    ui::nameBy(*caption, *DifferencesGrid, "Sites that differ");
    body->addWidget(DifferencesGrid, 1);
    ShowPasswordsCb = new QCheckBox("&Show passwords", MainPnl);
    ShowPasswordsCb->setObjectName("ShowPasswordsCb");
    body->addWidget(ShowPasswordsCb);
    TakeAllOtherLnk = new TMyLinkLabel("TakeAllOtherLnk", "Take All from Other Vault", MainPnl);
    KeepAllLnk = new TMyLinkLabel("KeepAllLnk", "Keep All of This Vault", MainPnl);
    body->addLayout(linkStrip({TakeAllOtherLnk, KeepAllLnk}, nullptr));
    MergeLnk = new TMyLinkLabel("MergeLnk", "Merge", MainPnl);
    CancelLnk = new TMyLinkLabel("CancelLnk", "Cancel", MainPnl);
    body->addLayout(linkStrip({MergeLnk}, CancelLnk));

    // The last column gets no width here because it stretches over whatever the other two leave.
    DifferencesGrid->setColumnWidth(SiteCol, 130);
    DifferencesGrid->setColumnWidth(HereCol, 200);
    // Follows the column widths, since the row heights it sets depend on where the text wraps.
    fill();
    // Redraws every row with the passwords shown or masked; the ticks come back from Take.
    connect(ShowPasswordsCb, &QCheckBox::toggled, this, [this] { fill(); });
    // The signal comes for any cell, but only the site column carries a tick. Ticking row 2 sets
    // Differences[2].Take to There, and clearing it sets Here. The choice is stored at once, so
    // Differences holds the changed sides even when the dialog is then cancelled.
    connect(DifferencesGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == SiteCol)
            Differences[static_cast<size_t>(item->row())].Take =
                item->checkState() == Qt::Checked ? TMergeSide::There : TMergeSide::Here;
    });
    // Changes only the ticks; the itemChanged handler above stores each new choice in Differences,
    // so the grid's signals must not be blocked during the loop.
    TakeAllOtherLnk->OnClick = [this](QObject*) {
        for (int row = 0; row < DifferencesGrid->rowCount(); ++row)
            setTakesOther(row, true);
    };
    KeepAllLnk->OnClick = [this](QObject*) {
        for (int row = 0; row < DifferencesGrid->rowCount(); ++row)
            setTakesOther(row, false);
    };
    MergeLnk->OnClick = [this](QObject*) { done(ui::mrOk); };
    CancelLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };
    setKeyLinks(MergeLnk, {CancelLnk});
    setTabOrder(DifferencesGrid, ShowPasswordsCb);
    setTabOrder(ShowPasswordsCb, TakeAllOtherLnk);
    setTabOrder(TakeAllOtherLnk, KeepAllLnk);
    setTabOrder(KeepAllLnk, MergeLnk);
    setTabOrder(MergeLnk, CancelLnk);
    resize(560, 360);
}

bool TMergeVaultFrm::takesOther(int row) const {
    // row must lie within the grid, as item() returns null outside it. Inside it, fill has given
    // every row a site item.
    return DifferencesGrid->item(row, SiteCol)->checkState() == Qt::Checked;
}

void TMergeVaultFrm::setTakesOther(int row, bool other) {
    DifferencesGrid->item(row, SiteCol)->setCheckState(other ? Qt::Checked : Qt::Unchecked);
}

QString TMergeVaultFrm::sideText(const TMergeDifference& difference, bool there, bool shown) const {
    // Either side may be missing, which means that vault doesn't have the site; the cell then says
    // so and lists no fields.
    const std::optional<TMergeSite>& side = there ? difference.There : difference.Here;
    if (!side)
        return there ? "(not in the other vault)" : "(not in this vault)";
    // The mask has a fixed length, so it tells nothing about the password's own. Two different
    // passwords look the same until they are shown.
    const QString password = shown ? ui::secretQString(side->Password) : "••••••••";
    // The names serve both as the labels shown and as the keys looked up in difference.Fields, so
    // they must match its spelling. Their order is the order of the lines in the cell.
    const std::pair<const char*, QString> fields[] = {
        {"UserName", text(side->UserName)}, {"Password", password},
        {"Note", text(side->Note)},         {"URL", text(side->URL)},
        {"Category", text(side->Category)},
    };
    // With Fields holding Password and URL, each side gets just those two lines. A differing field
    // that is empty on one side still gets its line, such as "Note: " with nothing after it, so
    // the user sees what is missing there.
    QStringList lines;
    for (const auto& [name, value] : fields) {
        const bool differs = std::find(difference.Fields.begin(), difference.Fields.end(), name) !=
                             difference.Fields.end();
        // A site on one side shows all it holds; on both, what differs.
        if (difference.Fields.empty() ? !value.isEmpty() : differs)
            lines << QString(name) + ": " + value;
    }
    return lines.join("\n");
}

// The password is drawn when the box is ticked, but screen readers and their logs are always
// told it masked, as for every secret control.
QTableWidgetItem* TMergeVaultFrm::sideItem(const TMergeDifference& difference, bool there) const {
    // The item has no owner until the caller hands it to the grid.
    auto* item = new QTableWidgetItem(sideText(difference, there, ShowPasswordsCb->isChecked()));
    const QString masked = sideText(difference, there, false);
    item->setData(Qt::AccessibleTextRole, masked);
    item->setData(Qt::ToolTipRole, masked);
    return item;
}

void TMergeVaultFrm::fill() {
    // Placing items would raise itemChanged as if the user had ticked something. Only the grid's
    // own signals are held back; its model still tells the view to repaint.
    const QSignalBlocker quiet(DifferencesGrid);
    for (size_t i = 0; i < Differences.size(); ++i) {
        const int row = static_cast<int>(i);
        const TMergeDifference& difference = Differences[i];
        auto* site = new QTableWidgetItem(text(difference.Site));
        // Leaves out ItemIsEditable, so the site's name can't be changed while its box can be
        // ticked.
        site->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Take decides the tick, both for the sides the caller proposes at first and for the
        // user's choices on a later refill.
        site->setCheckState(difference.Take == TMergeSide::There ? Qt::Checked : Qt::Unchecked);
        // setItem deletes the item that was in the cell, so no item pointer may be kept across a
        // call to fill.
        DifferencesGrid->setItem(row, SiteCol, site);
        DifferencesGrid->setItem(row, HereCol, sideItem(difference, false));
        DifferencesGrid->setItem(row, ThereCol, sideItem(difference, true));
    }
    // A cell holds up to five lines, and showing a password can change how its text wraps, so the
    // heights are fitted anew after each fill.
    DifferencesGrid->resizeRowsToContents();
}

} // namespace korvane
