/*
 * A small message dialog that closes itself. Showing it starts a three-second timer, whose tick
 * stops the timer and ends the dialog with an OK result. The constructor only prepares the timer,
 * so the time counts from the showing, not from the making.
 */
#include "korvane/TimedExit.h"

#include "platform/ui/DialogFrame.h"
#include "platform/ui/Font.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/WindowHints.h"

#include <QVBoxLayout>

namespace korvane {

TTimedExitFrm::TTimedExitFrm(QWidget* owner) : QDialog(owner) {
    setObjectName("TimedExitFrm");
    setWindowTitle("Exiting...");
    // A fixed dialog border without border icons: nothing to close or move it by.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui::drawOnlyFlaggedBorderIcons(*this);
    setFixedSize(334, 72);
    setFont(ui::tahoma8());

    Label1 = new QLabel("Invalid Password! Exiting Application!", this);
    Label1->setObjectName("Label1");
    QFont large = font();
    // Set in pixels, so the text keeps its size against the dialog's fixed 334 by 72.
    large.setPixelSize(16);
    Label1->setFont(large);
    Label1->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);

    TimedExit = new QTimer(this);
    TimedExit->setObjectName("TimedExit");
    TimedExit->setInterval(3000);
    connect(TimedExit, &QTimer::timeout, this, &TTimedExitFrm::TimedExitTimer);

    ui::centreOnOwner(*this, owner);
}

void TTimedExitFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TTimedExitFrm::FormShow() {
    // Starting a running timer begins its interval anew, so another show event gives the full
    // three seconds again.
    TimedExit->start();
}

void TTimedExitFrm::TimedExitTimer() {
    // The timer repeats by default; without the stop it would tick again after the dialog has
    // closed.
    TimedExit->stop();
    done(ui::mrOk);
}

} // namespace korvane
