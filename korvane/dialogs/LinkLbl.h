#pragma once

#include "platform/ui/Events.h"
#include "platform/ui/Font.h"
#include "platform/ui/LinkControl.h"

#include <QHBoxLayout>
#include <initializer_list>
#include <optional>

namespace korvane {

// A label that looks and works like a hyperlink: its font follows the pointer (normal,
// hover, pressed) and it raises OnClick when the left button is released over it. It does
// not hold the mouse while the button is down: moving off the label shows the normal font,
// and a release elsewhere clicks nothing. While disabled it reacts to nothing and shows its
// normal font. Keys press it as the pointer does (ui::TLinkControl): Space held is the left
// button held, its release over the label the click.
class TMyLinkLabel : public ui::TLinkControl {
    Q_OBJECT
public:
    explicit TMyLinkLabel(QWidget* parent = nullptr);
    TMyLinkLabel(const QString& name, const QString& caption, QWidget* parent);

    const ui::TFont& DefaultFont() const { return defaultFont_; }
    const ui::TFont& MouseEnterFont() const { return mouseEnterFont_; }
    const ui::TFont& MouseDownFont() const { return mouseDownFont_; }
    // A new DefaultFont is shown at once.
    void setDefaultFont(const ui::TFont& font);
    void setMouseEnterFont(const ui::TFont& font) {
        mouseEnterFont_ = font;
        textSizes_.reset();
        updateGeometry();
    }
    void setMouseDownFont(const ui::TFont& font) {
        mouseDownFont_ = font;
        textSizes_.reset();
        updateGeometry();
    }
    // The windows' common scheme: Tahoma 8 pt, blue underlined, hover blue bold, pressed red
    // bold underlined (the palette's link colours: a lighter blue and red on a dark palette).
    void setCommonFonts();

    // The font and colour shown now.
    ui::TFont displayedFont() const;

    // The caption as given, with "&" marking the access letter; shown without the marks.
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);

    // Room for the caption in the widest of the three fonts, so that the bold hover and
    // pressed fonts neither move the labels beside it nor cut its own text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    ui::TNotifyEvent OnClick;
    ui::TMouseEvent OnMouseDown;
    ui::TMouseEvent OnMouseUp;
    ui::TNotifyEvent OnMouseEnter;
    ui::TNotifyEvent OnMouseLeave;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void pressedByKey(bool down) override;

private:
    void showFont(const ui::TFont& font);
    void pressedAt(QPoint pos);
    void releasedAt(QPoint pos);
    void pointerEntered();
    void pointerLeft();

    ui::TFont defaultFont_;
    ui::TFont mouseEnterFont_;
    ui::TFont mouseDownFont_;
    QString caption_;
    bool pointerInside_ = false;

    // The text's size in the font shown and the widest in the three fonts, kept until the
    // text or a font changes: a layout asks for the size hint many times.
    struct TextSizes {
        QString text;
        QFont shown;
        QSize inShown;
        QSize widest;
    };
    mutable std::optional<TextSizes> textSizes_;
};

// The row of links at the foot of a dialog, in the common fonts: left ones at its start, the
// right one (none when null) at its far end.
QHBoxLayout* linkStrip(std::initializer_list<TMyLinkLabel*> left, TMyLinkLabel* right);

} // namespace korvane
