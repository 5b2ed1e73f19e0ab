// The strength of passwords as the estimator rates them, in every box that takes one, and
// the question a very weak master password asks.
#include "korvane/PasswordStrength.h"

#include "engine/api/DatabaseCheck.h"
#include "korvane/dialogs/PassGen.h"
#include "korvane/dialogs/Pwd.h"
#include "tests/korvane/SitesFixture.h"

namespace korvane {
namespace {

class PasswordStrengthTest : public test::SitesFixture {
protected:
    // A password as the generator makes one: 24 characters of every kind.
    static QString generatedPassword() {
        // A dialog of its own, so that its settings and text do not touch the generator under
        // test.
        TPassGenFrm generator(nullptr);
        // Equal limits fix the length at 24.
        generator.MinimumTxt->setText("24");
        generator.MaximumTxt->setText("24");
        for (QCheckBox* kind : {generator.LowerCaseCb, generator.UpperCaseCb, generator.NumbersCb,
                                generator.PunctuationCb})
            kind->setChecked(true);
        generator.GenerateLnkClick();
        return generator.PasswordTxt->text();
    }
    // Tries the password on the file and not on the open connection. An exception and a non-empty
    // result both give false.
    bool opensWith(const std::string& password) {
        try {
            return engine::CheckDatabaseFile(file("Data.abs"), password).empty();
        } catch (const std::exception&) {
            return false;
        }
    }
};

TEST_F(PasswordStrengthTest, EveryPasswordBoxShowsTheEstimatorsScoreWordAndBits) {
    auto window = openWith({});
    TPassGenFrm generator(nullptr);
    const QString generated = generatedPassword();
    ASSERT_EQ(generated.size(), 24);
    // The last column follows from the length and the size of the sets: "password" gives 8 ×
    // log2(25) = 37 bits, and the phrase 28 × log2(25) = 130, its spaces counting towards the
    // length but not as a kind. The score goes another way, as "password" gets 0 in spite of its
    // 37 bits.
    const struct {
        QString password;
        int score;
        const char* word;
        const char* classEntropy; // the generator's figure for its kinds and length
    } cases[] = {
        {"", 0, "very weak", ""},
        {"password", 0, "very weak", "Its kinds of characters and length: 37 bits"},
        {"correct horse battery staple", 4, "very strong",
         "Its kinds of characters and length: 130 bits"},
        {generated, 4, "very strong", "Its kinds of characters and length: 151 bits"},
    };
    // The editor's two boxes share one meter, so text set in either of them must reach it.
    const struct {
        const char* dialog;
        QLineEdit* box;
        TStrengthMeter* meter;
    } boxes[] = {
        {"editor", window->EditFrm->PasswordEd, window->EditFrm->PasswordStrengthMtr},
        {"editor in clear", window->EditFrm->PlainTextEd, window->EditFrm->PasswordStrengthMtr},
        {"generator", generator.PasswordTxt, generator.PasswordStrengthMtr},
        {"master password", window->PasswordFrm->NewPasswordEd,
         window->PasswordFrm->NewPasswordStrengthMtr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        // The score is fixed in the table, but the bits come from the estimator itself, so the
        // labels are checked against it without a number written here.
        const PasswordStrength strength = estimateStrength(SecretString(c.password.toStdString()));
        EXPECT_EQ(strength.score, c.score);
        for (const auto& b : boxes) {
            SCOPED_TRACE(b.dialog);
            b.box->setText("x"); // a change whatever the box held before
            b.box->setText(c.password);
            EXPECT_EQ(b.meter->Strength().score, c.score);
            // The bar stands one above the score, so that a very weak password (score 0, bar 1)
            // differs from an empty box (bar 0). A score of 4 gives 5.
            EXPECT_EQ(b.meter->Bar->value(), c.password.isEmpty() ? 0 : c.score + 1);
            EXPECT_EQ(b.meter->StrengthLbl->text(),
                      QString(c.word) + " (" + QString::number(std::lround(strength.bits)) +
                          " bits)");
            EXPECT_EQ(b.meter->Bar->accessibleDescription(), c.word);
        }
        // The generator's own box is among the boxes just filled, so its label must now describe
        // this password.
        EXPECT_EQ(generator.ClassEntropyLbl->text(), c.classEntropy);
    }
}

TEST_F(PasswordStrengthTest, AVeryWeakMasterPasswordIsTakenOnlyWhenTheUserSaysSo) {
    auto window = openWith({}, {}, "pw");
    // useAnyway is the user's answer to the question. The first two rows use the same password, so
    // only the answer makes the difference between them.
    const struct {
        const char* password;
        std::optional<bool> useAnyway; // none: nothing is asked
    } cases[] = {{"password", false}, {"password", true}, {"correct horse battery staple", {}}};
    // The password the vault must open with after each case. The cases work on the same vault in
    // turn, so it goes from "pw", kept by the first, to "password" and then to the phrase.
    std::string inForce = "pw";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        scripted.messages.clear();
        bool openAfterChange = false;
        scripted.answerModal([&](QDialog& form) {
            auto& passwordFrm = dynamic_cast<TPasswordFrm&>(form);
            passwordFrm.NewPasswordEd->setText(c.password);
            passwordFrm.ConfirmPasswordEd->setText(c.password);
            // The question comes up during this click, so its answer is queued before the window
            // is opened.
            click(passwordFrm.ChangeLnk);
            openAfterChange = form.isVisible();
            if (openAfterChange)
                click(passwordFrm.CancelLnk);
        });
        if (c.useAnyway)
            scripted.answerConfirmation(*c.useAnyway);
        window->Change1->trigger();

        const QStringList asked = messages();
        ASSERT_EQ(asked.size(), c.useAnyway ? 1 : 0) << asked.join("\n").toStdString();
        if (c.useAnyway) {
            EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Confirmation);
            EXPECT_TRUE(asked[0].endsWith("\n\nUse this weak password anyway?"));
        }
        // An empty optional equals neither true nor false. For the strong password == false
        // therefore does not hold and != false does, so it counts as changed, like the answer
        // true.
        EXPECT_EQ(openAfterChange, c.useAnyway == false);
        if (c.useAnyway != false)
            inForce = c.password;
        EXPECT_TRUE(modules.DataMod.Connected());
        window->LoginBtnClick();
        EXPECT_TRUE(opensWith(inForce));
        // Logs in again, because the next case needs an open vault to change.
        logIn(*window, QString::fromStdString(inForce));
    }
}

} // namespace
} // namespace korvane
