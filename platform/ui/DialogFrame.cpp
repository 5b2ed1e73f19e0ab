#include "platform/ui/DialogFrame.h"

#include "platform/ui/Colors.h"
#include "platform/ui/Font.h"
#include "platform/ui/ModalResult.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace korvane::ui {
namespace {

// In pixels. The layout margin leaves this much of CentralPnl uncovered, so its fill colour shows
// as a border around MainPnl.
constexpr int frameWidth = 2;

void fill(QWidget* widget, const QColor& color) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, color);
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}

} // namespace

void centreOnOwner(QWidget& window, const QWidget* owner) {
    if (!owner)
        return;
    const QRect area = owner->window()->frameGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

// MainPnl is created as a child of CentralPnl, so CentralPnl must stay declared before it in the
// class.
TDialogFrame::TDialogFrame(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), MovePnl(new DragBar(this)),
      CentralPnl(new QFrame(this)), MainPnl(new QWidget(CentralPnl)) {
    setFont(tahoma8());
    MovePnl->setObjectName("MovePnl");
    CentralPnl->setObjectName("CentralPnl");
    MainPnl->setObjectName("MainPnl");
    fill(CentralPnl, clHotLight());
    fill(MainPnl, clGradientInactiveCaption());

    auto* frame = new QVBoxLayout(CentralPnl);
    frame->setContentsMargins(frameWidth, frameWidth, frameWidth, frameWidth);
    frame->addWidget(MainPnl);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(MovePnl);
    window->addWidget(CentralPnl, 1);
}

// QDialog calls this when the window is closed, so that path ends with mrCancel.
void TDialogFrame::reject() {
    done(mrCancel);
}

void TDialogFrame::changeEvent(QEvent* event) {
    // Keeps the bar's text in step with each later setWindowTitle.
    if (event->type() == QEvent::WindowTitleChange)
        MovePnl->setText(windowTitle());
    QDialog::changeEvent(event);
}

void TDialogFrame::setKeyLinks(TLinkControl* ok, const QList<TLinkControl*>& cancel) {
    okLink_ = ok;
    cancelLinks_.clear();
    for (TLinkControl* link : cancel)
        cancelLinks_.append(link);
}

void TDialogFrame::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        event->accept();
        for (TLinkControl* link : cancelLinks_)
            if (link && link->press())
                return;
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        if (okLink_)
            okLink_->press();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvane::ui
