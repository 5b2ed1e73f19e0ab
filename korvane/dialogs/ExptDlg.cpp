#include "korvane/dialogs/ExptDlg.h"

#include "platform/os/ScopeGuard.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/UiServices.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// The order matters: fixLayoutFor receives the position in this list and takes 0 as the tab
// layout, 1 as the comma layout and anything else as free.
const std::vector<ui::FileFilter> exportFilters = {
    {"Text (Tab delimited) (*.txt)", "*.txt"},
    {"CSV (Comma delimited) (*.csv)", "*.csv"},
    {"Other", "*.*"},
};

// Lets the window repaint while it waits.
void waitRepainting(int milliseconds) {
    // A local event loop keeps paint and timer events running, which a plain sleep would block.
    // User input is held back meanwhile, so a second click on Export cannot start another export
    // inside the first.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QRadioButton* optionButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Starts disabled; the edit is opened only while the "Other:" button beside it is chosen.
QLineEdit* shortEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(48);
    edit->setEnabled(false);
    return edit;
}

} // namespace

TExportDlg::TExportDlg(QWidget* Owner, db::TDataSet& Data)
    : ui::TDialogFrame(Owner), DataSet(Data), Pause(waitRepainting) {
    setObjectName("ExportDlg");
    setWindowTitle("Export to a Text File");
    setFixedSize(391, 330);
    // Unlike the other dialogs the body is MS Sans Serif; the links and the bar keep Tahoma.
    QFont sansSerif("MS Sans Serif");
    sansSerif.setPointSize(8);
    MainPnl->setFont(sansSerif);

    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(10, 6, 10, 6);
    body->setSpacing(6);

    WarningLbl = new QLabel("The exported file holds all your passwords in clear text, readable "
                            "by anyone who can open it. Keep it safe and delete it when you no "
                            "longer need it.",
                            MainPnl);
    WarningLbl->setObjectName("WarningLbl");
    WarningLbl->setWordWrap(true);
    body->addWidget(WarningLbl);

    auto* fileRow = new QHBoxLayout;
    auto* fileNameCaption = new QLabel("File Name:", MainPnl);
    fileRow->addWidget(fileNameCaption);
    FileNameEd = new QLineEdit(MainPnl);
    FileNameEd->setObjectName("FileNameEd");
    ui::nameBy(*fileNameCaption, *FileNameEd, "File Name");
    FileNameEd->setReadOnly(true);
    fileRow->addWidget(FileNameEd, 1);
    SelectLnk = new TMyLinkLabel("SelectLnk", "Select", MainPnl);
    fileRow->addWidget(SelectLnk);
    body->addLayout(fileRow);

    FieldNamesCB = new QCheckBox("Field Names on the First Line", MainPnl);
    FieldNamesCB->setObjectName("FieldNamesCB");
    FieldNamesCB->setChecked(true);
    body->addWidget(FieldNamesCB);

    SettingsPnl = new QWidget(MainPnl);
    SettingsPnl->setObjectName("SettingsPnl");
    createSettings(SettingsPnl);
    body->addWidget(SettingsPnl, 1);

    WriteGauge = new QProgressBar(MainPnl);
    WriteGauge->setObjectName("WriteGauge");
    WriteGauge->setRange(0, 100);
    WriteGauge->setValue(0);
    body->addWidget(WriteGauge);

    auto* links = new QHBoxLayout;
    ExportLnk = new TMyLinkLabel("ExportLnk", "Export", MainPnl);
    CloseLnk = new TMyLinkLabel("CloseLnk", "Cancel", MainPnl);
    links->addStretch();
    for (TMyLinkLabel* link : {SelectLnk, ExportLnk, CloseLnk})
        link->setCommonFonts();
    links->addWidget(ExportLnk);
    links->addSpacing(24);
    links->addWidget(CloseLnk);
    links->addStretch();
    body->addLayout(links);

    setKeyLinks(ExportLnk, {CloseLnk});
    SelectLnk->OnClick = [this](QObject*) { SelectLnkClick(); };
    ExportLnk->OnClick = [this](QObject*) { ExportLnkClick(); };
    CloseLnk->OnClick = [this](QObject*) { done(ui::mrCancel); };

    ui::centreOnOwner(*this, Owner);
}

