// Makes the pictures of Korvane's windows for the README and the package's metainfo: a demo
// vault in a fresh folder, the windows shown on it, each grabbed into OUTPUT_FOLDER: login.png
// and sites.png, or with a SUFFIX login-SUFFIX.png, sites-SUFFIX.png, editor-SUFFIX.png,
// generator-SUFFIX.png and health-SUFFIX.png, under a dark desktop palette when "dark" follows.
//   korvane_screenshots OUTPUT_FOLDER [SUFFIX [dark]]
// scripts/screenshots runs it under a virtual X server, at the scales it sets.
#include "korvane/Main.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/ConfirmPwd.h"
#include "korvane/dialogs/Edit.h"
#include "korvane/dialogs/ImportDlg.h"
#include "korvane/dialogs/PassGen.h"
#include "korvane/dialogs/PasswordHealth.h"
#include "platform/ui/Application.h"
#include "tests/support/DarkPalette.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

using namespace korvane;

// Creates the vault in the first login and opens it in the second, so both must use the same text.
const char* const kMasterPassword = "correct horse battery staple";

struct DemoSite {
    const char *site, *userName, *password, *url, *category;
};

// Made-up accounts on the domains reserved for examples.
const DemoSite kSites[] = {
    {"Bank of Example", "a.morgan", "t7#Rq2!vLp9@", "https://bank.example.com", "03"},
    {"Example Mail", "alex.morgan", "Wq8$zN3&hY6u", "https://mail.example.org", "01"},
    {"Example Shop", "alexm", "p4!Kx9#Tb2Ze", "https://shop.example.net", "02"},
    {"Issue Tracker", "amorgan", "Hs5@Lw1*Qn8r", "https://tracker.example.com", "01"},
    {"Library Card", "100238", "Bt3#Yc7!Mg4k", "https://library.example.org", "00"},
    {"Payroll", "morgan.a", "Zr6&Fd2$Jv9x", "https://payroll.example.com", "01"},
    {"Photo Prints", "alex_m", "Ne2!Ux8@Rk5w", "https://prints.example.net", "02"},
    {"Savings Account", "a.morgan", "Gm9$Vs4#Ct1y", "https://savings.example.com", "03"},
    {"Team Chat", "alex", "Kp1*Wb6&Xe3q", "https://chat.example.org", "01"},
    // Two that Password Health points out: a weak password, and one used twice.
    {"Old Forum", "alex", "sunshine1", "https://forum.example.net", "00"},
    {"Recipe Club", "alexm", "Wq8$zN3&hY6u", "https://recipes.example.org", "02"},
};

// The codes match the category fields of kSites; "00" is used there too but is not added here.
const std::pair<const char*, const char*> kCategories[] = {
    {"01", "Work"}, {"02", "Shopping"}, {"03", "Banking"}};

void fillDemoVault(TDataModules& modules) {
    TPasswordMod& passwords = modules.PasswordMod;
    if (!passwords.Active())
        passwords.Open();
    for (const DemoSite& row : kSites) {
        passwords.Insert();
        passwords.SetSite(row.site);
        passwords.SetUserName(row.userName);
        passwords.SetPassword(SecretString(row.password));
        passwords.SetURL(row.url);
        passwords.SetCategory(row.category);
        passwords.Post();
    }
    TCategoryTMod& categories = modules.CategoryTMod;
    categories.Open();
    for (const auto& [code, label] : kCategories) {
        categories.Insert();
        categories.SetCode(code);
        categories.SetLabelTxt(label);
        categories.Post();
    }
    categories.Close();
}

// A browser's password export, as the import dialog shows it mapped.
const char* const kBrowserExport =
    "name,url,username,password,note\r\n"
    "Example Mail,https://mail.example.org,alex.morgan,Wq8$zN3&hY6u,\r\n"
    ",https://forum.example.net/login,alexm,Lq3!Vx7#Pd2s,old forum account\r\n"
    "Photo Prints,https://prints.example.net,alex_m,Ne2!Ux8@Rk5w,\r\n"
    "Video Club,https://video.example.com,a.morgan,Ty4&Hn8$Wc1z,family plan\r\n";

// Handling one event can post others, such as a repaint after a layout, so the queue is emptied
// several times.
void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QString suffix;

