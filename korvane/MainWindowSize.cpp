// Sizes of the main window: how small each state may get, the window kept on the screen
// whatever kv.ini says, and the login panel placed by the sizes of its texts.
#include "korvane/Main.h"
#include "korvane/data/DataModules.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace korvane {

namespace {
constexpr int kMinimumClientWidth = 511;
// Rows of the site list that stay in sight however short the window is made.
constexpr int kMinimumGridRows = 3;

QRect availableScreenArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace

int TMainFrm::MinimumOpenClientWidth() const {
    // The links and the find box side by side, whatever the fonts make of them.
    return std::max(kMinimumClientWidth, Panel3->layout()->minimumSize().width() +
                                             LeftPnl->minimumWidth() + RightPnl->minimumWidth());
}

int TMainFrm::MinimumOpenClientHeight() const {
    // The frame panels, the links and find box, the tabs, a few rows of the grid and the
    // location bar, which may be shown at any time.
    const int grid = SiteDBGrid->horizontalHeader()->sizeHint().height() +
                     kMinimumGridRows * SiteDBGrid->verticalHeader()->defaultSectionSize() +
                     2 * SiteDBGrid->frameWidth();
    // Each of the others has a fixed height.
    return TopPnl->minimumHeight() + BottomPnl->minimumHeight() + Panel3->minimumHeight() +
           SitePageControl->minimumHeight() + grid + LocationPnl->minimumHeight();
}

int TMainFrm::DisconnectedClientWidth() const {
    // Measured while the window is wide enough for the whole menu bar, so that a window
    // this wide shows every menu instead of hiding the last ones behind a chevron.
    int menus = 0;
    for (QAction* item : MainMenu1->actions())
        menus = std::max(menus, MainMenu1->actionGeometry(item).right() + 1);
    const int margin =
        MainMenu1->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, MainMenu1) +
        MainMenu1->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, MainMenu1);
    return std::max(294, menus + margin);
}

void TMainFrm::keepSavedSizeUsable() {
    const QRect area = availableScreenArea();
    const int menu = menuBar()->sizeHint().height();
    // The links' own minimum width applies when the full window opens.
    SavedClientWidth = std::clamp(SavedClientWidth, kMinimumClientWidth,
                                  std::max(kMinimumClientWidth, area.width()));
    SavedClientHeight = std::clamp(SavedClientHeight, MinimumOpenClientHeight(),
                                   std::max(MinimumOpenClientHeight(), area.height() - menu));
}

void TMainFrm::keepOnScreen() {
    const QRect area = availableScreenArea();
    QRect frame = frameGeometry();
    // The saved size was made to fit the screen before the window had its frame.
    if (!fixedBorder_ && (frame.width() > area.width() || frame.height() > area.height())) {
        const QSize border = frame.size() - size();
        resize(std::min(width(), area.width() - border.width()),
               std::min(height(), area.height() - border.height()));
        frame = frameGeometry();
    }
    // A window larger than the screen shows its top left corner, where its menus are.
    const int left =
        std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    move(left, top);
}

void TMainFrm::useMinimumOpenSize() {
    setMinimumSize(MinimumOpenClientWidth(),
                   MinimumOpenClientHeight() + menuBar()->sizeHint().height());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TMainFrm::keepMinimumOpenSize() {
    if (!modules_.DataMod.Connected())
        return;
    const int width = std::max(ClientWidth(), MinimumOpenClientWidth());
    const int height = std::max(ClientHeight(), MinimumOpenClientHeight());
    if (width != ClientWidth() || height != ClientHeight())
        SetClientSize(width, height);
}

void TMainFrm::layOutLoginPanel() {
    // 511 by 55 client pixels less the frame panels around the body.
    const int panelWidth = 511 - LeftPnl->minimumWidth() - RightPnl->minimumWidth();
    const int panelHeight = 55 - TopPnl->minimumHeight() - BottomPnl->minimumHeight();
    constexpr int left = 8, top = 2, gap = 6;
    const int rowHeight = std::min(LoginBtn->sizeHint().height(), (panelHeight - top - 1) / 2);
    // A button as wide as the longest caption it will show.
    const auto widest = [](QPushButton* button, const QStringList& captions) {
        const QString shown = button->text();
        int width = 0;
        for (const QString& caption : captions) {
            button->setText(caption);
            width = std::max(width, button->sizeHint().width());
        }
        button->setText(shown);
        return width;
    };

    const int entryWidth = std::max(120, Label1->sizeHint().width());
    Label1->setGeometry(left, top, entryWidth, Label1->sizeHint().height());
    const int entryTop = Label1->geometry().bottom() + 2;
    LoginEd->setGeometry(left, entryTop, entryWidth,
                         std::min(LoginEd->sizeHint().height(), panelHeight - entryTop - 1));

    const int buttonsLeft = left + entryWidth + gap;
    const int buttonWidth = std::max(widest(LoginBtn, {"&Create Database", "&Log In", "&Logout"}),
                                     widest(BitBtn1, {"E&xit Korvane"}));
    LoginBtn->setGeometry(buttonsLeft, top, buttonWidth, rowHeight);
    BitBtn1->setGeometry(buttonsLeft, top + rowHeight + 1, buttonWidth, rowHeight);

    const int versionLeft = buttonsLeft + buttonWidth + gap;
    const int versionWidth = widest(VersionBtn, {"About", versionCaption()});
    VersionBtn->setGeometry(versionLeft, top, versionWidth, rowHeight);

    // The intro text takes the rest, in the window's own type: a panel too low for its longest
    // text grows rather than the type shrinks (small type is unreadable at any scale).
    const int introLeft = versionLeft + versionWidth + gap;
    const int introWidth = panelWidth - gap - introLeft;
    const QString shown = IntroLbl->text();
    IntroLbl->setText(kFirstStartIntro);
    const int introHeight = std::max(panelHeight - 2, IntroLbl->heightForWidth(introWidth));
    IntroLbl->setText(shown);
    IntroLbl->setGeometry(introLeft, 1, introWidth, introHeight);
    loginClientHeight_ =
        std::max(55, introHeight + 2 + TopPnl->minimumHeight() + BottomPnl->minimumHeight());
    Panel1->setFixedHeight(LoginPanelHeight());
}

int TMainFrm::LoginPanelHeight() const {
    return std::max(75, loginClientHeight_ - TopPnl->minimumHeight() - BottomPnl->minimumHeight());
}

} // namespace korvane
