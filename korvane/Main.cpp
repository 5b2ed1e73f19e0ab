/*
 * Builds the main window and keeps its size, focus and key handling in step with the state of the
 * vault. The constructor creates the widgets, then the actions and menus, and FormCreate joins the
 * two and picks the log in, create or convert start. While OpenMode is false the window has a
 * fixed login size; once it is open, FormResize records and limits what the user chooses. Login
 * controls, links and the disconnected panel share one area, and eventFilter decides which of them
 * can take the focus. The data modules outlive the window, so the destructor detaches everything
 * that points back here.
 */
#include "korvane/Main.h"

#include "korvane/data/DataModules.h"
#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PopupMenu2.h"
#include "korvane/dialogs/PopupMenu3.h"
#include "korvane/dialogs/ViewSite.h"
#include "platform/os/DataFolder.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Version.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

namespace korvane {

namespace {

// The palette's Window colour is painted only because autoFillBackground is on; without it the
// parent would show through the panel.
QWidget* framePanel(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, ui::clHotLight());
    panel->setPalette(colours);
    return panel;
}

// Returns the widget it was given, with its type kept, so that creating, naming and assigning to a
// member fit in one expression.
template <class Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

QString versionCaption() {
    return "Ver " + QString::fromStdString(fileVersionText()) + " abs32";
}

TMainFrm::TMainFrm(const QString& programFolder, TDataModules& modules, QWidget* parent)
    : QMainWindow(parent), programFolder_(QDir(programFolder).absolutePath() + "/"),
      dataFolder_(QString::fromStdString(dataFolder(programFolder_.toStdString()))),
      modules_(modules), session_(modules, settingsFolder(programFolder_.toStdString()) +
                                               VaultSession::kSettingsName) {
    setObjectName("MainFrm");
    setWindowTitle("Korvane");
    setFont(ui::tahoma8());
    // The widgets come first because later steps use them: FormCreate links actions to the labels
    // made here and writes into IntroLbl and LocationPnl.
    createComponents();
    createActions();
    createMenus();
    createTray();
    createSiteCommands();
    createVaultCommands();
    // Needs both the labels and ActionList1, and makes ActionLabelLinks, through which captions
    // and enabled states are set from then on.
    FormCreate();
    // Every action has its handler before the pop-ups register their links: registering
    // copies the handler into the link.
    createCategoryDialogs();
    createNavigator();
    hookApplicationEvents();
    wireSiteList();
}

// The event filters go first, so that no focus, key or visibility change during the teardown runs
// a handler. The vault is closed next, while the module events are still connected, and only then
// are those events cleared.
TMainFrm::~TMainFrm() {
    for (QWidget* watched : {static_cast<QWidget*>(LoginEd), static_cast<QWidget*>(FindEd),
                             static_cast<QWidget*>(SiteDBGrid), static_cast<QWidget*>(BitBtn1),
                             static_cast<QWidget*>(BitBtn2), static_cast<QWidget*>(Panel2), Panel3})
        watched->removeEventFilter(this);
    // FormDestroy: the session ends with the window.
    modules_.DataMod.Close();
    // The modules outlive the window: their events must not reach it any more.
    modules_.AllSitesMod.AllSitesQryAfterOpen = nullptr;
    modules_.AllSitesMod.AllSitesQryBeforeClose = nullptr;
    modules_.AllSitesMod.AllSitesQryAfterClose = nullptr;
    modules_.AllSitesMod.QueryAfterScroll = nullptr;
    modules_.PasswordMod.PasswordTblAfterPost = nullptr;
    // The site information window closes after the window's own members are gone.
    ViewSiteFrm->VisibleChanged = nullptr;
    // The labels registered in FormCreate are children of the window and are deleted only by the
    // base destructor, so the links go while every label still exists.
    ActionLabelLinks.reset();
    // The grid outlives the window's own members.
    SiteDBGrid->SetDataSource(nullptr);
}

// Nests two layouts: the outer one draws the frame from four thin panels around CentralPnl, the
// inner one stacks login area, category tabs, grid and location line. All but the login area start
// hidden. The disconnected panel is made after these, as it has to lie above them.
void TMainFrm::createComponents() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* outer = new QVBoxLayout(client);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    TopPnl = framePanel(client, "TopPnl");
    BottomPnl = framePanel(client, "BottomPnl");
    LeftPnl = framePanel(client, "LeftPnl");
    RightPnl = framePanel(client, "RightPnl");
    for (QWidget* edge : {TopPnl, BottomPnl})
        edge->setFixedHeight(2);
    for (QWidget* edge : {LeftPnl, RightPnl})
        edge->setFixedWidth(2);
    CentralPnl = named(new QWidget(client), "CentralPnl");
    CentralPnl->setAutoFillBackground(true);
    QPalette colours = CentralPnl->palette();
    colours.setColor(QPalette::Window, ui::clGradientInactiveCaption());
    CentralPnl->setPalette(colours);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(LeftPnl);
    middle->addWidget(CentralPnl, 1);
    middle->addWidget(RightPnl);
    outer->addWidget(TopPnl);
    outer->addLayout(middle, 1);
    outer->addWidget(BottomPnl);

