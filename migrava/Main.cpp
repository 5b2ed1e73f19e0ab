#include "migrava/Main.h"

#include "platform/os/CodePage.h"
#include "platform/os/DataFolder.h"
#include "platform/os/Exception.h"
#include "platform/os/Files.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Placed.h"
#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"
#include "platform/ui/WindowHints.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cerrno>

namespace korvane::migrava {

namespace {

#ifdef _WIN32
constexpr const char* kKorvaneExecutable = "Korvane.exe";
#else
constexpr const char* kKorvaneExecutable = "Korvane";
#endif

// Client area in pixels. Of the 188 in height, the bottom 32 are the message strip, which leaves
// 156 for the controls.
constexpr int kClientWidth = 330;
constexpr int kClientHeight = 188;
constexpr int kMessageHeight = 32;
constexpr int kMargin = 10;
// Where "Select Another Database" stands; the command-line run has no such button.
constexpr int kSelectRowHeight = 30;

// The system's text for why program could not be started, with its trailing line break.
QString startFailureText(const QString& program, int lastError) {
    const QFileInfo info(program);
    // What the file itself shows outranks lastError: a missing program gives ENOENT and one
    // without execute permission EACCES, whatever errno held.
    int code = lastError;
    if (!info.exists()) {
        code = ENOENT;
    } else if (!info.isExecutable()) {
        code = EACCES;
    }
    // A code of 0 would yield the text for "no error", so ENOENT replaces it.
    return QString::fromStdString(systemErrorMessage(code != 0 ? code : ENOENT)) + "\n";
}

} // namespace

TMainFrm::TMainFrm(const QStringList& arguments, std::unique_ptr<TConversion> dataMod,
                   const QString& programFolder)
    : FDataMod(std::move(dataMod)),
      FProgramFolder(QString::fromStdString(includeTrailingSeparator(
          programFolder.isEmpty() ? korvane::programFolder() : programFolder.toStdString()))),
      FDataFolder(QString::fromStdString(dataFolder(FProgramFolder.toStdString()))) {
    // Where Korvane run from the same folder keeps it.
    FDataMod->SetSettingsFileName(settingsFolder(FProgramFolder.toStdString()) + "kv.ini");
    setObjectName("MainFrm");
    setWindowTitle("Korvane Data Conversion");
    setFont(ui::tahoma8());
    buildControls();
    FormCreate(arguments);
}

TMainFrm::~TMainFrm() = default;

void TMainFrm::buildControls() {
    InteractivePnl = ui::placed(new QWidget(this), "InteractivePnl",
                                {0, 0, kClientWidth, kClientHeight - kMessageHeight});
    InteractivePnl->hide();

    auto* dataFileLbl = new QLabel("Data file to convert:", InteractivePnl);
    dataFileLbl->setGeometry(10, 6, 309, 16);
    DataFileEd = ui::placed(new QLineEdit(InteractivePnl), "DataFileEd", {10, 22, 309, 22});
    DataFileEd->setFocusPolicy(Qt::NoFocus);
    // A long path is read in full from the hint.
    connect(DataFileEd, &QLineEdit::textChanged, this,
            [this](const QString& text) { DataFileEd->setToolTip(text); });

    SelectDBBtn = ui::placed(new QPushButton("Select Another Database", InteractivePnl),
                             "SelectDBBtn", {10, 48, 160, 25});

    auto* passwordLbl = new QLabel("Korvane Password:", InteractivePnl);
    passwordLbl->setGeometry(10, 78, 160, 16);
    PasswordEd = ui::passwordEdit("PasswordEd", *passwordLbl, InteractivePnl);
    PasswordEd->setGeometry(10, 94, 160, 22);
    PasswordEd->setEnabled(false);

    ForceConvertCb = ui::placed(new QCheckBox("Force conversion", InteractivePnl), "ForceConvertCb",
                                {180, 96, 140, 20});

    ConvertBtn = ui::placed(new QPushButton("Convert Database", InteractivePnl), "ConvertBtn",
                            {10, 122, 160, 25});
    ConvertBtn->setEnabled(false);

    CancelBtn =
        ui::placed(new QPushButton("Cancel", InteractivePnl), "CancelBtn", {180, 122, 75, 25});

    MessagePnl = new QWidget(this);
    MessagePnl->setObjectName("MessagePnl");
    ResultLbl = new QLabel(MessagePnl);
    ResultLbl->setObjectName("ResultLbl");
    ResultLbl->setAlignment(Qt::AlignCenter);
    ProgressBar = new QProgressBar(MessagePnl);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->hide();

    CloseTmr = new QTimer(this);
    CloseTmr->setObjectName("CloseTmr");
    CloseTmr->setInterval(1000);
    CloseTmr->setSingleShot(true);

    connect(SelectDBBtn, &QPushButton::clicked, this, ui::guarded([this] { SelectDBBtnClick(); }));
    connect(ForceConvertCb, &QCheckBox::clicked, this,
            ui::guarded([this] { ForceConvertCbClick(); }));
    connect(ConvertBtn, &QPushButton::clicked, this, ui::guarded([this] { ConvertBtnClick(); }));
    connect(CancelBtn, &QPushButton::clicked, this, ui::guarded([this] { CancelBtnClick(); }));
    connect(PasswordEd, &QLineEdit::textChanged, this, ui::guarded([this] { ApplyEnableRule(); }));
    // Convert is the window's default button: Enter in the password box presses it.
    ConvertBtn->setDefault(true);
    connect(PasswordEd, &QLineEdit::returnPressed, this, [this] {
        if (ConvertBtn->isEnabled())
            ConvertBtn->click();
    });
    connect(CloseTmr, &QTimer::timeout, this, ui::guarded([this] { CloseTmrTimer(); }));
}

void TMainFrm::FormCreate(const QStringList& arguments) {
    FDataBaseFileName.clear();
    FPassword.clear();
    // The window manager draws the border icons of the flags set below, and no others.
    ui::drawOnlyFlaggedBorderIcons(*this);
    if (arguments.size() == 1 || arguments.size() == 2) {
        if (arguments[0].toLower() != "-r") {
            ui::services().showError("Incorrect parameter 1 (-r)");
            FTerminationRequested = true;
        } else {
            FKorvaneFile = FProgramFolder + kKorvaneExecutable;
            // No close box: the run ends after a success or through Cancel.
            setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            SelectDBBtn->hide();
            CancelBtn->show();
            ForceConvertCb->hide();
            DataFileEd->setReadOnly(true);
            PasswordEd->setEnabled(true);
            FConvertType = ctOne;
            FReturnToKV = true;
            if (arguments.size() == 2) {
                if (arguments[1].toLower() == "-n") {
                    FReturnToKV = false;
                } else {
                    ui::services().showError("Incorrect parameter 2 (-n)");
                    FTerminationRequested = true;
                }
            }
        }
    } else {
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint);
        SelectDBBtn->show();
        CancelBtn->hide();
        ForceConvertCb->show();
        DataFileEd->setReadOnly(true);
        FConvertType = ctTwo;
    }
    InteractivePnl->show();
    int clientHeight = kClientHeight;
    if (FConvertType == ctOne) {
        // Without "Select Another Database" the controls below it close up, leaving no gap.
        for (QWidget* control : InteractivePnl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control->y() > SelectDBBtn->y())
                control->move(control->x(), control->y() - kSelectRowHeight);
        clientHeight -= kSelectRowHeight;
        InteractivePnl->resize(kClientWidth, clientHeight - kMessageHeight);
    }
    setFixedSize(kClientWidth, clientHeight);
    MessagePnl->setGeometry(0, clientHeight - kMessageHeight, kClientWidth, kMessageHeight);
    // Long results wrap within the window's margins instead of running edge to edge.
    ResultLbl->setWordWrap(true);
    ResultLbl->setGeometry(kMargin, 0, kClientWidth - 2 * kMargin, kMessageHeight);
    ProgressBar->setGeometry(10, 6, kClientWidth - 20, kMessageHeight - 12);
    DataFileEd->setText(FDataFolder + "Data.edb");
}

