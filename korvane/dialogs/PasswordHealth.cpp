/*
 * Fills a tree with the sites of a password health report, grouped by what is wrong, and hands one
 * chosen site back to the opener. ShowReport rebuilds the tree on each call; heading rows carry no
 * site, while site rows keep theirs under kSiteRole. Moving to another row updates the Edit Site
 * link, and choosing a site stores it in chosenSite_ before the dialog ends with mrOk.
 */
#include "korvane/dialogs/PasswordHealth.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace korvane {
namespace {

// The role of a row's site name; rows that head a list or a group have none.
constexpr int kSiteRole = Qt::UserRole;

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The parent has to be in the tree already: setExpanded has no effect on an item outside a tree
// view.
QTreeWidgetItem* heading(QTreeWidgetItem* parent, const QString& caption) {
    auto* item = new QTreeWidgetItem(parent, {caption});
    item->setExpanded(true);
    return item;
}

void addSites(QTreeWidgetItem* parent, const std::vector<std::string>& sites) {
    for (const std::string& site : sites)
        (new QTreeWidgetItem(parent, {text(site)}))->setData(0, kSiteRole, text(site));
}

} // namespace

TPasswordHealthFrm::TPasswordHealthFrm(QWidget* owner) : ui::TDialogFrame(owner) {
    setObjectName("PasswordHealthFrm");
    setWindowTitle("Password Health");
    setFixedSize(380, 340);

    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(6, 6, 6, 6);
    body->setSpacing(4);
    HealthTv = new QTreeWidget(MainPnl);
    HealthTv->setObjectName("HealthTv");
    HealthTv->setAccessibleName("Sites whose passwords need attention");
    HealthTv->setHeaderHidden(true);
    HealthTv->setRootIsDecorated(true);
    HealthTv->setSelectionMode(QAbstractItemView::SingleSelection);
    HealthTv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(HealthTv, 1);

    EditSiteLnk = new TMyLinkLabel("EditSiteLnk", "Edit Site", MainPnl);
    CloseLnk = new TMyLinkLabel("CloseLnk", "Close", MainPnl);
    body->addLayout(linkStrip({EditSiteLnk}, CloseLnk));
    QWidget::setTabOrder(HealthTv, EditSiteLnk);
    QWidget::setTabOrder(EditSiteLnk, CloseLnk);

    // Enter on a site presses EditSiteLnk; a double click does the same.
    setKeyLinks(EditSiteLnk, {CloseLnk});
    EditSiteLnk->OnClick = [this](QObject*) { EditSiteLnkClick(); };
    CloseLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };
    connect(HealthTv, &QTreeWidget::itemDoubleClicked, this,
            ui::guarded([this] { EditSiteLnkClick(); }));
    connect(HealthTv, &QTreeWidget::currentItemChanged, this,
            ui::guarded([this] { UpdateEditSiteLnk(); }));
    // No row is current yet and no signal has fired, so the link's first state is set here.
    UpdateEditSiteLnk();
}

void TPasswordHealthFrm::ShowReport(const PasswordHealthReport& report) {
    // Drops the choice made from an earlier report, so that a cancelled dialog does not leave it
    // in ChosenSite.
    chosenSite_.clear();
    setWindowTitle(QString("Password Health: %1 reused, %2 weak, %3 short, %4 empty")
                       .arg(report.reusedSites())
                       .arg(report.weak.size())
                       .arg(report.shortPasswords.size())
                       .arg(report.empty.size()));
    HealthTv->clear();
    QTreeWidgetItem* root = HealthTv->invisibleRootItem();
    // Groups of 2 and 3 sites give one top heading with two sub-headings, captioned 2 and 3 sites.
    if (!report.reused.empty()) {
        QTreeWidgetItem* reused = heading(root, "Used on more than one site");
        for (const auto& group : report.reused)
            addSites(heading(reused, QString("The same password on %1 sites").arg(group.size())),
                     group);
    }
    const struct {
        QString caption;
        const std::vector<std::string>& sites;
    } lists[] = {{"Weak: easy to guess", report.weak},
                 {QString("Short: fewer than %1 characters").arg(PasswordHealthReport::kShortBelow),
                  report.shortPasswords},
                 {"Empty", report.empty}};
    // A site named in two lists gets a row under each.
    for (const auto& list : lists)
        if (!list.sites.empty())
            addSites(heading(root, list.caption), list.sites);
    if (HealthTv->topLevelItemCount() == 0)
        heading(root, "Every password is unique, strong and long enough.");
    // The first top-level row is a heading, so the Edit Site link starts disabled until a site row
    // becomes current.
    HealthTv->setCurrentItem(HealthTv->topLevelItem(0));
    HealthTv->setFocus();
}

QString TPasswordHealthFrm::currentSite() const {
    // A heading's missing role data turns into an empty string, the same answer as for no current
    // row.
    const QTreeWidgetItem* item = HealthTv->currentItem();
    return item ? item->data(0, kSiteRole).toString() : QString();
}

void TPasswordHealthFrm::UpdateEditSiteLnk() {
    EditSiteLnk->setEnabled(!currentSite().isEmpty());
}

void TPasswordHealthFrm::EditSiteLnkClick() {
    const QString site = currentSite();
    // A double click on a heading arrives here too and leaves the dialog open.
    if (site.isEmpty())
        return;
    chosenSite_ = site;
    done(ui::mrOk);
}

} // namespace korvane
