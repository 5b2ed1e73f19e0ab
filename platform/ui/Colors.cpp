#include "platform/ui/Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <cmath>

namespace korvane::ui {
namespace {

QColor byPalette(QColor light, QColor dark) {
    return darkPalette() ? dark : light;
}

// The relative luminance of WCAG 2.
double luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

bool darkPalette() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QColor clGradientInactiveCaption() {
    return byPalette({215, 228, 242}, {30, 42, 56});
}
QColor clInactiveCaption() {
    return byPalette({191, 205, 219}, {38, 52, 68});
}
QColor clInactiveBorder() {
    return byPalette({244, 247, 252}, {52, 72, 94});
}
QColor clHotLight() {
    return byPalette({0, 102, 204}, {61, 124, 204});
}
QColor clWindowText() {
    return byPalette({0, 0, 0}, QGuiApplication::palette().color(QPalette::Text));
}
QColor clGrayText() {
    return byPalette({109, 109, 109}, {150, 150, 150});
}
QColor clActiveCaption() {
    return byPalette({153, 180, 209}, {95, 120, 148});
}
QColor clGray() {
    return byPalette({128, 128, 128}, {90, 90, 90});
}
QColor clSilver() {
    return byPalette({192, 192, 192}, {58, 58, 58});
}

QColor linkColor() {
    return byPalette(Qt::blue, {138, 180, 248});
}
QColor linkPressedColor() {
    return byPalette(Qt::red, {255, 128, 128});
}
QColor requiredMarkColor() {
    return byPalette(Qt::red, {255, 128, 128});
}

QColor panelTextColor() {
    return QGuiApplication::palette().color(QPalette::WindowText);
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double first = luminance(a) + 0.05;
    const double second = luminance(b) + 0.05;
    return first > second ? first / second : second / first;
}

} // namespace korvane::ui