// Works out the enabled states afresh from the boxes' contents, replacing those set while the
// window was built.
void TMainFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplyEnableRule();
}

// The password box needs a file name and Convert needs a password. The rule runs on show, after
// the file dialog and on each change of the password text.
void TMainFrm::ApplyEnableRule() {
    PasswordEd->setEnabled(!DataFileEd->text().isEmpty());
    ConvertBtn->setEnabled(!PasswordEd->text().isEmpty());
}

// The dialog starts in the folder of the file now shown. Cancelling it keeps the present file
// name.
void TMainFrm::SelectDBBtnClick() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogKind::Open;
    request.initialFolder = QFileInfo(DataFileEd->text()).path();
    request.filters = {{"Legacy database (*.edb)", "*.edb"}};
    request.defaultSuffix = "edb";
    request.mustExist = true;
    const ui::FileDialogResult picked = ui::services().fileDialog(request);
    if (picked.accepted()) {
        FDataBaseFileName = picked.fileName;
        DataFileEd->setText(picked.fileName);
        FDataMod->SetDatabaseName(picked.fileName.toStdString());
    }
    ApplyEnableRule();
}

// Changes the caption only; InteractiveRun reads the box itself when a conversion starts.
void TMainFrm::ForceConvertCbClick() {
    ConvertBtn->setText(ForceConvertCb->isChecked() ? "Re-Convert Database" : "Convert Database");
}

