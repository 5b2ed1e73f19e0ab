// Every GUI test executable runs inside one application object of the programs' own kind,
// on the offscreen platform unless the caller chose another. Until a test installs its
// own scripted services, a call that would wait on the user or reach outside the program
// fails the test instead of hanging it or opening a browser.
#include "platform/ui/Application.h"
#include "tests/support/ScriptedUiServices.h"

#include <QDialog>
#include <gtest/gtest.h>
#include <memory>

namespace korvane::test {
namespace {

class UnscriptedUiServices : public ScriptedUiServices {
public:
    int messageBox(ui::MessageKind kind, const QString& text) override {
        ADD_FAILURE() << "unscripted message box: " << text.toStdString();
        return ScriptedUiServices::messageBox(kind, text);
    }
    ui::FileDialogResult fileDialog(const ui::FileDialogRequest& request) override {
        ADD_FAILURE() << "unscripted file dialog: " << request.title.toStdString();
        return ScriptedUiServices::fileDialog(request);
    }
    QString folderDialog(const QString& title, const QString& initialFolder) override {
        ADD_FAILURE() << "unscripted folder dialog: " << title.toStdString();
        return ScriptedUiServices::folderDialog(title, initialFolder);
    }
    int showModal(QDialog& form) override {
        ADD_FAILURE() << "unscripted modal form: " << form.objectName().toStdString();
        return ScriptedUiServices::showModal(form);
    }
    bool shellOpen(const QString& fileOrUrl) override {
        ADD_FAILURE() << "unscripted shell open: " << fileOrUrl.toStdString();
        return ScriptedUiServices::shellOpen(fileOrUrl);
    }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        ADD_FAILURE() << "unscripted program start: " << program.toStdString();
        return ScriptedUiServices::startProgram(program, arguments);
    }
};

class QtTestEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<ui::TApplication>(argc_, argv_);
        app_->setApplicationName("Korvane");
        unscripted_ = std::make_unique<ui::ScopedUiServices>(services_);
    }
    void TearDown() override {
        unscripted_.reset();
        app_.reset();
    }

private:
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<ui::TApplication> app_;
    UnscriptedUiServices services_;
    std::unique_ptr<ui::ScopedUiServices> unscripted_;
};

const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtTestEnvironment);

} // namespace
} // namespace korvane::test
