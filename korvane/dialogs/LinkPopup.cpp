/*
 * Builds the common frame of the menu-like windows: a coloured pop-up of fixed size, raised strips
 * stacked from the top, and link labels placed by line on a strip. The constructor registers the
 * window with the action-label links, and a link given an action name is registered there too.
 */
#include "korvane/dialogs/LinkPopup.h"

#include "platform/ui/Colors.h"
#include "platform/ui/Font.h"

namespace korvane {

namespace {
constexpr int lineHeight = 18;
constexpr int linkLeft = 8;
constexpr int firstLineTop = 4;
} // namespace

// A Qt pop-up window closes itself on a click outside it, which is the menu's behaviour.
TLinkPopup::TLinkPopup(const char* name, int width, int height, TActionLabelLinks& links)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      links_(links) {
    setObjectName(name);
    setFont(ui::tahoma8());
    setFixedSize(width, height);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ui::clGradientInactiveCaption());
    setPalette(colours);
    links_.RegisterPopup(*this);
}

void TLinkPopup::FormDeactivate() {
    close();
}

QFrame* TLinkPopup::addStrip(int height) {
    auto* strip = new QFrame(this);
    strip->setFrameShape(QFrame::Panel);
    strip->setFrameShadow(QFrame::Raised);
    strip->setGeometry(0, nextStripTop_, width(), height);
    // The next strip starts where this one ends: strips of 40 and 22 pixels start at 0 and 40.
    nextStripTop_ += height;
    return strip;
}

TMyLinkLabel* TLinkPopup::addLink(QFrame* strip, int line, const char* name) {
    auto* link = new TMyLinkLabel(name, name, strip);
    link->setCommonFonts();
    link->move(linkLeft, firstLineTop + line * lineHeight);
    link->resize(strip->width() - 2 * linkLeft, lineHeight - 2);
    return link;
}

TMyLinkLabel* TLinkPopup::addLink(QFrame* strip, int line, const char* name,
                                  const char* actionName) {
    TMyLinkLabel* link = addLink(strip, line, name);
    links_.RegisterLabel(actionName, *link, true);
    return link;
}

} // namespace korvane
