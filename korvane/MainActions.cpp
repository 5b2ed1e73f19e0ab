#include "korvane/Main.h"
#include "platform/ui/Application.h"

#include <QMenuBar>

namespace korvane {

// LoginBtn, BitBtn1 and BitBtn2 must already exist, because their pointers are copied into the
// binding table and used at once.
void TMainFrm::createActions() {
    ActionList1 = new ui::TActionList(this);
    ActionList1->setObjectName("ActionList1");
    // Each row holds the address of the member pointer, not its value, since the loop below is
    // what creates the action and stores it there.
    const struct {
        ui::TAction** action;
        const char* name;
        const char* caption;
        const char* shortcut;
        bool enabled;
    } actions[] = {
        {&AddAc, "AddAc", "Add a new site...", "Ctrl+A", false},
        {&ModAc, "ModAc", "Edit this site...", "Ctrl+E", false},
        {&DelAc, "DelAc", "Delete this site", "Ctrl+D", false},
        {&UserCpy, "UserCpy", "Copy the user name", "Ctrl+N", false},
        {&PassCpy, "PassCpy", "Copy the password", "Ctrl+P", false},
        {&URLCpy, "URLCpy", "Copy the URL", "Ctrl+U", false},
        {&GoToAc, "GoToAc", "Go to this site", "Ctrl+G", false},
        {&ViewAc, "ViewAc", "View Site Information...", "Ctrl+I", true},
        {&GenPassAc, "GenPassAc", "&Generate a Site Password...", "Ctrl+S", true},
        {&EdCatAc, "EdCatAc", "Edit Categories...", "", true},
        {&MulCatAc, "MulCatAc", "Categorize Multiple Sites...", "", true},
        {&SelCatAc, "SelCatAc", "Select New Category...", "", false},
        {&ExportAc, "ExportAc", "Export site information...", "", true},
        {&LoginAc, "LoginAc", "&Log In", "", true},
        {&ExitAc, "ExitAc", "E&xit Korvane", "", true},
    };
    // An empty shortcut text gives an empty key sequence, so a row such as EdCatAc gets no
    // shortcut.
    for (const auto& made : actions) {
        *made.action = ActionList1->add(made.name, made.caption, QKeySequence(made.shortcut));
        (*made.action)->setEnabled(made.enabled);
    }
    LoginAc->OnExecute = [this](QObject*) { LoginBtnClick(); };
    ExitAc->OnExecute = [this](QObject*) { ExitExecute(); };
    ActionList1->attachTo(*this);

    // Buttons bound to an action show its caption and state and run it.
    const std::pair<QPushButton*, ui::TAction*> buttons[] = {
        {LoginBtn, LoginAc}, {BitBtn1, ExitAc}, {BitBtn2, ExitAc}};
    for (const auto& [button, action] : buttons) {
        auto follow = [button, action] {
            button->setText(action->text());
            button->setEnabled(action->isEnabled());
        };
        // The changed signal reports only later changes, so the first copy of caption and state is
        // made by hand.
        follow();
        connect(action, &QAction::changed, button, follow);
        connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
    }
}

namespace {

// caption with its access letter marked: key where it begins a word ("Copy the &password"),
// else its first place in any case; caption as it is when it lacks the letter.
QString withAccessKey(QString caption, QChar key) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < caption.size() && at < 0; ++i)
        if (caption[i].toLower() == key.toLower() && (i == 0 || caption[i - 1] == ' '))
            at = i;
    if (at < 0)
        at = caption.indexOf(key, 0, Qt::CaseInsensitive);
    if (at >= 0)
        caption.insert(at, '&');
    return caption;
}

} // namespace

QAction* TMainFrm::menuItem(QMenu* menu, const QString& name, ui::TAction* action, QChar accessKey,
                            const QString& ownCaption) {
    // A menu item of its own that follows the action: the item keeps its name, and its
    // enabled state can also be set apart, as some commands do. The menu shows the shortcut
    // beside the caption; it is not part of the item's name. The action's own shortcut runs
    // the command, so the item's never does (its context is a widget that never has the
    // focus).
    QAction* item = menu->addAction(QString());
    item->setObjectName(name);
    item->setShortcutContext(Qt::WidgetShortcut);
    auto follow = [item, action, accessKey, ownCaption] {
        QString caption = ownCaption.isEmpty() ? action->text() : ownCaption;
        if (!caption.contains('&') && !accessKey.isNull())
            caption = withAccessKey(caption, accessKey);
        item->setText(caption);
        item->setShortcut(action->shortcut());
        item->setEnabled(action->isEnabled());
    };
    follow();
    connect(action, &QAction::changed, item, follow);
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    return item;
}

// For items with no action behind them: the caller connects the click and looks after caption and
// state.
QAction* TMainFrm::menuItem(QMenu* menu, const QString& name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

void TMainFrm::createMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    auto menu = [this](const char* name, const char* caption) {
        QMenu* made = MainMenu1->addMenu(caption);
        made->setObjectName(name);
        made->menuAction()->setObjectName(QString(name) + "Item");
        return made;
    };
    File1 = menu("File1", "&File");
    Login1 = menuItem(File1, "Login1", LoginAc);
    File1->addSeparator();
    Exit2 = menuItem(File1, "Exit2", ExitAc);

    Password1 = menu("Password1", "&Password");
    Change1 = menuItem(Password1, "Change1", "&Change Korvane Password...");
    Password1->addSeparator();
    GenPass = menuItem(Password1, "GenPass", GenPassAc);

    Categories1 = menu("Categories1", "&Categories");
    EditCategories2 = menuItem(Categories1, "EditCategories2", EdCatAc, 'E');
    CategorizeMultipleSites1 = menuItem(Categories1, "CategorizeMultipleSites1", MulCatAc, 'M');
    SelectNewCategory1 = menuItem(Categories1, "SelectNewCategory1", SelCatAc, 'S');

    Tools1 = menu("Tools1", "&Tools");
    Backup1 = menuItem(Tools1, "Backup1", "&Backup...");
    Restore1 = menuItem(Tools1, "Restore1", "&Restore...");
    Merge1 = menuItem(Tools1, "Merge1", "&Merge Another Vault...");
    Tools1->addSeparator();
    // The menu names the command shorter than the action does.
    Export1 = menuItem(Tools1, "Export1", ExportAc, 'E', "Export...");
    Import1 = menuItem(Tools1, "Import1", "&Import Sites...");
    PasswordHealth1 = menuItem(Tools1, "PasswordHealth1", "Password &Health...");
    Tools1->addSeparator();
    Disconnect1 = menuItem(Tools1, "Disconnect1", "&Disconnect");
    connect(Tools1, &QMenu::aboutToShow, this, ui::guarded([this] { Tools1Click(); }));
    connect(Disconnect1, &QAction::triggered, this, ui::guarded([this] { Disconnect1Click(); }));

    About1 = menu("About1", "&About");
    VersionNumber = menuItem(About1, "VersionNumber", QString());
    Loc1 = menuItem(About1, "Loc1", "Show &location");
    Loc1->setCheckable(true);
    // Loc1Click toggles the mark itself.
    connect(Loc1, &QAction::triggered, this, ui::guarded([this] {
                Loc1->setChecked(!Loc1->isChecked());
                Loc1Click();
            }));

    Exit3 = MainMenu1->addAction("E&xit");
    Exit3->setObjectName("Exit3");
    connect(Exit3, &QAction::triggered, this, ui::guarded([this] { ExitExecute(); }));

    // Until a login opens the site list.
    for (QMenu* disabled : {Password1, Categories1, Tools1})
        disabled->setEnabled(false);
}

} // namespace korvane
