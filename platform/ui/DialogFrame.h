#pragma once

#include "platform/ui/DragBar.h"

#include <QDialog>
#include <QFrame>

namespace korvane::ui {

// The base of the borderless dialogs: the drag bar MovePnl with the window title across
// the top, below it the frame CentralPnl around the body MainPnl, which the dialog fills.
// Closing the window without a result gives mrCancel; Esc does not close it (dialogs offer
// their own Cancel link).
class TDialogFrame : public QDialog {
    Q_OBJECT
public:
    explicit TDialogFrame(QWidget* parent = nullptr);

    DragBar* MovePnl;
    QFrame* CentralPnl;
    QWidget* MainPnl;

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korvane::ui