// Builds the two groups. Radio buttons with the same parent exclude each other, so the separator
// and the delimiter are chosen independently as long as each set stays in its own group box. Comma
// and double quote are the initial choice.
void TExportDlg::createSettings(QWidget* parent) {
    auto* groups = new QHBoxLayout(parent);
    groups->setContentsMargins(0, 0, 0, 0);

    SeparatorGb = new QGroupBox(" Separator ", parent);
    SeparatorGb->setObjectName("SeparatorGb");
    auto* separators = new QGridLayout(SeparatorGb);
    SepTab = optionButton(SeparatorGb, "SepTab", "Tab");
    SepSem = optionButton(SeparatorGb, "SepSem", "Semicolon");
    SepCom = optionButton(SeparatorGb, "SepCom", " Comma");
    SepSpa = optionButton(SeparatorGb, "SepSpa", "Space");
    SepOth = optionButton(SeparatorGb, "SepOth", "Other:");
    SepOthEd = shortEdit(SeparatorGb, "SepOthEd");
    SepCom->setChecked(true);
    int row = 0;
    for (QRadioButton* button : {SepTab, SepSem, SepCom, SepSpa, SepOth})
        separators->addWidget(button, row++, 0);
    // After the loop row is 5, one past the last button, so row - 1 puts the edit beside "Other:"
    // in row 4.
    separators->addWidget(SepOthEd, row - 1, 1);
    groups->addWidget(SeparatorGb);

    DelimiterGb = new QGroupBox(" Delimiter ", parent);
    DelimiterGb->setObjectName("DelimiterGb");
    auto* delimiters = new QGridLayout(DelimiterGb);
    DelNon = optionButton(DelimiterGb, "DelNon", "None");
    DelSin = optionButton(DelimiterGb, "DelSin", "( ' ) Single Quote ");
    DelDou = optionButton(DelimiterGb, "DelDou", "( \" ) Double Quote");
    DelOth = optionButton(DelimiterGb, "DelOth", "Other:");
    DelOthEd = shortEdit(DelimiterGb, "DelOthEd");
    DelDou->setChecked(true);
    row = 0;
    for (QRadioButton* button : {DelNon, DelSin, DelDou, DelOth})
        delimiters->addWidget(button, row++, 0);
    delimiters->addWidget(DelOthEd, row - 1, 1);
    // The empty row below the four buttons takes the spare height and keeps them together at the
    // top.
    delimiters->setRowStretch(row, 1);
    groups->addWidget(DelimiterGb);

    // "Other:" enables its edit and takes the user there; any other choice disables it.
    auto followOther = [this](QRadioButton* other, QLineEdit* edit) {
        // The toggled signal comes both when the button is chosen and when another choice releases
        // it, so this one connection covers enabling and disabling.
        connect(other, &QRadioButton::toggled, this, [edit](bool chosen) {
            edit->setEnabled(chosen);
            if (chosen)
                edit->setFocus();
        });
    };
    followOther(SepOth, SepOthEd);
    followOther(DelOth, DelOthEd);
}

// The settings stay hidden until a file is chosen, since the file type decides whether they can be
// changed.
void TExportDlg::showEvent(QShowEvent* event) {
    ui::TDialogFrame::showEvent(event);
    ExportCount = 0;
    SettingsPnl->hide();
    UpdateLinks();
}

void TExportDlg::UpdateLinks() {
    ExportLnk->setEnabled(!FileNameEd->text().isEmpty());
    CloseLnk->setCaption(ExportCount == 0 ? "Cancel" : "Close");
}

