/*
 * Tells an X window manager which border icons to draw, by writing the Motif hints property on a
 * window each time it is shown. drawOnlyFlaggedBorderIcons attaches an event filter to the window;
 * on a show event the filter calls writeHints, which gets the five values from motifHints and
 * sends them over Qt's own X connection. The flags are read at that moment, so changes made before
 * the window is shown still count.
 */
#include "platform/ui/WindowHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <cstring>
#include <xcb/xcb.h>

namespace korvane::ui {

namespace {

// The hint fields and bits the window managers read.
enum : uint32_t {
    // The prefix tells which field a bit belongs to, as the same number recurs: 2 is
    // hintDecorations in the first field, functionResize in the second and decorBorder in the
    // third.
    hintFunctions = 1,
    hintDecorations = 2,
    functionResize = 2,
    functionMove = 4,
    functionMinimize = 8,
    functionMaximize = 16,
    functionClose = 32,
    decorBorder = 2,
    decorTitle = 8,
    decorMenu = 16,
    decorMinimize = 32,
    decorMaximize = 64,
};

void writeHints(QWidget& window) {
    // Only the X platform's connection is an X server's (offscreen has one of its own).
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !window.isWindow())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const char* name = "_MOTIF_WM_HINTS";
    // The 0 asks the server to create the atom if nobody has yet. Waiting for the reply costs a
    // round trip, and the reply is the caller's to free.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    if (!atom)
        return;
    const std::array<uint32_t, 5> hints = motifHints(window.windowFlags());
    // The property's type is the same atom as its name, and its format is five 32-bit items.
    // winId() creates the native window if there is none yet.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), atom->atom, atom->atom, 32,
                        static_cast<uint32_t>(hints.size()), hints.data());
    std::free(atom);
    // xcb only queues requests; without the flush this one could wait until something else is
    // sent.
    xcb_flush(connection);
}

// Writes the hints after Qt has written its own for the shown window.
class HintsOnShow : public QObject {
public:
    // The window is also the parent, so the filter is deleted with it and the reference cannot
    // outlive its target.
    explicit HintsOnShow(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            writeHints(window_);
            // Qt sends the show event just before it shows the window, so a second write is queued
            // for when control is back in the event loop. With this as context, the call is
            // dropped if the window is destroyed first.
            QTimer::singleShot(0, this, [this] { writeHints(window_); });
        }
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

// A window with only a title and a close box gives {3, 38, 10, 0, 0}: functions 4 + 2 + 32,
// decorations 2 + 8. The close button has no decoration bit, so its flag changes the functions
// alone.
std::array<uint32_t, 5> motifHints(Qt::WindowFlags flags) {
    uint32_t functions = functionMove | functionResize;
    uint32_t decorations = decorBorder;
    if (flags.testFlag(Qt::WindowTitleHint))
        decorations |= decorTitle;
    if (flags.testFlag(Qt::WindowSystemMenuHint))
        decorations |= decorMenu;
    if (flags.testFlag(Qt::WindowMinimizeButtonHint)) {
        functions |= functionMinimize;
        decorations |= decorMinimize;
    }
    if (flags.testFlag(Qt::WindowMaximizeButtonHint)) {
        functions |= functionMaximize;
        decorations |= decorMaximize;
    }
    if (flags.testFlag(Qt::WindowCloseButtonHint))
        functions |= functionClose;
    return {hintFunctions | hintDecorations, functions, decorations, 0, 0};
}

void drawOnlyFlaggedBorderIcons(QWidget& window) {
    new HintsOnShow(window);
}

} // namespace korvane::ui
