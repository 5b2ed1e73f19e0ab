#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <vector>

namespace korvane {

// Keeps the boxes of one record field within the field's width in characters. A change
// that would pass it is refused whole, so nothing is ever cut: a typed character does
// nothing, a paste or a drop is refused with a message naming the room left. RoomLbl shows
// the room left once few characters remain.
class TFieldRoom : public QObject {
    Q_OBJECT
public:
    // name: the field as the message names it ("password"). The boxes share the label.
    TFieldRoom(const std::vector<QLineEdit*>& boxes, int width, QString name, QLabel* roomLabel);

    int Width() const { return width_; }
    // "12 characters left", shown from this many on down.
    static constexpr int kShownFrom = 10;

private:
    void refused(QLineEdit* box, int tried);
    void showRoom(const QString& text);

    int width_;
    QString name_;
    QLabel* roomLabel_;
};

} // namespace korvane