void TMainFrm::ConvertBtnClick() {
    // Both files keep the password in the code page: one it cannot hold could never open the
    // legacy file nor make the new one.
    if (auto character = uncodableCharacter(PasswordEd->text().toStdString())) {
        ui::services().showError(QString::fromStdString(
            "The password cannot contain the character " + *character +
            ": a password may hold only Western European (Windows-1252) characters."));
        return;
    }
    FDataBaseFileName = DataFileEd->text();
    FDataMod->SetDatabaseName(FDataBaseFileName.toStdString());
    FPassword = PasswordEd->text();
    FDataMod->SetPassword(ui::secretUtf8(FPassword).view());
    if (FConvertType == ctOne) {
        CommandLineRun();
    } else {
        InteractiveRun();
    }
}

// An empty result stands for success. dmsAlreadyConverted leaves it empty just as dmsNormal does,
// so a file that needs no work also ends with "Conversion complete!" and the timer. Any failure
// text keeps the window open, where the user can try another password or press Cancel.
void TMainFrm::CommandLineRun() {
    QString result;
    if (FDataBaseFileName.isEmpty() || FPassword.isEmpty()) {
        result = "Invalid command line! Conversion abandonded.";
    } else {
        RunConvert();
        switch (FDataMod->State()) {
        case dmsBadPassword:
            result = "Invalid password! Conversion abandonded.";
            break;
        case dmsSysError:
            result = "System Error! Conversion abandonded.";
            break;
        case dmsNormal:
        case dmsAlreadyConverted:
            break;
        }
    }
    if (!result.isEmpty()) {
        CancelBtn->setVisible(true);
        ResultLbl->setText(result);
    } else {
        ResultLbl->setText("Conversion complete!");
        CloseTmr->start();
    }
}

// Clears the previous result before the run, so it cannot be taken for the new one. Unlike the
// command-line run, this one reports an already converted file and starts no timer, so another
// file can follow.
void TMainFrm::InteractiveRun() {
    ResultLbl->clear();
    FDataMod->SetForceConversion(ForceConvertCb->isChecked());
    RunConvert();
    switch (FDataMod->State()) {
    case dmsNormal:
        ResultLbl->setText("Conversion completed normally.");
        break;
    case dmsBadPassword:
        ResultLbl->setText("Invalid password! Conversion abandonded.");
        break;
    case dmsAlreadyConverted:
        ResultLbl->setText("Already converted. Check \"Force Conversion\" to re-convert.");
        break;
    case dmsSysError:
        ResultLbl->setText("System Error. Conversion abandonded.");
        break;
    }
}

// Returns only when Convert does. ShowProgress handles events during that time, so the panel is
// disabled to keep Convert from being pressed again in the middle of a run. The callback captures
// this window and is therefore installed for the run only.
void TMainFrm::RunConvert() {
    FDataMod->OnProgress = [this](int percent) { ShowProgress(percent); };
    InteractivePnl->setEnabled(false);
    ProgressBar->setValue(0);
    ProgressBar->show();
    FDataMod->Convert();
    ProgressBar->hide();
    // Disabling the parent left each control's own enabled flag alone, so this brings back the
    // states that ApplyEnableRule had set.
    InteractivePnl->setEnabled(true);
    FDataMod->OnProgress = nullptr;
}

// percent is expected in 0..100, the range set in buildControls; QProgressBar ignores a value
// outside it.
void TMainFrm::ShowProgress(int percent) {
    ProgressBar->setValue(percent);
    // The conversion runs on this thread; let the bar paint, but take no clicks meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainFrm::CloseTmrTimer() {
    CloseTmr->stop();
    if (FReturnToKV) {
        // Cleared first so that an error left by some earlier call is not reported as the reason.
        // If the start fails without setting errno, startFailureText receives 0 and falls back to
        // ENOENT.
        errno = 0;
        if (!ui::services().startProgram(FKorvaneFile, {})) {
            ui::services().showError(startFailureText(FKorvaneFile, errno) +
                                     " Cannot return to Korvane!");
        }
    }
    // Reached whether or not Korvane could be started: a failed start is reported and the
    // converter still closes.
    close();
}

void TMainFrm::CancelBtnClick() {
    close();
}

} // namespace korvane::migrava