    auto* body = new QVBoxLayout(CentralPnl);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    createLoginPanel();
    body->addWidget(Panel1);

    SitePageControl = named(new QTabWidget(CentralPnl), "SitePageControl");
    // This height leaves room for little more than the tab bar. The page of the first tab is an
    // empty widget: the sites appear in the one grid below, not inside a page.
    SitePageControl->setFixedHeight(26);
    SitePageControl->setDocumentMode(true);
    SitePageControl->setAccessibleName("Categories");
    DefaultTabSheet = named(new QWidget, "DefaultTabSheet");
    SitePageControl->addTab(DefaultTabSheet, "All Sites");
    SitePageControl->hide();
    body->addWidget(SitePageControl);

    SiteDBGrid = named(new ui::TDBGrid(CentralPnl), "SiteDBGrid");
    SiteDBGrid->SetColumns({{"Site", "Site Description", 100}});
    // One line per site: a long name ends in an ellipsis rather than a cut second line.
    SiteDBGrid->setWordWrap(false);
    SiteDBGrid->setAccessibleName("Sites");
    SiteDBGrid->SetDataSource(&DataSource1);
    SiteDBGrid->OnDblClick = [this](QObject*) { GoToLnk1Click(); };
    SiteDBGrid->installEventFilter(this);
    SiteDBGrid->hide();
    body->addWidget(SiteDBGrid, 1);

    LocationPnl = named(new QLabel(CentralPnl), "LocationPnl");
    LocationPnl->setFixedHeight(16);
    LocationPnl->setFrameShape(QFrame::StyledPanel);
    LocationPnl->setContextMenuPolicy(Qt::CustomContextMenu);
    LocationMnu = named(new QMenu(this), "LocationMnu");
    Copylocation1 = named(LocationMnu->addAction("&Copy location"), "Copylocation1");
    connect(Copylocation1, &QAction::triggered, this,
            ui::guarded([this] { Copylocation1Click(); }));
    connect(LocationPnl, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { LocationMnu->popup(LocationPnl->mapToGlobal(at)); });
    LocationPnl->hide();
    body->addWidget(LocationPnl);
    // While the grid is hidden this spacer takes the spare height and keeps the login area at the
    // top. Its factor of 0 yields to the grid's 1 as soon as the grid is shown.
    body->addStretch(0);

    createDisconnectedPanel();
    createClipboardClearer();
    // Comes last because it chains widgets made by all the steps above.
    createTabOrder();
}

