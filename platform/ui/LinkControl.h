#pragma once

#include <QLabel>

namespace korvane::ui {

// A text that runs a command, drawn as a hyperlink: the commands of the windows. It is a
// real control all the same: Tab reaches it (a click does not take the focus, so pressing
// a link leaves the focus in the edit being typed in), it draws a focus frame while it has
// the focus, Space held and released presses it as the left button does, Enter presses and
// releases it at once, and assistive technology sees a link named by its text, described by
// its tool tip or accessible description, that it can press. A disabled one is skipped.
class TLinkControl : public QLabel {
    Q_OBJECT
public:
    explicit TLinkControl(QWidget* parent = nullptr);

    // Presses and releases the link as a click does; nothing when it is disabled or hidden.
    // True when it ran.
    bool press();

protected:
    // The link's text, plain. QLabel gives every label that can take the focus a text
    // document of its own, made when its text is set and when it is polished, and measures
    // and draws the text through it: for the main window's sixty links, half a megabyte and a
    // slower layout. Set this way (and polished, see event), a link gets one only when it
    // takes the focus, and keeps it until its next text.
    void setLinkText(const QString& text);
    bool event(QEvent* event) override;
    // The link is pressed (down) or released over, by a key standing in for the pointer.
    virtual void pressedByKey(bool down) = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool spaceHeld_ = false;
};

} // namespace korvane::ui
