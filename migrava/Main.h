#pragma once

#include "migrava/Conversion.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace korvane::migrava {

enum TConvertType { ctOne, ctTwo };

// The converter's only window. Started with "-r" (and optionally "-n") by Korvane it asks only
// for the master password, converts the Data.edb in the data folder and starts Korvane again;
// started by hand it converts any legacy file, as often as the user likes.
class TMainFrm : public QWidget {
    Q_OBJECT
public:
    // arguments: the command line without the program name. programFolder: where Korvane is
    // looked for, and whose data folder holds Data.edb; empty means the executable's folder.
    TMainFrm(const QStringList& arguments, std::unique_ptr<TConversion> dataMod,
             const QString& programFolder = QString());
    ~TMainFrm() override;

    // A bad command line was reported; the program is to end without converting.
    bool TerminationRequested() const { return FTerminationRequested; }
    TConvertType ConvertType() const { return FConvertType; }
    bool ReturnToKV() const { return FReturnToKV; }
    const QString& KorvaneFile() const { return FKorvaneFile; }
    const QString& DataBaseFileName() const { return FDataBaseFileName; }
    TConversion& DataMod() { return *FDataMod; }

    // Handlers, public so that tests can run them as the events would.
    void SelectDBBtnClick();
    void ForceConvertCbClick();
    void ConvertBtnClick();
    void CloseTmrTimer();
    void CancelBtnClick();

    QLineEdit* DataFileEd;
    QPushButton* SelectDBBtn;
    QLineEdit* PasswordEd;
    QPushButton* ConvertBtn;
    QCheckBox* ForceConvertCb;
    QPushButton* CancelBtn;
    QWidget* InteractivePnl;
    QWidget* MessagePnl;
    QLabel* ResultLbl;
    QProgressBar* ProgressBar;
    QTimer* CloseTmr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void FormCreate(const QStringList& arguments);
    void ApplyEnableRule();
    void CommandLineRun();
    void InteractiveRun();
    // Runs Convert with the progress bar shown in place of the result.
    void RunConvert();
    void ShowProgress(int percent);

    std::unique_ptr<TConversion> FDataMod;
    QString FProgramFolder;
    // Where Data.edb is looked for: the program folder, or the user's data folder when the
    // programs are installed (platform/os/DataFolder.h).
    QString FDataFolder;
    QString FDataBaseFileName;
    QString FPassword;
    bool FReturnToKV = false;
    TConvertType FConvertType = ctTwo;
    QString FKorvaneFile;
    bool FTerminationRequested = false;
};

} // namespace korvane::migrava
