/*
 * A small frameless window that drives the main window's site list without keeping a list or
 * settings of its own. Its settings are references in links_: Show reads them, and the menu's
 * callbacks and closeEvent write them back. Text typed in the find box goes to FindSite, while
 * shortcuts look up an action of the main window by name and run it if it is enabled. The strips
 * are placed by hand, so ApplyFindLayout must run whenever the find box is turned on or off.
 */
#include "korvane/dialogs/Nav.h"

#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Font.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace korvane {

namespace {

constexpr int dragBarHeight = 15;
constexpr int menuStripHeight = 14;
// The find box starts 17 pixels down its panel and is 19 high: a strip of 16 cuts it off
// completely, and one of 39 leaves 3 pixels below it.
constexpr int siteStripHeight = 16;
constexpr int siteStripHeightWithFind = 39;

// A plain child QWidget does not paint its palette's Window colour by itself; autoFillBackground
// makes the new colour visible.
void fill(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, colour);
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}

// Common fonts, but pressed: red, bold, struck out.
void struckOutWhenPressed(TMyLinkLabel* link) {
    link->setCommonFonts();
    link->setMouseDownFont(ui::styledFont(ui::tahoma8(), ui::linkPressedColor(),
                                          ui::fsBold | ui::fsUnderline | ui::fsStrikeOut));
}

// The fallback rectangle keeps the menu placement working when Qt reports no primary screen.
QRect workArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// The window has no Qt parent, so its creator has to delete it. The menu is held by reference and
// is given callbacks that capture this, so it must stay alive as long as the navigator and must
// not call them afterwards.
TNavFrm::TNavFrm(TNavigatorLinks links, TPopupMenu3Frm& menu)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), links_(std::move(links)), menu_(menu) {
    setObjectName("NavFrm");
    setWindowTitle("Navigate");
    setFont(ui::tahoma8());
    createComponents();
    createActions();
    // Applies the change at once and then stores it through the reference, so the main window's
    // setting and the next Show agree with what is on screen.
    menu_.OnFindChange = [this](bool on) {
        ApplyFindLayout(on);
        links_.NavFind = on;
    };
    menu_.OnStayOnTopChange = [this](bool on) {
        SetStayOnTop(on);
        links_.NavStayOnTop = on;
    };
    menu_.OnCloseNavigator = [this] { close(); };
    // Only a starting size; Show sets the height that fits the find setting.
    setFixedSize(FormWidth, HeightWithFind);
}

