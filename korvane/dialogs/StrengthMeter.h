#pragma once

#include "korvane/PasswordStrength.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace korvane {

// The strength of a password as the user types it: a bar of five steps and the word and
// estimated guesses beside it ("strong (34 bits)": about 2^34 guesses). It shows nothing of
// the password itself.
class TStrengthMeter : public QWidget {
    Q_OBJECT
public:
    TStrengthMeter(const QString& name, QWidget* parent);

    QProgressBar* Bar;
    QLabel* StrengthLbl;

    // Rates password and shows it; an empty password shows an empty bar.
    void ShowStrength(const QString& password);
    const PasswordStrength& Strength() const { return strength_; }

private:
    PasswordStrength strength_;
};

// Makes a row of height free under box in a window laid out by positions: what lies below
// the box moves down, and dialog grows by as much.
void makeRoomUnder(const QWidget& box, int height, QWidget& dialog);

} // namespace korvane