bool save(QWidget& window, const QString& folder, const QString& name) {
    settle();
    const QString path =
        QDir(folder).filePath(suffix.isEmpty() ? name + ".png" : name + "-" + suffix + ".png");
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The new vault's password is asked again in a modal window: typed there from inside its
// modal loop, the first thing that loop does.
void confirmWhenAsked() {
    QTimer::singleShot(0, [] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* confirm = qobject_cast<TConfirmPasswordFrm*>(shown);
                confirm && confirm->isVisible()) {
                confirm->ConfirmPasswordEd->setText(kMasterPassword);
                confirm->CreateLnk->OnClick(confirm->CreateLnk);
                return;
            }
    });
}

// The window of type Frm that a command shows modally, saved from inside its modal loop and
// then closed.
template <class Frm> void saveWhenShown(const QString& folder, const QString& name, bool& saved) {
    QTimer::singleShot(0, [folder, name, &saved] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* frm = qobject_cast<Frm*>(shown); frm && frm->isVisible()) {
                saved = save(*frm, folder, name);
                frm->done(0);
                return;
            }
        saved = false;
    });
}

void logIn(TMainFrm& window) {
    window.LoginEd->setText(kMasterPassword);
    window.LoginBtn->click();
    settle();
}

} // namespace

int main(int argc, char** argv) {
    ui::TApplication application(argc, argv);
    QApplication::setApplicationName("Korvane");
    if (argc < 2 || argc > 4 || (argc == 4 && QString(argv[3]) != "dark")) {
        std::fprintf(stderr, "Usage: korvane_screenshots OUTPUT_FOLDER [SUFFIX [dark]]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (argc >= 3)
        suffix = QString::fromLocal8Bit(argv[2]);
    if (argc == 4)
        QApplication::setPalette(test::darkPalette());
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir().mkpath(output))
        return 1;

    // The vault is made as a new user makes it: through the window's Create Database.
    {
        TDataModules modules;
        TMainFrm window(folder.path(), modules);
        window.show();
        confirmWhenAsked();
        logIn(window);
        if (!modules.DataMod.Connected()) {
            std::fprintf(stderr, "The demo vault was not created\n");
            return 1;
        }
        fillDemoVault(modules);
    }

    TDataModules modules;
    TMainFrm window(folder.path(), modules);
    window.show();
    window.LoginEd->setText(kMasterPassword);
    bool saved = save(window, output, "login");
    logIn(window);
    if (!modules.DataMod.Connected()) {
        std::fprintf(stderr, "The demo vault did not open\n");
        return 1;
    }
    saved = save(window, output, "sites") && saved;

    const QString exportFile = QDir(folder.path()).filePath("Passwords.csv");
    QFile file(exportFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(kBrowserExport) < 0)
        return 1;
    file.close();
    {
        TImportDlg importDlg(&window, modules, [] { return false; });
        importDlg.show();
        importDlg.OpenFile(exportFile);
        saved = save(importDlg, output, "import") && saved;
    }
    if (suffix.isEmpty())
        return saved ? 0 : 1;

    // The editor as Edit shows it for the first site, and the generator after a generation.
    const DemoSite& first = kSites[0];
    TEditFrm& editor = *window.EditFrm;
    editor.setWindowTitle(QString("Modify ") + first.site);
    editor.SiteEd->setText(first.site);
    editor.UserNameEd->setText(first.userName);
    editor.PasswordEd->setText(first.password);
    editor.URLEd->setText(first.url);
    editor.SetCategoryCode(first.category);
    editor.show();
    saved = save(editor, output, "editor") && saved;
    editor.hide();
    TPassGenFrm generator(&window);
    generator.PassOKLnk->setCaption("Copy Password to Clipboard");
    generator.UpperCaseCb->setChecked(true);
    generator.NumbersCb->setChecked(true);
    generator.show();
    generator.GenerateLnkClick();
    saved = save(generator, output, "generator") && saved;
    generator.hide();
    // Password Health on the demo vault, from inside the modal loop the menu item starts.
    bool healthSaved = false;
    saveWhenShown<TPasswordHealthFrm>(output, "health", healthSaved);
    window.PasswordHealth1->trigger();
    return saved && healthSaved ? 0 : 1;
}