// Reading order, except that Tab from the grid goes first to the find box: the grid is where
// the user works, the find box what takes them there.
void TMainFrm::createTabOrder() {
    QWidget* const order[] = {SiteDBGrid,  FindEd,          ClearLnk,   NewSiteLnk,
                              EditSiteLnk, DeleteSiteLnk,   GoToLnk,    ViewSiteLnk,
                              CopyUserLnk, CopyPasswordLnk, CopyURLLnk, SitePageControl};
    // Each call puts the second widget right behind the first, so the pairs must be set from front
    // to back: 12 widgets make 11 calls.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Ctrl+Tab and Ctrl+PgDn go to the next category tab, Ctrl+Shift+Tab and Ctrl+PgUp to the
    // one before, wherever the focus is (the tabs themselves take no part in the grid's keys).
    const struct {
        int step;
        QList<QKeySequence> keys;
    } switches[] = {
        {1, {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}},
        {-1,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)}},
    };
    for (const auto& change : switches) {
        auto* action = new QAction(this);
        action->setShortcuts(change.keys);
        // The step is captured by value, since the table it comes from is gone when this method
        // returns.
        connect(action, &QAction::triggered, this, [this, step = change.step] {
            const int count = SitePageControl->count();
            // Adding count before the remainder keeps the index from going negative. With 4 tabs,
            // going back from tab 0 gives (0 - 1 + 4) % 4 = 3, and going on from tab 3 gives (3 +
            // 1 + 4) % 4 = 0. Hidden tabs or a single one leave the keys without effect.
            if (SitePageControl->isVisible() && count > 1)
                SitePageControl->setCurrentIndex((SitePageControl->currentIndex() + step + count) %
                                                 count);
        });
        // The shortcuts work only once the action belongs to a widget; it is in no menu, so the
        // window itself takes it.
        addAction(action);
    }
}

// Puts the login controls and the links of Panel3 into the same grid cell, one over the other.
// Panel3 is created second and therefore lies on top whenever it is shown.
void TMainFrm::createLoginPanel() {
    Panel1 = named(new QWidget(CentralPnl), "Panel1");
    Panel1->setFixedHeight(75);
    auto* stack = new QGridLayout(Panel1);
    stack->setContentsMargins(0, 0, 0, 0);

    auto* login = new QWidget(Panel1);
    // With an ignored size hint the login controls cannot force the panel, and with it the window,
    // to be wider or taller than intended.
    login->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Label1 = named(new QLabel("Master Password", login), "Label1");
    LoginEd = named(new QLineEdit(login), "LoginEd");
    LoginEd->setEchoMode(QLineEdit::Password);
    ui::markSecret(*LoginEd);
    ui::nameBy(*Label1, *LoginEd);
    LoginEd->installEventFilter(this);
    connect(LoginEd, &QLineEdit::textChanged, this, ui::guarded([this] { LoginEdChange(); }));
    LoginBtn = named(new QPushButton(login), "LoginBtn");
    BitBtn1 = named(new QPushButton(login), "BitBtn1");
    BitBtn1->installEventFilter(this);
    VersionBtn = named(new QPushButton("About", login), "VersionBtn");
    connect(VersionBtn, &QPushButton::clicked, this, ui::guarded([this] { VersionBtnClick(); }));
    IntroLbl = named(new QLabel(login), "IntroLbl");
    IntroLbl->setWordWrap(true);
    IntroLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layOutLoginPanel();
    stack->addWidget(login, 0, 0);
    // Set before Panel3 gets its event filter, because eventFilter shows and hides the login
    // controls through this pointer.
    loginControls_ = login;

    createLinkPanel();
    stack->addWidget(Panel3, 0, 0, Qt::AlignTop);
}

