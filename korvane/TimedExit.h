#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>

namespace korvane {

// Shown after the third wrong master password: blocks the main window for three seconds,
// then closes itself with OK so that the program can end.
class TTimedExitFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTimedExitFrm(QWidget* owner);

    QLabel* Label1;
    QTimer* TimedExit;

    // The timer's tick; public so that a test can make it come without waiting.
    void TimedExitTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

} // namespace korvane
