#pragma once

#include "korvane/dialogs/ActLblLnks.h"
#include "korvane/dialogs/LinkLbl.h"

#include <QFrame>
#include <QWidget>

namespace korvane {

// A small borderless window of link labels that imitates a menu: it stays on top, closes
// as soon as a click lands anywhere else or the application loses the focus, and its
// links run the main window's actions through the action-label links, which also close it
// (ClosePopups) before the command's own window shows.
class TLinkPopup : public QWidget {
    Q_OBJECT
public:
    // Closes the window (it lost the activation).
    void FormDeactivate();

protected:
    TLinkPopup(const char* name, int width, int height, TActionLabelLinks& links);

    // A strip of the window, stacked below the ones before.
    QFrame* addStrip(int height);
    // A link on strip at line (18 pixels each), bound to the named action with its
    // shortcut in the caption.
    TMyLinkLabel* addLink(QFrame* strip, int line, const char* name, const char* actionName);
    // A link on strip at line, run by its own click handler.
    TMyLinkLabel* addLink(QFrame* strip, int line, const char* name);

    TActionLabelLinks& links_;

private:
    int nextStripTop_ = 0;
};

} // namespace korvane