void TNavFrm::createComponents() {
    MovePnl = new ui::DragBar(this);
    MovePnl->setObjectName("MovePnl");
    MovePnl->setText("Navigator");
    MovePnl->setContentsMargins(2, 0, 0, 0);
    MovePnl->setGeometry(0, 0, FormWidth, dragBarHeight);
    MovePnl->setFixedHeight(dragBarHeight);
    CloseLnk = new TMyLinkLabel("CloseLnk", "X", MovePnl);
    CloseLnk->setAccessibleName("Close Navigator");
    const QFont tahoma = ui::tahoma8();
    CloseLnk->setMouseEnterFont(ui::styledFont(tahoma, Qt::white, ui::fsBold));
    CloseLnk->setMouseDownFont(ui::styledFont(tahoma, ui::dragBarLinkPressedColor(), ui::fsBold));
    CloseLnk->setDefaultFont(ui::styledFont(tahoma, Qt::white, ui::fsBold | ui::fsUnderline));
    CloseLnk->setGeometry(FormWidth - 12, 0, 10, dragBarHeight);
    CloseLnk->OnClick = [this](QObject*) { close(); };

    MenuPnl = new QWidget(this);
    MenuPnl->setObjectName("MenuPnl");
    MenuPnl->setGeometry(0, dragBarHeight, FormWidth, menuStripHeight);
    MenuLnk = new TMyLinkLabel("MenuLnk", "Menu", MenuPnl);
    struckOutWhenPressed(MenuLnk);
    MenuLnk->setGeometry(4, 0, 40, menuStripHeight);
    MenuLnk->OnClick = [this](QObject*) { MenuLnkClick(); };

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // Lets eventFilter drag the window by this strip. A plain QLabel ignores mouse presses, so one
    // on NavLbl passes up to the panel and drags as well.
    Panel1->installEventFilter(this);
    NavLbl = new QLabel(Panel1);
    NavLbl->setObjectName("NavLbl");
    QFont bold = tahoma;
    bold.setBold(true);
    NavLbl->setFont(bold);
    // Black on the strips of a light palette; the palette's text on a dark one.
    QPalette black = NavLbl->palette();
    black.setColor(QPalette::WindowText, ui::darkPalette() ? ui::panelTextColor() : Qt::black);
    NavLbl->setPalette(black);
    NavLbl->setGeometry(4, 1, 78, 14);
    NavLbl->installEventFilter(this);
    // The find box and "Clear" lie below the site's line: a short strip hides them.
    FindEd = new QLineEdit(Panel1);
    FindEd->setObjectName("FindEd");
    FindEd->setAccessibleName("Find");
    FindEd->setGeometry(4, 17, 50, 19);
    FindEd->installEventFilter(this);
    // Runs for changes made by code too, not just for typing: clearing the box sends an empty text
    // to FindSite. An unset FindSite is skipped.
    connect(FindEd, &QLineEdit::textChanged, this, ui::guarded([this](const QString& text) {
                if (links_.FindSite)
                    links_.FindSite(text.toStdString());
            }));
    ClearLnk = new TMyLinkLabel("ClearLnk", "Clear", Panel1);
    struckOutWhenPressed(ClearLnk);
    ClearLnk->setGeometry(58, 19, 32, 14);
    ClearLnk->OnClick = [this](QObject*) { FindEd->clear(); };

    SiteNavigator = new ui::TDBNavigator(this);
    SiteNavigator->setObjectName("SiteNavigator");
    // This is the main window's own data source, so a step taken here moves the current site there
    // too.
    SiteNavigator->SetDataSource(&links_.Sites);
    SiteNavigator->SetHint(ui::TDBNavigator::nbFirst, "Move to first site");
    SiteNavigator->SetHint(ui::TDBNavigator::nbPrior, "Move to prior site");
    SiteNavigator->SetHint(ui::TDBNavigator::nbNext, "Move to next site");
    SiteNavigator->SetHint(ui::TDBNavigator::nbLast, "Move to last site");
    // Comes last because it colours MovePnl, MenuPnl and Panel1, which must all exist by then.
    setActiveLook(true);
}

void TNavFrm::createActions() {
    ActionList1 = new ui::TActionList(this);
    ActionList1->setObjectName("ActionList1");
    CloseAc = ActionList1->add("CloseAc", "Close Navigator", QKeySequence("Ctrl+X"),
                               [this](QObject*) { close(); });
    // Each row ties a member pointer and a shortcut to the name of an action in the main window:
    // Ctrl+N, for example, fills CopyUserAc and runs "UserCpy".
    const struct {
        ui::TAction** action;
        const char *name, *caption, *shortcut, *mainAction;
    } commands[] = {
        {&CopyUserAc, "CopyUserAc", "Copy User Name", "Ctrl+N", "UserCpy"},
        {&CopyPasswordAc, "CopyPasswordAc", "Copy Password", "Ctrl+P", "PassCpy"},
        {&CopyURLAc, "CopyURLAc", "Copy URL", "Ctrl+U", "URLCpy"},
        {&ViewSiteAc, "ViewSiteAc", "View Site Info...", "Ctrl+I", "ViewAc"},
        {&GoToAc, "GoToAc", "Go To Site", "Ctrl+G", "GoToAc"},
    };
    for (const auto& command : commands) {
        // The table is local and gone when a shortcut is pressed. The lambda therefore copies this
        // pointer, which leads to a string literal that lasts as long as the program.
        const char* mainAction = command.mainAction;
        // The view command learns that the navigator asked for it; the others need not.
        *command.action =
            ActionList1->add(command.name, command.caption, QKeySequence(command.shortcut),
                             [this, mainAction](QObject*) { runMainCommand(mainAction, this); });
    }
    // The shortcuts come before the keys of the find box (Ctrl+X is not "cut" here).
    ActionList1->attachTo(*this);
}

// The action is looked up at each call, so its present enabled state counts. An unknown name, or
// an action without a handler, does nothing.
void TNavFrm::runMainCommand(const char* actionName, QObject* sender) {
    ui::TAction* action = links_.Actions.find(actionName);
    // A command the main window has disabled (no user name, no URL) does nothing here either.
    if (action && action->isEnabled() && action->OnExecute)
        action->OnExecute(sender);
}

