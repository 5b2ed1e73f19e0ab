#pragma once

#include <QLabel>

namespace korvane::ui {

// The coloured bar across the top of a borderless window: it shows the window's title in
// bold and moves the window while a mouse button is held on it, through the window
// manager's own move.
class DragBar : public QLabel {
    Q_OBJECT
public:
    static constexpr int defaultHeight = 17;

    explicit DragBar(QWidget* parent = nullptr);

    // The bar's colour (the window's active or inactive look).
    void setColor(const QColor& color);
    QColor color() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Starts the window manager's move of the window that holds widget; false where the
// platform cannot move windows (offscreen, some Wayland compositors).
bool startWindowMove(QWidget* widget);

} // namespace korvane::ui