void TMainFrm::createLinkPanel() {
    Panel3 = named(new QWidget(Panel1), "Panel3");
    Panel3->setFixedHeight(57);
    // The window may be narrower than the links: they are cut, not the window held wide.
    Panel3->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Panel3->setAutoFillBackground(true);
    auto* links = new QGridLayout(Panel3);
    links->setContentsMargins(6, 3, 6, 3);
    links->setVerticalSpacing(1);
    links->setHorizontalSpacing(8);
    // Each entry holds the address of the member that receives the new label, so that one loop
    // creates and places all eight links. Row 2 of column 2 is left free for the find box.
    const struct {
        TMyLinkLabel** label;
        const char* name;
        int row, column;
    } placed[] = {
        {&NewSiteLnk, "NewSiteLnk", 0, 0},           {&EditSiteLnk, "EditSiteLnk", 1, 0},
        {&DeleteSiteLnk, "DeleteSiteLnk", 2, 0},     {&GoToLnk, "GoToLnk", 0, 1},
        {&ViewSiteLnk, "ViewSiteLnk", 1, 1},         {&CopyUserLnk, "CopyUserLnk", 2, 1},
        {&CopyPasswordLnk, "CopyPasswordLnk", 0, 2}, {&CopyURLLnk, "CopyURLLnk", 1, 2},
    };
    for (const auto& link : placed) {
        *link.label = new TMyLinkLabel(link.name, link.name, Panel3);
        links->addWidget(*link.label, link.row, link.column);
    }
    auto* find = new QHBoxLayout;
    find->setSpacing(4);
    FindLbl = named(new QLabel("Find:", Panel3), "FindLbl");
    FindEd = named(new QLineEdit(Panel3), "FindEd");
    FindEd->setFixedWidth(96);
    ui::nameBy(*FindLbl, *FindEd, "Find");
    ClearLnk = new TMyLinkLabel("ClearLnk", "Clear", Panel3);
    FindEd->installEventFilter(this);
    connect(FindEd, &QLineEdit::textChanged, this, ui::guarded([this] { FindEdChange(); }));
    ClearLnk->OnClick = [this](QObject*) { ClearBtnClick(); };
    find->addWidget(FindLbl);
    find->addWidget(FindEd);
    find->addWidget(ClearLnk);
    find->addStretch();
    links->addLayout(find, 2, 2);
    // The empty fourth column takes the surplus width, so the links stay together at the left.
    links->setColumnStretch(3, 1);
    // Hidden before the filter is installed: eventFilter asks Panel2 as well as Panel3, and Panel2
    // does not exist until createDisconnectedPanel has run.
    Panel3->hide();
    Panel3->installEventFilter(this);
}

// Builds the cover shown in place of the whole client area. It belongs to no layout: being created
// after its siblings it lies above them, and resizeEvent gives it its size.
void TMainFrm::createDisconnectedPanel() {
    Panel2 = named(new QFrame(centralWidget()), "Panel2");
    Panel2->setFrameShape(QFrame::Box);
    Panel2->setAutoFillBackground(true);
    auto* buttons = new QHBoxLayout(Panel2);
    ReConnectBtn = named(new QPushButton("ReConnect", Panel2), "ReConnectBtn");
    BitBtn2 = named(new QPushButton(Panel2), "BitBtn2");
    BitBtn2->installEventFilter(this);
    buttons->addWidget(ReConnectBtn);
    buttons->addWidget(BitBtn2);
    connect(ReConnectBtn, &QPushButton::clicked, this, ui::guarded([this] { Disconnect1Click(); }));
    Panel2->hide();
    Panel2->installEventFilter(this);
}

// Sets the state the window starts in. The defaults, the data file name and the links between
// actions and labels must be in place before readSettings runs, and ActionLabelLinks must exist
// before the first caption is set.
void TMainFrm::FormCreate() {
    WindowsEnding = false;
    OutsideSender = false;
    FirstTime = true;

    IniFileName = QString::fromStdString(session_.settingsFile());
    modules_.DataMod.SetDatabaseFileName((dataFolder_ + "Data.abs").toStdString());

    // Goes back to false only in handOverToConverter, which makes the program end instead of
    // showing a usable window.
    AppReady = true;
    ActionLabelLinks = std::make_unique<TActionLabelLinks>(*ActionList1);
    const std::pair<ui::TAction*, TMyLinkLabel*> links[] = {
        {AddAc, NewSiteLnk},    {ModAc, EditSiteLnk},       {DelAc, DeleteSiteLnk},
        {UserCpy, CopyUserLnk}, {PassCpy, CopyPasswordLnk}, {URLCpy, CopyURLLnk},
        {GoToAc, GoToLnk},      {ViewAc, ViewSiteLnk},
    };
    for (const auto& [action, label] : links)
        ActionLabelLinks->RegisterLabel(action->objectName(), *label, true);

    // There are three starts: with Data.abs the user logs in; with only an old Data.edb the
    // converter is offered first; with neither a new database is created. The last two share the
    // same caption and intro text.
    if (modules_.DataMod.Exists()) {
        ActionLabelLinks->SetActionCaption("LoginAc", "&Log In");
        IntroLbl->setText("Enter your master password and click on Log In.");
    } else {
        if (osFileSystem().exists((dataFolder_ + "Data.edb").toStdString()))
            handOverToConverter();
        ActionLabelLinks->SetActionCaption("LoginAc", "&Create Database");
        IntroLbl->setText(kFirstStartIntro);
        // These menus stay off as long as there is no vault for them to work on.
        for (QMenu* menu : {Password1, Tools1, Categories1})
            menu->setEnabled(false);
    }

    ActionLabelLinks->SetActionEnabled("LoginAc", false);
    // The size for the open window, kept while the smaller login size is in use. OpenMode is false
    // before SetClientSize, so FormResize ignores that change and does not overwrite these two
    // values.
    SavedClientHeight = 380;
    SavedClientWidth = 511;
    OpenMode = false;
    SetFixedBorder(true);
    SetClientSize(SavedClientWidth, LoginClientHeight());

    readSettings();

    ActionLabelLinks->SetMultipleActionEnabled(
        {"AddAc", "ModAc", "DelAc", "GoToAc", "UserCpy", "PassCpy", "ViewAc", "URLCpy", "SelCatAc"},
        false);
    // The ampersand makes the V of "Ver" the access letter.
    VersionNumber->setText("&" + versionCaption());
    // Where the vault is, which an installed copy keeps apart from the program.
    LocationPnl->setText(vaultLocation());
}

