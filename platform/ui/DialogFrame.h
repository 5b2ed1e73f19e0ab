#pragma once

#include "platform/ui/DragBar.h"
#include "platform/ui/LinkControl.h"

#include <QDialog>
#include <QFrame>
#include <QList>
#include <QPointer>

namespace korvane::ui {

// The base of the borderless dialogs: the drag bar MovePnl with the window title across
// the top, below it the frame CentralPnl around the body MainPnl, which the dialog fills.
// Closing the window without a result gives mrCancel. Enter and Esc run the dialog's own
// OK and Cancel links (setKeyLinks); Esc alone never closes it.
class TDialogFrame : public QDialog {
    Q_OBJECT
public:
    explicit TDialogFrame(QWidget* parent = nullptr);

    DragBar* MovePnl;
    QFrame* CentralPnl;
    QWidget* MainPnl;

    // Enter, where the focused control has no use for it, presses ok when ok is enabled; Esc
    // presses the first enabled link of cancel (say "Cancel changes", then "Close").
    void setKeyLinks(TLinkControl* ok, const QList<TLinkControl*>& cancel);

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<TLinkControl> okLink_;
    QList<QPointer<TLinkControl>> cancelLinks_;
};

// Places window centred on the window that owner belongs to (on its frame); nothing without
// an owner.
void centreOnOwner(QWidget& window, const QWidget* owner);

} // namespace korvane::ui
