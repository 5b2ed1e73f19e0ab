// The converter's window as a person uses it: Enter converts, nothing is cut off, and the
// command-line run shows no gap where the interactive run has its file button.
#include "migrava/Main.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::migrava {
namespace {

class CountingConversion : public TConversion {
public:
    void SetDatabaseName(const std::string&) override {}
    void SetPassword(std::string_view value) override { password = value; }
    void SetForceConversion(bool) override {}
    void SetSettingsFileName(const std::string&) override {}
    void Convert() override { ++converted; }
    TDataModState State() const override { return state; }

    std::string password;
    int converted = 0;
    TDataModState state = dmsAlreadyConverted;
};

class MainFrmLayoutTest : public ::testing::Test {
protected:
    // An installed copy makes its folders in the user's home: here, a scrap one.
    test::TempDir home;
    test::ScopedEnv dataHome{"XDG_DATA_HOME", home.path()};
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path()};
    std::unique_ptr<TMainFrm> create(const QStringList& arguments) {
        auto counting = std::make_unique<CountingConversion>();
        conversion = counting.get();
        auto frm = std::make_unique<TMainFrm>(arguments, std::move(counting), "/opt/kv/");
        frm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
        return frm;
    }
    // Every part of the widget lies inside its window.
    static bool wholeInSight(const QWidget* widget) {
        return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    }

    test::ScriptedUiServices ui;
    ui::ScopedUiServices scoped{ui};
    CountingConversion* conversion = nullptr;
};

TEST_F(MainFrmLayoutTest, EnterInThePasswordBoxConverts) {
    for (const QStringList& arguments : {QStringList{"-r"}, QStringList{}}) {
        auto frm = create(arguments);
        QTest::keyClick(frm->PasswordEd, Qt::Key_Return); // empty: Convert is disabled
        EXPECT_EQ(conversion->converted, 0);
        QTest::keyClicks(frm->PasswordEd, "Master pw");
        QTest::keyClick(frm->PasswordEd, Qt::Key_Return);
        EXPECT_EQ(conversion->converted, 1) << arguments.join(" ").toStdString();
        EXPECT_EQ(conversion->password, "Master pw");
        EXPECT_TRUE(frm->ConvertBtn->isDefault());
    }
}

TEST_F(MainFrmLayoutTest, TheLongestResultWrapsInsideTheWindow) {
    auto frm = create({});
    QTest::keyClicks(frm->PasswordEd, "pw");
    frm->ConvertBtnClick();
    ASSERT_EQ(frm->ResultLbl->text(),
              "Already converted. Check \"Force Conversion\" to re-convert.");
    EXPECT_TRUE(wholeInSight(frm->ResultLbl));
    EXPECT_GT(frm->ResultLbl->x(), 0);
    EXPECT_LT(frm->ResultLbl->geometry().right(), frm->width() - 1);
    // The text fits the label's width and height.
    EXPECT_LE(frm->ResultLbl->heightForWidth(frm->ResultLbl->width()), frm->ResultLbl->height());
}

TEST_F(MainFrmLayoutTest, CommandLineRunLeavesNoGapForTheMissingFileButton) {
    auto interactive = create({});
    auto commandLine = create({"-r"});
    ASSERT_TRUE(commandLine->SelectDBBtn->isHidden());
    // The password row takes the file button's place: no more room above it than the
    // interactive run leaves below the button; the window is shorter by as much.
    EXPECT_LE(commandLine->PasswordEd->y() - commandLine->DataFileEd->geometry().bottom(),
              interactive->PasswordEd->y() - interactive->SelectDBBtn->geometry().bottom());
    const int moved = interactive->PasswordEd->y() - commandLine->PasswordEd->y();
    EXPECT_GT(moved, 0);
    EXPECT_EQ(interactive->height() - commandLine->height(), moved);
    for (TMainFrm* frm : {interactive.get(), commandLine.get()})
        for (QWidget* control : std::initializer_list<QWidget*>{frm->DataFileEd, frm->PasswordEd,
                                                                frm->ConvertBtn, frm->ResultLbl})
            EXPECT_TRUE(wholeInSight(control)) << control->objectName().toStdString();
    EXPECT_TRUE(wholeInSight(commandLine->CancelBtn));
    EXPECT_TRUE(wholeInSight(interactive->SelectDBBtn));
    EXPECT_TRUE(wholeInSight(interactive->ForceConvertCb));
}

} // namespace
} // namespace korvane::migrava
