#include "korvane/dialogs/FieldRoom.h"

#include "platform/ui/Application.h"
#include "platform/ui/UiServices.h"

#include <QValidator>
#include <algorithm>
#include <functional>

namespace korvane {

namespace {

// Refuses a text longer than width; the line edit then puts back the text before the
// change. The refusal is reported with the refused text's length.
class WidthValidator : public QValidator {
public:
    WidthValidator(int width, std::function<void(int)> onRefused, QObject* parent)
        : QValidator(parent), width_(width), onRefused_(std::move(onRefused)) {}

    State validate(QString& input, int&) const override {
        if (input.size() <= width_)
            return Acceptable;
        onRefused_(static_cast<int>(input.size()));
        return Invalid;
    }

private:
    int width_;
    std::function<void(int)> onRefused_;
};

} // namespace

TFieldRoom::TFieldRoom(const std::vector<QLineEdit*>& boxes, int width, QString name,
                       QLabel* roomLabel)
    : QObject(roomLabel), width_(width), name_(std::move(name)), roomLabel_(roomLabel) {
    roomLabel_->hide();
    for (QLineEdit* box : boxes) {
        // The validator decides; the box's own limit would cut a paste without a word.
        box->setMaxLength(32767);
        box->setValidator(new WidthValidator(
            width, [this, box](int tried) { refused(box, tried); }, box));
        connect(box, &QLineEdit::textChanged, this,
                [this](const QString& text) { showRoom(text); });
    }
}

void TFieldRoom::showRoom(const QString& text) {
    const int left = std::max(width_ - static_cast<int>(text.size()), 0);
    roomLabel_->setVisible(left <= kShownFrom);
    const QString room = QString::number(left);
    const QString said = room + (left == 1 ? " character left" : " characters left");
    // Beside a long caption only the number and "left" may fit.
    roomLabel_->setText(roomLabel_->fontMetrics().horizontalAdvance(said) <= roomLabel_->width()
                            ? said
                            : room + " left");
}

// Told once the box has put its text back: the refusal comes from inside the box's change.
void TFieldRoom::refused(QLineEdit* box, int tried) {
    QMetaObject::invokeMethod(
        this,
        [this, box, tried] {
            const int room = width_ - static_cast<int>(box->text().size());
            // One more character typed at the end is plain to see in the room shown.
            if (tried - static_cast<int>(box->text().size()) <= 1)
                return;
            ui::runHandler([&] {
                ui::services().showError(
                    QString("The text does not fit: the %1 holds at most %2 characters, and "
                            "there is room for %3 more. Nothing was pasted.")
                        .arg(name_)
                        .arg(width_)
                        .arg(std::max(room, 0)));
            });
        },
        Qt::QueuedConnection);
}

} // namespace korvane