// The one source of the path for the location line, the count down and the copy command. The file
// name is appended directly, so dataFolder_ must already end in a separator.
QString TMainFrm::vaultLocation() const {
    return dataFolder_ + "Data.abs";
}

void TMainFrm::createClipboardClearer() {
    ClipboardClearer = new TClipboardClearer(this);
    ClipboardClearer->OnCountDown = [this](int secondsLeft) {
        // The seconds are filled into the suffix alone, before it is joined to the path, so a "%1"
        // in a folder name is left as it is. At 0 the bare path returns.
        LocationPnl->setText(secondsLeft > 0
                                 ? vaultLocation() +
                                       QString("    Clipboard cleared in %1 s").arg(secondsLeft)
                                 : vaultLocation());
    };
}

void TMainFrm::handOverToConverter() {
    // Set before the question is asked, so the program ends whether the user agrees, declines or
    // the converter fails to start.
    AppReady = false;
    if (ui::services().confirm("The old Korvane data file needs to be converted before you can "
                               "continue. Do you want to convert the old data file to the new "
                               "format?")) {
        // The converter is looked for beside the program, not in the data folder. If the start
        // fails with errno at 0, ENOENT stands in, so that the message still gives a reason.
        const QString converter = programFolder_ + "Migrava";
        // The system's text alone does not say what failed; an address hint would mislead.
        if (!ui::services().startProgram(converter, {"-r"}))
            ui::services().showError("The converter Migrava could not be started: " +
                                     QString::fromLocal8Bit(std::strerror(errno ? errno : ENOENT)) +
                                     ".");
    }
    // The program block ends the program instead of running the message loop.
}

int TMainFrm::ClientWidth() const {
    return width();
}

// Client height is the window without its menu bar. The size hint serves here and in SetClientSize
// alike, so the two are exact inverses: with a menu bar of 22, a client height of 380 makes a
// window of 402, which reads back as 380.
int TMainFrm::ClientHeight() const {
    return height() - menuBar()->sizeHint().height();
}

void TMainFrm::SetClientSize(int width, int height) {
    const int windowHeight = height + menuBar()->sizeHint().height();
    // A fixed window has equal minimum and maximum sizes, and resize() cannot go beyond them; the
    // limits themselves have to move.
    if (fixedBorder_)
        setFixedSize(width, windowHeight);
    else
        resize(width, windowHeight);
}

// Fixing freezes whatever size the window has at that moment, so a caller that wants another size
// calls SetClientSize afterwards, as FormCreate does. The flag also decides how SetClientSize
// works from then on.
void TMainFrm::SetFixedBorder(bool fixed) {
    fixedBorder_ = fixed;
    if (fixed) {
        setFixedSize(size());
    } else {
        useMinimumOpenSize();
    }
}

// Runs at each show, not just the first, so FormActivate is held back by FirstTime, while FormShow
// and the check for a changed vault are repeated.
void TMainFrm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
    if (FirstTime)
        FormActivate();
    noticeVaultChangeSoon();
}

void TMainFrm::FormShow() {
    if (!OpenMode)
        SetFixedBorder(true);
}