void TExportDlg::SelectLnkClick() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogKind::Save;
    request.filters = exportFilters;
    request.defaultSuffix = "txt";
    const ui::FileDialogResult chosen = ui::services().fileDialog(request);
    if (!chosen.accepted()) {
        UpdateLinks();
        return;
    }
    // A desktop's own dialog may leave the suffix to us: it follows the chosen filter.
    QString fileName = chosen.fileName;
    const QString suffix = ui::suffixOf(
        exportFilters[std::clamp<std::size_t>(chosen.filterIndex, 0, exportFilters.size() - 1)]);
    if (QFileInfo(fileName).suffix().isEmpty() && !suffix.isEmpty())
        fileName += "." + suffix;
    FileNameEd->setText(fileName);
    FileNameEd->setToolTip(fileName);
    WriteGauge->setValue(0);
    fixLayoutFor(chosen.filterIndex);
    SettingsPnl->show();
    UpdateLinks();
}

// Presets the buttons for the two fixed types and locks them; a free type keeps whatever is
// selected. Choosing CSV and then "Other" thus starts from comma and double quote. Disabled
// buttons keep their checked state, so Separator and Delimiter read fixed layouts in the same way
// as free ones.
void TExportDlg::fixLayoutFor(int filterIndex) {
    const bool free = filterIndex != 0 && filterIndex != 1;
    if (filterIndex == 0) {
        SepTab->setChecked(true);
        DelNon->setChecked(true);
    } else if (filterIndex == 1) {
        SepCom->setChecked(true);
        DelDou->setChecked(true);
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{SeparatorGb, DelimiterGb, SepTab, SepSem, SepCom, SepSpa,
                                         SepOth, DelNon, DelSin, DelDou, DelOth})
        control->setEnabled(free);
    // An edit needs both conditions: a free layout alone must not open it while another button is
    // chosen.
    SepOthEd->setEnabled(free && SepOth->isChecked());
    DelOthEd->setEnabled(free && DelOth->isChecked());
}

// The last case returns the text of the "Other:" edit as typed, which can be empty or longer than
// one character.
std::string TExportDlg::Separator() const {
    if (SepTab->isChecked())
        return "\t";
    if (SepSem->isChecked())
        return ";";
    if (SepCom->isChecked())
        return ",";
    if (SepSpa->isChecked())
        return " ";
    return SepOthEd->text().toStdString();
}

// "None" gives an empty string; "Other:" gives its edit's text unchanged, as for the separator.
std::string TExportDlg::Delimiter() const {
    if (DelNon->isChecked())
        return "";
    if (DelSin->isChecked())
        return "'";
    if (DelDou->isChecked())
        return "\"";
    return DelOthEd->text().toStdString();
}

// Refills FTextType from the controls at each call and returns a copy, so later clicks do not
// alter a layout already handed out. A single quote gives the substitute '' and a delimiter such
// as | gives an empty one. The test looks at the text, not at the button, so a quote typed under
// "Other:" gets its substitute too.
TTextType TExportDlg::TextType() {
    FTextType.Separator = Separator();
    FTextType.Delimiter = Delimiter();
    // Only the two quote characters are doubled; an "Other:" delimiter never is.
    FTextType.Substitute = FTextType.Delimiter == "\""  ? "\"\""
                           : FTextType.Delimiter == "'" ? "''"
                                                        : "";
    FTextType.FieldNames = FieldNames();
    return FTextType;
}

void TExportDlg::ExportLnkClick() {
    TDataSetToText writer(DataSet, FileName().toStdString(), TextType());
    writer.OnProgress = [this](int percent) {
        WriteGauge->setValue(percent);
        WriteGauge->repaint();
    };
    WriteGauge->setValue(0);
    WriteGauge->repaint();
    {
        const auto resetGauge = onFailure([this] { WriteGauge->setValue(0); });
        writer.Execute();
    }
    Pause(500);
    WriteGauge->setValue(100);
    WriteGauge->repaint();
    ++ExportCount;
    UpdateLinks();
}

} // namespace korvane
