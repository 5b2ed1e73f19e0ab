// Migrava run from where packages install it: it converts the Data.edb in the user's data
// folder and returns to the Korvane beside it.
#include "migrava/Main.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::migrava {
namespace {

// Records the file it was asked to convert.
class RecordingConversion : public TConversion {
public:
    RecordingConversion(std::string& converted, std::string& settings)
        : converted_(converted), settings_(settings) {}
    void SetDatabaseName(const std::string& path) override { name_ = path; }
    void SetSettingsFileName(const std::string& path) override { settings_ = path; }
    void SetPassword(std::string_view) override {}
    void SetForceConversion(bool) override {}
    void Convert() override { converted_ = name_; }
    TDataModState State() const override { return dmsNormal; }

private:
    std::string& converted_;
    std::string& settings_;
    std::string name_;
};

TEST(MigravaInstalled, ConvertsTheLegacyFileInTheDataFolderAndReturnsToTheProgramFolder) {
    test::TempDir home;
    test::TempDir config;
    test::ScopedEnv dataHome("XDG_DATA_HOME", home.path());
    test::ScopedEnv configHome("XDG_CONFIG_HOME", config.path());
    test::ScriptedUiServices scripted;
    ui::ScopedUiServices scope(scripted);
    std::string converted;
    std::string settings;
    TMainFrm frm({"-r"}, std::make_unique<RecordingConversion>(converted, settings), "/usr/bin");
    // The backup before converting takes the settings Korvane installed beside it uses.
    EXPECT_EQ(settings, config.path() + "/Korvane/kv.ini");

    const QString legacyFile = QString::fromStdString(home.path()) + "/Korvane/Data.edb";
    EXPECT_EQ(frm.DataFileEd->text(), legacyFile);
    EXPECT_EQ(frm.KorvaneFile(), "/usr/bin/Korvane");
    QTest::keyClicks(frm.PasswordEd, "secret");
    frm.ConvertBtnClick();
    EXPECT_EQ(converted, legacyFile.toStdString());
}

} // namespace
} // namespace korvane::migrava