void TMainFrm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // No layout looks after Panel2, so it is fitted to the client area by hand, with no height
    // while it is hidden.
    Panel2->setGeometry(0, 0, centralWidget()->width(),
                        Panel2->isVisible() ? centralWidget()->height() : 0);
    ui::runHandler([this] { FormResize(); });
}

void TMainFrm::FormResize() {
    // Sizes set by the program in login mode or during a temporary shutdown are not the user's
    // choice and must not be recorded.
    if (!OpenMode || TemporaryShutdown)
        return;
    if (!isMinimized()) {
        // Recorded before the corrections below; a correction resizes the window again, and that
        // pass records the corrected size.
        SavedClientHeight = ClientHeight();
        SavedClientWidth = ClientWidth();
    }
    // The narrowest open window is 511: a width of 510 is raised to 511, and the resize this
    // causes finds nothing more to do, which ends the recursion.
    if (ClientWidth() <= 510)
        SetClientWidth(511);
    // Without a connection the height must be exactly the login height; with one, the login height
    // is only the lower limit.
    if ((!modules_.DataMod.Connected() && ClientHeight() != LoginClientHeight()) ||
        ClientHeight() < LoginClientHeight())
        SetClientHeight(LoginClientHeight());
    keepMinimumOpenSize();
}

// The button's own text is the only state: each click swaps "About" for the version and back.
void TMainFrm::VersionBtnClick() {
    VersionBtn->setText(VersionBtn->text() == "About" ? versionCaption() : "About");
}

void TMainFrm::Loc1Click() {
    Loc1->setChecked(!Loc1->isChecked());
    // The panel follows the check mark rather than its own visibility, so the two cannot drift
    // apart.
    LocationPnl->setVisible(Loc1->isChecked());
}

// Goes straight to the clipboard and not through ClipboardClearer: a path starts no count down and
// is not cleared later.
void TMainFrm::Copylocation1Click() {
    ui::services().setClipboardText(vaultLocation());
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
    // The login controls are covered by the links or by the disconnected panel: hidden too, so
    // that neither Tab nor assistive technology finds them under the cover.
    if ((watched == Panel3 || watched == Panel2) &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        loginControls_->setVisible(Panel3->isHidden() && Panel2->isHidden());
    // Alt+X belongs both to the menu bar's "E&xit" and to the "E&xit Korvane" buttons; Qt
    // would only move the focus to a button for such a shared key. Every one of them exits.
    if ((watched == BitBtn1 || watched == BitBtn2) && event->type() == QEvent::Shortcut) {
        ui::runHandler([this] { ExitExecute(); });
        return true;
    }
    if (watched == LoginEd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main and the keypad Enter log in. Returning true keeps the key from the edit
        // box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::runHandler([this] { LoginBtnClick(); });
            return true;
        }
    }
    if (watched == FindEd && event->type() == QEvent::KeyPress) {
        // Stays false unless FindEdKeyDown says it has dealt with the key, and the find box then
        // handles the key as usual.
        bool passedOn = false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        ui::runHandler([&] { passedOn = FindEdKeyDown(key); });
        if (passedOn)
            return true;
    }
    if (event->type() == QEvent::FocusOut && (watched == FindEd || watched == SiteDBGrid)) {
        // Switching to another program or opening a menu is not leaving the control; for the
        // find box, a window of ours taking the focus (a dialog) is.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const QWidget* active = QApplication::activeWindow();
        // Opening a dialog from the find box gives ActiveWindowFocusReason with the dialog active,
        // so FindEdExit runs. Switching to another program leaves no active window of ours, so
        // nothing runs. Leaving by Tab has a reason of its own and takes the second branch, for
        // the find box and the grid alike. A dialog opened from the grid does not count as leaving
        // it.
        const bool toOurWindow = reason == Qt::ActiveWindowFocusReason && active && active != this;
        if (watched == FindEd && toOurWindow)
            ui::runHandler([&] { FindEdExit(reason); });
        else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ui::runHandler(
                [&] { watched == FindEd ? FindEdExit(reason) : SiteDBGridExit(reason); });
    }
    // Focus changes always get here, so the control itself still sees them after the exit handler
    // has run.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace korvane
