#include "korvane/dialogs/ImportDlg.h"

#include "korvane/data/DataModules.h"
#include "platform/os/Exception.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Secret.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/UiServices.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace korvane {

namespace {

const std::vector<ui::FileFilter> importFilters = {
    {"CSV (Comma delimited) (*.csv)", "*.csv"},
    {"Text (*.txt)", "*.txt"},
    {"All files", "*"},
};

// The separators offered, in the order of the box; "Other" takes the edit's character.
const std::pair<const char*, char> separators[] = {
    {"Comma", ','}, {"Semicolon", ';'}, {"Tab", '\t'}, {"Space", ' '}, {"Other:", '\0'}};
const std::pair<const char*, std::optional<char>> quotes[] = {
    {"( \" ) Double Quote", '"'}, {"( ' ) Single Quote", '\''}, {"None", std::nullopt}};
constexpr int previewRows = 10;
// What an item of the problem list keeps besides its text.
constexpr int problemLine = Qt::UserRole;
constexpr int problemText = Qt::UserRole + 1;
constexpr int problemIsExisting = Qt::UserRole + 2;
// A cell shows at most this much of a value.
constexpr int previewWidth = 80;

QComboBox* comboBox(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

QLabel* caption(const QString& text, QWidget& control, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    ui::nameBy(*label, control);
    return label;
}

QString shownValue(std::string_view value) {
    QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
    if (text.size() > previewWidth)
        text = text.left(previewWidth - 1) + QChar(0x2026);
    return text.replace('\n', ' ').replace('\r', ' ');
}

} // namespace

TImportDlg::TImportDlg(QWidget* Owner, TDataModules& modules, std::function<bool()> backUp)
    : ui::TDialogFrame(Owner), modules_(modules), backUp_(std::move(backUp)) {
    setObjectName("ImportDlg");
    setWindowTitle("Import Sites from a Text File");
    setFixedSize(640, 560);

    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(10, 6, 10, 6);
    body->setSpacing(6);

    auto* fileRow = new QHBoxLayout;
    FileNameEd = new QLineEdit(MainPnl);
    FileNameEd->setObjectName("FileNameEd");
    FileNameEd->setReadOnly(true);
    fileRow->addWidget(caption("File Name:", *FileNameEd, MainPnl));
    fileRow->addWidget(FileNameEd, 1);
    SelectLnk = new TMyLinkLabel("SelectLnk", "Select", MainPnl);
    fileRow->addWidget(SelectLnk);
    body->addLayout(fileRow);

    LayoutLbl =
        new QLabel("Select the file to import: a CSV or other delimited text file.", MainPnl);
    LayoutLbl->setObjectName("LayoutLbl");
    LayoutLbl->setWordWrap(true);
    body->addWidget(LayoutLbl);

    auto* format = new QGridLayout;
    SeparatorCb = comboBox("SeparatorCb", MainPnl);
    for (const auto& [name, character] : separators)
        SeparatorCb->addItem(name);
    SepOthEd = new QLineEdit(MainPnl);
    SepOthEd->setObjectName("SepOthEd");
    SepOthEd->setMaxLength(1);
    SepOthEd->setFixedWidth(32);
    SepOthEd->setAccessibleName("Other separator");
    QuoteCb = comboBox("QuoteCb", MainPnl);
    for (const auto& [name, character] : quotes)
        QuoteCb->addItem(name);
    EncodingCb = comboBox("EncodingCb", MainPnl);
    EncodingCb->addItem("UTF-8 (with or without byte-order mark)");
    EncodingCb->addItem("Windows-1252 (Western European)");
    FirstLineCB = new QCheckBox("Field names on the first line", MainPnl);
    FirstLineCB->setObjectName("FirstLineCB");
    format->addWidget(caption("Separator:", *SeparatorCb, MainPnl), 0, 0);
    format->addWidget(SeparatorCb, 0, 1);
    format->addWidget(SepOthEd, 0, 2);
    format->addWidget(caption("Quote:", *QuoteCb, MainPnl), 0, 3);
    format->addWidget(QuoteCb, 0, 4);
    format->addWidget(caption("Encoding:", *EncodingCb, MainPnl), 1, 0);
    format->addWidget(EncodingCb, 1, 1, 1, 2);
    format->addWidget(FirstLineCB, 1, 3, 1, 2);
    format->setColumnStretch(5, 1);
    body->addLayout(format);

    auto* mapping = new QGridLayout;
    const char* const columnNames[] = {"SiteColumnCb", "UserNameColumnCb", "PasswordColumnCb",
                                       "URLColumnCb",  "NoteColumnCb",     "CategoryColumnCb"};
    for (size_t f = 0; f < siteFieldCount; ++f) {
        ColumnCbs[f] = comboBox(columnNames[f], MainPnl);
        const int row = static_cast<int>(f / 3), column = static_cast<int>(f % 3) * 2;
        mapping->addWidget(
            caption(QString(siteFieldCaption(allSiteFields[f])) + " from:", *ColumnCbs[f], MainPnl),
            row, column);
        mapping->addWidget(ColumnCbs[f], row, column + 1);
    }
    body->addLayout(mapping);

    PreviewGrid = new QTableWidget(0, static_cast<int>(siteFieldCount), MainPnl);
    PreviewGrid->setObjectName("PreviewGrid");
    PreviewGrid->setAccessibleName("The first sites as they will be imported");
    PreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewGrid->verticalHeader()->hide();
    PreviewGrid->setWordWrap(false);
    PreviewGrid->horizontalHeader()->setStretchLastSection(true);
    QStringList headers;
    for (TSiteField field : allSiteFields)
        headers << siteFieldCaption(field);
    PreviewGrid->setHorizontalHeaderLabels(headers);
    body->addWidget(PreviewGrid, 3);

    ProblemsLb = new QListWidget(MainPnl);
    ProblemsLb->setObjectName("ProblemsLb");
    body->addWidget(caption("What will not go in as it is:", *ProblemsLb, MainPnl));
    body->addWidget(ProblemsLb, 2);

    auto* choices = new QHBoxLayout;
    ExistingCb = comboBox("ExistingCb", MainPnl);
    ExistingCb->addItems({"Skip them", "Replace them", "Keep both, the new one with \" (2)\""});
    WideCb = comboBox("WideCb", MainPnl);
    WideCb->addItems({"Skip them", "Cut the values to fit"});
    choices->addWidget(caption("Sites that exist:", *ExistingCb, MainPnl));
    choices->addWidget(ExistingCb);
    choices->addSpacing(12);
    choices->addWidget(caption("Values too wide:", *WideCb, MainPnl));
    choices->addWidget(WideCb);
    choices->addStretch();
    body->addLayout(choices);
    // The site of the problem chosen in the list may go its own way.
    auto* ownChoice = new QHBoxLayout;
    ThisSiteCb = comboBox("ThisSiteCb", MainPnl);
    ThisSiteCb->addItems({"As for all sites that exist", "Skip it", "Replace it", "Keep both"});
    ThisSiteCb->setEnabled(false);
    ownChoice->addWidget(caption("The site chosen in the list:", *ThisSiteCb, MainPnl));
    ownChoice->addWidget(ThisSiteCb);
    ownChoice->addStretch();
    body->addLayout(ownChoice);

    ImportGauge = new QProgressBar(MainPnl);
    ImportGauge->setObjectName("ImportGauge");
    ImportGauge->setAccessibleName("Import progress");
    ImportGauge->setRange(0, 100);
    ImportGauge->setValue(0);
    body->addWidget(ImportGauge);

    auto* links = new QHBoxLayout;
    ImportLnk = new TMyLinkLabel("ImportLnk", "Import", MainPnl);
    CloseLnk = new TMyLinkLabel("CloseLnk", "Cancel", MainPnl);
    for (TMyLinkLabel* link : {SelectLnk, ImportLnk, CloseLnk})
        link->setCommonFonts();
    links->addStretch();
    links->addWidget(ImportLnk);
    links->addSpacing(24);
    links->addWidget(CloseLnk);
    links->addStretch();
    body->addLayout(links);

    setKeyLinks(ImportLnk, {CloseLnk});
    SelectLnk->OnClick = [this](QObject*) { SelectLnkClick(); };
    ImportLnk->OnClick = [this](QObject*) { ImportLnkClick(); };
    CloseLnk->OnClick = [this](QObject*) { done(Imported ? ui::mrOk : ui::mrCancel); };
    connect(SeparatorCb, &QComboBox::currentIndexChanged, this, [this] {
        SepOthEd->setEnabled(SeparatorCb->currentIndex() == SeparatorCb->count() - 1);
        if (!loading_)
            FormatChange();
    });
    connect(SepOthEd, &QLineEdit::textChanged, this, [this] {
        if (!loading_)
            FormatChange();
    });
    connect(QuoteCb, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            FormatChange();
    });
    connect(FirstLineCB, &QCheckBox::toggled, this, [this] {
        if (!loading_)
            FormatChange();
    });
    for (QComboBox* box : ColumnCbs)
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!loading_)
                MappingChange();
        });
    connect(ProblemsLb, &QListWidget::currentRowChanged, this, [this] { showOwnChoice(); });
    connect(ThisSiteCb, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            ThisSiteChange();
    });
    connect(EncodingCb, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            MappingChange();
    });
    SepOthEd->setEnabled(false);
    updateLinks();

    if (Owner) {
        const QRect area = Owner->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TImportDlg::SelectLnkClick() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogKind::Open;
    request.title = "Import Sites";
    request.filters = importFilters;
    request.mustExist = true;
    const ui::FileDialogResult chosen = ui::services().fileDialog(request);
    if (chosen.accepted())
        OpenFile(chosen.fileName);
}