// The order matters: changing the window style comes first because it hides a visible window, and
// the find layout comes last because activating the window and focusing the box need it on screen.
void TNavFrm::Show() {
    SetStayOnTop(links_.NavStayOnTop);
    setActiveLook(true);
    move(links_.NavLeft, links_.NavTop);
    menu_.FindOn = links_.NavFind;
    show();
    ApplyFindLayout(links_.NavFind);
}

void TNavFrm::SetStayOnTop(bool onTop) {
    // Qt hides a window when its flags are set, so an unchanged setting returns early and spares
    // the flicker.
    if (onTop == windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Visibility and position are read before the flag changes, since afterwards the window is
    // hidden and may be placed anew.
    const bool shown = isVisible();
    const QPoint at = pos();
    // A new window style takes effect when the window is shown again.
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    move(at);
    if (shown)
        show();
}

// The record navigator takes what the strips leave. With the find box that is 92 - (15 + 14) - 39
// = 24 pixels, and without it 67 - 29 - 16 = 22.
void TNavFrm::ApplyFindLayout(bool findOn) {
    const int stripHeight = findOn ? siteStripHeightWithFind : siteStripHeight;
    const int formHeight = findOn ? HeightWithFind : HeightWithoutFind;
    const int stripTop = dragBarHeight + menuStripHeight;
    setFixedSize(FormWidth, formHeight);
    Panel1->setGeometry(0, stripTop, FormWidth, stripHeight);
    SiteNavigator->setGeometry(0, stripTop + stripHeight, FormWidth,
                               formHeight - stripTop - stripHeight);
    // In the short layout the box is cut off but still a visible widget to Qt; disabling it keeps
    // the Tab key from moving into it.
    FindEd->setEnabled(findOn);
    if (findOn) {
        activateWindow();
        FindEd->setFocus();
    }
}

void TNavFrm::setActiveLook(bool active) {
    MovePnl->setColor(active ? ui::dragBarColor() : ui::clGray());
    const QColor strips = active ? ui::clGradientInactiveCaption() : ui::clSilver();
    fill(MenuPnl, strips);
    fill(Panel1, strips);
}

void TNavFrm::AppActivated() {
    setActiveLook(true);
}

void TNavFrm::AppDeactivated() {
    setActiveLook(false);
    if (menu_.isVisible())
        menu_.FormDeactivate();
}

// QLineEdit reports no change when given the text it already holds, so the box is emptied first.
// With "ab" in it, FindSite gets "" and then "ab"; with an empty box it is not called.
void TNavFrm::CategoryChange() {
    const QString text = FindEd->text();
    FindEd->clear();
    FindEd->setText(text);
}

// On an area of 1024 by 768, a menu 120 wide and 150 high for a navigator at 980, 700 goes to left
// 1024 - 120 - 5 = 899. Below a navigator 92 high it would end at 942, so its top becomes 700 -
// 150 = 550.
void TNavFrm::MenuLnkClick() {
    const QRect area = workArea();
    int left = x() < 0 ? 5 : x();
    int top = y() + height();
    if (left + menu_.width() > area.width())
        left = area.width() - menu_.width() - 5;
    if (top + menu_.height() > area.height())
        top = y() - menu_.height();
    menu_.move(left, top);
    // Refreshed at each opening, before show, so the menu starts from the present settings.
    menu_.FindOn = links_.NavFind;
    menu_.StayOnTop = links_.NavStayOnTop;
    menu_.show();
}

void TNavFrm::closeEvent(QCloseEvent* event) {
    // Reopened where it was closed; the position is saved with the settings at Exit.
    links_.NavTop = y();
    links_.NavLeft = x();
    // If the box held text, this also sends an empty text to FindSite while the navigator closes.
    FindEd->clear();
    QWidget::closeEvent(event);
}

bool TNavFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::MouseButtonPress) {
        // The press is used up here: returning true keeps it from the panel once the move has
        // begun.
        ui::startWindowMove(Panel1);
        return true;
    }
    // The description is fetched as the pointer enters, so the hint fits the site current at that
    // moment without being updated at every step.
    if (watched == NavLbl && event->type() == QEvent::Enter && links_.CurrentSite)
        NavLbl->setToolTip(links_.CurrentSite());
    if (watched == FindEd && event->type() == QEvent::FocusOut) {
        // Leaving the box clears it; the application losing the focus, or a menu, does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            FindEd->clear();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane
