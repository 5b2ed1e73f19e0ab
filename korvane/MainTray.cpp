// The tray icon and its menu, hiding the window to the tray and showing it again, the
// application's activation, the call of a later start, and closing.
#include "korvane/LiteralCaption.h"
#include "korvane/Main.h"
#include "korvane/OneCopy.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PopupMenu2.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/SystemTray.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QSessionManager>

namespace korvane {

namespace {

// The tray icon: a white K on the drag bars' red.
QIcon korvaneIcon() {
    QPixmap image(32, 32);
    image.fill(ui::dragBarColor());
    QPainter painter(&image);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, "K");
    return QIcon(image);
}

} // namespace

// Sets OutsideSender from every input and close event the window system delivers: whether
// it went to a window other than the main window (the tray menu, the navigator). The
// session manager's request to quit, once the session is ending, ends it.
class TMainFrm::ApplicationMessages : public QObject {
public:
    // A child of the window, so the filter is deleted together with the window it refers to.
    explicit ApplicationMessages(TMainFrm& window) : QObject(&window), window_(window) {}

protected:
    // Only watches: the false at the end lets the event go on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::Close:
            // Events the program causes itself, such as by calling close(), are not spontaneous
            // and leave OutsideSender as the last real input set it. The filter also sees objects
            // that are not widgets, which the cast skips.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && event->spontaneous())
                window_.OutsideSender = widget->window() != &window_;
            break;
        case QEvent::Quit:
            if (watched == qApp && window_.SessionEnding)
                ui::runHandler([this] { window_.EndSession(); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    TMainFrm& window_;
};

// Entries made from an action share it with the main window, so they follow the enabling done in
// QueryAfterScroll. Entries made from a caption are brought up to date in PopupMenu1Popup, just
// before the menu opens.
void TMainFrm::createTray() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu1->setToolTipsVisible(true);
    // Access letters, one each: t u p l o v e a g c s h n x.
    Site1 = menuItem(PopupMenu1, "Site1", "Si&te:");
    Copytheusername2 = menuItem(PopupMenu1, "Copytheusername2", UserCpy, 'u');
    Copythepassword2 = menuItem(PopupMenu1, "Copythepassword2", PassCpy, 'p');
    CopytheURL2 = menuItem(PopupMenu1, "CopytheURL2", URLCpy, 'L');
    Gotothesite2 = menuItem(PopupMenu1, "Gotothesite2", GoToAc, 'o');
    ViewSiteInformation1 = menuItem(PopupMenu1, "ViewSiteInformation1", ViewAc, 'V');
    Editthissite1 = menuItem(PopupMenu1, "Editthissite1", ModAc, 'E');
    Addanewsite2 = menuItem(PopupMenu1, "Addanewsite2", AddAc, 'A');
    GenerateaSitePassword1 = menuItem(PopupMenu1, "GenerateaSitePassword1", GenPassAc);
    PopupMenu1->addSeparator();
    Category1 = menuItem(PopupMenu1, "Category1", "&Category:");
    SelectNewCategory2 = menuItem(PopupMenu1, "SelectNewCategory2", SelCatAc, 'S');
    PopupMenu1->addSeparator();
    HideShowKorvane1 = menuItem(PopupMenu1, "HideShowKorvane1", "&Hide Korvane");
    OpenNavigationControl1 =
        menuItem(PopupMenu1, "OpenNavigationControl1", "Open &Navigation Control");
    Exit1 = menuItem(PopupMenu1, "Exit1", ExitAc);
    connect(PopupMenu1, &QMenu::aboutToShow, this, ui::guarded([this] { PopupMenu1Popup(); }));
    connect(HideShowKorvane1, &QAction::triggered, this,
            ui::guarded([this] { HideShowKorvane1Click(); }));
    connect(OpenNavigationControl1, &QAction::triggered, this,
            ui::guarded([this] { OpenNavigationExecute(); }));

    TrayIcon1 = new QSystemTrayIcon(korvaneIcon(), this);
    TrayIcon1->setObjectName("TrayIcon1");
    TrayIcon1->setToolTip("Korvane");
    TrayIcon1->setContextMenu(PopupMenu1);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            ui::guarded([this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    TrayIcon1DblClick();
            }));
    setWindowIcon(TrayIcon1->icon());
    TrayIcon1->show();
}

// Application states other than active and inactive are ignored. The commit request sets
// SessionEnding, and only after that does the filter take a Quit event as the end of the session.
void TMainFrm::hookApplicationEvents() {
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            ui::guarded([this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    AppActivated();
                else if (state == Qt::ApplicationInactive)
                    AppDeactivated();
            }));
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            ui::guarded([this] { QueryEndSession(); }));
    qApp->installEventFilter(new ApplicationMessages(*this));
}

// Without a connected database the captions lose their site and category and the navigator cannot
// be opened. While a modal dialog is up, hiding the window is barred, as the dialog belongs to a
// command still running.
void TMainFrm::PopupMenu1Popup() {
    if (!modules_.DataMod.Connected()) {
        Site1->setText("Si&te:");
        Category1->setText("&Category:");
        OpenNavigationControl1->setEnabled(false);
        HideShowKorvane1->setEnabled(true);
        return;
    }
    const QString site = QString::fromStdString(ADSFieldStr("Site"));
    Site1->setVisible(!site.isEmpty());
    if (!site.isEmpty()) {
        // A long name is cut to its first 20 characters for the menu; the tooltip has it whole.
        Site1->setText("Si&te: " + LiteralCaption(site.left(20)));
        Site1->setToolTip(site);
    }
    if (AModalFormVisible) {
        HideShowKorvane1->setEnabled(false);
        return;
    }
    // Opening the navigator needs a hidden main window, a row for which UserCpy is enabled, and no
    // navigator open already.
    OpenNavigationControl1->setEnabled(!isVisible() && UserCpy->isEnabled() &&
                                       !NavFrm->isVisible());
    Category1->setVisible(SelCatAc->isEnabled());
    HideShowKorvane1->setEnabled(true);
}

void TMainFrm::TrayIcon1DblClick() {
    if (HiddenToTray())
        ShowMainWindow();
}

// A window minimised to the task bar counts as hidden too, so the toggle and the double click
// bring it back.
bool TMainFrm::HiddenToTray() const {
    return !isVisible() || isMinimized();
}

// changingVisibility_ is set around the hiding so that changeEvent does not take these changes for
// the user's and start over. The earlier value is put back, not false, so a call inside another
// such change leaves it set. The border kind is noted for ShowMainWindow to restore.
void TMainFrm::AppMinimized() {
    SavedBorderStyle = FixedBorder() ? bsDialog : bsSizeable;
    if (NavFrm->isVisible())
        NavFrm->close();
    const bool wasChanging = std::exchange(changingVisibility_, true);
    if (ui::systemTrayAvailable()) {
        hide();
    } else if (!isMinimized()) {
        // Without a notification area nothing could bring a hidden window back: it stays
        // on the task bar.
        showMinimized();
    }
    changingVisibility_ = wasChanging;
    HideShowKorvane1->setText("S&how Korvane");
}

void TMainFrm::AppRestored() {
    ShowMainWindow();
}

void TMainFrm::ShowMainWindow() {
    const bool wasChanging = std::exchange(changingVisibility_, true);
    // Without this, show would bring the window up still minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (NavFrm->isVisible())
        NavFrm->close();
    raise();
    activateWindow();
    changingVisibility_ = wasChanging;
    SetFixedBorder(SavedBorderStyle == bsDialog);
    HideShowKorvane1->setText("&Hide Korvane");
}

void TMainFrm::HideShowExecute() {
    if (HiddenToTray())
        ShowMainWindow();
    else
        AppMinimized();
}

void TMainFrm::HideShowKorvane1Click() {
    HideShowExecute();
}

// Turns a minimise and restore by the user into hiding and showing. Only a change of the minimised
// state counts: going from normal to maximised does nothing, from maximised to minimised hides.
void TMainFrm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || changingVisibility_)
        return;
    const bool wasMinimized =
        static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimized) {
        // Hidden once the minimise is done: showing a window minimised ends by making it
        // visible.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested again, since this runs later from the event loop and the window may have
                // been restored or hidden by then.
                if (isMinimized() && isVisible())
                    ui::runHandler([this] { AppMinimized(); });
            },
            Qt::QueuedConnection);
    } else if (!isMinimized() && wasMinimized && isVisible())
        ui::runHandler([this] { AppRestored(); });
}

void TMainFrm::AppActivated() {
    if (AppReady && NavFrm->isVisible())
        NavFrm->AppActivated();
    noticeVaultChangeSoon();
}

void TMainFrm::AppDeactivated() {
    if (AppReady && NavFrm->isVisible())
        NavFrm->AppDeactivated();
    if (PopupMenu2Frm->isVisible())
        PopupMenu2Frm->FormDeactivate();
}

void TMainFrm::ActivateFromOtherCopy(int message, int, int) {
    if (message != WM_KORVANE_ACTIVATE)
        return;
    if (HiddenToTray()) {
        // The toggle can only show the window here, as it makes the same HiddenToTray test.
        HideShowExecute();
        return;
    }
    raise();
    activateWindow();
}

// Allows a close only once SessionEnding or WindowsEnding is set. The test before the toggle is
// needed, because toggling a hidden window would show it.
bool TMainFrm::FormCloseQuery() {
    if (SessionEnding)
        return true;
    if (WindowsEnding)
        return true;
    // The close box hides Korvane; a window already hidden stays so.
    if (!HiddenToTray())
        HideShowExecute();
    return false;
}

void TMainFrm::FormClose() {
    if (!OutsideSender)
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

// canClose starts as false, so a query that never gets to an answer leaves the window open. Closed
// is emitted only for an accepted close, after FormClose has run.
void TMainFrm::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    ui::runHandler([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    ui::runHandler([this] { FormClose(); });
    event->accept();
    emit Closed();
}

// From here on FormCloseQuery lets the window close instead of hiding it.
bool TMainFrm::QueryEndSession() {
    SessionEnding = true;
    return true;
}

void TMainFrm::EndSession() {
    WindowsEnding = true;
}

} // namespace korvane