void TImportDlg::OpenFile(const QString& fileName) {
    bytes_.clear();
    plan_.reset();
    rowChoices_.clear();
    FileNameEd->setText(fileName);
    FileNameEd->setToolTip(fileName);
    ImportGauge->setValue(0);
    try {
        bytes_ = SecretString(readWholeFile(fileName.toStdString()));
        layout_ = recogniseLayout(bytes_.view());
    } catch (const Exception& error) {
        bytes_.clear();
        LayoutLbl->setText(QString::fromStdString(error.Message()));
        showPlan();
        return;
    }
    loading_ = true;
    const char separator = layout_.Format.Separator;
    const auto known =
        std::find_if(std::begin(separators), std::end(separators) - 1,
                     [separator](const auto& item) { return item.second == separator; });
    SeparatorCb->setCurrentIndex(static_cast<int>(known - std::begin(separators)));
    SepOthEd->setEnabled(known == std::end(separators) - 1);
    SepOthEd->setText(known == std::end(separators) - 1 ? QString(QChar(separator)) : QString());
    const auto quote = std::find_if(std::begin(quotes), std::end(quotes), [this](const auto& item) {
        return item.second == layout_.Format.Quote;
    });
    QuoteCb->setCurrentIndex(static_cast<int>(quote - std::begin(quotes)));
    EncodingCb->setCurrentIndex(guessEncoding(bytes_.view()) == TTextEncoding::Utf8 ? 0 : 1);
    FirstLineCB->setChecked(layout_.FirstLineNames);
    loading_ = false;
    showLayout();
}

