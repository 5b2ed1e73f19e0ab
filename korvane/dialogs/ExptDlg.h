#pragma once

#include "korvane/data/DataSetToText.h"
#include "korvane/dialogs/LinkLbl.h"
#include "platform/ui/DialogFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <functional>

namespace korvane {

// Writes a data set to a delimited text file the user chooses, in a layout the user picks
// or the file type fixes. Lives for one showing; closes only through its Cancel/Close link.
class TExportDlg : public ui::TDialogFrame {
    Q_OBJECT
public:
    // Data is exported as it is; the dialog does not own it.
    TExportDlg(QWidget* Owner, db::TDataSet& Data);

    db::TDataSet& DataSet;
    // Exports done during this showing.
    int ExportCount = 0;
    // Waits after an export before the progress bar shows 100; tests replace it.
    std::function<void(int milliseconds)> Pause;

    QLabel* WarningLbl;
    QLineEdit* FileNameEd;
    TMyLinkLabel* SelectLnk;
    QCheckBox* FieldNamesCB;
    QWidget* SettingsPnl;
    QGroupBox* SeparatorGb;
    QRadioButton *SepTab, *SepSem, *SepCom, *SepSpa, *SepOth;
    QLineEdit* SepOthEd;
    QGroupBox* DelimiterGb;
    QRadioButton *DelNon, *DelSin, *DelDou, *DelOth;
    QLineEdit* DelOthEd;
    QProgressBar* WriteGauge;
    TMyLinkLabel* ExportLnk;
    TMyLinkLabel* CloseLnk;

    QString FileName() const { return FileNameEd->text(); }
    std::string Separator() const;
    std::string Delimiter() const;
    bool FieldNames() const { return FieldNamesCB->isChecked(); }
    // The layout the controls show now.
    TTextType TextType();

    void SelectLnkClick();
    void ExportLnkClick();
    void UpdateLinks();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createSettings(QWidget* parent);
    // The file type chosen in the file dialog: 0 text, 1 CSV, 2 other.
    void fixLayoutFor(int filterIndex);

    TTextType FTextType;
};

} // namespace korvane
