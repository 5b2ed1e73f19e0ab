#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace korvane::ui {

// What assistive technology is told about the windows' own controls: link controls are
// links it can press; a control marked secret is a password text whose contents it is
// never given, whatever the control shows on screen. Installed once, before the first
// control asks; the controls that need it call it themselves.
void installAccessibility();

// control holds a password: assistive technology reads its name and that it is a password,
// never its text.
void markSecret(QWidget& control);

// caption names control for assistive technology (its buddy; and its name, which is name
// when given, else the caption's text without access marks).
void nameBy(QLabel& caption, QWidget& control, const QString& name = {});

// A new box on parent for typing a password, named by caption as above: what is typed is
// masked on screen, and the box is marked secret.
QLineEdit* passwordEdit(const QString& objectName, QLabel& caption, QWidget* parent,
                        const QString& name = {});

} // namespace korvane::ui