TImportLayout TImportDlg::chosenLayout() const {
    TImportLayout layout = layout_;
    for (size_t f = 0; f < siteFieldCount; ++f) {
        const int index = ColumnCbs[f]->currentIndex();
        layout.Columns[f] =
            index > 0 ? std::optional<size_t>(static_cast<size_t>(index - 1)) : std::nullopt;
    }
    return layout;
}

TTextEncoding TImportDlg::chosenEncoding() const {
    return EncodingCb->currentIndex() == 0 ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
}

void TImportDlg::FormatChange() {
    // Other lines may hold other records now.
    rowChoices_.clear();
    TCsvFormat format;
    const int separator = SeparatorCb->currentIndex();
    if (separator == SeparatorCb->count() - 1) {
        if (SepOthEd->text().isEmpty())
            return;
        format.Separator = SepOthEd->text().toLatin1().at(0);
    } else {
        format.Separator = separators[separator].second;
    }
    format.Quote = quotes[QuoteCb->currentIndex()].second;
    std::vector<SecretString> names;
    try {
        names = firstLineValues(bytes_.view(), format);
    } catch (const Exception& error) {
        LayoutLbl->setText(QString::fromStdString(error.Message()));
        return;
    }
    if (FirstLineCB->isChecked()) {
        layout_ = layoutOfHeader(names, format);
    } else {
        layout_ = TImportLayout{"", format, false, korvaneColumns(names.size()), true};
    }
    layout_.FirstLineNames = FirstLineCB->isChecked();
    showLayout();
}

