#include "tests/support/Contrast.h"

#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PopupMenu2.h"
#include "korvane/dialogs/PopupMenu3.h"
#include "korvane/dialogs/ViewSite.h"
#include "tests/korvane/SitesFixture.h"
#include "tests/support/DarkPalette.h"

#include <QApplication>

namespace korvane {
namespace {

// The hover and pressed colours of a link, besides the one it shows.
QList<QColor> linkFonts(const QWidget& control) {
    const auto* link = qobject_cast<const TMyLinkLabel*>(&control);
    if (!link)
        return {};
    return {link->DefaultFont().color, link->MouseEnterFont().color, link->MouseDownFont().color};
}

struct PaletteCase {
    const char* name;
    bool dark;
};

// Names the case where a failure reports its parameter.
void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << c.name;
}

// Every text of every window, links in all three fonts, against what lies behind it. Under a
// light palette the colours of the window descriptions stay (the light blue panels, blue links,
// red for pressed links and required marks); under a dark one all reach 4.5:1.
class ContrastTest : public test::SitesFixture, public testing::WithParamInterface<PaletteCase> {
protected:
    ContrastTest() : saved_(QApplication::palette()) {
        if (GetParam().dark)
            QApplication::setPalette(test::darkPalette());
    }
    ~ContrastTest() override { QApplication::setPalette(saved_); }

    // The Parts' red on the light blue panels is 3.1:1; it marks a pressed link (for as long as
    // the button is held) and required fields (beside captions that say so). Nothing else may
    // fall below 4.5:1.
    QStringList problemsOf(QWidget& window) const {
        QStringList problems;
        for (const QString& problem : test::contrastProblems(window, 4.5, linkFonts))
            if (GetParam().dark || !problem.contains(QColor(Qt::red).name() + " on"))
                problems << window.objectName() + ": " + problem;
        if (!GetParam().dark)
            for (const QString& problem : test::contrastProblems(window, 3.0, linkFonts))
                problems << window.objectName() + " (below 3:1): " + problem;
        return problems;
    }

    QPalette saved_;
};

TEST_P(ContrastTest, EveryTextIsReadableOnItsBackground) {
    auto window = openWith({{"Bank", "me", "pw1", "https://bank.example", "01", "a note"}},
                           {{"01", "Banking"}});
    EXPECT_EQ(ui::darkPalette(), GetParam().dark);
    EXPECT_EQ(ui::linkColor() == QColor(Qt::blue), !GetParam().dark);
    EXPECT_EQ(ui::clGradientInactiveCaption() == QColor(215, 228, 242), !GetParam().dark);
    QStringList problems = problemsOf(*window);

    const std::function<void()> dialogs[] = {
        [&] { window->ModAc->trigger(); },    [&] { window->GenPassAc->trigger(); },
        [&] { window->Change1->trigger(); },  [&] { window->EdCatAc->trigger(); },
        [&] { window->SelCatAc->trigger(); }, [&] { window->MulCatAc->trigger(); },
        [&] { window->ExportAc->trigger(); },
    };
    for (const auto& open : dialogs) {
        scripted.answerModal([&](QDialog& form) {
            problems << problemsOf(form);
            form.done(ui::mrCancel);
        });
        open();
    }
    EXPECT_EQ(scripted.modalForms.size(), std::size(dialogs));

    window->ViewAc->trigger();
    problems << problemsOf(*window->ViewSiteFrm);
    window->ViewSiteFrm->close();
    for (QWidget* other : {static_cast<QWidget*>(window->NavFrm.get()),
                           static_cast<QWidget*>(window->PopupMenu2Frm.get()),
                           static_cast<QWidget*>(window->PopupMenu3Frm.get())}) {
        other->show();
        problems << problemsOf(*other);
        other->hide();
    }

    window->LoginAc->trigger(); // the login panel
    problems << problemsOf(*window);
    EXPECT_EQ(problems.join("\n").toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Palettes, ContrastTest,
                         testing::Values(PaletteCase{"light", false}, PaletteCase{"dark", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace korvane
