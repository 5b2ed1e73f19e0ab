#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace korvane::ui {

// A pair of arrows tied to an edit box: each click moves Position one Increment within
// Min .. Max and writes it into the box. The box's text is not read back: the window
// decides when a typed value becomes the position (SetPosition).
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit& Associate, int Min, int Max, int Position, QWidget* parent);

    int Position() const { return position_; }
    // Clamps to Min .. Max; the box shows the new position.
    void SetPosition(int position);

    QToolButton* UpBtn;
    QToolButton* DownBtn;

private:
    QLineEdit& associate_;
    int min_, max_, position_;
};

} // namespace korvane::ui
