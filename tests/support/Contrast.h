#pragma once

// How readable a window's texts are: the contrast of every shown label's and button text's
// colour, and of every colour named in a rich text, with what lies behind it.

#include "platform/ui/Colors.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>

namespace korvane::test {

// The colour behind control: that of the nearest of it and its ancestors that paints its
// own background.
inline QColor backgroundOf(const QWidget* control) {
    for (const QWidget* at = control; at; at = at->parentWidget())
        if (at->autoFillBackground() || at->isWindow())
            return at->palette().color(QPalette::Active, at->backgroundRole());
    return {};
}

// The colours a label shows its text in: its own, and any that its rich text names.
inline QList<QColor> textColours(const QWidget& control) {
    QList<QColor> colours = {control.palette().color(QPalette::Active, control.foregroundRole())};
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        static const QRegularExpression named("color:\\s*(#[0-9a-fA-F]{6}|[a-z]+)");
        for (auto found = named.globalMatch(label->text()); found.hasNext();)
            colours << QColor(found.next().captured(1));
    }
    return colours;
}

// Every shown text of window with less than minimum contrast to its background; extra gives
// more colours a control may show (a link's hover and pressed fonts).
inline QStringList
contrastProblems(QWidget& window, double minimum,
                 const std::function<QList<QColor>(const QWidget&)>& extra = {}) {
    QStringList problems;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(control);
        const auto* button = qobject_cast<QAbstractButton*>(control);
        if (!control->isVisible() || (!label && !button) || qobject_cast<QPushButton*>(control))
            continue;
        if ((label && label->text().trimmed().isEmpty()) || (button && button->text().isEmpty()))
            continue;
        QList<QColor> colours = textColours(*control);
        if (extra)
            colours << extra(*control);
        const QColor behind = backgroundOf(control);
        for (const QColor& colour : colours) {
            const double ratio = ui::contrastRatio(colour, behind);
            if (ratio < minimum)
                problems << QString("%1 %2: %3 on %4 is %5:1")
                                .arg(control->metaObject()->className(), control->objectName(),
                                     colour.name(), behind.name())
                                .arg(ratio, 0, 'f', 2);
        }
    }
    return problems;
}

} // namespace korvane::test