// The layout's name, its columns in the boxes and the plan.
void TImportDlg::showLayout() {
    LayoutLbl->setText(layout_.Name.empty()
                           ? "The layout of this file is not known: choose the column of each "
                             "field below."
                           : "Recognised as: " + QString::fromStdString(layout_.Name) +
                                 ". Check the columns below.");
    std::vector<SecretString> names;
    try {
        names = firstLineValues(bytes_.view(), layout_.Format);
    } catch (const Exception&) {
    }
    if (!layout_.FirstLineNames)
        names = std::vector<SecretString>(names.size());
    fillColumnChoices(names);
    MappingChange();
}

void TImportDlg::fillColumnChoices(const std::vector<SecretString>& names) {
    loading_ = true;
    for (size_t f = 0; f < siteFieldCount; ++f) {
        QComboBox* box = ColumnCbs[f];
        box->clear();
        box->addItem("(none)");
        for (size_t column = 0; column < names.size(); ++column)
            box->addItem(
                names[column].empty()
                    ? QString("Column %1").arg(column + 1)
                    : QString("%1: %2").arg(column + 1).arg(shownValue(names[column].view())));
        box->setCurrentIndex(layout_.Columns[f] ? static_cast<int>(*layout_.Columns[f]) + 1 : 0);
    }
    loading_ = false;
}

void TImportDlg::MappingChange() {
    plan_.reset();
    if (!bytes_.empty() || !FileNameEd->text().isEmpty()) {
        try {
            plan_ =
                planText(bytes_.view(), chosenLayout(), chosenEncoding(), readVaultState(modules_));
        } catch (const Exception& error) {
            LayoutLbl->setText(QString::fromStdString(error.Message()));
        }
    }
    showPlan();
}

void TImportDlg::showPlan() {
    PreviewGrid->setRowCount(0);
    ProblemsLb->clear();
    if (plan_) {
        const TVaultState vault = readVaultState(modules_);
        const int rows = std::min<int>(previewRows, static_cast<int>(plan_->Sites.size()));
        PreviewGrid->setRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            const TImportSite& site = plan_->Sites[static_cast<size_t>(row)];
            for (size_t f = 0; f < siteFieldCount; ++f) {
                // A password is never turned into Qt text, not even to be hidden.
                const bool hidden = allSiteFields[f] == TSiteField::Password;
                QString text = !hidden                  ? shownValue(site.Values[f].view())
                               : site.Values[f].empty() ? QString()
                                                        : QString(8, QChar(0x2022));
                if (allSiteFields[f] == TSiteField::Category) {
                    text = QString::fromStdString(site.NewCategoryLabel) + " (new)";
                    for (const auto& [code, label] : vault.Categories)
                        if (code == site.Values[f].view())
                            text = QString::fromStdString(code == "00" ? "" : label);
                }
                PreviewGrid->setItem(row, static_cast<int>(f), new QTableWidgetItem(text));
            }
        }
        for (const TImportProblem& problem : plan_->Problems) {
            auto* item = new QListWidgetItem(ProblemsLb);
            item->setData(problemLine, problem.Line);
            item->setData(problemText, QString::fromStdString(problem.Text));
            item->setData(problemIsExisting, problem.Kind == TImportProblemKind::Existing);
            showItem(*item);
        }
        if (plan_->Problems.empty())
            ProblemsLb->addItem("Nothing: every site goes in as it is.");
        ExistingCb->setEnabled(plan_->has(TImportProblemKind::Existing));
        WideCb->setEnabled(plan_->has(TImportProblemKind::TooWide));
    }
    updateLinks();
}

