#pragma once

#include "korvane/Main.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/ConfirmPwd.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace korvane::test {

// A temporary program folder, the real data modules over its Data.abs, scripted message
// boxes, and the main window started on them.
class MainFrmFixture : public testing::Test {
protected:
    std::string file(const char* name) const { return folder.file(name); }
    void writeFile(const char* name, const std::string& text) { std::ofstream(file(name)) << text; }
    std::string readFile(const char* name) const {
        std::ifstream in(file(name));
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // A real Data.abs under password, not connected.
    void makeDatabase(const std::string& password) {
        modules.DataMod.SetDatabaseFileName(file("Data.abs"));
        modules.DataMod.CreateDatabase();
        modules.DataMod.ChangePassword(password);
    }
    std::unique_ptr<TMainFrm> start() {
        auto window = std::make_unique<TMainFrm>(QString::fromStdString(folder.path()), modules);
        window->show();
        return window;
    }
    void logIn(TMainFrm& window, const QString& password) {
        window.LoginEd->setText(password);
        QTest::keyClick(window.LoginEd, Qt::Key_Return);
    }
    // When the window asks for a new vault's master password again, the user types again.
    void answerPasswordAgain(const QString& again) {
        scripted.answerModal([again](QDialog& form) {
            auto& confirm = dynamic_cast<TConfirmPasswordFrm&>(form);
            confirm.ConfirmPasswordEd->setText(again);
            QTest::mouseClick(confirm.CreateLnk, Qt::LeftButton);
        });
    }
    // The messages shown so far, as text.
    QStringList messages() const {
        QStringList texts;
        for (const auto& message : scripted.messages)
            texts << message.text;
        return texts;
    }

    TempDir folder;
    TDataModules modules;
    ScriptedUiServices scripted;
    ui::ScopedUiServices scope{scripted};
};

} // namespace korvane::test
