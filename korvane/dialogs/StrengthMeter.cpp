/*
 * Shows a password's estimated strength as a bar, a word and a bit count, all fed from the one
 * estimate kept in strength_. A separate helper shifts a fixed-size dialog's widgets to make room
 * under one of them.
 */
#include "korvane/dialogs/StrengthMeter.h"

#include "platform/ui/SecretText.h"

#include <QHBoxLayout>
#include <cmath>

namespace korvane {

TStrengthMeter::TStrengthMeter(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    Bar = new QProgressBar(this);
    Bar->setObjectName(name + "Bar");
    Bar->setRange(0, 5);
    Bar->setTextVisible(false);
    Bar->setFixedSize(60, 8);
    Bar->setAccessibleName("Password strength");
    StrengthLbl = new QLabel(this);
    StrengthLbl->setObjectName(name + "Lbl");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(Bar);
    row->addWidget(StrengthLbl, 1);
    ShowStrength({});
}

void TStrengthMeter::ShowStrength(const QString& password) {
    strength_ = estimateStrength(ui::secretUtf8(password));
    const QString word = strengthWord(strength_.score);
    // A score of 0 still fills one of the five steps, so an empty bar means an empty password.
    Bar->setValue(password.isEmpty() ? 0 : strength_.score + 1);
    Bar->setAccessibleDescription(word);
    StrengthLbl->setText(word + " (" + QString::number(std::lround(strength_.bits)) + " bits)");
}

void makeRoomUnder(const QWidget& box, int height, QWidget& dialog) {
    const int below = box.geometry().bottom();
    // A box at y 10 and 20 high has its bottom() at 29, so a sibling at 30 moves and one at 29
    // stays. Place a widget meant for the gap after this call, or it moves too.
    for (QWidget* sibling : box.parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling->y() > below)
            sibling->move(sibling->x(), sibling->y() + height);
    dialog.setFixedSize(dialog.width(), dialog.height() + height);
}

} // namespace korvane
