/*
 * The constructor and both arrow buttons go through SetPosition, so the stored position stays
 * within its limits and the edit box, which must outlive this widget, is rewritten with it.
 */
#include "platform/ui/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::ui {

TUpDown::TUpDown(QLineEdit& Associate, int Min, int Max, int Position, QWidget* parent)
    : QWidget(parent), UpBtn(new QToolButton(this)), DownBtn(new QToolButton(this)),
      associate_(Associate), min_(Min), max_(Max), position_(Position) {
    auto* arrows = new QVBoxLayout(this);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (auto [button, arrow] :
         {std::pair{UpBtn, Qt::UpArrow}, std::pair{DownBtn, Qt::DownArrow}}) {
        button->setArrowType(arrow);
        // A click leaves the keyboard focus where it was, for example in the edit box.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrows->addWidget(button);
    }
    connect(UpBtn, &QToolButton::clicked, this, [this] { SetPosition(position_ + 1); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { SetPosition(position_ - 1); });
    SetPosition(Position);
}

void TUpDown::SetPosition(int position) {
    // std::clamp requires that min_ does not exceed max_. With limits 1 and 10, a click up at 10
    // asks for 11 and stores 10.
    position_ = std::clamp(position, min_, max_);
    associate_.setText(QString::number(position_));
}

} // namespace korvane::ui