// A problem's text, with the own choice of its site when it has one.
void TImportDlg::showItem(QListWidgetItem& item) const {
    QString text = item.data(problemText).toString();
    const auto own = rowChoices_.find(item.data(problemLine).toInt());
    if (item.data(problemIsExisting).toBool() && own != rowChoices_.end())
        text += "  \u2192 " + ThisSiteCb->itemText(static_cast<int>(own->second) + 1);
    item.setText(text);
}

void TImportDlg::showOwnChoice() {
    QListWidgetItem* item = ProblemsLb->currentItem();
    const bool existing = item && item->data(problemIsExisting).toBool();
    loading_ = true;
    ThisSiteCb->setEnabled(existing);
    const auto own =
        existing ? rowChoices_.find(item->data(problemLine).toInt()) : rowChoices_.end();
    ThisSiteCb->setCurrentIndex(own == rowChoices_.end() ? 0 : static_cast<int>(own->second) + 1);
    loading_ = false;
}

void TImportDlg::ThisSiteChange() {
    QListWidgetItem* item = ProblemsLb->currentItem();
    if (!item || !item->data(problemIsExisting).toBool())
        return;
    const int line = item->data(problemLine).toInt();
    if (ThisSiteCb->currentIndex() == 0)
        rowChoices_.erase(line);
    else
        rowChoices_[line] = static_cast<TExistingChoice>(ThisSiteCb->currentIndex() - 1);
    showItem(*item);
}

void TImportDlg::updateLinks() {
    ImportLnk->setEnabled(plan_.has_value() && !plan_->Sites.empty());
    CloseLnk->setCaption(Imported ? "Close" : "Cancel");
}

void TImportDlg::ImportLnkClick() {
    if (!plan_)
        return;
    const TImportChoices choices{static_cast<TExistingChoice>(ExistingCb->currentIndex()),
                                 WideCb->currentIndex() == 1, rowChoices_};
    ImportGauge->setValue(0);
    std::optional<TImportResult> result;
    try {
        result = runImport(modules_, *plan_, choices, backUp_, [this](int percent) {
            ImportGauge->setValue(percent);
            ImportGauge->repaint();
        });
    } catch (const Exception& error) {
        ImportGauge->setValue(0);
        ui::services().showError("Nothing was imported: the vault is as it was.\n\n" +
                                 QString::fromStdString(error.Message()));
        return;
    }
    if (!result) {
        // The vault may have been loaded again meanwhile: what exists is found anew.
        MappingChange();
        return;
    }
    Imported = true;
    plan_.reset();
    bytes_.clear();
    showPlan();
    ui::services().showInformation(
        QString("Import finished: %1 added, %2 replaced, %3 skipped.\n\n"
                "The file %4 holds these passwords in clear text, readable by anyone who can "
                "open it. Delete it when you no longer need it.")
            .arg(result->Added)
            .arg(result->Replaced)
            .arg(result->Skipped)
            .arg(FileNameEd->text()));
}

} // namespace korvane
